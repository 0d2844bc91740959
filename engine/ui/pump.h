// The message pump of long work on the main thread.
#pragma once

#include <windows.h>

// Processes the thread's pending messages once; with wait, first blocks for one. A WM_NULL
// stops it (and is dropped); a WM_QUIT stops it and is posted again for the caller's loop.
void PumpMessages(HWND dialog, bool wait);
// Waits until object is signalled (true), timeout ms have passed (INFINITE: no limit) or, with
// stop given, *stop is set after a round of messages (false). Meanwhile the thread's messages
// are dispatched as PumpMessages does, and those other threads send are answered: a thread
// that sends to this one, or shows a box over its windows, is never held up by the wait. A
// WM_NULL is dropped; a WM_QUIT is posted again when the wait is over.
bool WaitDispatching(HANDLE object, DWORD timeout, HWND dialog, const volatile bool* stop);
