// Finding and driving the setup's windows from another process.

#include "wizard_driving.h"

#include <prsht.h>
#include <string.h>

#include "resources/resource_ids.h"

// Finds another process's dialogs by polling the top-level windows, and presses their buttons
// through messages. The waits repeat a look and a sleep until the look succeeds or the counted
// sleeps reach the limit. Presses are posted, so they return before the target has acted; a caller
// then waits for the window or page that should follow.
const char SetupBoxCaption[] = "Norvo Setup Program";

namespace {

const char kDialogClass[] = "#32770";

struct Search {
    const char* Caption;
    const char* TextPart; // the box's text must contain it when not null
    HWND Found;
};

// Returning TRUE moves the enumeration on to the next window and FALSE ends it, so the first match
// wins when several dialogs fit.
BOOL CALLBACK MatchDialog(HWND window, LPARAM param)
{
    Search* search = (Search*)param;
    char className[64] = "", caption[256] = "";
    if (!IsWindowVisible(window) || GetClassNameA(window, className, sizeof(className)) == 0
        || lstrcmpA(className, kDialogClass) != 0)
        return TRUE;
    GetWindowTextA(window, caption, sizeof(caption));
    if (lstrcmpA(caption, search->Caption) != 0)
        return TRUE;
    if (search->TextPart != nullptr) {
        char text[1024] = "";
        GetDlgItemTextA(window, IDC_BOX_TEXT, text, sizeof(text));
        if (strstr(text, search->TextPart) == nullptr)
            return TRUE;
    }
    search->Found = window;
    return FALSE;
}

} // namespace

HWND FindVisibleDialog(const char* caption, const char* textPart)
{
    Search search = {caption, textPart, nullptr};
    EnumWindows(MatchDialog, (LPARAM)&search);
    return search.Found;
}

HWND WaitForDialog(const char* caption, DWORD limitMs, const char* textPart)
{
    // Counts only the sleeps, not the time the looks take. With limitMs 250 it looks at 0, 100,
    // 200 and 300; with 0 it looks once.
    for (DWORD waited = 0;; waited += DrivingPollMs) {
        HWND found = FindVisibleDialog(caption, textPart);
        if (found != nullptr || waited >= limitMs)
            return found;
        Sleep(DrivingPollMs);
    }
}

bool WaitUntilGone(const char* caption, DWORD limitMs)
{
    for (DWORD waited = 0; FindVisibleDialog(caption) != nullptr; waited += DrivingPollMs) {
        if (waited >= limitMs)
            return false;
        Sleep(DrivingPollMs);
    }
    return true;
}

HWND CurrentPage(HWND sheet)
{
    // Sent, not posted, because the answer is needed; this blocks until the sheet's thread handles
    // it.
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

bool WaitForPage(HWND sheet, const char* title, DWORD limitMs)
{
    for (DWORD waited = 0;; waited += DrivingPollMs) {
        char text[256] = "";
        GetWindowTextA(sheet, text, sizeof(text));
        if (IsWindowVisible(sheet) && lstrcmpA(text, title) == 0)
            return true;
        // Tested after the title, so the last look still counts. A destroyed sheet ends the wait
        // early.
        if (waited >= limitMs || !IsWindow(sheet))
            return false;
        Sleep(DrivingPollMs);
    }
}

void PressSheetButton(HWND sheet, int button)
{
    PostMessageA(sheet, PSM_PRESSBUTTON, (WPARAM)button, 0);
}

HWND WaitForSetupBox(const char* textPart, DWORD limitMs)
{
    return WaitForDialog(SetupBoxCaption, limitMs, textPart);
}

bool ClickBoxButton(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    // True means only that the click was queued, not that the box has closed.
    return button != nullptr && PostMessageA(button, BM_CLICK, 0, 0);
}

bool AnswerSetupBox(const char* textPart, int id, DWORD limitMs)
{
    HWND box = WaitForSetupBox(textPart, limitMs);
    return box != nullptr && ClickBoxButton(box, id);
}
