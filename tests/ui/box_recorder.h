// Answers the message boxes a test's own code shows: every box that comes up on this thread
// while the recorder lives is looked at and closed with OK, in the order they came.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

#include "dialog_driver.h"
#include "ui_fixtures.h"

class BoxRecorder {
public:
    // passOver: where the handle of a dialog that stays up is kept (&ProgressWindow); the
    // dialog it holds when a tick comes is neither looked at nor closed.
    explicit BoxRecorder(const HWND* passOver = nullptr)
        : driver_([this, passOver](HWND box, int tick) {
              if (tick != 0 || (passOver != nullptr && box == *passOver))
                  return;
              looks.push_back(LookAtBox(box));
              Click(box, IDOK);
          })
    {
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const BoxLook& look : looks)
            result.push_back(look.text);
        return result;
    }

    std::vector<BoxLook> looks; // the boxes answered so far

private:
    DialogDriver driver_;
};
