// Inside the kit's controls: the drawing objects they share and their window procedures,
// which RegisterKitClasses registers.
#pragma once

#include <windows.h>

struct KitObjectSet {
    HPEN pens[4];       // 3D light, button shadow, 3D dark shadow, button highlight
    HBRUSH brushes[3];  // button highlight, button face, 3D dark shadow
    HFONT normalFont;   // 10-pixel MS Sans Serif
    HFONT boldFont;
};
extern KitObjectSet KitObjects;

// "Static" superclasses: the system's procedure they forward to.
extern WNDPROC SystemStaticProc;

LRESULT CALLBACK IconControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KitStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PercentBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
