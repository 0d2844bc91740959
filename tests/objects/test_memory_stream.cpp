// The in-memory stream: a file's rules for positions past the end, and its size limits.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kit_helpers.h"
#include "objects/memory_stream.h"

namespace {

TEST(MemoryStream, APositionPastTheEndReadsNothingAndAWriteFillsTheGapWithZeros)
{
    MemoryStream stream(std::string("ab"));
    EXPECT_TRUE(stream.Seek(5));
    EXPECT_EQ(stream.GetPos(), 5);
    EXPECT_EQ(stream.GetSize(), 2);
    char byte = 'x';
    EXPECT_FALSE(stream.Read(&byte, 1));
    EXPECT_EQ(byte, '\0');
    EXPECT_EQ(stream.Status, StreamReadError);
    EXPECT_EQ(stream.ErrorInfo, StreamInfoEndOfData);

    stream.Reset();
    EXPECT_TRUE(stream.Seek(5));
    EXPECT_TRUE(stream.Write("c", 1));
    EXPECT_EQ(Hex(stream.Data), Hex(Bytes({'a', 'b', 0, 0, 0, 'c'})));
    EXPECT_TRUE(stream.Seek(8));
    stream.Truncate();
    EXPECT_EQ(Hex(stream.Data), Hex(Bytes({'a', 'b', 0, 0, 0, 'c', 0, 0})));
    EXPECT_TRUE(stream.Seek(1));
    stream.Truncate();
    EXPECT_EQ(stream.Data, "a");
    EXPECT_EQ(stream.Status, StreamOk);
}

TEST(MemoryStream, ANegativeSeekIsASeekError)
{
    MemoryStream stream(std::string("abc"));
    EXPECT_TRUE(stream.Seek(2));
    EXPECT_FALSE(stream.Seek(-1));
    EXPECT_EQ(stream.Status, StreamSeekError);
    EXPECT_EQ(stream.ErrorInfo, ERROR_NEGATIVE_SEEK);
    stream.Reset();
    EXPECT_EQ(stream.GetPos(), 2) << "the failed seek moved nothing";
}

// A write beyond the limit fails whole, as on a full disk, and leaves the bytes alone; the
// 32-bit positions are a limit too, which no position and count may get round by wrapping.
TEST(MemoryStream, AWriteBeyondTheSizeLimitFailsWithoutWritingAnything)
{
    struct Case {
        const char* name;
        size_t sizeLimit;
        int32_t position;
        uint32_t count;
        bool fits;
    };
    const Case cases[] = {
        {"up to the limit", 8, 4, 4, true},
        {"one byte over", 8, 5, 4, false},
        {"starting past the limit", 8, 9, 1, false},
        {"at the largest position", MemoryStream::MaxSize, 0x7FFFFFFF, 1, false},
        {"a count that wraps the size", MemoryStream::MaxSize, 0x7FFFFFFE, 0xFFFFFFFFu, false},
        {"a limit above the largest size", ~(size_t)0, 0x7FFFFFFF, 1, false},
    };
    const char data[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(std::string("abcd"));
        stream.SizeLimit = c.sizeLimit;
        ASSERT_TRUE(stream.Seek(c.position));
        // A failing write must not touch the buffer, whatever its count says.
        EXPECT_EQ(stream.Write(data, c.count), c.fits);
        if (c.fits) {
            EXPECT_EQ(stream.Data, "abcd1234");
            EXPECT_EQ(stream.GetPos(), 8);
        } else {
            EXPECT_EQ(stream.Status, StreamWriteError);
            EXPECT_EQ(stream.ErrorInfo, ERROR_DISK_FULL);
            EXPECT_EQ(stream.Data, "abcd");
            stream.Reset();
            EXPECT_EQ(stream.GetPos(), c.position);
        }
    }
}

} // namespace
