// The kit on a 256-colour display: the percentage bar writes its figure in the colour that,
// XORed onto the bar's pixels, turns into the opposite of what lies beneath.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ui/controls.h"
#include "ui_fixtures.h"
#include "window_pixels.h"

namespace {

const uint32_t kNavy = 0x000080;
const uint32_t kWhite = 0xFFFFFF;

class PaletteDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        HDC screen = GetDC(nullptr);
        bool palette = GetDeviceCaps(screen, BITSPIXEL) == 8
            && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
        ReleaseDC(nullptr, screen);
        ASSERT_TRUE(palette) << "not on a 256-colour display: run through scripts/wine-run "
                                "with NORVO_DISPLAY8 set";
        EnsureKitClasses();
        parent_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 60,
                                  nullptr, nullptr, nullptr, nullptr);
        bar_ = CreateWindowExA(0, "Dervan:PB", "", WS_CHILD | WS_VISIBLE, 10, 10, 285, 20,
                               parent_, nullptr, nullptr, nullptr);
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND parent_ = nullptr;
    HWND bar_ = nullptr;
};

// On a palette display ROPs work on palette indices: the text colour is the system palette's
// entry mirrored to navy's, so the figure comes out white over the navy bar and navy over the
// white rest, and no other colour appears inside the frame.
TEST_F(PaletteDisplay, PercentageShowsInTheOppositeColours)
{
    struct Case {
        int value;
        bool overNavy, overWhite;
    } cases[] = {{42, false, true}, {60, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SendMessageA(bar_, UM_SETVALUE, c.value, 0);
        Settle();
        RECT client;
        GetClientRect(bar_, &client);
        std::vector<uint32_t> pixels = CaptureWindow(bar_, client);
        int width = client.right, height = client.bottom;
        int filled = (int)((width - 4) * c.value * 0.01 + 0.5);
        int whiteOverNavy = 0, navyOverWhite = 0;
        std::set<uint32_t> others;
        for (int y = 2; y < height - 2; y++) {
            for (int x = 2; x < width - 2; x++) {
                uint32_t p = pixels[size_t(y) * width + x];
                bool overBar = x - 2 < filled;
                if (p == (overBar ? kWhite : kNavy))
                    (overBar ? whiteOverNavy : navyOverWhite)++;
                else if (p != (overBar ? kNavy : kWhite))
                    others.insert(p);
            }
        }
        EXPECT_TRUE(others.empty()) << std::hex << *others.begin();
        EXPECT_EQ(whiteOverNavy > 0, c.overNavy);
        EXPECT_EQ(navyOverWhite > 0, c.overWhite);
    }
}

} // namespace
