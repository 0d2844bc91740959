// The message pump of long work on the main thread, and centring a window.

#include "messages.h"

#include "kit.h"

void PumpMessages(HWND dialog, bool wait)
{
    MSG message;
    if (wait) {
        if (GetMessageA(&message, nullptr, 0, 0) == -1)
            return;
    } else if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        return;
    }
    do {
        if (message.message == WM_NULL)
            return; // a wake-up call: the caller looks at its state again
        if (message.message == WM_QUIT) {
            PostMessageA(message.hwnd, WM_QUIT, message.wParam, message.lParam);
            return;
        }
        if (message.hwnd == BackgroundWindow && IsDialogMessageA(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    } while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

void CenterWindow(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}
