// Texts fitted to the width of a device context, a control or a message box.
#pragma once

#include <windows.h>

#include "texts.h"

// dc may be null: the screen's context is used. Measured in the font selected in dc.
// Both change the text in place and return it.
char* FitTextToWidth(HDC dc, char* text, int width);
char* FitPathToWidth(HDC dc, int width, char* path);

// Shows text (at most 259 characters), fitted as a path to the control's client width in the
// control's font. True when the control's text changed; an equal text is not set again. A
// missing control (null, or a dialog without that item) changes nothing: false.
bool SetPathText(HWND control, const char* text);
void SetDlgItemPathText(HWND dialog, int controlId, const char* text);

// Replaces each %f (and, once none is left, each %F) of the message by the next path of the
// list (zero-terminated strings one after another), fitted to width pixels in ANSI_VAR_FONT,
// with its "%" doubled for the formatting that follows. The result holds at most 1023
// characters; the caller releases it with GeneralRelease.
char* ExpandPathPlaceholders(MessageRef message, const char* pathList, int width, HWND owner);
