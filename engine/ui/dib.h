// The engine's 256-colour pictures: bitmap resources drawn with their own palettes.
#pragma once

#include <windows.h>

// A palette of the bitmap's colour table; rect (optional) receives 0, 0, width, height.
// 0 when the bitmap is missing.
HPALETTE LoadDIBPalette(UINT id, RECT* rect);

// Draws bitmap id stretched to width x height at (x, y) (its own size when either is
// negative), realising palette (optional) as a background palette first. resource: the
// handle a previous call returned, or 0 to load it. Returns the handle, 0 when missing.
HGLOBAL DrawDIB(HDC dc, int x, int y, HGLOBAL resource, HPALETTE palette, UINT id, int height,
                int width);
