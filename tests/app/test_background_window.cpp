// The background window on the test display: the title with its shadow, the slide panel
// driven by UM_SETVALUE with its minimum time, the side picture of the wizard pages, Pause.
// One background window per process: the suite makes it once.

#include <gtest/gtest.h>

#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

#include "app/background_window.h"
#include "background_testing.h"
#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "ui/controls.h"
#include "ui/dib.h"
#include "ui/kit.h"
#include "ui/progress.h"
#include "ui/texts.h"
#include "ui_fixtures.h"
#include "window_pixels.h"

namespace {

const uint32_t kWhite = 0xFFFFFF;
const uint32_t kBlack = 0x000000;
const int kSlideWidth = 504, kSlideHeight = 173;
const int kTitleWidth = 530, kTitleHeight = 100;
const DWORD kMinimumSlideTime = 10000;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

RECT SlideRect()
{
    int left = (ScreenWidth() - kSlideWidth) / 2;
    int top = (ScreenHeight() - kSlideHeight) / 2 - 40;
    return RECT{left, top, left + kSlideWidth, top + kSlideHeight};
}

bool PanelShows(UINT slide)
{
    return Difference(CaptureWindow(BackgroundWindow, SlideRect()),
                      RenderBitmap(slide, kSlideWidth, kSlideHeight))
        == 0.0;
}

// Counts the thread's timer ticks; a tick is only dispatched while someone pumps messages.
struct TickCounter {
    static int ticks;
    static std::function<void(int)> onTick;
    UINT_PTR timer;
    explicit TickCounter(std::function<void(int)> callback = nullptr)
    {
        ticks = 0;
        onTick = std::move(callback);
        timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~TickCounter()
    {
        KillTimer(nullptr, timer);
        onTick = nullptr;
        MSG message;
        while (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ticks++;
        if (onTick)
            onTick(ticks);
    }
};
int TickCounter::ticks = 0;
std::function<void(int)> TickCounter::onTick;

class Background : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        window_ = ShowBackgroundWindow();
        ASSERT_NE(window_, nullptr);
    }

    static void TearDownTestSuite() { DestroyBackgroundWindow(window_); }

    void TearDown() override
    {
        // No sequence left for the next test.
        SendMessageA(window_, UM_SETVALUE, 0, (LPARAM)-1);
        CloseProgress();
        CancelRequested = false;
        Settle();
    }

    static HWND window_;
};
HWND Background::window_ = nullptr;

TEST_F(Background, CoversTheScreenUnderItsClassAndName)
{
    EXPECT_EQ(BackgroundWindow, window_);
    RECT rect;
    GetWindowRect(window_, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, ScreenWidth());
    EXPECT_EQ(rect.bottom, ScreenHeight());
    char text[64];
    GetClassNameA(window_, text, sizeof(text));
    EXPECT_STREQ(text, "Norvo Setup Program");
    GetWindowTextA(window_, text, sizeof(text));
    EXPECT_STREQ(text, "Norvo Setup Program");
    LONG style = GetWindowLongA(window_, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_SYSMENU | WS_CAPTION), WS_POPUP | WS_SYSMENU);
}

// The title's set pixels white at the top centre, its clear pixels showing the background,
// and where the title is clear but its copy six pixels up and left is set, the black shadow.
TEST_F(Background, TitleAtTheTopCentreWithItsShadow)
{
    InvalidateRect(window_, nullptr, FALSE);
    Settle();
    int x0 = (ScreenWidth() - kTitleWidth) / 2;
    RECT area = {x0, 0, x0 + kTitleWidth + 10, kTitleHeight + 10};
    std::vector<uint32_t> screen = CaptureWindow(window_, area);

    std::vector<uint32_t> title(size_t(kTitleWidth) * kTitleHeight);
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_TITLE));
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO info = TrueColourInfo(kTitleWidth, kTitleHeight);
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, kTitleHeight, title.data(), &info, DIB_RGB_COLORS),
              kTitleHeight);
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    auto set = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kTitleWidth - 1 && y < kTitleHeight - 1
            && (title[size_t(y) * kTitleWidth + x] & 0xFFFFFF) == kWhite;
    };

    int white = 0, shadow = 0, wrong = 0;
    for (int y = 0; y < kTitleHeight - 1; y++) {
        for (int x = 0; x < kTitleWidth - 1; x++) {
            uint32_t pixel = screen[size_t(y) * (kTitleWidth + 10) + x];
            if (set(x, y)) {
                white++;
                wrong += pixel != kWhite;
            } else if (set(x - 6, y - 6)) {
                shadow++;
                wrong += pixel != kBlack;
            }
        }
    }
    EXPECT_GT(white, 1000) << "the title bitmap should have some text";
    EXPECT_GT(shadow, 1000);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Background, SlideStaysItsMinimumTimeWhileMessagesFlow)
{
    ASSERT_TRUE(OpenProgress(nullptr, "Installing Norvo ..."));
    SendMessageA(window_, UM_SETVALUE, 0, MAKELPARAM(IDB_SLIDE_COPYING, 1));
    Settle();
    EXPECT_FALSE(PanelShows(IDB_SLIDE_COPYING)) << "nothing before the first percentage";

    DWORD start = GetTickCount();
    SetProgressPercent(0);
    EXPECT_TRUE(PanelShows(IDB_SLIDE_COPYING)) << "drawn at once";
    {
        // Above 99 counts as 99: still the first picture of a sequence of one, so no wait.
        TickCounter counter;
        SendMessageA(window_, UM_SETVALUE, 100, 0);
        SendMessageA(window_, UM_SETVALUE, 57, 0);
        EXPECT_EQ(TickCounter::ticks, 0) << "no new picture, so nothing to wait for";
    }
    EXPECT_TRUE(PanelShows(IDB_SLIDE_COPYING));

    bool shownDuringWait = false;
    {
        TickCounter counter([&](int tick) {
            if (tick == 25)
                shownDuringWait = PanelShows(IDB_SLIDE_COPYING);
        });
        SetProgressPercent(-1); // the work has ended: the picture goes after its minimum
        EXPECT_GT(TickCounter::ticks, 25) << "the progress window's messages keep flowing";
    }
    EXPECT_GE(GetTickCount() - start, kMinimumSlideTime);
    EXPECT_TRUE(shownDuringWait);
    Settle();
    EXPECT_FALSE(PanelShows(IDB_SLIDE_COPYING)) << "the picture goes after the wait";
}

TEST_F(Background, StopRequestRemovesThePictureAtOnce)
{
    ASSERT_TRUE(OpenProgress(nullptr, "Creating snapshot ..."));
    SendMessageA(window_, UM_SETVALUE, 0, MAKELPARAM(IDB_SLIDE_SNAPSHOT, 1));
    SetProgressPercent(30);
    EXPECT_TRUE(PanelShows(IDB_SLIDE_SNAPSHOT));
    {
        TickCounter counter;
        SendMessageA(window_, UM_SETVALUE, 0, (LPARAM)-1);
        EXPECT_EQ(TickCounter::ticks, 0) << "a stop request does not wait";
    }
    Settle();
    EXPECT_FALSE(PanelShows(IDB_SLIDE_SNAPSHOT));
    // Percentages without a sequence are ignored.
    SetProgressPercent(50);
    Settle();
    EXPECT_FALSE(PanelShows(IDB_SLIDE_SNAPSHOT));
}

TEST_F(Background, CancelEndsTheWaitForTheMinimumTime)
{
    ASSERT_TRUE(OpenProgress(nullptr, "Installing Norvo ..."));
    SendMessageA(window_, UM_SETVALUE, 0, MAKELPARAM(IDB_SLIDE_COPYING, 1));
    DWORD start = GetTickCount();
    SetProgressPercent(10);
    HWND progress = ProgressWindow;
    DialogDriver driver([&](HWND dialog, int tick) {
        if (dialog == progress) {
            if (tick == 5)
                PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        Click(dialog, IDYES); // the question whether to cancel
    });
    SetProgressPercent(-1);
    EXPECT_TRUE(CancelRequested);
    EXPECT_LT(GetTickCount() - start, kMinimumSlideTime);
}

// Control 250 of a real page becomes the side picture: client area of the picture's size,
// painted with the picture.
TEST_F(Background, PagePictureIsSizedAndPainted)
{
    HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PAGE_WELCOME),
                                   window_,
                                   [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
                                       if (message == WM_INITDIALOG)
                                           AttachPagePicture(dialog);
                                       return FALSE;
                                   },
                                   0);
    ASSERT_NE(page, nullptr);
    // Room for the whole picture, whatever size the template's font gives the page.
    SetWindowPos(page, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(page, SW_SHOW);
    EnableWindow(page, TRUE);
    Settle();
    HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE);
    RECT client;
    GetClientRect(picture, &client);
    EXPECT_EQ(client.right, 122);
    EXPECT_EQ(client.bottom, 180);
    InvalidateRect(picture, nullptr, FALSE);
    Settle();
    EXPECT_EQ(Difference(CaptureWindow(picture, client), RenderBitmap(IDB_SIDE_PICTURE, 122, 180)),
              0.0);
    DestroyWindow(page);
}

// Pause waits by the clock; only with a window are messages handled meanwhile; a cancel
// already requested ends it at once.
TEST_F(Background, PauseHandlesMessagesOnlyWithAWindow)
{
    struct Case {
        const char* name;
        bool withWindow;
        bool cancel;
        bool pumped;
        bool waited;
    };
    const Case cases[] = {
        {"no window", false, false, false, true},
        {"window", true, false, true, true},
        {"cancelled", true, true, false, false},
    };
    const DWORD pause = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle();
        CancelRequested = c.cancel;
        PostMessageA(window_, WM_USER + 77, 0, 0); // the window ignores it
        DWORD start = GetTickCount();
        Pause(pause, c.withWindow ? window_ : nullptr);
        DWORD elapsed = GetTickCount() - start;
        MSG message;
        bool stillQueued =
            PeekMessageA(&message, window_, WM_USER + 77, WM_USER + 77, PM_REMOVE) != FALSE;
        EXPECT_EQ(!stillQueued, c.pumped);
        if (c.waited) {
            EXPECT_GE(elapsed, pause);
        }
        CancelRequested = false;
    }
}

} // namespace
