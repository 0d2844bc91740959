// Version comparison against real PE files whose version resources the test build makes.

#include <gtest/gtest.h>

#include "support/versions.h"
#include "testbed.h"

// Checks how two 64-bit versions are ordered, how a version is read from a file, and when an
// installed file counts as older. The file tests first copy their fixtures to a scratch folder and
// stop if a copy fails, since an absent file gives the same answers as one without a version
// resource. MISSING.DLL is not copied and plays the absent file.
TEST(Versions, CompareVersions)
{
    EXPECT_EQ(CompareVersions(MakeVersion(0x40000, 1000), MakeVersion(0x40000, 950)), 1);
    EXPECT_EQ(CompareVersions(MakeVersion(0x40000, 950), MakeVersion(0x40000, 1000)), -1);
    EXPECT_EQ(CompareVersions(MakeVersion(0x40000, 950), MakeVersion(0x40000, 950)), 0);
    // The MS dword outweighs any LS dword, and the values are unsigned.
    EXPECT_EQ(CompareVersions(MakeVersion(0x40001, 0), MakeVersion(0x40000, 0xFFFFFFFF)), 1);
    // With the top bit set, a signed comparison would take the first version for a negative number
    // and answer -1.
    EXPECT_EQ(CompareVersions(MakeVersion(0x80000000, 0), MakeVersion(1, 0)), 1);
}

TEST(Versions, GetFixedFileInfo)
{
    ScratchDir dir;
    ASSERT_TRUE(CopyFixture("VER950.DLL", dir / "VER950.DLL"));
    ASSERT_TRUE(CopyFixture("NOVER.DLL", dir / "NOVER.DLL"));
    VS_FIXEDFILEINFO info = {};
    ASSERT_TRUE(GetFixedFileInfo((dir / "VER950.DLL").c_str(), &info));
    // The high word is 4 and the low word 0, so with the LS dword the file version reads
    // 4.0.0.950.
    EXPECT_EQ(info.dwFileVersionMS, 0x00040000u);
    EXPECT_EQ(info.dwFileVersionLS, 950u);
    EXPECT_EQ(info.dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(info.dwProductVersionLS, 950u);
    EXPECT_FALSE(GetFixedFileInfo((dir / "NOVER.DLL").c_str(), &info));
    EXPECT_FALSE(GetFixedFileInfo((dir / "MISSING.DLL").c_str(), &info));
}

TEST(Versions, IsOlderVersion)
{
    ScratchDir dir;
    for (const char* name : {"VER950.DLL", "VER1000.DLL", "NOVER.DLL"})
        ASSERT_TRUE(CopyFixture(name, dir / name)) << name;
    const uint64_t v950 = MakeVersion(0x40000, 950);
    const uint64_t v951 = MakeVersion(0x40000, 951);
    const uint64_t v1000 = MakeVersion(0x40000, 1000);
    struct Case {
        const char* installed;
        // The file version decides first, and the product version counts only when the file
        // versions are equal. Against VER950.DLL, file 950 with product 951 makes it older, while
        // file 949 (v951 - 2) does not, although the product is 1000.
        uint64_t product, file;
        bool older;
    } cases[] = {
        {"VER950.DLL", v1000, v1000, true},   // lower file version
        {"VER950.DLL", v950, v1000, true},
        {"VER950.DLL", v950, v950, false},    // same versions
        {"VER950.DLL", v951, v950, true},     // same file, lower product version
        {"VER950.DLL", v1000, v951 - 2, false}, // higher file version wins over product
        {"VER1000.DLL", v950, v950, false},
        {"VER1000.DLL", v1000, v1000, false},
        {"NOVER.DLL", v950, v950, true},      // no version resource
        {"MISSING.DLL", v950, v950, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        EXPECT_EQ(IsOlderVersion((dir / c.installed).c_str(), c.product, c.file), c.older);
    }
}
