// Pictures of a large three-button box and of the progress window at 42%, taken from the
// test display and saved beside the test program in screenshots\ as .bmp files.

#include <gtest/gtest.h>

#include <string>

#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "testbed.h"
#include "ui/messages.h"
#include "ui/progress.h"
#include "ui_fixtures.h"

namespace {

std::string ShotPath(const char* name)
{
    std::string dir = TestProgramDir() + "screenshots\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + name;
}

bool SaveWindow(HWND window, const char* name)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return SaveBitmap(ShotPath(name), CaptureScreen(rect), rect.right - rect.left,
                      rect.bottom - rect.top);
}

TEST(Screenshots, LargeThreeButtonBox)
{
    StandInBackground background;
    bool saved = false;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick == 5) {
            saved = SaveWindow(box, "message-box-large.bmp");
            Click(box, IDCANCEL);
        }
    });
    ShowMessage("The file C:\\Program Files\\Ostrand Norvo\\README.TXT is in the way.\n"
                "Overwrite it with the file of the installation disk, append to it, or "
                "cancel the installation?",
                nullptr, 6 | MB_ICONEXCLAMATION | BoxLarge, nullptr);
    EXPECT_TRUE(saved);
}

TEST(Screenshots, ProgressWindowAt42Percent)
{
    StandInBackground background;
    EnsureKitClasses();
    ASSERT_TRUE(OpenProgress(nullptr, "Installing Norvo ..."));
    SetProgressText("C:\\Program Files\\Ostrand Norvo\\System Monitor\\Change Records\\CHMSYSST.DAT",
                    nullptr);
    SetProgressRange(0, 1000);
    AdvanceProgress(420);
    for (int i = 0; i < 10; i++) {
        PumpMessages(ProgressWindow, false);
        Sleep(20);
    }
    EXPECT_TRUE(SaveWindow(ProgressWindow, "progress-42.bmp"));
    CloseProgress();
}

} // namespace
