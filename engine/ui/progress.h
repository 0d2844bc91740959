// The "Please wait..." window of long work: a bold title, a text line fitted as a path, a
// percentage bar and a Cancel button that asks before it sets CancelRequested.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "texts.h"

// The open progress window, 0 when none.
extern HWND ProgressWindow;
// Set once the user has confirmed Cancel; cleared by OpenProgress, kept after closing.
extern bool CancelRequested;

// procedure: a dialog procedure that passes what it does not handle to ProgressDialogProc,
// or null for ProgressDialogProc itself. An open window only gets the new title. Disables
// BackgroundWindow; false when the window cannot be made.
bool OpenProgress(DLGPROC procedure, MessageRef title);
void CloseProgress(); // enables BackgroundWindow again

void SetProgressTitle(MessageRef title);
// With arguments the text is a message for FormatMessageText, without it is shown as given
// (an id is loaded). The line is fitted as a path.
void SetProgressText(MessageRef text, const MessageArg* arguments);

// The work's range; the bar shows 0% when high >= low.
void SetProgressRange(int32_t low, int32_t high);
// -1 hides the bar and forgets the range. Passes the value on to the window's owner (the
// background window's slide panel) and returns its answer; returns percent when no window.
LRESULT SetProgressPercent(int percent);
// Moves the current position by amount; shows the rounded percentage while the position
// stays within the range.
void AdvanceProgress(int32_t amount);

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Command of the progress window: lParam is the new Cancel question, or 0 for the standard one.
enum { ProgressSetCancelText = 11000 };
