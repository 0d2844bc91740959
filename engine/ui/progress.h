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
// Enables BackgroundWindow again unless it was disabled before OpenProgress (a modal dialog
// over it keeps it disabled).
void CloseProgress();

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

// For work that advances in many small steps, such as an extraction reporting every block:
// moves the position by amount at once, but shows it (as AdvanceProgress does) only when
// ProgressPaceMs have passed since the window last heard from this function, or when the
// position has reached the end of the range. Returns true when it did, and then the caller
// pumps the window's messages: the bar moves and Cancel is answered several times a second,
// while a fast extraction spends its time extracting instead of painting and pumping.
// Without a range only the clock counts.
bool PaceProgress(int32_t amount);
// The text line of such work (the file being written): shown at once when the window has not
// heard from PaceProgress or this function for ProgressPaceMs, otherwise kept back and shown
// the next time PaceProgress shows the position, so the line always ends on the last text.
// SetProgressText drops a text kept back.
void PaceProgressText(const char* text);
enum { ProgressPaceMs = 50 };
// Shows at once what the pacing holds back, the position and then the text line: a box about
// the work (a disk prompt, an error) is to stand beside the file it concerns. Only on the
// window's own thread (a box of another thread leaves the window alone).
void ShowPacedProgress();

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Command of the progress window: lParam is the new Cancel question, or 0 for the standard one.
enum { ProgressSetCancelText = 11000 };
