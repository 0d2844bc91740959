// Pictures of a large three-button box and of the progress window at 42%, taken from the
// test display and saved beside the test program in screenshots\ as .bmp files; each picture
// is checked for what it is meant to show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "testbed.h"
#include "ui/controls.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui_fixtures.h"

namespace {

std::string ShotPath(const char* name)
{
    std::string dir = TestProgramDir() + "screenshots\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + name;
}

// A picture of a window as the screen shows it: its pixels, top row first, and where its
// client area starts in them.
struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    POINT client = {};

    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Pixels of colour in the rectangle of the client area (client co-ordinates).
    int Count(const RECT& rect, uint32_t colour) const
    {
        int count = 0;
        for (int y = rect.top; y < rect.bottom; y++)
            for (int x = rect.left; x < rect.right; x++)
                count += at(client.x + x, client.y + y) == colour;
        return count;
    }
};

// Takes the picture and saves it; the picture is empty when it could not be saved.
Shot SaveWindow(HWND window, const char* name)
{
    Shot shot;
    RECT rect;
    GetWindowRect(window, &rect);
    shot.width = rect.right - rect.left;
    shot.height = rect.bottom - rect.top;
    shot.pixels = CaptureScreen(rect);
    ClientToScreen(window, &shot.client);
    shot.client.x -= rect.left;
    shot.client.y -= rect.top;
    if (!SaveBitmap(ShotPath(name), shot.pixels, shot.width, shot.height))
        shot.pixels.clear();
    return shot;
}

// Pixels of a push button's edge: the default frame, the raised border and the focus dots.
const int kButtonEdge = 5;

// The large box with three buttons, each with its caption drawn in the picture.
TEST(Screenshots, LargeThreeButtonBox)
{
    StandInBackground background;
    Shot shot;
    BoxLook look;
    RECT large = {};
    DialogDriver driver([&](HWND box, int tick) {
        if (tick == 5) {
            look = LookAtBox(box);
            large = DialogUnitsToPixels(box, 0, 0, 260, 98);
            shot = SaveWindow(box, "message-box-large.bmp");
            Click(box, IDCANCEL);
        }
    });
    ShowMessage("The file C:\\Program Files\\Ostrand Norvo\\README.TXT is in the way.\n"
                "Overwrite it with the file of the installation disk, append to it, or "
                "cancel the installation?",
                nullptr, 6 | MB_ICONEXCLAMATION | BoxLarge, nullptr);
    ASSERT_FALSE(shot.pixels.empty()) << "no picture saved";
    EXPECT_EQ(look.client.right, large.right);
    EXPECT_EQ(look.client.bottom, large.bottom);
    ASSERT_EQ(look.buttons.size(), 3u);
    // Inside the edges: the default button's frame and every button's dark shadow line are
    // drawn in the text colour too, caption or not.
    uint32_t text = Rgb(GetSysColor(COLOR_BTNTEXT));
    for (const BoxButtonLook& button : look.buttons) {
        RECT inside = button.rect;
        InflateRect(&inside, -kButtonEdge, -kButtonEdge);
        EXPECT_GT(shot.Count(inside, text), 0) << "no caption on \"" << button.caption << "\"";
    }
}

// The bar filled to 42% of its inner width in the picture (a row above the percentage's text).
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
    // Painted before the picture is taken, however long a loaded machine takes to get there.
    RedrawWindow(ProgressWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    HWND bar = GetDlgItem(ProgressWindow, IDC_PROGRESS_BAR);
    EXPECT_EQ(SendMessageA(bar, UM_GETVALUE, 0, 0), 42);
    Shot shot = SaveWindow(ProgressWindow, "progress-42.bmp");
    RECT barRect;
    GetWindowRect(bar, &barRect);
    MapWindowPoints(nullptr, ProgressWindow, (POINT*)&barRect, 2);
    CloseProgress();

    ASSERT_FALSE(shot.pixels.empty()) << "no picture saved";
    int inner = barRect.right - barRect.left - 4;
    RECT row = {barRect.left + 2, barRect.top + 2, barRect.right - 2, barRect.top + 3};
    EXPECT_EQ(shot.Count(row, 0x000080), (int)(inner * 0.42 + 0.5)) << "navy pixels of " << inner;
}

} // namespace
