// Dialog 10181: one edit line for the description that goes into the debug dump.

#include "dump_comment.h"

#include "debug_dump.h"
#include "resources/resource_ids.h"
#include "ui/kit.h"

// Runs the modal dialog that fetches the dump's description: AskDumpComment passes its caller's
// buffer through the creation parameter, the dialog keeps the pointer, and both OK and Cancel fill
// the buffer before closing.
static INT_PTR CALLBACK DumpCommentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // EM_LIMITTEXT does not count the terminator, so 299 characters fill the 300-byte buffer.
        SendDlgItemMessageA(dialog, IDC_DUMP_COMMENT, EM_LIMITTEXT, DumpCommentSize - 1, 0);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id != IDOK && id != IDCANCEL)
            return FALSE;
        char* comment = (char*)GetWindowLongPtrA(dialog, DWLP_USER);
        GetDlgItemTextA(dialog, IDC_DUMP_COMMENT, comment, DumpCommentSize);
        EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

bool AskDumpComment(HWND owner, char* comment)
{
    // When the dialog cannot be created, the caller still gets an empty string.
    comment[0] = 0;
    return DialogBoxParamA(KitInstance(), MAKEINTRESOURCEA(IDD_DUMP_COMMENT), owner,
                           DumpCommentProc, (LPARAM)comment) == IDOK;
}
