// The wizard's folder page (template 3): the installation folder, checked and handed to the
// archive; Next runs the whole installation while the wizard is hidden.

#include <windows.h>

#include <prsht.h>

#include "background_window.h"
#include "engine_main.h"
#include "extraction/install_archive.h"
#include "extraction/placement.h"
#include "installation.h"
#include "resources/resource_ids.h"
#include "shell_links.h"
#include "support/files.h"
#include "support/strings.h"
#include "system/drives.h"
#include "system/setup_state.h"
#include "ui/createdir.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/texts.h"
#include "wizard_pages.h"

namespace {

enum { BrowseTitleSize = 64 };

// The directory the system reports now, ending in a backslash.
void SystemFolder(bool windows, char* path)
{
    UINT length = windows ? GetWindowsDirectoryA(path, MaxPath) : GetSystemDirectoryA(path, MaxPath);
    if (length == 0 || length >= MaxPath - 1)
        path[0] = 0;
    else
        AddBackslash(path);
}

void TrimSpaces(char* text)
{
    char* start = text;
    while (*start == ' ')
        start++;
    StrMove(text, start, StrLength(start) + 1);
    char* end = StrEnd(text);
    while (end > text && end[-1] == ' ')
        *--end = 0;
}

bool CheckFolder(HWND edit, HWND page)
{
    // One more byte than a path: a folder of 259 characters gets its backslash and is then
    // refused as too long.
    char text[MaxPath + 1];
    GetWindowTextA(edit, text, MaxPath);
    TrimSpaces(text);
    if (text[0] == 0) {
        ShowError(TextId(IDS_PATH_NOT_VALID), BackgroundWindow);
        return false;
    }
    AddBackslash(text);
    if (StrLength(text) > MaxPath - 1) {
        ShowError(TextId(IDS_PATH_NOT_VALID), BackgroundWindow);
        return false;
    }
    if (text[1] != ':' || text[2] != '\\' || DriveTypeOfPath(text) != DRIVE_FIXED) {
        ShowError(TextId(IDS_DRIVE_NOT_FIXED), page);
        return false;
    }
    char windowsDir[MaxPath], systemDir[MaxPath];
    SystemFolder(true, windowsDir);
    SystemFolder(false, systemDir);
    // Compared as paths, not as texts: "C:\\WINDOWS\\." and a short-name form are the folder too.
    if (SamePath(text, windowsDir) || SamePath(text, systemDir)) {
        ShowError(TextId(IDS_SYSTEM_FOLDER_REFUSED), BackgroundWindow);
        return false;
    }
    switch (CreateDirectoryPath(text, true, true)) {
    case 1:
        break;
    case 7: // the user declined to create it
        return false;
    default:
        ShowError(TextId(IDS_PATH_NOT_VALID), BackgroundWindow);
        return false;
    }
    SetupArchive->SetTargetDir(text);
    if (!CheckDiskSpace(*SetupArchive))
        return false;
    StrCopy(TargetDir, text);
    return true;
}

void Browse(HWND page)
{
    char folder[MaxPath];
    GetDlgItemTextA(page, IDC_FOLDER_EDIT, folder, sizeof(folder));
    char title[BrowseTitleSize];
    LoadText(IDS_SELECT_FOLDER, title, sizeof(title));
    if (BrowseForFolder(page, title, folder, sizeof(folder)))
        SetDlgItemTextA(page, IDC_FOLDER_EDIT, folder);
}

// Next: check the folder, then install with the wizard hidden. Returns the notification's
// answer.
INT_PTR OnNext(HWND page)
{
    if (!CheckTargetFolder(GetDlgItem(page, IDC_FOLDER_EDIT)))
        return PageResult(page, -1);
    HWND sheet = GetParent(page);
    ShowWindow(sheet, SW_HIDE);
    if (!RunInstallation()) {
        // The program ends without showing the wizard again.
        EndDialog(page, IDCANCEL);
        PostMessageA(BackgroundWindow, WM_DESTROY, 0, 0);
        return TRUE;
    }
    ShowWindow(sheet, SW_SHOW);
    if (SetupArchive->RestartNeeded)
        return PageResult(page, IDD_PAGE_RESTART);
    return FALSE;
}

} // namespace

bool CheckTargetFolder(HWND edit)
{
    HWND page = GetParent(edit);
    HWND previousOwner = SetMessageOwner(page);
    bool accepted = CheckFolder(edit, page);
    SetMessageOwner(previousOwner);
    return accepted;
}

INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (message == WM_INITDIALOG) {
        AttachPagePicture(page);
        SetDlgItemTextA(page, IDC_FOLDER_EDIT, TargetDir);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDC_FOLDER_BROWSE) {
        Browse(page);
    } else if (PageNotification(message, lParam) == PSN_WIZNEXT) {
        result = OnNext(page);
    }
    PagePaletteHook(page, message, wParam, lParam);
    return result;
}
