// The engine's background window made and shown as the engine shows it, for the tests of its
// drawing, and taken down again with what it left in the queue.
#pragma once

#include <windows.h>

#include "app/background_window.h"
#include "resources/resource_ids.h"
#include "ui/kit.h"
#include "ui/texts.h"
#include "ui_fixtures.h"
#include "window_pixels.h"

// The window, painted; null when its class or the window cannot be made.
inline HWND ShowBackgroundWindow()
{
    EnsureKitClasses();
    AppTitle = LoadTextCopy(IDS_APP_TITLE);
    if (!RegisterBackgroundClass())
        return nullptr;
    HWND window = CreateBackgroundWindow();
    if (window == nullptr)
        return nullptr;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Settle();
    return window;
}

inline void DestroyBackgroundWindow(HWND window)
{
    DestroyWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}
