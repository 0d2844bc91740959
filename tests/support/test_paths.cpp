// Path helpers: backslashes, splitting, bounded copies.

#include <gtest/gtest.h>

#include <string.h>

#include "support/paths.h"
#include "support/strings.h"

// Each test runs a path helper over a table or a hand-built buffer and checks the returned value
// together with the bytes left behind. The table tests put the current path in SCOPED_TRACE so
// that a failing row names itself. Where a copy is bounded, the target is first filled with 'x',
// so a missing terminator or a stray write shows.
TEST(Paths, AddAndRemoveBackslash)
{
    struct Case {
        const char* path;
        const char* added;
        const char* removed;
    } cases[] = {
        {"C:\\DIR", "C:\\DIR\\", "C:\\DIR"},
        {"C:\\DIR\\", "C:\\DIR\\", "C:\\DIR"},
        {"C:\\", "C:\\", "C:\\"},
        {"", "\\", ""},
        {"\\", "\\", ""},
        {"A:", "A:\\", "A:"},
        {"X\\\\", "X\\\\", "X\\"}, // only one backslash goes
        {"AB\\", "AB\\", "AB"},     // three characters without a colon is no root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MaxPath];
        StrCopy(buffer, c.path);
        EXPECT_EQ(AddBackslash(buffer), buffer);
        EXPECT_STREQ(buffer, c.added);
        // Copied in afresh because AddBackslash edited the buffer in place; otherwise
        // RemoveBackslash would be tried on its result.
        StrCopy(buffer, c.path);
        EXPECT_EQ(RemoveBackslash(buffer), buffer);
        EXPECT_STREQ(buffer, c.removed);
    }
}

TEST(Paths, SplitPath)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        // A sum of bits, as the rows show: 1 for an extension, 2 for a name, 4 for a directory, 8
        // for a wildcard. C:\DIR\*.TXT has all four and gives 15; FILE?.TX* lacks the directory
        // and gives 11. The long .HTML stays in the name, so that row has no bit 1.
        int flags;
    } cases[] = {
        {"C:\\WIN\\README.HTML", "C:\\WIN\\", "README.HTML", "", 6},
        {"A:SETUP.I01", "A:", "SETUP", ".I01", 7},
        {"C:\\DIR\\*.TXT", "C:\\DIR\\", "*", ".TXT", 15},
        {"FILE?.TX*", "", "FILE?", ".TX*", 11},
        {"NAME", "", "NAME", "", 2},
        {"C:\\DIR\\", "C:\\DIR\\", "", "", 4},
        {"C:\\DIR.D\\FILE", "C:\\DIR.D\\", "FILE", "", 6}, // a dot in the directory is no ext
        {"A.B.C", "", "A.B", ".C", 3},
        {".BAK", "", "", ".BAK", 1},
        {"X.", "", "X", ".", 3},
        {"", "", "", "", 0},
        {"C:\\D:E\\F", "C:\\D:E\\", "F", "", 6}, // the last backslash wins over a colon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char dir[MaxPath], name[MaxPath], ext[MaxExtension + 1];
        EXPECT_EQ(SplitPath(c.path, dir, name, ext), c.flags);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
        // Null outputs are allowed, and the flags must not depend on which parts are copied.
        EXPECT_EQ(SplitPath(c.path, nullptr, nullptr, nullptr), c.flags);
    }
}

TEST(Paths, SplitPathCutsOverlongParts)
{
    std::string longName(300, 'N');
    std::string path = "C:\\" + longName + ".EXT";
    // Eight bytes more than MaxPath, so a cut made too late stays inside the array and shows up as
    // a longer name.
    char dir[MaxPath], name[MaxPath + 8], ext[MaxExtension + 1];
    memset(name, 'x', sizeof(name));
    EXPECT_EQ(SplitPath(path.c_str(), dir, name, ext), 7);
    EXPECT_EQ(StrLength(name), size_t(MaxPath - 1));
    EXPECT_STREQ(ext, ".EXT");
}

TEST(Paths, CopyCountCopiesEmbeddedZerosAndTerminates)
{
    char dest[8];
    memset(dest, 'x', sizeof(dest));
    // The count of five includes the zero, so the copy must not stop there; its own terminator
    // lands at index 5.
    CopyCount(dest, "ab\0cd", 5, sizeof(dest));
    EXPECT_EQ(memcmp(dest, "ab\0cd\0", 6), 0);
    // The count exceeds both the 8 bytes of dest and the 12 of the literal, so the size has to
    // limit the copy: seven characters and the terminator.
    CopyCount(dest, "abcdefghijk", 20, sizeof(dest));
    EXPECT_STREQ(dest, "abcdefg");
    CopyCount(dest, "abc", 0, sizeof(dest));
    EXPECT_STREQ(dest, "");
}

TEST(Paths, CopyWithEllipsis)
{
    struct Case {
        const char* source;
        // Counts the terminator. With 8 there is room for 7 characters: " ..." takes four, which
        // leaves "012" of the text.
        size_t size;
        const char* result;
    } cases[] = {
        {"0123456789", 8, "012 ..."},
        {"0123456", 8, "0123456"},    // fits exactly
        {"01234567", 8, "012 ..."},   // one too many
        {"0123456789", 5, " ..."},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char dest[32];
        memset(dest, 'x', sizeof(dest));
        EXPECT_STREQ(CopyWithEllipsis(dest, c.size, c.source), c.result);
        EXPECT_EQ(dest[c.size], 'x'); // nothing written past the buffer
    }
}
