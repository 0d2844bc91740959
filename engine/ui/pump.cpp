// The message pump of long work on the main thread.

#include "pump.h"

#include "kit.h"

// A message taken from the queue, as PumpMessages hands it on.
static void DispatchPumped(HWND dialog, MSG& message)
{
    if (message.hwnd == BackgroundWindow && IsDialogMessageA(dialog, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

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
        DispatchPumped(dialog, message);
    } while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

bool WaitDispatching(HANDLE object, DWORD timeout, HWND dialog, const volatile bool* stop)
{
    DWORD start = GetTickCount();
    bool signalled = false;
    bool quit = false;
    MSG quitMessage = {};
    for (;;) {
        // What is queued already first: the wait below wakes only for what comes after.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true; // for the caller's loop, once this wait is over
                quitMessage = message;
            } else if (message.message != WM_NULL) {
                DispatchPumped(dialog, message);
            }
        }
        if (stop != nullptr && *stop)
            break;
        DWORD elapsed = GetTickCount() - start;
        if (timeout != INFINITE && elapsed >= timeout)
            break;
        DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE,
                                               timeout == INFINITE ? INFINITE : timeout - elapsed,
                                               QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (woke == WAIT_FAILED)
            break;
    }
    if (quit)
        PostMessageA(quitMessage.hwnd, WM_QUIT, quitMessage.wParam, quitMessage.lParam);
    return signalled;
}
