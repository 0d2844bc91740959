// Placing top-level windows on the screen.
#pragma once

#include <windows.h>

// Moves a top-level window to the centre of the screen, keeping its size and Z order.
void CenterWindow(HWND window);
// Moves a top-level window so that its bottom-right corner is margin pixels from the
// screen's right and bottom edges, keeping its size and Z order.
void PlaceWindowBottomRight(HWND window, int margin);
