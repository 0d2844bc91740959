// The message pump of long work, and centring a window.

#include <gtest/gtest.h>

#include "ui/pump.h"
#include "ui/windowpos.h"
#include "ui_fixtures.h"

namespace {

// Posts messages to a window that is never shown and checks how many PumpMessages dispatches
// before it returns. Dispatching runs ProbeProc on the test's own thread, which counts probes in
// g_seen, so the counter needs no lock. The last test stands apart and checks a window's position
// and size after CenterWindow.
const UINT kProbe = WM_APP + 7;

struct Seen {
    int probes = 0;
};
Seen g_seen;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbe)
        g_seen.probes++;
    return DefWindowProcA(window, message, wParam, lParam);
}

class Pump : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ProbeProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NorvoTestProbe";
        // From the second test on this fails because the class already exists; the result is
        // ignored and CreateWindowA uses the earlier registration.
        RegisterClassA(&windowClass);
        window_ = CreateWindowA("NorvoTestProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        // Reset only after the queue is drained, since dispatching leftovers could still raise the
        // count.
        g_seen = Seen();
    }
    void TearDown() override { DestroyWindow(window_); }
    HWND window_ = nullptr;
};

TEST_F(Pump, DispatchesWhatIsPendingAndReturnsWithoutWaiting)
{
    PostMessageA(window_, kProbe, 0, 0);
    PostMessageA(window_, kProbe, 0, 0);
    PumpMessages(nullptr, false);
    EXPECT_EQ(g_seen.probes, 2);
    PumpMessages(nullptr, false); // nothing pending: returns at once
    EXPECT_EQ(g_seen.probes, 2);
}

TEST_F(Pump, NullMessageStopsThePump)
{
    PostMessageA(window_, kProbe, 0, 0);
    PostMessageA(window_, WM_NULL, 0, 0);
    PostMessageA(window_, kProbe, 0, 0);
    PumpMessages(nullptr, false);
    EXPECT_EQ(g_seen.probes, 1);
    MSG message;
    // PM_NOREMOVE keeps the second probe queued, so the next pump can bring the count from 1 to 2.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, kProbe) << "the rest stays for the next round";
    PumpMessages(nullptr, false);
    EXPECT_EQ(g_seen.probes, 2);
}

TEST_F(Pump, QuitIsLeftForTheCallersLoop)
{
    PostMessageA(nullptr, WM_QUIT, 3, 0);
    PumpMessages(nullptr, false);
    MSG message;
    // Removing the quit message also keeps it from reaching later tests on this thread.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, (UINT)WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

DWORD WINAPI PostLater(LPVOID window)
{
    // The delay gives the pump time to find the queue empty and really wait.
    Sleep(100);
    PostMessageA((HWND)window, kProbe, 0, 0);
    return 0;
}

TEST_F(Pump, WaitingBlocksForTheNextMessage)
{
    HANDLE thread = CreateThread(nullptr, 0, PostLater, window_, 0, nullptr);
    PumpMessages(nullptr, true);
    EXPECT_EQ(g_seen.probes, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(CenterWindow, MovesToTheScreensCentreKeepingTheSize)
{
    HWND window = CreateWindowA("Static", "", WS_POPUP, 3, 4, 201, 101, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    CenterWindow(window);
    RECT rect;
    GetWindowRect(window, &rect);
    // Odd sizes exercise the rounding: on a 1024 x 768 screen, 823 / 2 gives left 411 and 667 / 2
    // gives top 333.
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 201) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 101) / 2);
    EXPECT_EQ(rect.right - rect.left, 201);
    EXPECT_EQ(rect.bottom - rect.top, 101);
    DestroyWindow(window);
}

} // namespace
