// Finding and driving the setup's windows from another process: the visible dialogs, the
// wizard's pages and buttons, the setup's own message boxes. Shared by the demo's driver and
// the end-to-end tests; every wait polls and gives up after its limit.
#pragma once

#include <windows.h>

// Caption of every message box the setup shows.
extern const char SetupBoxCaption[];
// How often the waits look again.
const DWORD DrivingPollMs = 100;

// A visible top-level dialog with exactly this caption whose box text (the setup's message
// box control) contains textPart when that is given; null when there is none.
HWND FindVisibleDialog(const char* caption, const char* textPart = nullptr);
// The same, waited for up to limitMs; null when it did not appear.
HWND WaitForDialog(const char* caption, DWORD limitMs, const char* textPart = nullptr);
// True once no visible dialog with this caption is left, false when one is still up after limitMs.
bool WaitUntilGone(const char* caption, DWORD limitMs);

// The wizard's current page, null when the sheet has none.
HWND CurrentPage(HWND sheet);
// True once the sheet is visible and shows the page with this title (the sheet's caption).
bool WaitForPage(HWND sheet, const char* title, DWORD limitMs);
// Posts a press of PSBTN_NEXT, PSBTN_FINISH, PSBTN_CANCEL ...: the page's answer may open a
// box that the caller must not be blocked by.
void PressSheetButton(HWND sheet, int button);

// The setup's message box whose text contains textPart, waited for up to limitMs.
HWND WaitForSetupBox(const char* textPart, DWORD limitMs);
// Posts a click of the box's button id (IDOK, IDYES ...); false when it has no such button.
bool ClickBoxButton(HWND box, int id);
// WaitForSetupBox and ClickBoxButton in one; false when the box did not come.
bool AnswerSetupBox(const char* textPart, int id, DWORD limitMs);
