// The sharing bits of a file stream's mode, checked by opening the file a second time.

#include <gtest/gtest.h>

#include <string>

#include "objects/file_stream.h"
#include "testbed.h"

namespace {

// A second open of the same file shows what a FileStream's mode leaves to others. This second
// handle shares both reading and writing, so a refusal comes from the stream's sharing and not
// from its own. It is closed at once, so one check cannot disturb the next.
bool CanOpen(const std::string& path, DWORD access)
{
    HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

TEST(FileStreamSharing, ModeBitsGiveTheSharing)
{
    // Zero in the sharing bits shares nothing, just like ShareNone.
    struct Case {
        uint16_t mode;
        bool othersRead, othersWrite;
    } cases[] = {
        {OpenRead | 0x00, false, false},
        {OpenRead | ShareNone, false, false},
        {OpenRead | ShareRead, true, false},
        {OpenRead | ShareWrite, false, true},
        {OpenRead | ShareReadWrite, true, true},
        {CreateReadWrite | ShareNone, false, false},
        {OpenReadWrite | ShareRead, true, false},
    };
    ScratchDir dir;
    std::string path = dir / "SHARED.TXT";
    ASSERT_TRUE(WriteTextFile(path, "x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The stream lasts for one pass only, so the next mode finds the file free again.
        FileStream file(path.c_str(), c.mode);
        ASSERT_EQ(file.Status, StreamOk);
        EXPECT_EQ(CanOpen(path, GENERIC_READ), c.othersRead);
        EXPECT_EQ(CanOpen(path, GENERIC_WRITE), c.othersWrite);
    }
}

} // namespace
