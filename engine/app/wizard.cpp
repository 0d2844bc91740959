// The wizard's property sheet and the helpers its pages share.

#include "wizard.h"

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include "resources/resource_ids.h"
#include "ui/kit.h"
#include "wizard_pages.h"


namespace {

struct PageTemplate {
    UINT templateId;
    DLGPROC procedure;
};

// In sheet order; the restart page is reached only by the folder page's jump.
const PageTemplate kPages[] = {
    {IDD_PAGE_WELCOME, WelcomePageProc},     {IDD_PAGE_USER, UserPageProc},
    {IDD_PAGE_FOLDER, FolderPageProc},       {IDD_PAGE_COMPLETE, CompletionPageProc},
    {IDD_PAGE_RESTART, RestartPageProc},
};
const int kPageCount = sizeof(kPages) / sizeof(kPages[0]);

} // namespace

void PostWizardButtons(HWND page, DWORD buttons)
{
    PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, (LPARAM)buttons);
}

INT_PTR PageResult(HWND page, LONG_PTR result)
{
    SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
    return TRUE;
}

UINT PageNotification(UINT message, LPARAM lParam)
{
    return message == WM_NOTIFY ? ((const NMHDR*)lParam)->code : 0;
}

void ShowFinishOnly(HWND page)
{
    PostWizardButtons(page, PSWIZB_FINISH);
    ShowWindow(GetDlgItem(GetParent(page), IDCANCEL), SW_HIDE);
}

void RunWizard()
{
    // The first form of the structure, what Windows 95's common controls know. The sheet steps
    // through the array by dwSize, so the array's elements must have exactly that size.
    PROPSHEETPAGEA_V1 pages[kPageCount] = {};
    for (int i = 0; i < kPageCount; i++) {
        pages[i].dwSize = sizeof(pages[i]);
        pages[i].hInstance = KitInstance();
        pages[i].pszTemplate = MAKEINTRESOURCEA(kPages[i].templateId);
        pages[i].pfnDlgProc = kPages[i].procedure;
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;
    header.dwFlags = PSH_USEHICON | PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_NOAPPLYNOW;
    header.hwndParent = BackgroundWindow;
    header.hInstance = KitInstance();
    header.hIcon = LoadIconA(KitInstance(), "APPICON");
    header.nPages = kPageCount;
    header.ppsp = (LPCPROPSHEETPAGEA)pages;
    PropertySheetA(&header);
}
