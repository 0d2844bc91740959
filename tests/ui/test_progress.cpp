// The progress window and the kit's controls, shown for real on the test display.

#include <gtest/gtest.h>

#include <set>
#include <string.h>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "testbed.h"
#include "resources/resource_ids.h"
#include "ui/controls.h"
#include "ui/messagebox.h"
#include "ui/pump.h"
#include "ui/texts.h"
#include "ui/progress.h"
#include "ui_fixtures.h"

namespace {

// Colours are written 0xRRGGBB, as the captured pixels are compared. XORed with yellow, navy turns
// into 0xFFFF80 and white into 0x0000FF.
const uint32_t kNavy = 0x000080;
const uint32_t kYellow = 0xFFFF00;

// What the progress window's own procedure is told, and how often the bar is painted.
struct Record {
    std::vector<WPARAM> barNotices; // WM_COMMAND from the bar
    int erases = 0;
    int paints = 0;
    // The bar's own procedure, put here when SetUp subclasses the bar. CountingBarProc hands each
    // message on to it.
    WNDPROC barProc = nullptr;
};
// Global because window procedures are plain callbacks that cannot reach the fixture. SetUp starts
// each test with a fresh one.
Record g_record;

INT_PTR CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word is the control's id and the high word its notification code. The whole wParam
    // is kept so that a test can check both.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_PROGRESS_BAR)
        g_record.barNotices.push_back(wParam);
    // Messages go on to the real dialog procedure unchanged, so the window behaves as it does
    // without the recording.
    return ProgressDialogProc(window, message, wParam, lParam);
}

LRESULT CALLBACK CountingBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        g_record.erases++;
    if (message == WM_PAINT)
        g_record.paints++;
    // CallWindowProcA rather than a direct call: what SetWindowLongPtrA returns may be a
    // conversion handle and not a plain function address.
    return CallWindowProcA(g_record.barProc, window, message, wParam, lParam);
}

class Progress : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureKitClasses();
        // Cleared before the opening, because RecordingProc can already be called while the window
        // is being created.
        g_record = Record();
        CancelRequested = true; // OpenProgress clears it
        ASSERT_TRUE(OpenProgress(RecordingProc, "Installing Norvo ..."));
        bar_ = GetDlgItem(ProgressWindow, IDC_PROGRESS_BAR);
        // The bar exists only once the window is open, so counting starts here. The Settle below
        // forgets what the first paints add.
        g_record.barProc = (WNDPROC)SetWindowLongPtrA(bar_, GWLP_WNDPROC, (LONG_PTR)CountingBarProc);
        Settle();
    }
    void TearDown() override
    {
        // Some tests have already closed the window themselves, so CloseProgress has to accept
        // being called with none open.
        CloseProgress();
        EXPECT_EQ(ProgressWindow, nullptr);
    }

    // Lets every pending paint happen, then forgets what was counted.
    void Settle()
    {
        // Several rounds with short sleeps, as handling one message can bring on further paints
        // that are not there yet in the first round.
        for (int i = 0; i < 3; i++) {
            UpdateWindow(ProgressWindow);
            PumpMessages(ProgressWindow, false);
            Sleep(10);
        }
        // Only the counts are reset, not the whole record: barProc must stay, or CountingBarProc
        // would have nothing to forward to.
        g_record.barNotices.clear();
        g_record.erases = g_record.paints = 0;
    }

    // Asks the control itself and not the progress code, so the tests see what the bar really
    // holds. -1 means that it shows no value.
    int BarValue() { return (int)SendMessageA(bar_, UM_GETVALUE, 0, 0); }

    // The percentages the background was told, in order of arrival. In the Progress tests the list
    // begins with the -1 that comes from opening the window.
    std::vector<int> BackgroundPercents()
    {
        std::vector<int> percents;
        for (auto& value : background_.values)
            percents.push_back((int)value.first);
        return percents;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the owner window is
    // there for the whole life of the progress window.
    StandInBackground background_;
    HWND bar_ = nullptr;
};

TEST_F(Progress, OpensInTheBottomRightCornerOverTheDisabledBackground)
{
    RECT rect;
    GetWindowRect(ProgressWindow, &rect);
    // The window keeps 5 pixels from both edges: on a screen of 1024 by 768 its right edge is at
    // 1019 and its bottom edge at 763.
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN) - 5);
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN) - 5);
    EXPECT_TRUE(IsWindowVisible(ProgressWindow));
    EXPECT_EQ(GetWindow(ProgressWindow, GW_OWNER), background_.window());
    EXPECT_FALSE(IsWindowEnabled(background_.window()));
    EXPECT_FALSE(CancelRequested);
    EXPECT_EQ(WindowText(ProgressWindow), "Please wait...");
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TITLE), "Installing Norvo ...");
    EXPECT_EQ(BarValue(), -1);

    // A second opening only changes the title.
    HWND first = ProgressWindow;
    EXPECT_TRUE(OpenProgress(nullptr, TextId(IDS_CREATING_SNAPSHOT)));
    EXPECT_EQ(ProgressWindow, first);
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TITLE), "Creating snapshot of your system...");

    // One close is enough after two openings: the second opening added no window and no further
    // disabling that would have to be undone.
    CloseProgress();
    EXPECT_TRUE(IsWindowEnabled(background_.window()));
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(Progress, TitleIsBoldAndTextIsFittedAsAPath)
{
    // Both start zeroed: a control without a font of its own returns null for WM_GETFONT,
    // GetObjectA then fills nothing in, and the weight of 0 still counts as not bold.
    LOGFONTA title = {}, text = {};
    GetObjectA((HFONT)SendMessageA(GetDlgItem(ProgressWindow, IDC_PROGRESS_TITLE), WM_GETFONT, 0, 0),
               sizeof(title), &title);
    EXPECT_EQ(title.lfWeight, FW_BOLD);
    // A positive height is that of the character cell, a negative one would be that of the
    // characters alone.
    EXPECT_EQ(title.lfHeight, 10);
    EXPECT_STREQ(title.lfFaceName, "MS Sans Serif");
    GetObjectA((HFONT)SendMessageA(GetDlgItem(ProgressWindow, IDC_PROGRESS_TEXT), WM_GETFONT, 0, 0),
               sizeof(text), &text);
    EXPECT_NE(text.lfWeight, FW_BOLD) << "the text line is a plain static";

    std::string path = "C:\\Program Files\\Ostrand Norvo\\Some Very Long Folder Name\\And Yet "
                       "Another Long Folder\\NORVO.EXE";
    SetProgressText(path.c_str(), nullptr);
    std::string shown = ItemText(ProgressWindow, IDC_PROGRESS_TEXT);
    EXPECT_NE(shown.find("...\\"), std::string::npos) << shown;
    // The last 10 characters are the backslash and the 9 of the file name, which the shortening
    // must leave whole.
    EXPECT_EQ(shown.substr(shown.size() - 10), "\\NORVO.EXE");

    MessageArg arguments[] = {(MessageArg) "Norvo"};
    SetProgressText(TextId(IDS_INSTALLING), arguments);
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "Installing Norvo ...");
    SetProgressText(TextId(IDS_ANALYZING_FILE_SYSTEM), nullptr);
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "Analyzing your File System...");
}

// Each case: a range, then advances, with the bar's value after each.
TEST_F(Progress, RangeAndAdvanceRounding)
{
    // Advances add up to a position, and the percentage rounds halves to even. In 0 to 200 the
    // positions 1, 3, 5 and 7 are 0.5, 1.5, 2.5 and 3.5 percent, shown as 0, 2, 2 and 4. Going
    // past the end stays at 100. In the last case the position does drop to -10 while the bar
    // keeps 50, so the next 20 leads to 10.
    struct Case {
        const char* name;
        int32_t low, high;
        std::vector<int32_t> advances;
        std::vector<int> values;
    } cases[] = {
        {"two steps of 5 in 1000", 0, 1000, {5, 5, 990, 5}, {0, 1, 100, 100}},
        {"halves to even", 0, 200, {1, 2, 2, 2}, {0, 2, 2, 4}},
        {"empty range stays at 0", 0, 0, {1, 5}, {0, 0}},
        {"offset range", 1000, 1400, {100, 102, 198}, {25, 50, 100}},
        {"back below the range is ignored", 0, 100, {50, -60, 20}, {50, 50, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetProgressRange(c.low, c.high);
        // Setting a range already shows 0, before any advance.
        EXPECT_EQ(BarValue(), 0);
        for (size_t i = 0; i < c.advances.size(); i++) {
            AdvanceProgress(c.advances[i]);
            EXPECT_EQ(BarValue(), c.values[i]) << "after advance " << i;
        }
    }
    // A reversed range shows nothing.
    SetProgressRange(10, 5);
    EXPECT_EQ(BarValue(), -1);
    AdvanceProgress(1);
    EXPECT_EQ(BarValue(), -1);
}

TEST_F(Progress, PercentagesArePassedToTheBackground)
{
    background_.answer = 77;
    SetProgressRange(0, 10);
    AdvanceProgress(5);
    EXPECT_EQ(SetProgressPercent(-1), 77);
    // The first -1 comes from the opening, 0 from setting the range, 50 from 5 of 10, and the last
    // -1 from the direct call, which also returned the background's answer.
    EXPECT_EQ(BackgroundPercents(), (std::vector<int>{-1, 0, 50, -1}));
    for (auto& value : background_.values)
        EXPECT_EQ(value.second, 0);
    // -1 forgets the range: advancing does nothing now.
    AdvanceProgress(1);
    EXPECT_EQ(BarValue(), -1);
}

// Our own saving, not a rule of the progress window: the bar and the slide panel take a
// repeated value without a change, but each value passed on pumps the window's messages, a
// server round trip per chunk of a long extraction. So AdvanceProgress passes on only a new one.
TEST_F(Progress, AdvancingWithinOnePercentIsNotPassedOnAsOurOwnSaving)
{
    // The positions 1, 2, 10 and 14 of 1000 are 0.1, 0.2, 1 and 1.4 percent. Only the third gives
    // a new whole number, so after the opening's -1 and the range's 0 a single 1 is passed on.
    SetProgressRange(0, 1000);
    AdvanceProgress(1);
    AdvanceProgress(1);
    AdvanceProgress(8);
    AdvanceProgress(4);
    EXPECT_EQ(BarValue(), 1);
    EXPECT_EQ(BackgroundPercents(), (std::vector<int>{-1, 0, 1}));
}

// Paced work: after a pause the window hears at once; within a burst it hears at most once a
// pace interval (the bound comes from the burst's own duration, so a slow machine only
// loosens it); the end of the range always shows, with the last text of the line.
TEST_F(Progress, PacedWorkTellsTheWindowAtMostOnceAPaceAndAlwaysAtTheEnd)
{
    SetProgressRange(0, 1000);
    // Twice the pace, so that the interval has surely passed when the next call comes.
    Sleep(2 * ProgressPaceMs);
    EXPECT_TRUE(PaceProgress(100)) << "a pause has passed";
    EXPECT_EQ(BarValue(), 10);
    size_t before = BackgroundPercents().size();

    int told = 0;
    DWORD start = GetTickCount();
    // The 80 steps of 10 lead from 100 to 900. Each is a new whole percent, so without pacing
    // every one of them would be passed on.
    for (int i = 0; i < 80; i++) {
        char name[32];
        wsprintfA(name, "C:\\NORVO\\FILE%02d.DLL", i);
        PaceProgressText(name);
        told += PaceProgress(10) ? 1 : 0;
    }
    DWORD elapsed = GetTickCount() - start;
    // The 1 added covers the part of an interval that the division drops: a burst of two and a
    // half intervals allows 3 calls to get through.
    int allowed = (int)(elapsed / ProgressPaceMs) + 1;
    EXPECT_LE(told, allowed) << elapsed << " ms";
    EXPECT_LE((int)(BackgroundPercents().size() - before), allowed) << elapsed << " ms";

    // This reaches 1000, the end of the range, and has to show even if the last update was a
    // moment ago. It also brings out the text of the last loop round, FILE79, which may still have
    // been held back.
    EXPECT_TRUE(PaceProgress(100)) << "the end of the range";
    EXPECT_EQ(BarValue(), 100);
    EXPECT_EQ(BackgroundPercents().back(), 100);
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "C:\\NORVO\\FILE79.DLL");
}

TEST_F(Progress, PacedTextShowsAtOnceAfterAPauseAndGivesWayToAPlainText)
{
    SetProgressPercent(-1); // no range
    Sleep(2 * ProgressPaceMs);
    PaceProgressText("C:\\NORVO\\FIRST.DLL");
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "C:\\NORVO\\FIRST.DLL");
    PaceProgressText("C:\\NORVO\\SECOND.DLL"); // shown or held: either way a plain text wins
    // The plain text must also drop a held one. Otherwise the PaceProgress after the pause would
    // write SECOND.DLL over it.
    SetProgressText("Almost done", nullptr);
    Sleep(2 * ProgressPaceMs);
    EXPECT_TRUE(PaceProgress(0)) << "without a range only the clock counts";
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "Almost done");
    EXPECT_EQ(BarValue(), -1);
}

// Paced work held back a file's name and the bytes before it: whenever a name shows, the
// percentage beside it is the position as it is then, never an older one; and a box about the
// work (a disk prompt, an error) first shows the file and the percentage it concerns.
TEST_F(Progress, PacedFileAndPercentageShowTogether)
{
    struct Case {
        const char* what;
        bool box; // a box comes after the held name, else the name comes after a pause
    } cases[] = {
        {"a box while the name is held back", true},
        {"a name shown at once after held bytes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgressRange(0, 1000);
        Sleep(2 * ProgressPaceMs);
        PaceProgressText("C:\\NORVO\\FIRST.DLL"); // after a pause: shown at once
        PaceProgress(100);                        // within the pace: may be held back
        if (c.box) {
            PaceProgressText("C:\\NORVO\\SECOND.DLL");
            PaceProgress(50);
            std::string text;
            int value = -2;
            DialogDriver driver([&](HWND box, int tick) {
                if (tick != 0 || box == ProgressWindow)
                    return;
                text = ItemText(ProgressWindow, IDC_PROGRESS_TEXT);
                value = BarValue();
                Click(box, IDOK);
            });
            driver.Ignore(ProgressWindow);
            ShowMessage("Please insert disk 2", nullptr, MB_OK, nullptr);
            EXPECT_EQ(text, "C:\\NORVO\\SECOND.DLL");
            EXPECT_EQ(value, 15);
        } else {
            Sleep(2 * ProgressPaceMs);
            PaceProgressText("C:\\NORVO\\SECOND.DLL");
            EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "C:\\NORVO\\SECOND.DLL");
            EXPECT_EQ(BarValue(), 10);
        }
    }
}

TEST_F(Progress, UnchangedValueNeitherRepaintsNorNotifies)
{
    SetProgressPercent(37);
    // Forgets the paints and the notice of the first 37, so that the counts below belong to the
    // repeated value alone.
    Settle();
    SetProgressPercent(37);
    PumpMessages(ProgressWindow, false);
    // UpdateWindow paints only if some part of the window is invalid, so a count of 0 shows that
    // nothing was invalidated.
    UpdateWindow(bar_);
    EXPECT_EQ(g_record.paints, 0);
    EXPECT_EQ(g_record.erases, 0);
    EXPECT_TRUE(g_record.barNotices.empty());
}

TEST_F(Progress, FrameIsErasedOnlyWhenItComesOrGoes)
{
    // The order matters, since each step starts from the value before it. The bar opens at -1, so
    // 0 brings the frame, 37 and 38 change only its inside, -1 removes it and 5 brings it back.
    struct Step {
        int value;
        bool erased;
    } steps[] = {{0, true}, {37, false}, {38, false}, {-1, true}, {5, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        Settle();
        SetProgressPercent(step.value);
        // Forces the paint at once. The background is erased as part of it, and only if the
        // invalidation asked for that.
        UpdateWindow(bar_);
        EXPECT_EQ(g_record.erases > 0, step.erased);
        EXPECT_GT(g_record.paints, 0);
        ASSERT_EQ(g_record.barNotices.size(), 1u);
        // Exactly one notice for each changed value, with the code 1 in the high word.
        EXPECT_EQ(g_record.barNotices[0], MAKEWPARAM(IDC_PROGRESS_BAR, 1));
    }
}

// On a true-colour display the percentage is XORed in yellow: light yellow over the navy
// bar, blue over the white rest.
TEST_F(Progress, PercentageShowsInTheOppositeColours)
{
    uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    uint32_t highlight = Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    struct Case {
        int value;
        bool overNavy, overWhite;
    } cases[] = {{42, false, true}, {60, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetProgressPercent(c.value);
        Settle();
        RECT rect;
        std::vector<uint32_t> pixels = CaptureClient(bar_, &rect);
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        // The frame takes 2 pixels on each side and the filled width is rounded to the nearest
        // pixel. A bar 204 wide at 42 percent has 84 navy columns, x from 2 to 85.
        int filled = (int)((width - 4) * c.value * 0.01 + 0.5);
        std::set<uint32_t> seen;
        int wrong = 0;
        for (int y = 2; y < height - 2; y++) {
            for (int x = 2; x < width - 2; x++) {
                uint32_t p = pixels[size_t(y) * width + x];
                seen.insert(p);
                // What the text changed: a shade of yellow (smoothed edges included).
                uint32_t change = p ^ (x - 2 < filled ? kNavy : highlight);
                // XORing with the expected background leaves what the text added: nothing, or
                // equal red and green without blue. Over white, a smoothed edge of 0x7F7FFF gives
                // 0x808000 and passes. A wrongly placed bar end leaves blue in the difference and
                // is counted.
                if ((change & 0xFF) != 0 || (change >> 16) != (change >> 8 & 0xFF))
                    wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Only the full colour counts here, not the smoothed shades. At 42 percent the bar ends
        // before the figure begins, at 60 it reaches past it, so each case sees just one of the
        // two colours.
        EXPECT_EQ(seen.count(kNavy ^ kYellow) != 0, c.overNavy);
        EXPECT_EQ(seen.count(highlight ^ kYellow) != 0, c.overWhite);
        EXPECT_EQ(pixels[0], 0x808080u) << "the sunken frame's top-left line";
    }
    SetProgressPercent(-1);
    Settle();
    for (uint32_t p : CaptureClient(bar_))
        ASSERT_EQ(p, face) << "no value: only the button face";
}

TEST_F(Progress, CancelAsksFirst)
{
    // No comes first, while the flag is still clear. Once Yes has set it, it stays set until the
    // next opening, and a No after that would prove nothing.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        BoxLook look;
        // The driver has to exist before the click, because the click does not come back until the
        // question is answered. It acts on the first tick only, so the box is answered once.
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            look = LookAtBox(box);
            Click(box, answer);
        });
        // The progress window is a dialog too, and the driver must not take it for the question.
        driver.Ignore(ProgressWindow);
        Click(ProgressWindow, IDCANCEL);
        EXPECT_EQ(look.text, "Are you sure you want to Cancel the installation process?");
        EXPECT_EQ(look.focusId, IDNO);
        // LoadIconA returns a shared icon, the same handle each time, so the handles can be
        // compared.
        EXPECT_EQ(look.icon, LoadIconA(GetModuleHandleA(nullptr), "QUESTION"));
        EXPECT_EQ(look.owner, ProgressWindow);
        EXPECT_EQ(CancelRequested, answer == IDYES);
        EXPECT_TRUE(IsWindowVisible(ProgressWindow)) << "the work closes the window, not Cancel";
    }
    CloseProgress();
    EXPECT_TRUE(CancelRequested) << "kept after closing";
    ASSERT_TRUE(OpenProgress(nullptr, "Again"));
    EXPECT_FALSE(CancelRequested) << "cleared by the next opening";
}

TEST_F(Progress, CancelQuestionCanBeReplaced)
{
    std::string question;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        question = LookAtBox(box).text;
        Click(box, IDNO);
    });
    driver.Ignore(ProgressWindow);
    SendMessageA(ProgressWindow, WM_COMMAND, ProgressSetCancelText, (LPARAM) "Stop the snapshot?");
    Click(ProgressWindow, IDCANCEL);
    EXPECT_EQ(question, "Stop the snapshot?");
    // A null text brings the standard question back.
    SendMessageA(ProgressWindow, WM_COMMAND, ProgressSetCancelText, 0);
    SendMessageA(ProgressWindow, WM_SYSCOMMAND, SC_CLOSE, 0); // the close box asks the same
    // Closing a dialog can reach it as a posted cancel command, so the queue is emptied before the
    // question is looked at.
    PumpMessages(ProgressWindow, false);
    EXPECT_EQ(question, "Are you sure you want to Cancel the installation process?");
    EXPECT_FALSE(CancelRequested);
}

// Closing the progress window gives the background back the state it had: a modal dialog
// over it (the wizard between its pages) keeps it disabled until the dialog ends.
TEST(ProgressClosed, BackgroundKeepsTheStateItHadBefore)
{
    EnsureKitClasses();
    StandInBackground background;
    for (bool enabledBefore : {true, false}) {
        SCOPED_TRACE(enabledBefore ? "enabled before" : "disabled by a modal dialog");
        // Sets the state that CloseProgress has to restore. Simply enabling the background on
        // closing would fail the second round.
        EnableWindow(background.window(), enabledBefore);
        ASSERT_TRUE(OpenProgress(nullptr, "Installing Norvo ..."));
        EXPECT_FALSE(IsWindowEnabled(background.window()));
        CloseProgress();
        EXPECT_EQ(IsWindowEnabled(background.window()) != FALSE, enabledBefore);
    }
}

// With no progress window nothing reaches the background window: a percentage comes back as
// given, not as the background's answer.
TEST(ProgressClosed, OperationsWithoutAWindowDoNothing)
{
    ASSERT_EQ(ProgressWindow, nullptr);
    StandInBackground background;
    // An answer different from the 42 below, so that a value that did reach the background would
    // show in the result.
    background.answer = 77;
    EXPECT_EQ(SetProgressPercent(42), 42);
    SetProgressRange(0, 10);
    AdvanceProgress(5);
    SetProgressText("text", nullptr);
    SetProgressTitle("title");
    CloseProgress();
    EXPECT_EQ(ProgressWindow, nullptr);
    EXPECT_TRUE(background.values.empty()) << background.values.size() << " values passed on";
}

// The kit's other controls.
TEST(KitControls, StaticsKeepTheKitsFontWhateverTheyAreGiven)
{
    EnsureKitClasses();
    // Window class names ignore case, which the second spelling makes use of. The weight check
    // below compares without case for the same reason.
    for (const char* className : {"Dervan:CS", "dervan:csb"}) {
        SCOPED_TRACE(className);
        HWND control = CreateWindowA(className, "text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(control, nullptr);
        SendMessageA(control, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
        LOGFONTA font = {};
        GetObjectA((HFONT)SendMessageA(control, WM_GETFONT, 0, 0), sizeof(font), &font);
        EXPECT_EQ(font.lfHeight, 10);
        EXPECT_EQ(font.lfWeight, lstrcmpiA(className, "Dervan:CSB") == 0 ? FW_BOLD : FW_NORMAL);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(WindowText(control), "text");
        DestroyWindow(control);
    }
}

bool IconAlive(HICON icon)
{
    ICONINFO info;
    // GetIconInfo fails for a destroyed handle. When it succeeds it creates two bitmaps that
    // belong to the caller, so they are deleted here.
    if (!GetIconInfo(icon, &info))
        return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

TEST(KitControls, IconControlHoldsAndDestroysItsIcon)
{
    EnsureKitClasses();
    HWND control = CreateWindowA("Dervan:CI", "", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(control, nullptr);
    // Copies, because icons from LoadIconA are shared and must not be destroyed, while the test
    // destroys these itself.
    HICON first = CopyIcon(LoadIconA(GetModuleHandleA(nullptr), "APPICON"));
    HICON second = CopyIcon(LoadIconA(GetModuleHandleA(nullptr), "STOP"));
    EXPECT_EQ(SendMessageA(control, UM_SETVALUE, (WPARAM)first, 0), 0);
    // The answer is 0 although an icon was replaced: the previous handle is not given back, so
    // whoever set it has to remember it.
    EXPECT_EQ(SendMessageA(control, UM_SETVALUE, (WPARAM)second, 0), 0);
    EXPECT_TRUE(IconAlive(first)) << "replacing does not destroy the previous icon";
    // The control keeps its icon handle in its extra window bytes at offset 0, where the test
    // reads it directly.
    EXPECT_EQ((HICON)GetWindowLongPtrA(control, 0), second);

    // An id instead of a file name changes nothing; a file name extracts its icon.
    SendMessageA(control, UM_GETVALUE, 0, 5);
    EXPECT_EQ((HICON)GetWindowLongPtrA(control, 0), second);
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string self = TestProgramDir() + (strrchr(module, '\\') + 1);
    SendMessageA(control, UM_GETVALUE, 0, (LPARAM)self.c_str());
    HICON extracted = (HICON)GetWindowLongPtrA(control, 0);
    EXPECT_NE(extracted, second);
    EXPECT_TRUE(IconAlive(extracted));

    DestroyWindow(control);
    EXPECT_FALSE(IconAlive(extracted)) << "destroyed with the control";
    // The extracted icon had taken this one's place before the control went, so it was not
    // destroyed with it and is still the test's to destroy.
    EXPECT_TRUE(IconAlive(second));
    DestroyIcon(first);
    DestroyIcon(second);
}

} // namespace
