// The progress window: one modeless "Please wait..." dialog at a time, in the bottom-right
// corner of the screen, over the disabled background window.

#include "progress.h"

#include "kit.h"
#include "messagebox.h"
#include "pathtext.h"
#include "pump.h"
#include "resources/resource_ids.h"
#include "support/strings.h"
#include "texts.h"
#include "windowpos.h"

HWND ProgressWindow = nullptr;
bool CancelRequested = false;

// The current work's range; all -1 when none is set. The position is kept wider than the
// range so that a long run of advances cannot overflow it.
static int32_t g_low = -1;
static int32_t g_high = -1;
static int64_t g_current = -1;
// The percentage last shown. AdvanceProgress passes on only a new one: the bar and the slide
// panel ignore a repeated value anyway, and each call pumps the window's messages, which costs
// a server round trip per chunk of a long extraction for nothing.
static int g_shown = -1;
// When PaceProgress or PaceProgressText last let the window hear (GetTickCount), and the
// text line PaceProgressText kept back (empty when none).
static DWORD g_pacedAt;
static char g_heldText[256];
// Whether OpenProgress disabled the background window itself. When a modal dialog (the
// wizard) had disabled it already, closing the progress window leaves it so: enabled behind a
// modal page, the background could be closed and take the page with it.
static bool g_enableOnClose = false;

bool OpenProgress(DLGPROC procedure, MessageRef title)
{
    if (ProgressWindow != nullptr) {
        SetProgressTitle(title);
        return true;
    }
    // EnableWindow answers whether the window was disabled before.
    g_enableOnClose = EnableWindow(BackgroundWindow, FALSE) == 0;
    ProgressWindow = CreateDialogParamA(KitInstance(), MAKEINTRESOURCEA(IDD_PROGRESS),
                                        BackgroundWindow,
                                        procedure != nullptr ? procedure : ProgressDialogProc, 0);
    if (ProgressWindow == nullptr)
        return false;
    SetProgressTitle(title);
    ShowWindow(ProgressWindow, SW_SHOW);
    UpdateWindow(ProgressWindow);
    CancelRequested = false;
    return true;
}

void CloseProgress()
{
    if (g_enableOnClose)
        EnableWindow(BackgroundWindow, TRUE);
    g_enableOnClose = false;
    if (ProgressWindow != nullptr)
        DestroyWindow(ProgressWindow);
    ProgressWindow = nullptr;
}

void SetProgressTitle(MessageRef title)
{
    char loaded[128];
    if (IsTextId(title))
        title = LoadText(IdOfText(title), loaded, sizeof(loaded));
    SetDlgItemPathText(ProgressWindow, IDC_PROGRESS_TITLE, title);
    PumpMessages(ProgressWindow, false);
}

void SetProgressText(MessageRef text, const MessageArg* arguments)
{
    char line[256];
    if (arguments != nullptr)
        FormatMessageText(line, sizeof(line), text, arguments);
    else if (IsTextId(text))
        LoadText(IdOfText(text), line, sizeof(line));
    else
        StrCopyMax(line, text, sizeof(line) - 1);
    g_heldText[0] = 0; // text may be the held one: it is copied by now
    SetDlgItemPathText(ProgressWindow, IDC_PROGRESS_TEXT, line);
    PumpMessages(ProgressWindow, false);
}

void SetProgressRange(int32_t low, int32_t high)
{
    SetProgressPercent(-1);
    g_low = low;
    g_current = low;
    g_high = high;
    if ((int64_t)high - low >= 0)
        SetProgressPercent(0);
}

LRESULT SetProgressPercent(int percent)
{
    if (ProgressWindow == nullptr)
        return percent;
    if (percent == -1) {
        g_low = g_high = -1;
        g_current = -1;
    }
    g_shown = percent;
    SendDlgItemMessageA(ProgressWindow, IDC_PROGRESS_BAR, UM_SETVALUE, (WPARAM)percent, 0);
    PumpMessages(ProgressWindow, false);
    return SendMessageA(GetParent(ProgressWindow), UM_SETVALUE, (WPARAM)percent, 0);
}

// part * 100 / whole rounded to nearest, halves to even, in exact integers: the same on
// every processor. 0 <= part <= whole, whole > 0.
static int PercentOf(int64_t part, int64_t whole)
{
    int64_t scaled = part * 100;
    int64_t percent = scaled / whole;
    int64_t twiceRest = scaled % whole * 2;
    if (twiceRest > whole || (twiceRest == whole && percent % 2 != 0))
        percent++;
    return (int)percent;
}

// Shows the position's percentage while the position lies within the range.
static void ShowPosition()
{
    int64_t span = (int64_t)g_high - g_low;
    if (span > 0 && g_low <= g_current && g_current <= g_high) {
        int percent = PercentOf((int64_t)g_current - g_low, span);
        if (percent != g_shown)
            SetProgressPercent(percent);
    }
}

void AdvanceProgress(int32_t amount)
{
    if (g_low == -1)
        return;
    g_current += amount;
    ShowPosition();
}

// The position as it is now, then text (null: the text held back, if any). In this order a
// file's name never stands beside a percentage from before that file: the pacing may have
// kept back the bytes of the files before it.
static void ShowPositionAndText(const char* text)
{
    if (g_low != -1)
        ShowPosition();
    if (text == nullptr && g_heldText[0] != 0)
        text = g_heldText;
    if (text != nullptr)
        SetProgressText(text, nullptr);
}

bool PaceProgress(int32_t amount)
{
    bool atEnd = false;
    if (g_low != -1) {
        g_current += amount;
        atEnd = g_current >= g_high;
    }
    DWORD now = GetTickCount();
    if (!atEnd && now - g_pacedAt < (DWORD)ProgressPaceMs)
        return false;
    g_pacedAt = now;
    ShowPositionAndText(nullptr);
    return true;
}

void PaceProgressText(const char* text)
{
    DWORD now = GetTickCount();
    if (now - g_pacedAt < (DWORD)ProgressPaceMs) {
        StrCopyMax(g_heldText, text, sizeof(g_heldText) - 1);
        return;
    }
    g_pacedAt = now;
    ShowPositionAndText(text);
}

void ShowPacedProgress()
{
    if (ProgressWindow == nullptr
        || GetWindowThreadProcessId(ProgressWindow, nullptr) != GetCurrentThreadId())
        return;
    ShowPositionAndText(nullptr);
}

static void SetCancelText(HWND window, const char* text)
{
    char standard[260];
    if (text == nullptr)
        text = LoadText(IDS_CONFIRM_CANCEL, standard, sizeof(standard));
    StrRelease((char*)GetWindowLongPtrA(window, DWLP_USER));
    SetWindowLongPtrA(window, DWLP_USER, (LONG_PTR)StrDuplicate(text));
}

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        PlaceWindowBottomRight(window, 5);
        SendMessageA(window, WM_COMMAND, ProgressSetCancelText, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == ProgressSetCancelText) {
            SetCancelText(window, (const char*)lParam);
            return FALSE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The window stays: the work that polls the flag decides when to close it.
            const char* question = (const char*)GetWindowLongPtrA(window, DWLP_USER);
            if (ShowMessage(question != nullptr ? question : "", nullptr,
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, window) == IDYES)
                CancelRequested = true;
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        StrRelease((char*)GetWindowLongPtrA(window, DWLP_USER));
        SetWindowLongPtrA(window, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}
