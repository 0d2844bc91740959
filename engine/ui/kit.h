// What the user-interface kit shares with the rest of the engine: the background window it
// keeps disabled under its boxes, the module its resources come from, the value messages.
#pragma once

#include <windows.h>

// Values of the kit's controls and of the background window's slide panel.
enum {
    UM_GETVALUE = WM_USER + 4998, // 6022
    UM_SETVALUE = WM_USER + 4999, // 6023
};

// The full-screen main window: owner of the wizard, the progress window and by default of
// the message boxes. The background window stores itself here when it is created; 0 before.
extern HWND BackgroundWindow;

// The module whose strings, dialogs, icons and bitmaps the kit loads: the program itself.
HINSTANCE KitInstance();
