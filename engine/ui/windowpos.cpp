// Placing top-level windows on the screen: centred, or in the bottom-right corner.

#include "windowpos.h"

// Moves window to a point of the room the screen leaves beside it: the room times
// numerator / denominator, less margin, on each axis (truncated toward zero). Nothing is
// resized or redrawn.
static void PlaceInScreen(HWND window, int numerator, int denominator, int margin)
{
    RECT rect;
    GetWindowRect(window, &rect);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) * numerator / denominator
        - margin;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) * numerator / denominator
        - margin;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

void CenterWindow(HWND window)
{
    PlaceInScreen(window, 1, 2, 0);
}

void PlaceWindowBottomRight(HWND window, int margin)
{
    PlaceInScreen(window, 1, 1, margin);
}
