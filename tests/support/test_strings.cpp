// String and number helpers: the edge behaviour callers rely on.

#include <gtest/gtest.h>

#include <string.h>

#include "support/strings.h"

// Checks string and number helpers against tables of expected results and against pointers into
// the input. Sign reduces a comparison result to -1, 0 or 1, because the table fixes only the
// direction of a difference and not its size. The copy and append checks run in sequence on one
// buffer, so a step there can depend on what the one before it left.
static int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, CompareFamilies)
{
    struct Case {
        const char* a;
        const char* b;
        int compare, noCase;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},
        {"", "", 0, 0},
        {"\xE9", "\xC9", 1, 1},   // accented letters are never folded
        {"\x80", "a", 1, 1},      // bytes compare unsigned
        {"[", "a", -1, 1},        // '[' lies between 'Z' and 'a': folding moves 'a' below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(StrCompare(c.a, c.b)), c.compare);
        EXPECT_EQ(Sign(StrCompareNoCase(c.a, c.b)), c.noCase);
    }
    // The exact value shows the direction of folding: 'a' becomes 'A' (65), and 65 - 91 is -26.
    // Folding to lower case would give 97 - 91, which is 6.
    EXPECT_EQ(StrCompareNoCase("a", "["), 'A' - '[');
    EXPECT_EQ(StrCompareMax("abcX", "abcY", 3), 0);
    EXPECT_LT(StrCompareMax("abcX", "abcY", 4), 0);
    EXPECT_EQ(StrCompareMax("x", "y", 0), 0);
    // A max beyond both ends: the comparison has to stop at the common terminator instead of
    // reading on to ten.
    EXPECT_EQ(StrCompareMax("ab", "ab", 10), 0);
}

TEST(Strings, Searches)
{
    const char* s = "C:\\DIR\\FILE.EXT";
    // Searching for zero finds the terminator from either direction, as strchr and strrchr do.
    EXPECT_EQ(StrFindChar(s, 0), StrEnd(s));
    EXPECT_EQ(StrFindLastChar(s, 0), StrEnd(s));
    EXPECT_EQ(StrFindChar(s, '\\'), s + 2);
    EXPECT_EQ(StrFindLastChar(s, '\\'), s + 6);
    EXPECT_EQ(StrFindChar(s, '?'), nullptr);
    EXPECT_EQ(StrFindLastChar(s, '?'), nullptr);

    struct Case {
        const char* s;
        const char* pattern;
        // An empty pattern is never found, not even in an empty string, whereas strstr would
        // return the start. In "aab" the search for "ab" fails at 0 after one matching character
        // and must start again at 1.
        int position; // -1: not found
    } cases[] = {
        {"abc", "", -1},
        {"", "", -1},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},
        {"aab", "ab", 1},
        {"abcabc", "ca", 2},
        {"abc", "c", 2},
        {"abab", "abb", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " / " + c.pattern);
        char* found = StrFindStr(c.s, c.pattern);
        EXPECT_EQ(found == nullptr ? -1 : int(found - c.s), c.position);
    }
}

TEST(Strings, CopiesAndAppends)
{
    char buffer[16];
    EXPECT_EQ(StrCopy(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    // The returned pointer is the terminator's place, so the outer call writes "cd" at buffer + 2
    // without looking for the end.
    char* end = StrCopyEnd(StrCopyEnd(buffer, "ab"), "cd");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(end, buffer + 4);
    EXPECT_EQ(*end, 0);

    memset(buffer, 'x', sizeof(buffer));
    // Max counts characters without the terminator, so 3 writes four bytes. The 'x' filling would
    // expose a missing zero.
    StrCopyMax(buffer, "abcdef", 3);
    EXPECT_STREQ(buffer, "abc");
    StrCopyMax(buffer, "ab", 3);
    EXPECT_STREQ(buffer, "ab");
    StrCopyMax(buffer, "ab", 0);
    EXPECT_STREQ(buffer, "");

    StrCopy(buffer, "ab");
    EXPECT_STREQ(StrAppend(buffer, "cd"), "abcd");
    // Max is the length of the whole result, not of the addition: "abcd" with 6 takes only "ef".
    EXPECT_STREQ(StrAppendMax(buffer, "efgh", 6), "abcdef");
    EXPECT_STREQ(StrAppendMax(buffer, "xyz", 6), "abcdef"); // already at max
    EXPECT_STREQ(StrAppendMax(buffer, "xyz", 4), "abcdef"); // longer than max
    EXPECT_STREQ(StrToUpper(buffer), "ABCDEF");
    char mixed[] = "a-z\xE9[]";
    EXPECT_STREQ(StrToUpper(mixed), "A-Z\xE9[]");
}

TEST(Strings, MoveHandlesOverlapBothWays)
{
    // Indexes 0 to 8 go to 3 to 11 and the final 'c' stays. A plain forward copy would read back
    // what it had just written and give "012012012012c".
    char up[] = "0123456789abc";
    StrMove(up + 3, up, 9);   // source below dest: must copy backwards
    EXPECT_STREQ(up, "012012345678c");
    char down[] = "0123456789abc";
    // The other direction: nine characters from index 3 land at 0 to 8, and the old "9abc" remains
    // behind them.
    StrMove(down, down + 3, 9);
    EXPECT_STREQ(down, "3456789ab9abc");
    char same[] = "abc";
    EXPECT_EQ(StrMove(same, same, 3), same);
    EXPECT_STREQ(same, "abc");
}

TEST(Strings, DuplicateOwnsACopyAndEmptyIsNull)
{
    EXPECT_EQ(StrDuplicate(nullptr), nullptr);
    EXPECT_EQ(StrDuplicate(""), nullptr);
    // Null is accepted, so whatever StrDuplicate returned can be released without a check.
    StrRelease(nullptr);
    const char text[] = "a string";
    char* copy = StrDuplicate(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    StrRelease(copy);
}

TEST(Strings, InStringList)
{
    // The list ends at an empty entry: the literal's own terminator follows the explicit last zero
    // and makes the second one.
    const char list[] = "NORVO.EXE\0nrvoagnt.exe\0HKEEPER.EXE\0";
    EXPECT_TRUE(InStringList("norvo.exe", list));
    EXPECT_TRUE(InStringList("NRVOAGNT.EXE", list));
    EXPECT_TRUE(InStringList("hkeeper.exe", list));
    EXPECT_FALSE(InStringList("norvo", list));
    // The empty entry is the end mark, so an empty string matches nothing.
    EXPECT_FALSE(InStringList("", list));
    EXPECT_FALSE(InStringList("x", ""));
}

TEST(Strings, FormatNumber)
{
    struct Case {
        int32_t value;
        bool withUnit;
        const char* text;
    } cases[] = {
        {0, true, "0 bytes"},
        {0, false, "0"},
        {999, false, "999"},
        {1000, false, "1,000"},
        {-1234, false, "-1,234"},
        {-999, false, "-999"},
        {1234567, false, "1,234,567"},
        {123456, true, "123,456 bytes"},
        {2147483647, false, "2,147,483,647"},
        {-2147483647 - 1, true, "-2,147,483,648 bytes"},
    };
    for (const Case& c : cases) {
        // The longest text, "-2,147,483,648 bytes", needs 21 bytes with its terminator. That value
        // has no positive counterpart in int32_t, so it also tests the handling of the sign.
        char buffer[FormatNumberSize];
        EXPECT_EQ(FormatNumber(c.value, buffer, c.withUnit), buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(Strings, PackingHelpers)
{
    EXPECT_EQ(MakeLong(0x1234, 0xABCD), 0xABCD1234u);
    // The first component goes into the lowest byte, as in a COLORREF.
    EXPECT_EQ(MakeColor(0x11, 0x22, 0x33), 0x332211u);
}
