// SETUP.EXE: refuses Windows NT, starts the setup engine KOVRIN.BIN from its own directory
// and shows "Beginning Installation..." until the engine is ready for input.

#include <windows.h>

#include "setup_ids.h"

static const char kEngineName[] = "KOVRIN.BIN";
static const DWORD kEngineIdleTimeout = 60000;

static void ShowLauncherError(HINSTANCE instance, UINT textId, UINT captionId)
{
    char text[260];
    char caption[80];
    LoadStringA(instance, textId, text, sizeof(text));
    LoadStringA(instance, captionId, caption, sizeof(caption));
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONSTOP);
}

// The engine lies beside the launcher. False when the result would not fit a path buffer.
static bool GetEnginePath(char* path, DWORD size)
{
    DWORD length = GetModuleFileNameA(nullptr, path, size);
    if (length == 0 || length >= size)
        return false;
    char* name = path;
    for (char* p = path; *p != 0; p++) {
        if (*p == '\\')
            name = p + 1;
    }
    if ((DWORD)(name - path) + sizeof(kEngineName) > size)
        return false;
    lstrcpyA(name, kEngineName);
    return true;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        ShowLauncherError(instance, IDS_NT_REFUSED, IDS_NT_REFUSED_CAPTION);
        return 1;
    }

    // Visible at once: its template says so. No procedure: it only shows text.
    HWND box = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_BEGINNING), nullptr, nullptr, 0);

    char enginePath[MAX_PATH];
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!GetEnginePath(enginePath, sizeof(enginePath))
        || !CreateProcessA(enginePath, nullptr, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                           nullptr, nullptr, &startup, &process)) {
        if (box != nullptr)
            DestroyWindow(box);
        ShowLauncherError(instance, IDS_NO_ENGINE, IDS_NO_ENGINE_CAPTION);
        return 1;
    }

    // The box is painted once here and not again while the launcher waits.
    if (box != nullptr) {
        ShowWindow(box, SW_SHOWNORMAL);
        UpdateWindow(box);
    }
    WaitForInputIdle(process.hProcess, kEngineIdleTimeout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (box != nullptr)
        DestroyWindow(box);
    return 0;
}
