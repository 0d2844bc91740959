// KOVRIN, the setup engine: its entry and its main block, from the start-up checks through
// the wizard to the orderly shutdown.

#include "engine_main.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "background_window.h"
#include "crash/crash_handler.h"
#include "crash/toolhelp.h"
#include "engine_archive.h"
#include "resources/resource_ids.h"
#include "snapshot/state_store.h"
#include "support/strings.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "ui/controls.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/texts.h"
#include "wizard.h"

namespace {

enum {
    StartPause = 1500, // ms with the hourglass before the wizard
    // No drive-not-ready boxes of the system, and no file-not-found box while opening files.
    EngineErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version query's structure size");

// The programs of the product that must not run while it is being installed.
const char kProductPrograms[] = "NORVO.EXE\0NRVOAGNT.EXE\0";

// A start-up refusal: the program's own box with a stop icon, owned by nobody.
void ShowRefusal(UINT text, UINT caption)
{
    char textBuffer[MaxMessageText], captionBuffer[MaxMessageText];
    ShowMessageBox(nullptr, LoadText(text, textBuffer, sizeof(textBuffer)),
                   LoadText(caption, captionBuffer, sizeof(captionBuffer)), MB_ICONHAND | MB_OK);
}

bool IsProductProgram(const PROCESSENTRY32* process, void*)
{
    const char* name = StrFindLastChar(process->szExeFile, '\\');
    name = name != nullptr ? name + 1 : process->szExeFile;
    return InStringList(name, kProductPrograms);
}

// True when a program of the product runs. Without the toolhelp functions nothing is found.
bool ProductProgramRunning()
{
    bool running = BindToolhelp() && ForEachProcess(IsProductProgram, nullptr);
    UnbindToolhelp();
    return running;
}

// The first volume beside the engine. False (and nothing open) when it cannot be read.
bool OpenSetupArchive()
{
    char path[MaxPath];
    StrCopy(path, SourceDir);
    StrAppendMax(path, "SETUP.I01", MaxPath - 1);
    InstallArchive* archive = new EngineArchive();
    if (!archive->Init(path)) {
        Free(archive);
        return false;
    }
    SetupArchive = archive;
    return true;
}

void CloseSetupArchive()
{
    Free(SetupArchive);
    SetupArchive = nullptr;
}

void RunMessageLoop()
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

int RunMainBlock()
{
    AppTitle = LoadTextCopy(IDS_APP_TITLE);

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwMajorVersion < 4) {
        ShowRefusal(IDS_WINDOWS_TOO_OLD, IDS_INCOMPATIBLE_WINDOWS);
        return ExitRefused;
    }

    FillSetupDirs();
    if (!RegisterBackgroundClass() || !RegisterKitClasses())
        return ExitNoClasses;
    InitCommonControls();
    CoInitialize(nullptr);

    if (ProductProgramRunning()) {
        ShowRefusal(IDS_COMPONENTS_RUNNING, IDS_ERROR_STARTING_SETUP);
        return ExitRefused;
    }
    UINT previousErrorMode = SetErrorMode(EngineErrorMode);
    HWND window = CreateBackgroundWindow();
    if (window == nullptr)
        return ExitRefused;
    SetMessageOwner(window);

    if (OpenSetupArchive()) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        Pause(StartPause, nullptr);
        ReadStoredSettings();
        RunWizard();
        CloseSetupArchive();
    } else {
        // The window is never shown in this case.
        ShowError(TextId(IDS_ERROR_READING_DISK), nullptr);
    }
    PostMessageA(window, WM_DESTROY, 0, 0);
    RunMessageLoop();

    CoUninitialize();
    DeleteKitObjects();
    SetErrorMode(previousErrorMode);
    return ExitNormal;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    InstallCrashHandler();
    StartUiKit();
    StartSnapshotModule();
    int exitCode = RunMainBlock();
    DoneSnapshotModule();
    return exitCode;
}
