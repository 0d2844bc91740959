// File, search and disk wrappers against real files in a scratch folder.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/files.h"
#include "support/strings.h"
#include "testbed.h"

// Each test builds its own scratch folder, calls the wrappers on real files in it and checks the
// outcome against names, attributes and error codes read back from Windows. MakeFile supplies
// files of one byte, and Search runs a whole FindFirst, FindNext, FindClose cycle so that the
// filter test can compare complete sets of names. An ASSERT inside MakeFile leaves only MakeFile,
// so a test carries on after a failed set-up. The disk test also depends on the machine: C: must
// be the current drive and Q: must be absent.
static void MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    ASSERT_TRUE(WriteTextFile(path, "x")) << path;
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

TEST(Files, FileExists)
{
    ScratchDir dir;
    MakeFile(dir / "A.TXT");
    CreateDirectoryA((dir / "SUB").c_str(), nullptr);
    EXPECT_TRUE(FileExists((dir / "A.TXT").c_str()));
    EXPECT_TRUE(FileExists((dir / "a.txt").c_str()));
    // A pattern counts as existing when some file matches it, while a folder's name does not.
    EXPECT_TRUE(FileExists((dir / "*.TXT").c_str()));
    EXPECT_FALSE(FileExists((dir / "SUB").c_str()));
    EXPECT_FALSE(FileExists((dir / "B.TXT").c_str()));
    EXPECT_FALSE(FileExists((dir / "NOWHERE\\A.TXT").c_str()));
}

static std::set<std::string> Search(const std::string& pattern, DWORD attributes, DWORD* error)
{
    std::set<std::string> names;
    SearchRecord record;
    *error = FindFirst(pattern.c_str(), attributes, &record);
    // After a failed FindFirst there is no search to continue or close, so the caller gets the
    // error and an empty set.
    if (*error != 0)
        return names;
    // FindFirst has already put the first match in the record; calling FindNext before the insert
    // would lose it.
    do
        names.insert(record.Name);
    while (FindNext(&record) == 0);
    FindClose(&record);
    EXPECT_EQ(record.Handle, INVALID_HANDLE_VALUE);
    return names;
}

TEST(Files, FindFirstFiltersByAttributes)
{
    ScratchDir dir;
    MakeFile(dir / "PLAIN.TXT");
    MakeFile(dir / "READONLY.TXT", FILE_ATTRIBUTE_READONLY);
    MakeFile(dir / "ARCHIVE.TXT", FILE_ATTRIBUTE_ARCHIVE);
    MakeFile(dir / "HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(dir / "SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryA((dir / "SUB").c_str(), nullptr);

    // Read-only and archive files are found whatever the mask. Hidden files, system files and
    // folders appear only when their own bit is asked for, and asking adds them to these three
    // instead of replacing them.
    const std::set<std::string> always = {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.TXT"};
    struct Case {
        DWORD attributes;
        std::set<std::string> extra;
    } cases[] = {
        {0, {}},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, {}},
        {FILE_ATTRIBUTE_HIDDEN, {"HIDDEN.TXT"}},
        {FILE_ATTRIBUTE_SYSTEM, {"SYSTEM.TXT"}},
        {FILE_ATTRIBUTE_DIRECTORY, {".", "..", "SUB"}},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY,
         {"HIDDEN.TXT", "SYSTEM.TXT", ".", "..", "SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::set<std::string> expected = always;
        expected.insert(c.extra.begin(), c.extra.end());
        DWORD error = 0;
        EXPECT_EQ(Search(dir / "*", c.attributes, &error), expected);
        EXPECT_EQ(error, 0u);
    }

    // Nothing left after filtering is a failure with the search closed.
    DWORD error = 0;
    EXPECT_TRUE(Search(dir / "HIDDEN.TXT", 0, &error).empty());
    EXPECT_EQ(error, DWORD(ERROR_NO_MORE_FILES));
    // HIDDEN.TXT above exists but is filtered out, which gives one definite code. Here nothing
    // matches at all, and only a nonzero error is required.
    EXPECT_TRUE(Search(dir / "NONE.*", 0, &error).empty());
    EXPECT_NE(error, 0u);
}

TEST(Files, SetFileDosTime)
{
    ScratchDir dir;
    std::string path = dir / "DATED.BIN";
    MakeFile(path);
    // 1998-06-15 13:45:30 local time.
    const uint16_t date = (1998 - 1980) << 9 | 6 << 5 | 15;
    // The hour sits above bit 11, the minute above bit 5, and seconds are stored in units of two:
    // 13:45:30 gives 26624 + 1440 + 15 = 0x6DAF. An odd second would not survive the round trip.
    const uint16_t time = 13 << 11 | 45 << 5 | 30 / 2;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The date goes in the high word and the time in the low one, here 0x24CF6DAF.
    EXPECT_TRUE(SetFileDosTime(file, uint32_t(date) << 16 | time));
    // Closed before the search, because Windows may not bring the directory entry up to date while
    // the handle is open.
    CloseHandle(file);

    SearchRecord record;
    ASSERT_EQ(FindFirst(path.c_str(), 0, &record), 0u);
    FindClose(&record);
    EXPECT_EQ(record.Date, date);
    EXPECT_EQ(record.Time, time);
    EXPECT_EQ(DosDateTime(record), uint32_t(date) << 16 | time);
    EXPECT_EQ(record.Size, 1u);

    // The raw form returns an error code, so nonzero means failure, the reverse of SetFileDosTime
    // above.
    EXPECT_NE(SetFileDosTimeRaw(INVALID_HANDLE_VALUE, uint32_t(date) << 16 | time), 0u);
}

TEST(Files, DiskSpace)
{
    int64_t free = DiskFree("C:\\");
    EXPECT_GT(free, 0);
    EXPECT_GE(DiskSize("C:\\"), uint64_t(free));
    int64_t freeOfDriveZero = DiskFreeOfDrive(0);
    EXPECT_GT(freeOfDriveZero, 0);
    // Free space can change between the two queries, so they may differ by up to 256 MiB.
    EXPECT_LT(std::abs(freeOfDriveZero - free), int64_t(256) << 20); // the same drive

    // Q: does not exist: a failed query, not an empty disk.
    EXPECT_EQ(DiskFree("Q:\\"), -1);
    EXPECT_EQ(DiskSize("Q:\\"), 0u);
    // Drives count from A: as 1, which makes Q: 17; 0 stands for the current drive.
    EXPECT_EQ(DiskFreeOfDrive(17), -1);
    // A machine may or may not have a readable A:, so only agreement between the two forms is
    // checked.
    EXPECT_EQ(DiskFreeOfDrive(1) == -1, DiskFree("A:\\") == -1);
}

TEST(Files, SamePathHoweverItIsWritten)
{
    ScratchDir dir;
    const std::string folder = dir / "Long Folder Name";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir / "Other").c_str(), nullptr));
    char shortForm[MAX_PATH];
    DWORD length = GetShortPathNameA(folder.c_str(), shortForm, sizeof shortForm);
    ASSERT_GT(length, 0u);
    // On a volume without short names Windows returns the long path, and the short-form case below
    // would then prove nothing.
    ASSERT_STRNE(shortForm, folder.c_str()) << "the folder needs a short name of its own";
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {folder, folder + "\\", true},
        {folder, std::string(shortForm) + "\\", true},
        {folder + "\\.", folder, true},
        {dir / "Other\\..\\Long Folder Name", folder, true},
        {dir / "Other/../LONG FOLDER NAME", folder, true},
        {folder, dir / "Other", false},
        {folder + "\\Below", folder, false},
        {dir / "Missing", dir / "Missing\\", true},
        {dir / "Missing", dir / "Missing2", false},
        {folder, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        // Asked in both orders, since the answer must not depend on which path comes first. The
        // "Missing" cases show that paths to nothing are still compared by their text.
        EXPECT_EQ(SamePath(c.a.c_str(), c.b.c_str()), c.same);
        EXPECT_EQ(SamePath(c.b.c_str(), c.a.c_str()), c.same);
    }
}

TEST(Files, DeleteMoveAndAttributes)
{
    ScratchDir dir;
    std::string readOnly = dir / "LOCKED.TXT";
    MakeFile(readOnly, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // Shows that the read-only attribute really blocks a plain delete, so the success on the next
    // line comes from the forced form.
    EXPECT_FALSE(DeleteFileA(readOnly.c_str()));
    EXPECT_TRUE(DeleteFileForced(readOnly.c_str()));
    EXPECT_EQ(GetFileAttributesA(readOnly.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileForced((dir / "MISSING.TXT").c_str()));

    // A file held open without delete sharing stays, and the result says so; it keeps the
    // attributes it had, which the attempt cleared for a moment.
    std::string busy = dir / "BUSY.TXT";
    MakeFile(busy, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const DWORD busyAttributes = GetFileAttributesA(busy.c_str());
    // Sharing for reading only makes the delete fail, yet attributes can still be changed while
    // this handle is open.
    HANDLE open = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileForced(busy.c_str()));
    EXPECT_EQ(GetFileAttributesA(busy.c_str()), busyAttributes);
    CloseHandle(open);
    EXPECT_TRUE(FileExists(busy.c_str()));
    // Clears read-only before the move. Attributes travel with a renamed file, so the later check
    // for that bit would otherwise pass even if SetAttributes did nothing.
    ASSERT_TRUE(SetFileAttributesA(busy.c_str(), FILE_ATTRIBUTE_ARCHIVE));

    EXPECT_TRUE(MoveFile(busy.c_str(), (dir / "MOVED.TXT").c_str()));
    EXPECT_FALSE(FileExists(busy.c_str()));
    EXPECT_TRUE(FileExists((dir / "MOVED.TXT").c_str()));
    EXPECT_FALSE(MoveFile(busy.c_str(), (dir / "AGAIN.TXT").c_str()));

    EXPECT_TRUE(SetAttributes((dir / "MOVED.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD moved = GetFileAttributesA((dir / "MOVED.TXT").c_str());
    EXPECT_TRUE(moved != INVALID_FILE_ATTRIBUTES && (moved & FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(SetAttributes((dir / "MISSING.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(Files, MakeUniqueNameCandidates)
{
    // Expected names are upper case with at most eight characters before the extension; blanks,
    // dots and wildcards are dropped, and FILE is used when nothing remains. A taken name gets a
    // number from 0 up, shortening the base to make room: with ABCDEFGH and ABCDEFG0 to ABCDEFG9
    // taken, the result is ABCDEF10.
    struct Case {
        const char* name;
        const char* extension;
        std::vector<const char*> existing;
        const char* expected;
    } cases[] = {
        {"my file", ".DAT", {}, "MYFILE.DAT"},
        {"my file", ".dat", {"MYFILE.DAT"}, "MYFILE0.DAT"},
        {"my file", ".DAT", {"MYFILE.DAT", "MYFILE0.DAT"}, "MYFILE1.DAT"},
        {"ABCDEFGH", ".X", {"ABCDEFGH.X"}, "ABCDEFG0.X"},
        {"ABCDEFGH", ".X",
         {"ABCDEFGH.X", "ABCDEFG0.X", "ABCDEFG1.X", "ABCDEFG2.X", "ABCDEFG3.X", "ABCDEFG4.X",
          "ABCDEFG5.X", "ABCDEFG6.X", "ABCDEFG7.X", "ABCDEFG8.X", "ABCDEFG9.X"},
         "ABCDEF10.X"},
        {" . . ", ".dat", {}, "FILE.DAT"},
        {"", ".TMP", {"FILE.TMP"}, "FILE0.TMP"},
        {"long name with spaces", ".TXT", {}, "LONGNAME.TXT"},
        {"a!b#c$d%e", ".e", {}, "A!B#C$D%.E"},
        {"x(1)^_{}~@`", ".1", {}, "X(1)^_{}.1"},
        {"a*b?c.d", ".txt", {}, "ABCD.TXT"},
        {"NOEXT", "", {"NOEXT"}, "NOEXT0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new folder for each case, so files made for one cannot occupy names in the next.
        ScratchDir dir;
        for (const char* name : c.existing)
            MakeFile(dir / name);
        char buffer[MaxPath];
        // The buffer carries the folder in and the full path out, and the call returns that same
        // buffer.
        StrCopy(buffer, dir.path().c_str());
        EXPECT_EQ(MakeUniqueName(buffer, c.name, c.extension), buffer);
        std::string expected = dir.path();
        // The folder part comes back in upper case too, so the expected path is converted as a
        // whole.
        StrToUpper(&expected[0]);
        EXPECT_EQ(std::string(buffer), expected + c.expected);
    }
}
