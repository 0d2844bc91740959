// Drives the modal dialogs a test opens on its own thread: a thread timer fires inside their
// modal loops, finds the dialog that is up and hands it to the test's callback, which looks
// at it and presses its buttons through window messages.
#pragma once

#include <functional>
#include <string>
#include <windows.h>

class DialogDriver {
public:
    // step(dialog, tick): called on every tick while a dialog of this thread is up, tick
    // counting from 0 for each new dialog. The callback ends the dialog when it is done.
    explicit DialogDriver(std::function<void(HWND dialog, int tick)> step);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    int dialogsSeen() const { return dialogsSeen_; }
    // A modeless dialog that stays up (the progress window) is not the driver's business.
    void Ignore(HWND dialog) { ignored_ = dialog; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::function<void(HWND, int)> step_;
    UINT_PTR timer_;
    HWND current_ = nullptr;
    int tick_ = 0;
    int dialogsSeen_ = 0;
    HWND ignored_ = nullptr;
};

// The enabled, visible dialog of this thread that is on top (a box over its owner), other
// than `ignored`.
HWND ActiveDialogOfThread(HWND ignored = nullptr);

std::string WindowText(HWND window);
// Presses a button as a click would.
void Click(HWND dialog, int id);
// A key as the dialog manager sees it (Escape, Enter).
void PressKey(HWND window, UINT key);
