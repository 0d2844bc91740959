// The wizard's two completion pages: template 4 starts the product and the ReadMe, template
// 10 restarts Windows so that the files in use are replaced.

#include <windows.h>

#include <prsht.h>
#include <shellapi.h>

#include "background_window.h"
#include "resources/resource_ids.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "ui/messagebox.h"
#include "ui/texts.h"
#include "wizard_pages.h"

namespace {

enum {
    IdleWait = 10000,  // ms a started program gets to become idle
    ReadMeDelay = 4000, // ms between the product and the ReadMe when both start
};

// Starts TargetDir + the file named by string `file` (its associated program for a
// document) in TargetDir, as its shortcut does: not in the engine's own folder, which is
// usually the installation disk. Returns the process handle for the caller to close, or null.
HANDLE StartInstalledFile(UINT file)
{
    char path[MaxPath];
    StrCopy(path, TargetDir);
    size_t length = StrLength(path);
    LoadText(file, path + length, (int)(MaxPath - length));
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = path;
    info.lpDirectory = TargetDir;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info))
        return nullptr;
    return info.hProcess;
}

void StartAndRelease(UINT file, bool waitUntilIdle)
{
    HANDLE process = StartInstalledFile(file);
    if (process == nullptr)
        return;
    if (waitUntilIdle)
        WaitForInputIdle(process, IdleWait);
    CloseHandle(process);
}

void Finish(HWND page)
{
    bool readMe = IsDlgButtonChecked(page, IDC_COMPLETE_README) == BST_CHECKED;
    bool runNorvo = IsDlgButtonChecked(page, IDC_COMPLETE_RUN) == BST_CHECKED;
    if (runNorvo)
        StartAndRelease(IDS_FILE_NORVO, true);
    StartAndRelease(IDS_FILE_HALT_KEEPER, false);
    StartAndRelease(IDS_FILE_AGENT, false);
    if (readMe) {
        if (runNorvo)
            Sleep(ReadMeDelay);
        StartAndRelease(IDS_FILE_README, true);
    }
}

} // namespace

INT_PTR CALLBACK CompletionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        AttachPagePicture(page);
        CheckDlgButton(page, IDC_COMPLETE_README, BST_CHECKED);
        CheckDlgButton(page, IDC_COMPLETE_RUN, BST_UNCHECKED);
    }
    switch (PageNotification(message, lParam)) {
    case PSN_SETACTIVE:
        ShowFinishOnly(page);
        break;
    case PSN_WIZFINISH:
        Finish(page);
        break;
    }
    PagePaletteHook(page, message, wParam, lParam);
    return FALSE;
}

INT_PTR CALLBACK RestartPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        AttachPagePicture(page);
    switch (PageNotification(message, lParam)) {
    case PSN_SETACTIVE:
        ShowFinishOnly(page);
        break;
    case PSN_WIZFINISH:
        // Windows carries out the scheduled replacements while it restarts. When it refuses,
        // the user learns that they wait for the next start.
        if (!ExitWindowsEx(EWX_REBOOT, 0))
            ShowWarning(TextId(IDS_RESTART_FAILED), GetParent(page));
        break;
    }
    PagePaletteHook(page, message, wParam, lParam);
    return FALSE;
}
