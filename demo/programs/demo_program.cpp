// One program of the demo product; program_info.h (made by the build for each program) says
// which. It opens a window saying what it stands for and adds a line to NORVODEMO.LOG beside
// itself for every start, so that a test or a curious user can see it was started.

#include <windows.h>

#include "program_info.h"

namespace {

const char kLogName[] = "NORVODEMO.LOG";
const char kClassName[] = "NorvoDemoProgram";

// Appends "<date> <time> <program> started in <current folder>" to the log beside the
// program.
void RecordStart()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    if (length == 0 || length >= sizeof(path))
        return;
    char* name = path;
    for (char* p = path; *p != 0; p++)
        if (*p == '\\')
            name = p + 1;
    if ((size_t)(name - path) + sizeof(kLogName) > sizeof(path))
        return;
    lstrcpyA(name, kLogName);

    char folder[MAX_PATH];
    length = GetCurrentDirectoryA(sizeof(folder), folder);
    if (length == 0 || length >= sizeof(folder))
        lstrcpyA(folder, "?");
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[128 + MAX_PATH];
    int count = wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u %s started in %s\r\n", now.wYear,
                          now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          DEMO_FILE_NAME, folder);
    HANDLE log = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    SetFilePointer(log, 0, nullptr, FILE_END);
    WriteFile(log, line, (DWORD)count, &written, nullptr);
    CloseHandle(log);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        RECT client;
        GetClientRect(window, &client);
        HWND text = CreateWindowExA(0, "STATIC", DEMO_DESCRIPTION, WS_CHILD | WS_VISIBLE, 12, 12,
                                    client.right - 24, client.bottom - 24, window, nullptr,
                                    ((CREATESTRUCTA*)lParam)->hInstance, nullptr);
        SendMessageA(text, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    RecordStart();

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        return 1;
    HWND window = CreateWindowExA(0, kClassName, DEMO_TITLE " (demo)",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 380, 130, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
