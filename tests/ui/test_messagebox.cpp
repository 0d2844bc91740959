// The program's message boxes, shown for real and driven through window messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/texts.h"
#include "ui_fixtures.h"

namespace {

// The expected make-up of one button set, shared by the tests that go through all sets.
struct SetCase {
    UINT set;
    // In the order on screen: the first is the default button and the last is the one the size
    // test presses.
    std::vector<int> ids;
    std::vector<const char*> captions;
    bool closable; // Escape and the close box answer 2
};

// Sets 0 to 5 have the numbers and ids of the Win32 MessageBox sets. From 6 on they are the
// program's own, with ids 20 to 22, and 6 is not MB_CANCELTRYCONTINUE.
const SetCase kSets[] = {
    {0, {1}, {"OK"}, true},
    {1, {1, 2}, {"OK", "Cancel"}, true},
    {2, {3, 4, 5}, {"&Abort", "&Retry", "&Ignore"}, false},
    {3, {6, 7, 2}, {"&Yes", "&No", "Cancel"}, true},
    {4, {6, 7}, {"&Yes", "&No"}, false},
    {5, {4, 2}, {"&Retry", "Cancel"}, true},
    {6, {20, 21, 2}, {"&Overwrite", "&Append", "Cancel"}, true},
    {7, {22, 2}, {"C&ontinue", "Cancel"}, true},
    {8, {4, 22}, {"&Retry", "C&ontinue"}, false},
    {9, {4, 22, 2}, {"&Retry", "C&ontinue", "Cancel"}, true},
};

// Shows a box, takes a look at it and presses the button with clickId (its last button when
// clickId is 0). Returns the box's result.
int ShowAndLook(UINT flags, BoxLook* look, int clickId = 0, const char* text = "Text of the box")
{
    // Has to exist before the box is shown, because ShowMessageBox returns only when the box has
    // ended and the callback runs from inside its message loop.
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        *look = LookAtBox(box);
        // A box without buttons gives id 0, as back() must not be called on an empty list.
        int id = clickId != 0 ? clickId : look->buttons.empty() ? 0 : look->buttons.back().id;
        Click(box, id);
    });
    return ShowMessageBox(nullptr, text, "Caption", flags);
}

// Where the buttons go: the placeholder's size and row, centred on its centre.
void ExpectButtonRow(const BoxLook& look, RECT placeholder, int gap)
{
    int width = placeholder.right - placeholder.left;
    int centre = (placeholder.left + placeholder.right) / 2;
    int count = (int)look.buttons.size();
    // With a placeholder from 170 to 270 and a gap of 28 the centre is 220. One button starts at
    // 170; two start at 106 and 234, each pair edge 114 from the centre; three start at 42, 170
    // and 298, the middle one on the placeholder.
    int x0 = count == 1 ? centre - width / 2
        : count == 2   ? centre - (gap / 2 + width)
                       : centre - (width + gap + width / 2);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE("button " + std::to_string(i));
        const RECT& r = look.buttons[i].rect;
        EXPECT_EQ(r.left, x0 + i * (width + gap));
        EXPECT_EQ(r.right - r.left, width);
        EXPECT_EQ(r.top, placeholder.top);
        EXPECT_EQ(r.bottom, placeholder.bottom);
    }
}

TEST(ShowMessageBox, ButtonSetsInBothSizes)
{
    for (bool large : {false, true}) {
        for (const SetCase& c : kSets) {
            SCOPED_TRACE("set " + std::to_string(c.set) + (large ? " large" : ""));
            UINT flags = c.set | MB_ICONINFORMATION | (large ? BoxLarge : 0);
            BoxLook look;
            RECT placeholder = {};
            DialogDriver driver([&](HWND box, int tick) {
                if (tick != 0)
                    return;
                look = LookAtBox(box);
                // Converted while the box is up, as dialog units depend on the dialog's own font.
                // Both placeholders sit in the middle: 85 + 25 is half of 220, 105 + 25 half of
                // 260.
                placeholder = large ? DialogUnitsToPixels(box, 105, 78, 50, 14)
                                    : DialogUnitsToPixels(box, 85, 60, 50, 14);
                // The last button, so that in sets of two or three the result cannot be mistaken
                // for the default button's.
                Click(box, c.ids.back());
            });
            EXPECT_EQ(ShowMessageBox(nullptr, "Text", "Caption", flags), c.ids.back());

            // The loop below indexes the looks by the expected count, so a differing count has to
            // stop the test here.
            ASSERT_EQ(look.buttons.size(), c.ids.size());
            for (size_t i = 0; i < c.ids.size(); i++) {
                EXPECT_EQ(look.buttons[i].id, c.ids[i]);
                EXPECT_EQ(look.buttons[i].caption, c.captions[i]);
                EXPECT_EQ(look.buttons[i].isDefault, i == 0);
            }
            EXPECT_EQ(look.focusId, c.ids[0]);
            EXPECT_EQ(look.closeGreyed, !c.closable);
            // The gap between buttons is in pixels, unlike the placeholder's dialog units, and is
            // wider in the large box.
            ExpectButtonRow(look, placeholder, large ? 38 : 28);
            EXPECT_EQ(look.caption, "Caption");
            EXPECT_EQ(look.text, "Text");
        }
    }
}

// Escape, then the close box: a set with OK or Cancel answers 2, the others ignore both.
TEST(ShowMessageBox, EscapeAndCloseBox)
{
    for (const SetCase& c : kSets) {
        SCOPED_TRACE("set " + std::to_string(c.set));
        bool upAfterEscape = false, upAfterClose = false;
        DialogDriver driver([&](HWND box, int tick) {
            // The key goes to the button with the focus, as a typed one would, and the dialog
            // manager turns it into a cancel command.
            if (tick == 0)
                PressKey(GetFocus(), VK_ESCAPE);
            // The ticks in between give Escape time to work. A set with OK or Cancel has ended by
            // now, so reaching this tick shows that Escape was ignored, and SC_CLOSE goes only to
            // sets that must ignore it too.
            if (tick == 3) {
                upAfterEscape = true;
                SendMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            if (tick == 6) {
                upAfterClose = true;
                // The way out for sets that ignored both attempts.
                Click(box, c.ids[0]);
            }
        });
        int result = ShowMessageBox(nullptr, "Text", "Caption", c.set);
        if (c.closable) {
            // Set 0 has no Cancel button, yet Escape answers 2 there as well, not 1.
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_FALSE(upAfterEscape);
        } else {
            EXPECT_EQ(result, c.ids[0]);
            EXPECT_TRUE(upAfterEscape);
            EXPECT_TRUE(upAfterClose);
        }
    }
}

TEST(ShowMessageBox, DefaultButtonTakesTheFocus)
{
    struct Case {
        // The last hex digit is the button set, the middle one the icon and the first the default
        // button, counted from 0: 0x124 is set 4 with the question icon and its second button. A
        // position the set does not have falls back to the first button, as in 0x204 and 0xF04.
        UINT flags;
        int expected;
    } cases[] = {
        {0x124, IDNO},   // question, Yes and No, second default
        {0x203, IDCANCEL},
        {0x103, IDNO},
        {0x204, IDYES},  // no third button: the first
        {0x100, IDOK},   // one button only
        {0xF04, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        BoxLook look;
        ShowAndLook(c.flags, &look);
        // Focus and default look are checked apart, since both have to move to the same button and
        // the others must lose the look.
        EXPECT_EQ(look.focusId, c.expected);
        for (const BoxButtonLook& button : look.buttons)
            EXPECT_EQ(button.isDefault, button.id == c.expected) << button.caption;
    }
    // Enter presses the default button.
    DialogDriver driver([](HWND, int tick) {
        if (tick == 0)
            PressKey(GetFocus(), VK_RETURN);
    });
    // The default here is No, the second button, so a box that let Enter press the first would
    // answer Yes.
    EXPECT_EQ(ShowMessageBox(nullptr, "Text", "Caption", 0x124), IDNO);
}

TEST(ShowMessageBox, IconsByFlags)
{
    struct Case {
        // Only the middle hex digit chooses the icon; 0 and values above 4 both give STOP.
        UINT flags;
        const char* icon;
    } cases[] = {
        {0x00, "STOP"}, {0x10, "STOP"}, {0x20, "QUESTION"}, {0x30, "EXCLAMATION"},
        {0x40, "INFORMATION"}, {0x50, "STOP"}, {0xF0, "STOP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        BoxLook look;
        ShowAndLook(c.flags, &look);
        // LoadIconA returns null for a resource that is not there, so without this check two nulls
        // would compare as equal below.
        ASSERT_NE(look.icon, nullptr);
        // Handles can be compared because LoadIconA gives the same shared handle each time it
        // loads the same icon of a module.
        EXPECT_EQ(look.icon, LoadIconA(GetModuleHandleA(nullptr), c.icon));
    }
}

TEST(ShowMessageBox, TemplatesBySizeAndModality)
{
    struct Case {
        UINT flags;
        int width, height; // dialog units
        bool systemModal;
    } cases[] = {
        {0, 220, 80, false},
        {BoxSystemModal, 220, 80, true},
        {BoxLarge, 260, 98, false},
        {BoxLarge | BoxSystemModal, 260, 98, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        BoxLook look;
        RECT expected = {};
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            look = LookAtBox(box);
            // Measured from 0, 0, so right and bottom are the client size in pixels. It needs the
            // live box, whose font sets the scale.
            expected = DialogUnitsToPixels(box, 0, 0, c.width, c.height);
            Click(box, IDOK);
        });
        EXPECT_EQ(ShowMessageBox(nullptr, "Text", "Caption", c.flags), IDOK);
        EXPECT_EQ(look.client.right, expected.right);
        EXPECT_EQ(look.client.bottom, expected.bottom);
        EXPECT_EQ(look.systemModal, c.systemModal);
    }
}

TEST(ShowMessageBox, ButtonSetsBeyondNineHaveNoButtons)
{
    BoxLook look;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick == 0) {
            // Looked at before Escape is sent, while the box is surely still there.
            look = LookAtBox(box);
            PressKey(box, VK_ESCAPE); // ignored: no OK or Cancel button
        }
        // No button can end this box, so the test does it itself. The result 99 belongs to no
        // button and shows that Escape had not ended the box by then.
        if (tick == 3)
            EndDialog(box, 99); // the test's own way out
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Text", "Caption", 10), 99);
    EXPECT_TRUE(look.buttons.empty());
}

class ShowMessageTest : public testing::Test {
protected:
    // Made before each test body and destroyed after it; the boxes disable this window or have it
    // as their owner.
    StandInBackground background_;
};

TEST_F(ShowMessageTest, FormatsTheMessageUnderTheProgramsTitle)
{
    BoxLook look;
    // Starts as the wrong answer, so the check fails if the callback does not run.
    bool backgroundEnabledDuringBox = true;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        look = LookAtBox(box);
        backgroundEnabledDuringBox = IsWindowEnabled(background_.window()) != 0;
        Click(box, IDRETRY);
    });
    // Numbers and string pointers share one argument type and no count is passed, so the array
    // must match the placeholders of the text in number, order and kind, and the strings must live
    // until the box has ended.
    MessageArg arguments[] = {2, (MessageArg) "A:\\"};
    EXPECT_EQ(ShowMessage(TextId(IDS_INSERT_DISK), arguments, MB_RETRYCANCEL, nullptr), IDRETRY);
    EXPECT_EQ(look.caption, "Norvo Setup Program");
    EXPECT_EQ(look.text, "Insert disk #2 in drive A:\\.");
    EXPECT_FALSE(backgroundEnabledDuringBox);
    EXPECT_TRUE(IsWindowEnabled(background_.window()));
}

TEST_F(ShowMessageTest, OwnerIsTheNamedWindowElseTheMessageOwner)
{
    HWND other = CreateWindowA("Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // The message owner outlives the test, so the previous one is kept and put back below.
    HWND previous = SetMessageOwner(background_.window());
    std::vector<HWND> owners;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        owners.push_back(GetWindow(box, GW_OWNER));
        Click(box, IDOK);
    });
    ShowError("first", nullptr);
    ShowWarning("second", other);
    ShowError("third", nullptr); // the named owner was only for that box
    // Restores the owner and checks in one step that the boxes left the set one in place, because
    // the call returns the owner it replaces.
    EXPECT_EQ(SetMessageOwner(previous), background_.window());
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[0], background_.window());
    EXPECT_EQ(owners[1], other);
    EXPECT_EQ(owners[2], background_.window());
    DestroyWindow(other);
}

TEST_F(ShowMessageTest, ErrorAndWarningFlags)
{
    // The callback fills error first and warning second, telling them apart by whether error has a
    // caption yet, so the order of the two calls below matters.
    BoxLook error, warning;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        (error.caption.empty() ? error : warning) = LookAtBox(box);
        Click(box, IDOK);
    });
    EXPECT_EQ(ShowError(TextId(IDS_ERROR_READING_DISK), nullptr), IDOK);
    EXPECT_EQ(ShowWarning(TextId(IDS_PATH_TOO_LONG), nullptr), IDOK);
    EXPECT_EQ(error.text, "Error reading installation disk.");
    EXPECT_EQ(error.icon, LoadIconA(GetModuleHandleA(nullptr), "STOP"));
    ASSERT_EQ(error.buttons.size(), 1u);
    EXPECT_EQ(warning.icon, LoadIconA(GetModuleHandleA(nullptr), "EXCLAMATION"));
    EXPECT_EQ(warning.text, "WARNING !!!  Too long file path encountered.\n"
                            "Run Disk Recovery utility to check and recover you file system.");
}

TEST_F(ShowMessageTest, WhileTheProgressWindowIsOpenItOwnsTheBox)
{
    EnsureKitClasses();
    ASSERT_TRUE(OpenProgress(nullptr, "Working"));
    HWND owner = nullptr;
    bool progressEnabled = true;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        owner = GetWindow(box, GW_OWNER);
        progressEnabled = IsWindowEnabled(ProgressWindow) != 0;
        Click(box, IDOK);
    });
    // The progress window is itself a dialog of this thread that stays up; the driver has to pass
    // over it and act on the box alone. It must be told before ShowError starts the message loop
    // in which the ticks arrive.
    driver.Ignore(ProgressWindow);
    ShowError("Failed", nullptr);
    // No owner was named, and the open progress window comes before the message owner.
    EXPECT_EQ(owner, ProgressWindow);
    EXPECT_FALSE(progressEnabled) << "the box is modal to the progress window";
    EXPECT_FALSE(IsWindowEnabled(background_.window())) << "the progress window keeps it disabled";
    CloseProgress();
    // Closing the progress window, not the box, gives the background window back its input.
    EXPECT_TRUE(IsWindowEnabled(background_.window()));
}

// A box another thread shows (the snapshot worker's warning), while this thread shows one.
struct OtherThreadsBox {
    // Filled in by CreateThread, and what FindBoxOfThread compares window owners with.
    DWORD thread = 0;
    // Null until the box is visible; the waiting loop ends on it.
    HWND box = nullptr;
};

BOOL CALLBACK FindBoxOfThread(HWND window, LPARAM param)
{
    OtherThreadsBox* other = (OtherThreadsBox*)param;
    char className[16];
    // "#32770" is the window class of Windows dialogs. Together with the visibility test it keeps
    // other windows of the thread from being taken for the box. Returning FALSE ends the
    // enumeration at the first match.
    if (GetWindowThreadProcessId(window, nullptr) == other->thread && IsWindowVisible(window)
        && GetClassNameA(window, className, sizeof className)
        && lstrcmpA(className, "#32770") == 0) {
        other->box = window;
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI WarnFromAnotherThread(LPVOID)
{
    // The box's answer becomes the thread's exit code, through which the test reads it.
    return (DWORD)ShowWarning("From the worker", nullptr);
}

// Boxes of two threads that end in the other order than they began leave MessageOwner as it
// was: a box after the progress window has gone still comes up over the background window.
TEST_F(ShowMessageTest, BoxesOfTwoThreadsLeaveTheMessageOwnerAlone)
{
    EnsureKitClasses();
    HWND previous = SetMessageOwner(background_.window());
    HWND other = CreateWindowA("Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // Opened before the worker starts, so that the worker's box, which names no owner, comes up
    // while the progress window is there.
    ASSERT_TRUE(OpenProgress(nullptr, "Working"));
    OtherThreadsBox worker;
    HANDLE thread = CreateThread(nullptr, 0, WarnFromAnotherThread, nullptr, 0, &worker.thread);
    ASSERT_NE(thread, nullptr);
    // This thread answers what the other sends (its box disables the background window).
    for (DWORD start = GetTickCount(); worker.box == nullptr && GetTickCount() - start < 10000;) {
        MSG message;
        // Messages sent by another thread are delivered only while this one asks for messages.
        // Without the loop the worker could block on a window of this thread and its box would not
        // appear.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        EnumWindows(FindBoxOfThread, (LPARAM)&worker);
        Sleep(10);
    }
    ASSERT_NE(worker.box, nullptr);

    // The other thread's box ends first, then this thread's.
    {
        // The first tick posts OK to the worker's box, and later ticks close this thread's box
        // only once the worker has ended. The wait has no timeout because blocking here would stop
        // the message loop the worker may depend on.
        DialogDriver driver([&](HWND box, int tick) {
            if (tick == 0)
                PostMessageA(worker.box, WM_COMMAND, IDOK, 0);
            else if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
                Click(box, IDOK);
        });
        driver.Ignore(ProgressWindow);
        // If each box saved and restored a shared owner, this order would go wrong: this box would
        // save the progress window set by the worker's and put it back last, leaving an owner that
        // is soon destroyed.
        EXPECT_EQ(ShowError("From this thread", other), IDOK);
    }
    DWORD workerResult = 0;
    // The thread has ended by now, since this thread's box was closed only after the wait
    // succeeded, so this is the real exit code and not STILL_ACTIVE.
    GetExitCodeThread(thread, &workerResult);
    CloseHandle(thread);
    EXPECT_EQ(workerResult, (DWORD)IDOK);
    CloseProgress();

    HWND owner = nullptr;
    int result;
    {
        // A fresh driver with nothing to ignore, as the progress window is closed and the only
        // dialog expected is the new box.
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            owner = GetWindow(box, GW_OWNER);
            Click(box, IDOK);
        });
        result = ShowError("After the progress window", nullptr);
    }
    EXPECT_EQ(result, IDOK) << "the box came up";
    EXPECT_EQ(owner, background_.window());
    EXPECT_EQ(SetMessageOwner(previous), background_.window());
    DestroyWindow(other);
}

TEST_F(ShowMessageTest, PathMessageShowsAPercentSignOfThePath)
{
    BoxLook look;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        look = LookAtBox(box);
        Click(box, IDOK);
    });
    // These fill the other placeholders of the text; the path is passed on its own.
    MessageArg arguments[] = {(MessageArg) "creating", (MessageArg) "file"};
    // The "%\A" in the path must come through unchanged and not be read as a placeholder.
    ShowPathMessage(TextId(IDS_CHANGE_FILE_ERROR), "C:\\100%\\A.TXT", arguments, nullptr,
                    MB_ICONEXCLAMATION);
    EXPECT_EQ(look.text, "Error creating file \"C:\\100%\\A.TXT\"");
}

TEST_F(ShowMessageTest, PathMessageFitsThePathToTheBox)
{
    std::string path = "C:\\Program Files\\Ostrand Norvo\\A Rather Long Folder Name\\And Another "
                       "One\\Yet Another Level\\NORVO.FIT";
    std::vector<std::string> texts;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        texts.push_back(LookAtBox(box).text);
        Click(box, IDOK);
    });
    // The same text and path twice, differing only in BoxLarge, so that a difference in length can
    // only come from the room in the box.
    ShowPathMessage(TextId(IDS_STORE_CREATE_ERROR), path.c_str(), nullptr, nullptr, MB_ICONSTOP);
    ShowPathMessage(TextId(IDS_STORE_CREATE_ERROR), path.c_str(), nullptr, nullptr,
                    MB_ICONSTOP | BoxLarge);
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& text : texts) {
        EXPECT_EQ(text.compare(0, 18, "Error creating C:\\"), 0) << text;
        // An ellipsis followed by a backslash shows that folders were cut from the middle, while
        // the checks around it hold the drive and the file name in place.
        EXPECT_NE(text.find("...\\"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 15), "\\NORVO.FIT file") << text;
    }
    // The large box must fit the path to its own wider text field, not to the small one's.
    EXPECT_GT(texts[1].size(), texts[0].size()) << "the large box has room for more";
}

} // namespace
