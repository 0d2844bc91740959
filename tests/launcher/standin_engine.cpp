// Stand-in for KOVRIN.BIN in the launcher's tests: records how it was started in
// STARTED.TXT beside itself, shows a window, becomes idle for input, and ends after a while.

#include <windows.h>

#include <string>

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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char module[MAX_PATH], current[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    GetCurrentDirectoryA(sizeof(current), current);
    bool boxShown = false;
    EnumWindows(FindBeginningBox, (LPARAM)&boxShown);

    std::string record = std::string("module=") + module + "\r\ncwd=" + current
        + "\r\ncommandline=" + commandLine + "\r\nbox=" + (boxShown ? "1" : "0") + "\r\n";
    std::string recordPath = module;
    recordPath.erase(recordPath.rfind('\\') + 1);
    recordPath += "STARTED.TXT";
    HANDLE file = CreateFileA(recordPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, record.data(), (DWORD)record.size(), &written, nullptr);
    CloseHandle(file);

    HWND window = CreateWindowExA(0, "STATIC", "Stand-in engine", WS_OVERLAPPED, 0, 0, 100, 50,
                                  nullptr, nullptr, instance, nullptr);
    SetTimer(window, 1, 500, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER)
            break;
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    return 0;
}
