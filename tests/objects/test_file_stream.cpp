// The unbuffered file stream against real files in a scratch folder.

#include <gtest/gtest.h>

#include <string>

#include "kit_helpers.h"
#include "objects/file_stream.h"
#include "testbed.h"

namespace {

// The tests compare a FileStream's own answers with the bytes that a separate read finds on disk.
// Streams opened with kCreate share nothing, so they sit in an inner scope and are closed before
// the file is read back. The error tests show that a failure sticks to the stream: further calls
// are refused until Reset.
const uint16_t kCreate = CreateReadWrite | ShareNone;            // 19
const uint16_t kReadShared = OpenRead | ShareRead;               // 32
const uint16_t kReadWriteShared = OpenReadWrite | ShareRead;     // 34

TEST(FileStream, CreateWriteReopenAndRead)
{
    ScratchDir dir;
    std::string path = dir / "DATA.BIN";
    {
        FileStream file(path.c_str(), kCreate);
        ASSERT_EQ(file.Status, StreamOk);
        EXPECT_TRUE(file.Write("hello, world", 12));
        EXPECT_EQ(file.GetPos(), 12);
        EXPECT_EQ(file.GetSize(), 12);
        EXPECT_TRUE(file.Seek(7));
        EXPECT_TRUE(file.Write("W", 1));
        // Truncate cuts at the current position, so seeking to 5 first keeps "hello" and drops the
        // rest, including the W just written.
        EXPECT_TRUE(file.Seek(5));
        file.Truncate();
        EXPECT_EQ(file.GetSize(), 5);
        EXPECT_EQ(file.Status, StreamOk);
    }
    EXPECT_EQ(ReadTextFile(path), "hello");

    FileStream file(path.c_str(), kReadShared);
    char text[6] = {};
    EXPECT_TRUE(file.Read(text, 5));
    EXPECT_STREQ(text, "hello");
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading only
    EXPECT_EQ(file.Status, StreamWriteError);
}

TEST(FileStream, CreatingTruncatesAndOpeningNeedsTheFile)
{
    ScratchDir dir;
    std::string path = dir / "OLD.TXT";
    ASSERT_TRUE(WriteTextFile(path, "old contents"));
    {
        FileStream file(path.c_str(), CreateReadWrite | ShareRead);
        // Creating over an existing file empties it at once, before anything is written.
        EXPECT_EQ(file.GetSize(), 0);
    }
    {
        FileStream file(path.c_str(), kReadWriteShared);
        EXPECT_EQ(file.Status, StreamOk);
        EXPECT_TRUE(file.Write("new", 3));
    }
    // Opening does not empty the file; the old contents are gone because of the create before it.
    EXPECT_EQ(ReadTextFile(path), "new");

    FileStream missing((dir / "MISSING.TXT").c_str(), kReadShared);
    EXPECT_EQ(missing.Status, StreamInitError);
    EXPECT_EQ(missing.ErrorInfo, 2); // ERROR_FILE_NOT_FOUND
    EXPECT_EQ(missing.Handle, INVALID_HANDLE_VALUE);
    // The x shows that a failed read stores a zero and does not leave the byte alone.
    char byte = 'x';
    EXPECT_FALSE(missing.Read(&byte, 1));
    EXPECT_EQ(byte, 0);
}

#ifdef _WIN32 // the POSIX stand-in has neither share modes nor backslashed paths
// Creating tries a new file first; where that cannot be, the failure is the one creating
// over the old file gives, and the old file stays as it was.
TEST(FileStream, CreatingReportsWhatStopsItAndLeavesTheOldFile)
{
    ScratchDir dir;
    std::string inUse = dir / "INUSE.TXT";
    ASSERT_TRUE(WriteTextFile(inUse, "kept"));
    // A share mode of 0 keeps everyone else out, so creating over this file must fail with a
    // sharing violation.
    HANDLE holder = CreateFileA(inUse.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        int32_t error;
    } cases[] = {
        {dir / "NOWHERE\\NEW.TXT", ERROR_PATH_NOT_FOUND},
        {inUse, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileStream file(c.path.c_str(), kCreate);
        EXPECT_EQ(file.Status, StreamInitError);
        EXPECT_EQ(file.ErrorInfo, c.error);
    }
    // The holder must go first, or ReadTextFile could not open the file either.
    CloseHandle(holder);
    EXPECT_EQ(ReadTextFile(inUse), "kept");
}
#endif

TEST(FileStream, AReadPastTheEndGivesZerosAndStopsEverythingUntilReset)
{
    ScratchDir dir;
    std::string path = dir / "SHORT.BIN";
    ASSERT_TRUE(WriteTextFile(path, "abc"));
    FileStream file(path.c_str(), kReadWriteShared);
    char buffer[8] = "1234567";
    EXPECT_FALSE(file.Read(buffer, 5));
    // All five requested bytes become zero, even the three the file could have supplied; the bytes
    // after them are not touched.
    EXPECT_EQ(std::string(buffer, 7), std::string(5, '\0') + "67");
    EXPECT_EQ(file.Status, StreamReadError);
    EXPECT_EQ(file.ErrorInfo, StreamInfoEndOfData);

    EXPECT_FALSE(file.Seek(0));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(file.GetPos(), 0);
    // In the failed state the size is -1 and the position 0, so neither answer can be used before
    // Reset.
    EXPECT_EQ(file.GetSize(), -1);
    buffer[0] = 'z';
    EXPECT_FALSE(file.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 0);
    // The refused calls in between did not replace the first error's information.
    EXPECT_EQ(file.ErrorInfo, StreamInfoEndOfData);

    file.Reset();
    // The seek after Reset sets a known position, and the two bytes from 1 on are "bc".
    EXPECT_TRUE(file.Seek(1));
    EXPECT_TRUE(file.Read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_FALSE(file.Seek(-1));
    EXPECT_EQ(file.Status, StreamSeekError);
}

} // namespace
