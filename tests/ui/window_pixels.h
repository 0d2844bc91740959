// Reading back what the background window and the pages drew: the window's own pixels and a
// bitmap resource decoded at true colour, both as 0x00RRGGBB, top row first.
#pragma once

#include <stdint.h>
#include <vector>
#include <windows.h>

// Handles what is pending, so that paints have happened.
void Settle();

// What the window itself holds in rect (client co-ordinates). Read from the window's own
// context: what reaches the screen lags behind it under Wine. On a palette display the
// pixels come out as the system palette's colours.
std::vector<uint32_t> CaptureWindow(HWND window, const RECT& rect);

// Bitmap id drawn by DrawDIB into a true-colour surface of width x height (stretched to it),
// with its own palette when withPalette is set.
std::vector<uint32_t> RenderBitmap(UINT id, int width, int height, bool withPalette = true);

// The share of pixels that differ, 0 to 1.
double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
