// The program's message box: one of four templates, an icon of the program's own, and push
// buttons made at run time in place of the template's placeholder button.

#include "messagebox.h"

#include "kit.h"
#include "progress.h"
#include "resources/resource_ids.h"

namespace {

// ShowMessageBox packs its arguments into this record, chooses a dialog template and runs it
// modally. The record's address travels through the dialog parameter to WM_INITDIALOG, where
// SetUpBox fills in the texts and icon and builds the buttons. Each button's control id is its
// result, so MessageBoxProc can end the dialog with the id it receives. The record and its strings
// are only borrowed and must outlive the set-up, which the modal call guarantees.
struct BoxRecord {
    const char* text;
    const char* caption;
    UINT flags;
};

// Entries left out of a set are zeroed, which supplies the ending 0. A full set of three has no
// such end, so the count also stops at 3.
struct BoxButton {
    UINT caption; // string id
    int result;   // also the button's control id
};

// Button sets 0 to 9, left to right; a result of 0 ends the set.
const BoxButton kButtonSets[10][3] = {
    {{IDS_BUTTON_OK, IDOK}},
    {{IDS_BUTTON_OK, IDOK}, {IDS_BUTTON_CANCEL, IDCANCEL}},
    {{IDS_BUTTON_ABORT, IDABORT}, {IDS_BUTTON_RETRY, IDRETRY}, {IDS_BUTTON_IGNORE, IDIGNORE}},
    {{IDS_BUTTON_YES, IDYES}, {IDS_BUTTON_NO, IDNO}, {IDS_BUTTON_CANCEL, IDCANCEL}},
    {{IDS_BUTTON_YES, IDYES}, {IDS_BUTTON_NO, IDNO}},
    {{IDS_BUTTON_RETRY, IDRETRY}, {IDS_BUTTON_CANCEL, IDCANCEL}},
    {{IDS_BUTTON_OVERWRITE, BoxResultOverwrite}, {IDS_BUTTON_APPEND, BoxResultAppend},
     {IDS_BUTTON_CANCEL, IDCANCEL}},
    {{IDS_BUTTON_CONTINUE, BoxResultContinue}, {IDS_BUTTON_CANCEL, IDCANCEL}},
    {{IDS_BUTTON_RETRY, IDRETRY}, {IDS_BUTTON_CONTINUE, BoxResultContinue}},
    {{IDS_BUTTON_RETRY, IDRETRY}, {IDS_BUTTON_CONTINUE, BoxResultContinue},
     {IDS_BUTTON_CANCEL, IDCANCEL}},
};

const char* IconName(UINT flags)
{
    // Only bits 4-7 count: MB_ICONSTOP (0x10) and no icon flag at all both reach the default.
    switch (flags & 0xF0) {
    case MB_ICONQUESTION:
        return "QUESTION";
    case MB_ICONEXCLAMATION:
        return "EXCLAMATION";
    case MB_ICONINFORMATION:
        return "INFORMATION";
    default:
        return "STOP";
    }
}

void SetUpBox(HWND box, const BoxRecord* record)
{
    SetWindowTextA(box, record->caption);
    SetDlgItemTextA(box, IDC_BOX_TEXT, record->text);
    HICON icon = LoadIconA(KitInstance(), IconName(record->flags));
    SendDlgItemMessageA(box, IDC_BOX_ICON, STM_SETIMAGE, IMAGE_ICON, (LPARAM)icon);

    UINT set = record->flags & 0x0F;
    const BoxButton* buttons = set < 10 ? kButtonSets[set] : nullptr;
    int count = 0;
    while (buttons != nullptr && count < 3 && buttons[count].result != 0)
        count++;
    int gap = (record->flags & BoxLarge) ? 38 : 28;

    // The placeholder gives size, row, centre and font; the real buttons replace it.
    HWND placeholder = GetDlgItem(box, IDC_BOX_PLACEHOLDER);
    // Font and rectangle must be read before the placeholder is destroyed.
    HFONT font = (HFONT)SendMessageA(placeholder, WM_GETFONT, 0, 0);
    RECT rect;
    GetWindowRect(placeholder, &rect);
    // The two corners are converted as two points, from screen to the client coordinates
    // CreateWindowA expects for a child.
    MapWindowPoints(nullptr, box, (POINT*)&rect, 2);
    DestroyWindow(placeholder);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int centre = (rect.left + rect.right) / 2;
    // The row is centred on the placeholder. With width 80, gap 28 and centre 200, one button
    // starts at 160, two at 106 and 214, three at 52, 160 and 268.
    int x0 = count == 1 ? centre - width / 2
        : count == 2   ? centre - (gap / 2 + width)
                       : centre - (width + gap + width / 2);

    HWND made[3] = {};
    for (int i = 0; i < count; i++) {
        char caption[20];
        LoadText(buttons[i].caption, caption, sizeof(caption));
        made[i] = CreateWindowA("Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                x0 + i * (width + gap), rect.top, width, height, box,
                                (HMENU)(INT_PTR)buttons[i].result, KitInstance(), nullptr);
        // A new button would otherwise draw in the system font instead of the dialog's.
        SendMessageA(made[i], WM_SETFONT, (WPARAM)font, FALSE);
    }
    // These sets have neither OK nor Cancel, so the close command is greyed to match
    // MessageBoxProc, which ignores IDCANCEL for them.
    if (set == 2 || set == 4 || set == 8)
        EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (count == 0)
        return;
    // Only the first button opens a group, so the arrow keys move among all of them.
    SetWindowLongPtrA(made[0], GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP);

    // A default beyond the set falls back to the first button: MB_DEFBUTTON3 with Yes and No
    // selects Yes.
    int chosen = 0;
    if ((record->flags & 0x0F00) == MB_DEFBUTTON2 && count >= 2)
        chosen = 1;
    else if ((record->flags & 0x0F00) == MB_DEFBUTTON3 && count == 3)
        chosen = 2;
    SendMessageA(made[chosen], BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(made[chosen]);
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetUpBox(box, (const BoxRecord*)lParam);
        return FALSE; // the focus is set
    case WM_COMMAND:
        // Escape and the close box send IDCANCEL; without an OK or Cancel button they do nothing.
        if (LOWORD(wParam) == IDCANCEL && GetDlgItem(box, IDOK) == nullptr
            && GetDlgItem(box, IDCANCEL) == nullptr)
            return TRUE;
        // A click's notification code is 0, so wParam is the bare id. With only an OK button,
        // Escape still ends the box with IDCANCEL (2), not IDOK.
        EndDialog(box, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    int templateId = IDD_MESSAGE_BOX;
    if (flags & BoxLarge)
        templateId += 2;
    if (flags & BoxSystemModal)
        templateId += 1;
    // The box is about the work under way: the progress window first names its file.
    ShowPacedProgress();
    BoxRecord record = {text, caption, flags};
    return (int)DialogBoxParamA(KitInstance(), MAKEINTRESOURCEA(templateId), owner,
                                MessageBoxProc, (LPARAM)&record);
}
