// The timer-driven dialog driver.

#include "dialog_driver.h"

#include <vector>

// Answers modal dialogs from inside their own message loops: a 20 ms thread timer calls Tick,
// which finds the top dialog and passes it to the test's step. The timer callback carries no
// pointer to an object, so the live driver is kept in g_driver, and two drivers must not be alive
// at once.
static DialogDriver* g_driver;

DialogDriver::DialogDriver(std::function<void(HWND, int)> step) : step_(std::move(step))
{
    g_driver = this;
    timer_ = SetTimer(nullptr, 0, 20, Tick);
}

DialogDriver::~DialogDriver()
{
    KillTimer(nullptr, timer_);
    g_driver = nullptr;
    // A tick that was already queued must find no driver.
    MSG message;
    // The null window makes this take every WM_TIMER queued on the thread, those of other timers
    // too.
    while (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    DialogDriver* driver = g_driver;
    if (driver == nullptr)
        return;
    HWND dialog = ActiveDialogOfThread(driver->ignored_);
    if (dialog == nullptr)
        return;
    // Only the handle is compared, so a dialog that is on top again after a box over it counts as
    // new and restarts at tick 0.
    if (dialog != driver->current_) {
        driver->current_ = dialog;
        driver->tick_ = 0;
        driver->dialogsSeen_++;
    }
    // The count goes up before step_ runs, because the step may pump messages and so enter Tick
    // again.
    driver->step_(dialog, driver->tick_++);
}

struct Collected {
    HWND ignored;
    std::vector<HWND> dialogs;
};

static BOOL CALLBACK CollectDialog(HWND window, LPARAM param)
{
    Collected* collected = (Collected*)param;
    char className[16];
    // An owner is disabled while its modal box is up, so the test for enabled windows leaves it
    // out. "#32770" is the system's dialog class.
    if (window != collected->ignored && IsWindowVisible(window) && IsWindowEnabled(window)
        && GetClassNameA(window, className, sizeof(className)) && lstrcmpA(className, "#32770") == 0)
        collected->dialogs.push_back(window);
    return TRUE;
}

HWND ActiveDialogOfThread(HWND ignored)
{
    Collected collected = {ignored, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, (LPARAM)&collected);
    std::vector<HWND>& dialogs = collected.dialogs;
    // Owned windows come before their owners in the Z order: the first is on top.
    return dialogs.empty() ? nullptr : dialogs.front();
}

std::string WindowText(HWND window)
{
    char text[1100] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PressKey(HWND window, UINT key)
{
    // Posted, not sent, so that the dialog's message loop sees the key and can turn Escape or
    // Enter into a command.
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}
