// The program's own message boxes and the message functions every part of the engine calls
// over them (messagebox.cpp, messages.cpp).
#pragma once

#include <windows.h>

#include "texts.h"

// Flags of a box: the button set (0..9) in bits 0-3, the icon in bits 4-7 (0x20 question,
// 0x30 exclamation, 0x40 information, anything else stop), the default button in bits 8-11
// (0x100 second, 0x200 third), and these two of the kit's own:
enum {
    BoxSystemModal = 0x1000,
    BoxLarge = 0x8000, // wider box, buttons further apart, paths fitted to 300 pixels
};

// Results beyond the system's IDOK .. IDNO.
enum { BoxResultOverwrite = 20, BoxResultAppend = 21, BoxResultContinue = 22 };

// The modal box itself; text and caption are shown as given. Returns the pressed button's
// result; 2 for Escape or the close box where the button set allows them.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags);

// Formats the message (FormatMessageText) and shows it captioned by the program's title.
// With no owner the box belongs to the progress window while one is open, else to
// MessageOwner; a window that no longer exists owns nothing. MessageOwner itself is left
// alone. The background window stays disabled while the box is up.
int ShowMessage(MessageRef message, const MessageArg* arguments, UINT flags, HWND owner);
// For messages with %f placeholders: pathList holds their paths (ExpandPathPlaceholders).
int ShowPathMessage(MessageRef message, const char* pathList, const MessageArg* arguments,
                    HWND owner, UINT flags);
int ShowError(MessageRef message, HWND owner);   // stop icon, OK
int ShowWarning(MessageRef message, HWND owner); // exclamation icon, OK

// The owner of the boxes whose caller names none. Returns the previous one.
HWND SetMessageOwner(HWND window);
