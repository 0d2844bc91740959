// The full-screen background window: the background picture, the product's title with its
// shadow, the slide panel of the long work, and the palettes of the wizard pages' pictures.
#pragma once

#include <windows.h>

// String 20016, loaded first thing and kept for the run: the window's class name.
extern char* AppTitle;

// Registers the window class named AppTitle; false when that fails.
bool RegisterBackgroundClass();
// Creates the hidden full-screen window (it stores itself in BackgroundWindow, ui/kit.h);
// null when it cannot be made.
HWND CreateBackgroundWindow();

// Waits milliseconds by the tick count, or until CancelRequested. With a window, that
// window's messages keep flowing meanwhile; with none, the hourglass shows and no message
// is processed.
void Pause(DWORD milliseconds, HWND window);

// For every wizard page, on WM_INITDIALOG: its control 250 becomes the side picture, sized
// to the picture and painted with the picture's palette.
void AttachPagePicture(HWND page);
// Every page passes all its messages through here: the palette messages realise the
// pictures' palettes. Returns the answer for them, false for anything else.
BOOL PagePaletteHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Realises the background's and the side picture's palettes for WM_QUERYNEWPALETTE or
// WM_PALETTECHANGED and repaints what changed. For WM_QUERYNEWPALETTE, true exactly when the
// background palette changed the system palette.
BOOL RealizeSetupPalettes(UINT message);
