// String-table texts and FormatMessageText's numbered placeholders.

#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "resources/resource_ids.h"
#include "support/strings.h"
#include "ui/texts.h"

namespace {

std::string Format(MessageRef message, std::initializer_list<MessageArg> arguments,
                   size_t size = 2048, int* count = nullptr)
{
    std::string buffer(size + 16, '#');
    MessageArg list[16] = {};
    size_t n = 0;
    for (MessageArg argument : arguments)
        list[n++] = argument;
    int formatted = FormatMessageText(&buffer[0], size, message, n != 0 ? list : nullptr);
    if (count != nullptr)
        *count = formatted;
    EXPECT_EQ(buffer.substr(size), std::string(16, '#')) << "written past the destination";
    return buffer.c_str();
}

MessageArg Str(const char* s)
{
    return (MessageArg)s;
}

// What the system's formatter itself makes of a text and arguments.
std::string SystemFormat(const char* text, std::initializer_list<MessageArg> arguments)
{
    MessageArg list[16] = {};
    size_t n = 0;
    for (MessageArg argument : arguments)
        list[n++] = argument;
    char result[1100];
    wvsprintfA(result, text, (va_list)(void*)list);
    return result;
}

TEST(Texts, LoadTextCutsToTheBufferAndGivesEmptyForMissingIds)
{
    char buffer[64];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_STREQ(LoadText(IDS_APP_TITLE, buffer, sizeof(buffer)), "Norvo Setup Program");
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_STREQ(LoadText(IDS_APP_TITLE, buffer, 6), "Norvo");
    EXPECT_EQ(buffer[6], 'x');
    EXPECT_STREQ(LoadText(65000, buffer, sizeof(buffer)), "");
}

TEST(Texts, LoadTextCopyIsNullForMissingTexts)
{
    char* copy = LoadTextCopy(IDS_UNKNOWN);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Unknown");
    StrRelease(copy);
    EXPECT_EQ(LoadTextCopy(65000), nullptr);
}

TEST(Texts, StartUiKitKeepsTheDefaultProductName)
{
    StartUiKit();
    EXPECT_STREQ(DefaultProductName(), "Unknown");
}

TEST(FormatMessageText, CasesOfTheTexts)
{
    struct Case {
        const char* name;
        MessageRef message;
        std::initializer_list<MessageArg> arguments;
        const char* expected;
    };
    const Case cases[] = {
        // A colon is not a digit: no reordering, the plain order.
        {"colon after %c", TextId(IDS_DRIVE_NOT_READY_CONTINUE), {65},
         "Drive A: is not ready.\nDo you want to continue?"},
        {"long and short numbered", TextId(IDS_INSERT_DISK), {2, Str("A:\\")},
         "Insert disk #2 in drive A:\\."},
        {"three numbered", TextId(IDS_NOT_ENOUGH_SPACE), {'C', Str("1,024"), Str("2,048")},
         "Drive C: has 1,024 KB free space.\n2,048 KB free space required to install Norvo\n"
         "Free more disk space or try to install Norvo to other drive."},
        {"hex with flags and width", TextId(IDS_ACCESS_VIOLATION), {Str("Write access"), 0x1234},
         "Write access violation at 00001234"},
        {"reversed", "%s2 %s1", {Str("x"), Str("y")}, "y x"},
        {"mixed forms reordered", "%s3 %d1 %c2", {7, 'Z', Str("three")}, "three 7 Z"},
        {"long forms reordered", "%lX2-%ld1-%lu3-%hs4", {(MessageArg)-5, 255, 9, Str("h")},
         "FF--5-9-h"},
        {"gaps in the digits keep their order", "%s5 %s2", {Str("a"), Str("b")}, "b a"},
        {"a digit after a plain placeholder stays", "%s and %s1", {Str("a"), Str("b")},
         "a and b1"},
        {"digits before a plain placeholder are still taken out", "%s1 and %s",
         {Str("a"), Str("b")}, "a and b"},
        {"percent pair", "100%% done", {}, "100% done"},
        {"percent pair before a digit", "%%1 %s1", {Str("x")}, "%1 x"},
        {"missing id", TextId(65000), {}, ""},
        {"empty text", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.message, c.arguments), c.expected);
    }
}

// %f is for paths (ExpandPathPlaceholders); here it is no placeholder, and numbering on
// either side of it works as usual.
TEST(FormatMessageText, PercentFReachesTheFormatterUnchanged)
{
    EXPECT_EQ(Format("File %f not found.", {}), SystemFormat("File %f not found.", {}));
    EXPECT_EQ(Format("%s2 %f %s1", {Str("a"), Str("b")}),
              SystemFormat("%s %f %s", {Str("b"), Str("a")}));
}

// A text that ends inside a placeholder is formatted as the formatter sees it, and the scan
// does not run past its end.
TEST(FormatMessageText, TextEndingInsideAPlaceholder)
{
    for (const char* text : {"abc %", "abc %-", "abc %08", "abc %l", "abc %h"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Format(text, {}), SystemFormat(text, {}));
    }
}

// A digit used twice leaves the earlier placeholder without an argument of its own: it gets
// a null one, never one from beyond the caller's list.
TEST(FormatMessageText, DigitUsedTwice)
{
    std::string result = Format("%d1 %d1", {41, 42});
    EXPECT_EQ(result, "0 41");
}

TEST(FormatMessageText, CutsToTheDestinationAndReturnsTheWholeCount)
{
    int count = 0;
    EXPECT_EQ(Format("%s2 %s1", {Str("first"), Str("second")}, 8, &count), "second ");
    EXPECT_EQ(count, 12);
    EXPECT_EQ(Format("abc", {}, 1, &count), "");
    EXPECT_EQ(count, 3);
}

TEST(FormatMessageText, TextsAreLimitedTo1024Characters)
{
    std::string longText(1500, 'a');
    longText[1200] = 'B';
    int count = 0;
    std::string result = Format(longText.c_str(), {}, 2048, &count);
    EXPECT_LE(result.size(), 1024u);
    EXPECT_GE(result.size(), 1023u);
    EXPECT_EQ(result.find('B'), std::string::npos);
    EXPECT_EQ(longText.compare(0, result.size(), result), 0);

    // A placeholder at the end of a full-length text: its digit goes, the text stays bounded.
    std::string numbered(1020, 'x');
    numbered += "%s1";
    result = Format(numbered.c_str(), {Str("0123456789")}, 2048);
    EXPECT_LE(result.size(), 1024u);
    EXPECT_EQ(result.substr(1020, 3), "012");
}

} // namespace
