// Stand-in for KOVRIN.BIN in the launcher's tests: notes how it was started and whether the
// launcher's box is up, shows a window and waits for input, watches for the box to go (at most
// 5 seconds), then records it all in STARTED.TXT beside itself and ends.

#include <windows.h>

#include <string>

enum { WatchTick = 100, WatchTicks = 50 };

static BOOL CALLBACK FindBeginningBox(HWND window, LPARAM found)
{
    char text[64];
    HWND child = GetWindow(window, GW_CHILD);
    for (; child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowTextA(child, text, sizeof(text)) > 0
            && lstrcmpA(text, "Beginning Installation...") == 0 && IsWindowVisible(window)) {
            *(bool*)found = true;
            return FALSE;
        }
    }
    return TRUE;
}

static bool BeginningBoxShown()
{
    bool shown = false;
    EnumWindows(FindBeginningBox, (LPARAM)&shown);
    return shown;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char module[MAX_PATH], current[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    GetCurrentDirectoryA(sizeof(current), current);
    bool boxShown = BeginningBoxShown();

    // Waiting for input here is what the launcher waits for.
    HWND window = CreateWindowExA(0, "STATIC", "Stand-in engine", WS_OVERLAPPED, 0, 0, 100, 50,
                                  nullptr, nullptr, instance, nullptr);
    SetTimer(window, 1, WatchTick, nullptr);
    bool boxGone = false;
    int ticks = 0;
    MSG msg;
    while (!boxGone && ticks < WatchTicks && GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER) {
            ticks++;
            boxGone = !BeginningBoxShown();
        }
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);

    std::string record = std::string("module=") + module + "\r\ncwd=" + current
        + "\r\ncommandline=" + commandLine + "\r\nbox=" + (boxShown ? "1" : "0")
        + "\r\nboxGoneWhileIdle=" + (boxGone ? "1" : "0") + "\r\n";
    std::string recordPath = module;
    recordPath.erase(recordPath.rfind('\\') + 1);
    // Written under another name first: the test reads the record as soon as it is there.
    std::string partPath = recordPath + "STARTED.NEW";
    recordPath += "STARTED.TXT";
    HANDLE file = CreateFileA(partPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, record.data(), (DWORD)record.size(), &written, nullptr);
    CloseHandle(file);
    MoveFileA(partPath.c_str(), recordPath.c_str());
    return 0;
}
