// Shortening texts and paths to a width through a device context, a control and the %f
// placeholders of messages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <windows.h>

#include "fit_cases.h"
#include "support/memory.h"
#include "ui/pathtext.h"

namespace {

// Through a device context: with a font whose characters are all equally wide, the rules give
// the one-pixel results at widths scaled by the character width.
class FixedFont : public testing::Test {
protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, GetStockObject(ANSI_FIXED_FONT));
        SIZE narrow, wide;
        GetTextExtentPoint32A(dc_, ".", 1, &narrow);
        GetTextExtentPoint32A(dc_, "W", 1, &wide);
        ASSERT_EQ(narrow.cx, wide.cx) << "the fixed font is not fixed";
        unit_ = wide.cx;
        ASSERT_GT(unit_, 0);
    }
    void TearDown() override
    {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    HDC dc_;
    HGDIOBJ previous_;
    int unit_ = 0;
};

TEST_F(FixedFont, FitPathToWidthMeasuresInTheContextsFont)
{
    for (const FitCase& c : kPathCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
        std::string buffer = c.text;
        EXPECT_EQ(FitPathToWidth(dc_, c.width * unit_, &buffer[0]), &buffer[0]);
        EXPECT_STREQ(buffer.c_str(), c.expected);
    }
}

TEST_F(FixedFont, FitTextToWidthOnLongTexts)
{
    // More characters than the extents kept on the stack.
    std::string text(300, 'a');
    std::string buffer = text;
    FitTextToWidth(dc_, &buffer[0], 100 * unit_);
    EXPECT_STREQ(buffer.c_str(), (std::string(96, 'a') + "...").c_str());
}

TEST(FitPathToWidth, WithoutAContextMeasuresOnTheScreen)
{
    std::string path = "C:\\Program Files\\Ostrand Norvo\\Some Folder\\Another\\NORVO.FIT";
    // A width that holds the drive, the dots, a folder and the name in the screen's font,
    // whatever that font is; the whole path is wider.
    const char* room = "C:\\...\\Another\\NORVO.FIT";
    HDC screen = GetDC(nullptr);
    SIZE extent = {};
    GetTextExtentPoint32A(screen, room, (int)strlen(room), &extent);
    ReleaseDC(nullptr, screen);
    std::string buffer = path;
    FitPathToWidth(nullptr, extent.cx, &buffer[0]);
    std::string result = buffer.c_str();
    EXPECT_LT(result.size(), path.size());
    EXPECT_EQ(result.compare(0, 3, "C:\\"), 0) << result;
    EXPECT_NE(result.find("..."), std::string::npos) << result;
    EXPECT_EQ(result.substr(result.size() - 10), "\\NORVO.FIT") << result;
}

TEST(SetPathText, SetsOnlyAChangedText)
{
    HWND control = CreateWindowA("Static", "", WS_POPUP, 0, 0, 120, 20, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_SETFONT, (WPARAM)GetStockObject(ANSI_VAR_FONT), FALSE);
    const char* longPath = "C:\\Program Files\\Ostrand Norvo\\Some Folder\\NORVO.FIT";

    EXPECT_TRUE(SetPathText(control, longPath));
    char shown[260];
    GetWindowTextA(control, shown, sizeof(shown));
    std::string text = shown;
    EXPECT_NE(text.find("..."), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 10), "\\NORVO.FIT");
    EXPECT_FALSE(SetPathText(control, longPath)) << "the same text again";
    EXPECT_TRUE(SetPathText(control, "C:\\SHORT"));
    GetWindowTextA(control, shown, sizeof(shown));
    EXPECT_STREQ(shown, "C:\\SHORT");

    // Longer than a path: only the first 259 characters are looked at.
    std::string tooLong(400, 'x');
    EXPECT_TRUE(SetPathText(control, tooLong.c_str()));
    DestroyWindow(control);
}

// A dialog without the item, or no window at all: nothing is measured, nothing is set.
TEST(SetPathText, MissingControlChangesNothing)
{
    HWND dialog = CreateWindowA("Static", "dialog", WS_POPUP, 0, 0, 120, 20, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(dialog, nullptr);
    const char* path = "C:\\Program Files\\Ostrand Norvo\\Some Folder\\NORVO.FIT";
    EXPECT_FALSE(SetPathText(nullptr, path));
    EXPECT_FALSE(SetPathText(GetDlgItem(dialog, 7010), path));
    SetDlgItemPathText(dialog, 7010, path);
    char shown[260] = "";
    GetWindowTextA(dialog, shown, sizeof(shown));
    EXPECT_STREQ(shown, "dialog");
    DestroyWindow(dialog);
    EXPECT_FALSE(SetPathText(dialog, path)) << "a window that is gone";
}

std::string Expand(MessageRef message, const std::string& pathList, int width = 10000)
{
    char* result = ExpandPathPlaceholders(message, pathList.c_str(), width, nullptr);
    std::string text = result;
    GeneralRelease(result);
    return text;
}

TEST(ExpandPathPlaceholders, ReplacesEachPlaceholderWithTheNextPath)
{
    using namespace std::string_literals;
    EXPECT_EQ(Expand(TextId(15006), "SETUP.I02"s), "File SETUP.I02 not found.");
    EXPECT_EQ(Expand("%f -> %f", "A.TXT\0B.TXT\0"s), "A.TXT -> B.TXT");
    // %F only once no %f is left in the rest of the text.
    EXPECT_EQ(Expand("%f and %F", "one\0two\0"s), "one and two");
    EXPECT_EQ(Expand("%F and %f", "one\0two\0"s), "%F and one");
    // A path's percent signs are doubled, so that the formatting after shows them as they are.
    EXPECT_EQ(Expand("Open %f now", "C:\\100%\\A.TXT"s), "Open C:\\100%%\\A.TXT now");
    EXPECT_EQ(Expand("No placeholder", ""s), "No placeholder");
}

TEST(ExpandPathPlaceholders, FitsThePathsToTheWidth)
{
    std::string path = "C:\\Program Files\\Ostrand Norvo\\Some Folder\\Another\\NORVO.FIT";
    std::string result = Expand("Error creating %f file", path, 150);
    EXPECT_EQ(result.compare(0, 18, "Error creating C:\\"), 0) << result;
    EXPECT_NE(result.find("...\\"), std::string::npos) << result;
    EXPECT_EQ(result.substr(result.size() - 15), "\\NORVO.FIT file") << result;
}

TEST(ExpandPathPlaceholders, ResultIsLimitedTo1023Characters)
{
    std::string message(1000, 'm');
    message += "%f%f";
    std::string path(200, 'p');
    std::string list = path + '\0' + path + '\0';
    std::string result = Expand(message.c_str(), list);
    EXPECT_EQ(result.size(), 1023u);
    EXPECT_EQ(result.substr(1000), std::string(23, 'p'));
}

} // namespace
