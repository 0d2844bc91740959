// Archive records and volume names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/archive/archive_format.h"

// Checks how a volume's path is derived from the first volume's path, and the byte layout of the
// header kept with a stored file. In a set, VolumeFileName replaces the extension with .I and at
// least two digits, or with .IRF for the last volume. The path tests pass a buffer of
// VolumePathSize characters and cover both the names and the longest path that fits. The header
// test checks writing and reading separately against one hand-written byte table.
TEST(ArchiveFormat, VolumeFileNames)
{
    const VolumeInfo single = {0, 1, 1, 1};
    const VolumeInfo threeOfThem = {1, 1, 1, 3};
    // With twelve volumes, 10 is not the last one, so it gets a number instead of .IRF. Volume 100
    // lies beyond the count and shows that the number may grow to three digits.
    const VolumeInfo twelve = {1, 1, 1, 12};
    struct Case {
        const char* first;
        VolumeInfo info;
        unsigned volume;
        const char* expected;
    } cases[] = {
        {"A:\\SETUP.I01", single, 1, "A:\\SETUP.I01"},
        {"A:\\SETUP.I01", threeOfThem, 1, "A:\\SETUP.I01"},
        {"A:\\SETUP.I01", threeOfThem, 2, "A:\\SETUP.I02"},
        {"A:\\SETUP.I01", threeOfThem, 3, "A:\\SETUP.IRF"},
        {"A:\\SETUP.I01", twelve, 10, "A:\\SETUP.I10"},
        {"A:\\SETUP.I01", twelve, 100, "A:\\SETUP.I100"},
        // Volume 0 of a set, and a single volume, keep the first volume's own name.
        {"e:\\disk\\setup.i01", threeOfThem, 0, "e:\\disk\\setup.i01"},
        {"e:\\disk\\setup.i01", single, 1, "e:\\disk\\setup.i01"},
        {"e:\\disk\\setup.i01", threeOfThem, 1, "e:\\disk\\setup.I01"},
        // Only the last component's dot starts the extension; host paths use '/'.
        {"C:\\my.dir\\SETUP", threeOfThem, 2, "C:\\my.dir\\SETUP.I02"},
        {"/tmp/out.d/SETUP.I01", threeOfThem, 3, "/tmp/out.d/SETUP.IRF"},
        {"E:SETUP.I01", threeOfThem, 2, "E:SETUP.I02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " #" + std::to_string(c.volume));
        char path[VolumePathSize];
        ASSERT_TRUE(VolumeFileName(c.first, c.info, c.volume, path));
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(ArchiveFormat, VolumeFileNameTooLong)
{
    char path[VolumePathSize];
    const VolumeInfo set = {1, 1, 1, 3};
    // The parts add up to 3 + (VolumePathSize - 14) + 6, which is VolumePathSize - 5: room for a
    // four-character extension and the terminator.
    std::string stem = "C:\\" + std::string(VolumePathSize - 14, 'D') + "\\SETUP";
    ASSERT_EQ(stem.size(), VolumePathSize - 5u);
    // 255 characters and ".I02": 259, the most a path holds.
    EXPECT_TRUE(VolumeFileName((stem + ".I01").c_str(), set, 2, path));
    EXPECT_EQ(std::string(path), stem + ".I02");
    EXPECT_FALSE(VolumeFileName((stem + "X.I01").c_str(), set, 2, path));
    // The buffer still held the name from the successful call, so this shows that a failure
    // empties it.
    EXPECT_STREQ(path, "");
    // Volume 1 is held to the same limit, although its result would equal the name passed in.
    EXPECT_FALSE(VolumeFileName((stem + "X.I01").c_str(), set, 1, path));
}

TEST(ArchiveFormat, StoredFileHeaderLayout)
{
    StoredFileHeader header;
    header.DosDateTime = 0x2B3C4D5E;
    header.Attributes = 0x0121;
    header.HasVersion = 1;
    header.ProductVersion = 0x0004000000000950ull;   // 4.0.0.2384: MS 0x40000, LS 0x950
    header.FileVersion = 0x0001000200030004ull;
    const std::vector<uint8_t> expected = {
        0x5E, 0x4D, 0x3C, 0x2B,                           // DosDateTime, time in the low half
        0x21, 0x01,                                       // Attributes
        0x01,                                             // HasVersion
        0x50, 0x09, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,   // product version: LS, then MS
        0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00};  // file version: LS, then MS
    // 4 + 2 + 1 + 8 + 8 = 23 bytes. The versions start at byte 7, so the layout has no alignment
    // padding.
    ASSERT_EQ(expected.size(), (size_t)StoredFileHeaderSize);

    // The extra byte is a guard: a write one past the header would change its 0xEE.
    std::vector<uint8_t> bytes(StoredFileHeaderSize + 1, 0xEE);
    WriteStoredFileHeader(header, bytes.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), expected);
    EXPECT_EQ(bytes.back(), 0xEE);

    StoredFileHeader read;
    // Reads the hand-written bytes, not the writer's output, so matching mistakes in writer and
    // reader cannot cancel out.
    ReadStoredFileHeader(expected.data(), &read);
    EXPECT_EQ(read.DosDateTime, header.DosDateTime);
    EXPECT_EQ(read.Attributes, header.Attributes);
    EXPECT_EQ(read.HasVersion, header.HasVersion);
    EXPECT_EQ(read.ProductVersion, header.ProductVersion);
    EXPECT_EQ(read.FileVersion, header.FileVersion);
}
