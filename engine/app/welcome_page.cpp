// The wizard's welcome page (template 1).

#include <windows.h>

#include <prsht.h>

#include "background_window.h"
#include "ui/windowpos.h"
#include "wizard_pages.h"

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        CenterWindow(GetParent(page));
        AttachPagePicture(page);
        PostWizardButtons(page, PSWIZB_NEXT);
        // Realise the pictures' palettes as soon as the sheet is up.
        PostMessageA(page, WM_PALETTECHANGED, 0, 0);
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        result = TRUE;
        break;
    default:
        switch (PageNotification(message, lParam)) {
        case PSN_SETACTIVE:
            PostWizardButtons(page, PSWIZB_NEXT);
            break;
        case PSN_KILLACTIVE:
            // The later pages keep Back and Next.
            PostWizardButtons(page, PSWIZB_BACK | PSWIZB_NEXT);
            break;
        }
    }
    PagePaletteHook(page, message, wParam, lParam);
    return result;
}
