// The rules that shorten texts and paths to a width, on fixed character extents (portable:
// no Win32, so tests/native builds them too and they run under the sanitizers).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit_cases.h"
#include "ui/fitting.h"

namespace {

// Extents of a text whose characters are `unit` pixels wide, except those listed in `wide`.
std::vector<int> Extents(const std::string& text, int unit = 1, const std::string& wide = "",
                         int wideWidth = 0)
{
    std::vector<int> extents;
    int sum = 0;
    for (char c : text) {
        sum += wide.find(c) != std::string::npos ? wideWidth : unit;
        extents.push_back(sum);
    }
    return extents;
}

std::string CutPath(const std::string& path, int width, const std::vector<int>& extents, int ellipsis = 3)
{
    std::string buffer = path;
    CutPathToWidth(&buffer[0], extents.data(), width, ellipsis);
    return buffer.c_str();
}

std::string CutText(const std::string& text, int width, const std::vector<int>& extents, int ellipsis = 3)
{
    std::string buffer = text;
    CutTextToWidth(&buffer[0], extents.data(), width, ellipsis);
    return buffer.c_str();
}

TEST(CutPathToWidth, OnePixelCharacters)
{
    for (const FitCase& c : kPathCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
        EXPECT_EQ(CutPath(c.text, c.width, Extents(c.text)), c.expected);
    }
}

// A backslash and the two characters before it wider together than the ellipsis let the
// first cut, right before the last folder's end, succeed without walking back.
TEST(CutPathToWidth, FirstCutWhenTheLastFolderEndIsWide)
{
    // W, Q and Z are 4 pixels wide.
    std::string path = "C:\\DIR\\SUBFOLDWQZ\\NAME.TXT";
    std::vector<int> extents = Extents(path, 1, "WQZ", 4);
    EXPECT_EQ(CutPath(path, 29, extents), "C:\\DIR\\SUBFOLD...\\NAME.TXT");
}

// Walking back stops at a backslash and keeps the folder name in front of it.
TEST(CutPathToWidth, WalkBackGrowsFromTheBackslashFound)
{
    EXPECT_EQ(CutPath("C:\\A\\BBBBBBBB\\CCCCCCCC\\F.TXT", 16, Extents("C:\\A\\BBBBBBBB\\CCCCCCCC\\F.TXT")),
              "C:\\A\\BB...\\F.TXT");
}

// The name of the prefix-only form is cut on its own extents.
TEST(CutPathToWidth, PrefixOnlyCutsTheNameToWhatRemains)
{
    std::string path = "C:\\FOLDER\\LONGNAME.TXT";
    EXPECT_EQ(CutPath(path, 14, Extents(path)), "C:\\...\\LO...");
    // A name whose first character alone leaves no room: only the ellipsis stays.
    std::string wide = "C:\\FOLDER\\QONGNAME.TXT";
    EXPECT_EQ(CutPath(wide, 14, Extents(wide, 1, "Q", 9)), "C:\\...");
}

TEST(CutTextToWidth, Rules)
{
    const FitCase cases[] = {
        {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", 9, "ABCDE..."},
        {"ABCDEFGHIJ", 3, "..."},
        {"ABCDEFGHIJ", 0, "..."},
        {"AB", 1, "A"},  // under 3 characters: cut to what fits, no ellipsis
        {"AB", 0, ""},
        {"ABC", 2, "..."}, // never longer than before
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
        EXPECT_EQ(CutText(c.text, c.width, Extents(c.text)), c.expected);
    }
}

} // namespace
