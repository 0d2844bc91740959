// Line reading: the four line ends, TAB expansion at the edge of the room, Ctrl-Z, overlong
// lines and the last line without a line end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_helpers.h"
#include "objects/text_reader.h"
#include "testbed.h"

namespace {

const uint16_t kReadShared = OpenRead | ShareRead;

struct Line {
    std::string text;
    int32_t status;    // after the line was read
    int32_t errorInfo;
};

bool operator==(const Line& a, const Line& b)
{
    return a.text == b.text && a.status == b.status && a.errorInfo == b.errorInfo;
}

void PrintTo(const Line& line, std::ostream* out)
{
    *out << "\"" << line.text << "\" " << line.status << "/" << line.errorInfo;
}

const Line End(const std::string& text)
{
    return {text, StreamReadError, StreamInfoEndOfFile};
}

const Line Ok(const std::string& text)
{
    return {text, StreamOk, 0};
}

// Reads lines until the status is not 0 (and once more, to see that the end stays the end).
std::vector<Line> ReadAll(const std::string& path, uint32_t capacity, uint32_t bufferSize)
{
    TextReader reader(path.c_str(), kReadShared, bufferSize);
    std::vector<Line> lines;
    std::string buffer(capacity + 1, '#');
    for (int i = 0; i < 20; i++) {
        char* text = reader.ReadLine(&buffer[0], capacity);
        if (text == nullptr)
            break;
        EXPECT_EQ(text, &buffer[0]);
        EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
        lines.push_back({text, reader.Status, reader.ErrorInfo});
        if (reader.Status != StreamOk && lines.size() > 1
            && lines[lines.size() - 2].status != StreamOk)
            break;
    }
    return lines;
}

TEST(TextReader, Lines)
{
    struct Case {
        const char* name;
        std::string file;
        uint32_t capacity;
        std::vector<Line> lines;
    } cases[] = {
        {"four line ends", "A\r\nB\n\rC\rD\nE", 80,
         {Ok("A"), Ok("B"), Ok("C"), Ok("D"), End("E"), End("")}},
        {"CR CR is an empty line", "A\r\rB", 80, {Ok("A"), Ok(""), End("B"), End("")}},
        {"LF LF is an empty line", "A\n\nB", 80, {Ok("A"), Ok(""), End("B"), End("")}},
        {"last line ended", "X\r\n", 80, {Ok("X"), End(""), End("")}},
        {"line end cut by the end", "X\r", 80, {End("X"), End("")}},
        {"empty file", "", 80, {End(""), End("")}},
        {"Ctrl-Z", "AB\x1A" "CD\r\nEF", 80, {End("AB"), End("")}},
        {"overlong line is cut", "ABCDEFGHIJ\r\nK", 5, {Ok("ABCD"), End("K"), End("")}},
        {"capacity 1", "AB\nC", 1, {Ok(""), End(""), End("")}},
        {"TAB", "\tA\r\n", 16, {Ok("        A"), End(""), End("")}},
        {"TAB fills the rest", "AB\tC", 8, {End("AB     "), End("")}},
        {"TAB just fits", "AB\tC", 11, {End("AB        "), End("")}},
        {"TAB after a full room", "ABCD\tE", 5, {End("ABCD"), End("")}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "LINES.TXT";
        ASSERT_TRUE(WriteTextFile(path, c.file));
        EXPECT_EQ(ReadAll(path, c.capacity, 2048), c.lines);
        // The same with a buffer smaller than a line: refills happen inside lines.
        EXPECT_EQ(ReadAll(path, c.capacity, 3), c.lines);
    }
}

TEST(TextReader, ZeroCapacityAndAReaderAlreadyInError)
{
    ScratchDir dir;
    std::string path = dir / "ONE.TXT";
    ASSERT_TRUE(WriteTextFile(path, "line\r\n"));
    TextReader reader(path.c_str(), kReadShared, 64);
    char buffer[16] = "untouched";
    EXPECT_EQ(reader.ReadLine(buffer, 0), nullptr);
    EXPECT_STREQ(buffer, "untouched");

    TextReader missing((dir / "MISSING.TXT").c_str(), kReadShared, 64);
    EXPECT_EQ(missing.ReadLine(buffer, sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(missing.Status, StreamInitError);
    EXPECT_EQ(missing.ErrorInfo, 2); // the open's error is kept, not turned into "end of file"
}

} // namespace
