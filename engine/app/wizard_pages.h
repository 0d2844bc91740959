// What the wizard's pages share: their procedures for the sheet, and the small helpers every
// page uses for its buttons and results.
#pragma once

#include <windows.h>

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UserPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CompletionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RestartPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Posted, as the sheet may be busy switching pages when a page asks.
void PostWizardButtons(HWND page, DWORD buttons);
// A notification's answer: -1 keeps the page, a template id jumps to that page.
INT_PTR PageResult(HWND page, LONG_PTR result);
// The code of a property sheet notification, 0 for any other message.
UINT PageNotification(UINT message, LPARAM lParam);
// The completion pages offer only Finish.
void ShowFinishOnly(HWND page);

// The folder page's check of its edit control: trims the text, adds the backslash, refuses
// what is not a folder on a fixed drive or is the Windows or system directory itself, creates
// the folder (asking first), gives it to the archive and checks the free space; each refusal
// has its message. True when TargetDir now holds the folder.
bool CheckTargetFolder(HWND edit);
