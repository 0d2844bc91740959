// The wizard's user page (template 2): the user's name and company, proposed from Windows'
// registered owner.

#include <windows.h>

#include <prsht.h>

#include "background_window.h"
#include "resources/resource_ids.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "ui/messagebox.h"
#include "ui/texts.h"
#include "wizard_pages.h"

namespace {

const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Replaces field (MaxUserText bytes) by the value when the value is there and fits.
void ReadRegisteredValue(HKEY key, const char* name, char* field)
{
    char value[MaxUserText];
    DWORD size = sizeof(value);
    if (RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size) != ERROR_SUCCESS)
        return;
    value[size < sizeof(value) ? size : sizeof(value) - 1] = 0;
    StrCopy(field, value);
}

// Windows' registered owner wins over what an earlier installation stored.
void ProposeRegisteredOwner()
{
    if (UserName[0] == 0 && UserCompany[0] != 0)
        LoadText(IDS_UNKNOWN_USER, UserName, sizeof(UserName));
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWindowsKey, 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return;
    ReadRegisteredValue(key, "RegisteredOwner", UserName);
    ReadRegisteredValue(key, "RegisteredOrganization", UserCompany);
    RegCloseKey(key);
}

void RemoveTrailingSpaces(char* text)
{
    char* end = StrEnd(text);
    while (end > text && end[-1] == ' ')
        *--end = 0;
}

void OnInitDialog(HWND page)
{
    AttachPagePicture(page);
    ProposeRegisteredOwner();
    SendDlgItemMessageA(page, IDC_USER_NAME, EM_LIMITTEXT, MaxUserText - 1, 0);
    SendDlgItemMessageA(page, IDC_USER_COMPANY, EM_LIMITTEXT, MaxUserText - 1, 0);
    SetDlgItemTextA(page, IDC_USER_NAME, UserName);
    SetDlgItemTextA(page, IDC_USER_COMPANY, UserCompany);
}

// False keeps the page: a name is required.
bool AcceptUser(HWND page)
{
    GetDlgItemTextA(page, IDC_USER_NAME, UserName, sizeof(UserName));
    GetDlgItemTextA(page, IDC_USER_COMPANY, UserCompany, sizeof(UserCompany));
    RemoveTrailingSpaces(UserName);
    RemoveTrailingSpaces(UserCompany);
    if (UserName[0] != 0)
        return true;
    ShowMessage(TextId(IDS_NAME_REQUIRED), nullptr, MB_ICONEXCLAMATION | MB_OK, page);
    return false;
}

} // namespace

INT_PTR CALLBACK UserPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (message == WM_INITDIALOG)
        OnInitDialog(page);
    else if (PageNotification(message, lParam) == PSN_WIZNEXT && !AcceptUser(page))
        result = PageResult(page, -1);
    PagePaletteHook(page, message, wParam, lParam);
    return result;
}
