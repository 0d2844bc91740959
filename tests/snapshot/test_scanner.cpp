// The scanner on the test prefix's real C: drive: the first scan against a plain
// FindFirstFile walk, refreshes from NORVO.FIT and from memory, roots, cancel, walk order, a
// folder that cannot be listed, the percentages and the long-path rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "dialog_driver.h"
#include "kit_helpers.h"
#include "objects/buffered_stream.h"
#include "scan_fixture.h"
#include "snapshot/file_table.h"
#include "snapshot/scanner.h"
#include "snapshot_testing.h"
#include "support/strings.h"
#include "testbed.h"
#include "ui_fixtures.h"

namespace {

// What the callback saw.
struct Call {
    uint8_t kind;
    std::string path; // kind 0
    uint32_t percent; // kind 1
};
std::vector<Call> g_calls;
int g_cancelAt = -1;            // the call (0-based) that answers 0
std::string g_cancelWhenEntering; // or the directory whose kind-0 call answers 0
std::string g_removeWhenEntering; // a directory removed as the walk enters it
// The directory in whose listing the question before a further entry answers 0, and at which
// of those questions; the questions are counted, not recorded as calls.
std::string g_cancelBetweenEntriesIn;
int g_cancelAtEntryQuestion = 0;
int g_entryQuestions;
std::string g_entered; // the directory of the last kind-0 call

int32_t RecordingProgress(uint8_t kind, uintptr_t value)
{
    if (kind == ScanNextEntry) {
        if (g_entered == g_cancelBetweenEntriesIn && ++g_entryQuestions == g_cancelAtEntryQuestion)
            return 0;
        return 1;
    }
    if (kind == ScanEnteringDirectory)
        g_entered = (const char*)value;
    Call call = {kind, kind == ScanEnteringDirectory ? (const char*)value : "", kind == ScanDirectoryDone ? (uint32_t)value : 0};
    g_calls.push_back(call);
    if ((int)g_calls.size() - 1 == g_cancelAt)
        return 0;
    if (kind == ScanEnteringDirectory && call.path == g_cancelWhenEntering)
        return 0;
    if (kind == ScanEnteringDirectory && call.path == g_removeWhenEntering)
        RemoveTree(call.path);
    return 1;
}

class Scanner : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        g_calls.clear();
        g_cancelAt = -1;
        g_cancelWhenEntering.clear();
        g_removeWhenEntering.clear();
        g_cancelBetweenEntriesIn.clear();
        g_cancelAtEntryQuestion = 0;
        g_entryQuestions = 0;
        g_entered.clear();
    }

    // Files of the given sizes and folders, paths relative to the scratch folder.
    void Make(const std::vector<std::pair<std::string, int>>& files)
    {
        for (const auto& file : files) {
            std::string path = scratch_ / file.first.c_str();
            if (path.back() == '\\') {
                CreateDirectoryTree(path);
            } else {
                CreateDirectoryTree(path.substr(0, path.rfind('\\') + 1));
                ASSERT_TRUE(WriteTextFile(path, std::string(file.second, 'x'))) << path;
            }
        }
    }

    std::vector<std::string> Live() { return ListLive(scratch_.path()); }
    std::vector<std::string> InTable()
    {
        DirContents* contents = FindTableDirectory(scratch_.path());
        return contents != nullptr ? ListTable(contents, scratch_.path()) : std::vector<std::string>{"(missing)"};
    }
    TableEntry* Entry(const char* relative) { return FindTableEntry(scratch_ / relative); }
};

// Only the drive's own level has excluded directories; the tests' folders of other programs
// running at the same time change under the walk and are left out of the comparison.
bool SkipTop(const std::string& name)
{
    return lstrcmpiA(name.c_str(), "RECYCLED") == 0 || lstrcmpiA(name.c_str(), "NRVORBIN") == 0;
}

std::vector<std::string> WithoutOtherTests(std::vector<std::string> lines, const std::string& own)
{
    const std::string tests = "C:\\norvo-tests\\";
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& line) {
                                   std::string path = line.substr(2);
                                   return path.compare(0, tests.size(), tests) == 0 && path.size() > tests.size()
                                       && path.compare(0, own.size(), own) != 0;
                               }),
                lines.end());
    return lines;
}

// Empty when scanned holds every line of both walks and nothing that neither walk found; else
// the lines that break that.
std::string MismatchAgainstWalks(const std::vector<std::string>& scanned, const std::vector<std::string>& before,
                                 const std::vector<std::string>& after)
{
    std::vector<std::string> stable, seen;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(stable));
    std::set_union(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(seen));
    std::vector<std::string> missing, extra;
    std::set_difference(stable.begin(), stable.end(), scanned.begin(), scanned.end(), std::back_inserter(missing));
    std::set_difference(scanned.begin(), scanned.end(), seen.begin(), seen.end(), std::back_inserter(extra));
    std::string text;
    for (const std::string& line : missing)
        text += "- not scanned: " + line + "\n";
    for (const std::string& line : extra)
        text += "+ not on the drive: " + line + "\n";
    return text;
}

TEST_F(Scanner, FirstScanHoldsWhatAPlainWalkFinds)
{
    Make({{"a.txt", 10}, {"B.TXT", 0}, {"sub\\deep\\c.dat", 300}, {"empty\\", 0}, {"RECYCLED\\r.txt", 5},
          {"NRVORBIN\\n.txt", 5}, {"Long Folder Name\\Another Long Name.text", 12}});
    // The top-level RECYCLED and NRVORBIN folders are left out; a file of that name is not.
    CreateDirectoryTree("C:\\RECYCLED\\inside\\");
    WriteTextFile("C:\\RECYCLED\\inside\\gone.txt", "x");
    CreateDirectoryTree("C:\\nrvorbin\\");
    WriteTextFile("C:\\NRVORBIN\\kept.txt", "x");
    struct Cleanup {
        ~Cleanup()
        {
            RemoveTree("C:\\RECYCLED\\");
            RemoveTree("C:\\NRVORBIN\\");
        }
    } cleanup;

    // Walks just before and just after the scan: whatever other programs change on C: in
    // between may be found or not, everything else must be found exactly.
    std::vector<std::string> before = WithoutOtherTests(ListLive("C:\\", SkipTop), scratch_.path());
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    std::vector<std::string> after = WithoutOtherTests(ListLive("C:\\", SkipTop), scratch_.path());
    EXPECT_EQ(FileInfoTableUseCount, 1);
    FileInfoTable* table = GetFileInfoTableObject();
    ASSERT_EQ(table->RootCount, 1) << "the test bed has one fixed drive";
    DriveRoot* root = static_cast<DriveRoot*>(table->Roots[0]);
    EXPECT_EQ(root->RootKind, RootDrive);
    EXPECT_EQ(root->Drive, 2);
    EXPECT_EQ(root->ContentsFlags, ContentsDriveTop);

    std::vector<std::string> scanned = WithoutOtherTests(ListTable(root, "C:\\"), scratch_.path());
    EXPECT_EQ(MismatchAgainstWalks(scanned, before, after), "");
    EXPECT_GT(scanned.size(), 100u) << "the whole drive, C:\\windows included";
    EXPECT_EQ(FindTableEntry("C:\\RECYCLED\\"), nullptr);
    EXPECT_EQ(FindTableEntry("C:\\NRVORBIN\\"), nullptr);
    EXPECT_NE(Entry("RECYCLED\\r.txt"), nullptr) << "only the drive's own level is excluded";
    EXPECT_NE(Entry("NRVORBIN\\n.txt"), nullptr);

    // Names and flags as the listing made them.
    TableEntry* longName = Entry("Long Folder Name\\Another Long Name.text");
    ASSERT_NE(longName, nullptr);
    EXPECT_EQ(longName->Flags, EntryNew);
    EXPECT_EQ(static_cast<FileEntry*>(longName)->Extra, 0);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((scratch_ / "Long Folder Name\\Another Long Name.text").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(CompareFileTime(&static_cast<FileEntry*>(longName)->LastWrite, &data.ftLastWriteTime), 0);
    if (data.cAlternateFileName[0] != 0)
        EXPECT_STREQ(longName->ShortName, data.cAlternateFileName);
    else
        EXPECT_EQ(longName->ShortName, nullptr);
    TableEntry* plain = Entry("a.txt");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ShortName, nullptr) << "an 8.3 name like the long one is not kept";
}

TEST_F(Scanner, TopLevelFileNamedLikeAnExcludedFolderIsEntered)
{
    ASSERT_TRUE(WriteTextFile("C:\\RECYCLED", "a file, not the folder"));
    struct Cleanup {
        ~Cleanup() { DeleteFileA("C:\\RECYCLED"); }
    } cleanup;
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    EXPECT_NE(FindTableEntry("C:\\RECYCLED"), nullptr);
}

// Sets a file's last-write time one hour later than it is.
void MoveTimeOn(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time;
    GetFileTime(file, nullptr, nullptr, &time);
    ULARGE_INTEGER value = {{time.dwLowDateTime, time.dwHighDateTime}};
    value.QuadPart += 36000000000ull;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

TEST_F(Scanner, RefreshReplacesChangedFilesAndKeepsTheRest)
{
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from NORVO.FIT" : "from memory");
        RemoveTree(scratch_.path());
        CreateDirectoryTree(scratch_.path());
        FileInfoTableUseCount = 0;
        EmptyFileInfoTable();
        Make({{"time.txt", 5}, {"size.txt", 5}, {"same.txt", 5}, {"readme.txt", 5}, {"names.txt", 3},
              {"gone\\deep\\y.txt", 1}, {"stays\\z.txt", 1}});
        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);

        // Mark the recorded entries as an older table would have them: no new flag, an extra
        // byte; and give one file name lists, as only another program makes them.
        DirContents* contents = FindTableDirectory(scratch_.path());
        ASSERT_NE(contents, nullptr);
        for (int32_t i = 0; i < contents->Count; i++) {
            TableEntry* entry = contents->EntryAt(i);
            entry->Flags = 0;
            if (entry->Key.Kind != EntryDirectory)
                static_cast<FileEntry*>(entry)->Extra = 7;
        }
        int32_t index;
        ASSERT_TRUE(contents->Find("names.txt", EntryFile, &index));
        FileEntry* plain = static_cast<FileEntry*>(contents->EntryAt(index));
        std::string ex = FileBytesEx("names.txt", 0, {"first"}, {"second"});
        MemoryStream exStream(ex);
        FileEntryEx* withLists = static_cast<FileEntryEx*>(exStream.Get());
        ASSERT_NE(withLists, nullptr);
        withLists->LastWrite = plain->LastWrite;
        withLists->Size = plain->Size;
        withLists->Extra = 7;
        Free(static_cast<TableEntry*>(contents->AtPut(index, withLists)));

        if (fromFile) {
            SaveFileInfoTable();
            ReleaseFileInfoTable(false);
            ASSERT_EQ(GetFileInfoTableObject()->RootCount, 0);
        }

        MoveTimeOn(scratch_ / "time.txt");
        ASSERT_TRUE(WriteTextFile(scratch_ / "size.txt", "123456"));
        ASSERT_TRUE(MoveFileA((scratch_ / "readme.txt").c_str(), (scratch_ / "README.TXT").c_str()));
        RemoveTree(scratch_ / "gone");
        Make({{"new.txt", 2}});

        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
        EXPECT_EQ(FileInfoTableUseCount, fromFile ? 1 : 2);
        struct Expect {
            const char* name;
            int flags;
            int extra;
        };
        const Expect expected[] = {
            {"time.txt", EntryNew, 0}, {"size.txt", EntryNew, 0}, {"same.txt", 0, 7},
            {"readme.txt", 0, 7},      {"new.txt", EntryNew, 0},  {"names.txt", 0, 7},
        };
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.name);
            TableEntry* entry = Entry(e.name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->Flags, e.flags);
            EXPECT_EQ(static_cast<FileEntry*>(entry)->Extra, e.extra);
        }
        EXPECT_STREQ(Entry("readme.txt")->Key.LongName, "readme.txt") << "a change of case only keeps the old name";
        TableEntry* names = Entry("names.txt");
        ASSERT_EQ(names->Key.Kind, EntryFileEx);
        EXPECT_EQ(static_cast<FileEntryEx*>(names)->SecondList.Count, 1) << "an unchanged entry keeps its lists";
        EXPECT_EQ(static_cast<FileEntry*>(Entry("size.txt"))->Size, 6u);
        EXPECT_EQ(Entry("gone\\"), nullptr) << "a vanished folder goes with its tree";
        EXPECT_NE(Entry("stays\\z.txt"), nullptr);
        EXPECT_EQ(Entry("stays\\")->Flags, 0) << "an existing folder stays as it was";
        // Apart from the kept case, the table lists what is there.
        std::vector<std::string> live = Live();
        std::replace(live.begin(), live.end(), "F " + (scratch_ / "README.TXT") + " 5", "F " + (scratch_ / "readme.txt") + " 5");
        std::sort(live.begin(), live.end());
        EXPECT_EQ(InTable(), live) << ListingDifference(InTable(), live);
    }
}

// The table folds only a to z for its order; Wine's listing folds accented letters too, so
// names that differ in an accented letter's case come in another order than the table keeps
// them (listed e3, e-acute 1, E-acute 2; kept e3, E-acute 2, e-acute 1). The scanner guesses each
// entry's place from the one before; where the guess is wrong it must still put every entry
// in its place once, and find it there again.
TEST_F(Scanner, NamesListedInAnotherOrderThanTheTablesAreEachKeptOnce)
{
    Make({{"e3.txt", 1}, {"\xE9" "1.txt", 2}, {"\xC9" "2.txt", 3}, {"a_b.txt", 4}, {"AZ.txt", 5},
          {"\xE9" "a\\in.txt", 1}, {"\xC9" "b\\", 0}, {"e dir\\", 0}, {"Zed\\", 0}});
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "rescan from NORVO.FIT" : "first scan, then from memory");
        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
        DirContents* contents = FindTableDirectory(scratch_.path());
        ASSERT_NE(contents, nullptr);
        std::vector<TableEntry*> entries;
        for (int32_t i = 0; i < contents->Count; i++) {
            entries.push_back(contents->EntryAt(i));
            if (i > 0)
                EXPECT_LT(contents->Compare(&entries[i - 1]->Key, &entries[i]->Key), 0)
                    << entries[i - 1]->Key.LongName << " before " << entries[i]->Key.LongName;
        }
        EXPECT_EQ(InTable(), Live()) << ListingDifference(InTable(), Live());

        // Scanned again, unchanged: every entry is found where it is, none made anew.
        if (fromFile) {
            std::vector<std::string> names;
            for (TableEntry* entry : entries)
                names.push_back(entry->Key.LongName);
            SaveFileInfoTable();
            ReleaseFileInfoTable(false);
            ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
            contents = FindTableDirectory(scratch_.path());
            ASSERT_NE(contents, nullptr);
            std::vector<std::string> again;
            for (int32_t i = 0; i < contents->Count; i++) {
                if (StrCompare(contents->EntryAt(i)->Key.LongName, "NORVO.FIT") != 0) // saved here
                    again.push_back(contents->EntryAt(i)->Key.LongName);
            }
            EXPECT_EQ(again, names);
        } else {
            ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
            contents = FindTableDirectory(scratch_.path());
            ASSERT_NE(contents, nullptr);
            std::vector<TableEntry*> again;
            for (int32_t i = 0; i < contents->Count; i++)
                again.push_back(contents->EntryAt(i));
            EXPECT_EQ(again, entries) << "the same entries, in the same slots";
        }
        while (FileInfoTableUseCount != 0)
            ReleaseFileInfoTable(false);
    }
}

TEST_F(Scanner, RootsFollowTheFixedDrives)
{
    // A table from a computer where E: was a fixed drive and a share was recorded; C: holds
    // a file that has gone since and one that is still as recorded, with marks only a read
    // table can give it.
    const std::string kept = "C:\\norvo-fit-kept.txt";
    ASSERT_TRUE(WriteTextFile(kept, "kept"));
    struct Cleanup {
        std::string path;
        ~Cleanup() { DeleteFileA(path.c_str()); }
    } cleanup{kept};
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(kept.c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    uint64_t time = (uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
    std::string table = TableHeader() + U8(3)
        + DriveRootBytes(2, ListBytes(2, FileBytes("norvo-fit-kept.txt", "", 0, time, 4, 7)
                                             + FileBytes("norvo-no-such-file.txt", "", 0, 1, 1, 0), 2))
        + DriveRootBytes(4, ListBytes(1, FileBytes("cd.txt", "", 0, 1, 1, 0), 1))
        + ShareRootBytes("\\\\SERVER\\SHARE", ListBytes(0, "", 0));
    ASSERT_TRUE(WriteTextFile(scratch_ / "NORVO.FIT", table));
    ASSERT_EQ(GetDriveTypeA("E:\\"), (UINT)DRIVE_CDROM) << "the test bed's E: is a CD-ROM drive";

    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    FileInfoTable* read = GetFileInfoTableObject();
    ASSERT_EQ(read->RootCount, 1);
    EXPECT_EQ(static_cast<DriveRoot*>(read->Roots[0])->Drive, 2);
    EXPECT_EQ(FindTableEntry("C:\\norvo-no-such-file.txt"), nullptr);
    EXPECT_NE(FindTableEntry("C:\\windows\\"), nullptr);
    TableEntry* entry = FindTableEntry(kept);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Flags, 0) << "the C: root is the one NORVO.FIT held";
    EXPECT_EQ(static_cast<FileEntry*>(entry)->Extra, 7);
}

// Entries anywhere below contents that still carry the scan's seen mark.
int SeenMarks(DirContents* contents)
{
    int marks = 0;
    for (int32_t i = 0; i < contents->Count; i++) {
        TableEntry* entry = contents->EntryAt(i);
        if (entry->Flags & EntrySeen)
            marks++;
        if (entry->Key.Kind == EntryDirectory)
            marks += SeenMarks(&static_cast<DirEntry*>(entry)->Contents);
    }
    return marks;
}

TEST_F(Scanner, CancelAtTheFirstCallChangesNothing)
{
    // Without a table: the drive gets its root, nothing is read into it.
    g_cancelAt = 0;
    EXPECT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCancelled);
    EXPECT_EQ(FileInfoTableUseCount, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].kind, ScanEnteringDirectory);
    EXPECT_EQ(g_calls[0].path, "C:\\");
    EXPECT_EQ(g_calls[1].kind, ScanDirectoryDone);
    ASSERT_EQ(GetFileInfoTableObject()->RootCount, 1);
    EXPECT_EQ(GetFileInfoTableObject()->Roots[0]->Count, 0);

    // With a table in use: it stays as it was, marks and all, also when the cancel comes as
    // the walk enters a folder below the ones it has listed.
    g_cancelAt = -1;
    Make({{"f.txt", 1}, {"g.txt", 1}});
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    std::vector<std::string> before = ListTable(GetFileInfoTableObject()->Roots[0], "C:\\");
    DeleteFileA((scratch_ / "f.txt").c_str());
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "at the first call" : "entering the scratch folder");
        g_calls.clear();
        g_cancelAt = first ? 0 : -1;
        g_cancelWhenEntering = first ? "" : scratch_.path();
        EXPECT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCancelled);
        EXPECT_EQ(FileInfoTableUseCount, 1);
        if (first)
            EXPECT_EQ(g_calls.size(), 2u);
        EXPECT_EQ(ListTable(GetFileInfoTableObject()->Roots[0], "C:\\"), before);
        EXPECT_EQ(SeenMarks(GetFileInfoTableObject()->Roots[0]), 0) << "no seen mark is left behind";
    }
}

TEST_F(Scanner, CancelInsideTheWalkDrainsTheWorkListWithoutChanges)
{
    Make({{"one\\a.txt", 1}, {"two\\b.txt", 1}, {"three\\c.txt", 1}});
    g_cancelWhenEntering = scratch_.path();
    EXPECT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCancelled);

    // From the cancel on: every directory still waiting is entered and done in turn, and
    // nothing is read from the cancelled one.
    auto at = std::find_if(g_calls.begin(), g_calls.end(), [&](const Call& call) {
        return call.kind == ScanEnteringDirectory && call.path == scratch_.path();
    });
    ASSERT_NE(at, g_calls.end());
    size_t first = (size_t)(at - g_calls.begin());
    for (size_t i = first; i < g_calls.size(); i++)
        EXPECT_EQ(g_calls[i].kind, (i - first) % 2 == 0 ? ScanEnteringDirectory : ScanDirectoryDone) << i;
    ASSERT_NE(FindTableDirectory(scratch_.path()), nullptr);
    EXPECT_EQ(FindTableDirectory(scratch_.path())->Count, 0);
}

// A folder of many files is not read to its end once the user has cancelled: the question
// before each further entry stops the listing, in a first scan and in a rescan alike.
TEST_F(Scanner, CancelIsHeardBetweenTheFilesOfAFolder)
{
    std::vector<std::pair<std::string, int>> files;
    for (int i = 0; i < 40; i++)
        files.push_back({"many\\file" + std::to_string(100 + i) + ".txt", 1});
    Make(files);
    const std::string many = scratch_ / "many\\";

    struct Case {
        const char* what;
        bool rescan;           // a table in use holds the folder's files, plus one gone since
        size_t expectedAtMost; // entries of the folder in the table after the cancel
    } cases[] = {
        // The third question comes after at most three entries ("." and ".." among them).
        {"first scan", false, 3},
        // Nothing is dropped or added: the table keeps the folder as it was.
        {"rescan", true, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyFileInfoTable();
        FileInfoTableUseCount = 0;
        size_t before = 0;
        if (c.rescan) {
            Make({{"many\\gone.txt", 1}});
            ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
            DeleteFileA((many + "gone.txt").c_str());
            before = FindTableDirectory(many)->Count;
            ASSERT_EQ(before, 41u);
        }
        g_cancelBetweenEntriesIn = many;
        g_cancelAtEntryQuestion = 3;
        g_entryQuestions = 0;
        EXPECT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCancelled);
        EXPECT_EQ(g_entryQuestions, 3) << "no question after the one answered 0";
        DirContents* listed = FindTableDirectory(many);
        ASSERT_NE(listed, nullptr);
        EXPECT_LE((size_t)listed->Count, c.expectedAtMost);
        if (c.rescan)
            EXPECT_EQ((size_t)listed->Count, before) << "the entry of the file gone is kept";
        else
            EXPECT_GT(listed->Count, 0) << "the entries read before the cancel are kept";
    }
}

// A worker that is told to stop is waited for as long as it shows work: each step of the scan
// has to show it, also those that are no listing.
TEST_F(Scanner, EveryStepOfTheScanShowsWork)
{
    std::vector<std::pair<std::string, int>> folders;
    for (int i = 0; i < 30; i++)
        folders.push_back({"tree\\folder" + std::to_string(i) + "\\", 0});
    Make(folders);

    struct Case {
        const char* what;
        std::function<LONG()> step; // the work shown during the step
        LONG atLeast;
    } cases[] = {
        {"freeing a table", [] {
             EXPECT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
             FileInfoTableUseCount = 0;
             LONG before = FileTableWork;
             EmptyFileInfoTable();
             return FileTableWork - before;
         }, 30},
        // Before the first folder is entered, the drives are asked for their type and for
        // their used space: a step each, besides the one of entering the folder.
        {"asking the drives before the walk", [] {
             EmptyFileInfoTable();
             static LONG before, atFirstCall;
             before = FileTableWork;
             atFirstCall = -1;
             RefreshFileInfoTable([](uint8_t, uintptr_t) -> int32_t {
                 if (atFirstCall == -1)
                     atFirstCall = FileTableWork;
                 return 0;
             });
             return atFirstCall - before - 1;
         }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(c.step(), c.atLeast);
    }
}

// A folder the table records that cannot be listed any more (here: removed as the walk enters
// it) counts as empty.
TEST_F(Scanner, FolderThatCannotBeListedIsEmptied)
{
    Make({{"vanishing\\a.txt", 1}, {"vanishing\\b.txt", 2}});
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    ASSERT_EQ(InTable(), Live());
    g_removeWhenEntering = scratch_ / "vanishing\\";
    ASSERT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCompleted);
    EXPECT_EQ(GetFileAttributesA(g_removeWhenEntering.c_str()), INVALID_FILE_ATTRIBUTES);
    DirContents* vanished = FindTableDirectory(g_removeWhenEntering);
    ASSERT_NE(vanished, nullptr) << "its folder's listing still showed it";
    EXPECT_EQ(vanished->Count, 0);
}

// The percentage after each directory: 100 once the bytes listed reach the drives' used
// space, and when that space is 0 (it could not be told) from the first directory on.
TEST(ScanPercent, RoundedShareOfTheUsedSpaceOr100)
{
    struct Case {
        double done, total;
        uint32_t percent;
    } cases[] = {
        {0, 0, 100}, {5, 0, 100}, {0, 100, 0}, {50, 200, 25}, {1, 3, 33},
        {2, 3, 67},  {99.4, 100, 99}, {100, 100, 100}, {150, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

TEST_F(Scanner, WalkIsDepthFirstWithTheLastListedFolderFirst)
{
    Make({{"p\\", 0}, {"q\\x\\", 0}, {"r\\", 0}, {"s\\y\\z\\", 0}});
    std::vector<std::string> listed;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((scratch_ / "*.*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (data.cFileName[0] != '.')
            listed.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);

    std::vector<std::string> expected = {scratch_.path()};
    for (auto name = listed.rbegin(); name != listed.rend(); ++name) {
        std::string folder = scratch_ / name->c_str() + "\\";
        expected.push_back(folder);
        if (*name == "q")
            expected.push_back(folder + "x\\");
        if (*name == "s") {
            expected.push_back(folder + "y\\");
            expected.push_back(folder + "y\\z\\");
        }
    }
    ASSERT_EQ(RefreshFileInfoTable(RecordingProgress), ScanCompleted);
    std::vector<std::string> entered;
    for (const Call& call : g_calls) {
        if (call.kind == ScanEnteringDirectory && call.path.compare(0, scratch_.path().size(), scratch_.path()) == 0)
            entered.push_back(call.path);
    }
    EXPECT_EQ(entered, expected);

    // Percentages never go back and stay within 0 to 100; each directory is done after it
    // was entered.
    uint32_t last = 0;
    int open = 0;
    for (const Call& call : g_calls) {
        if (call.kind == ScanEnteringDirectory) {
            open++;
            continue;
        }
        EXPECT_EQ(open, 1);
        open--;
        EXPECT_LE(call.percent, 100u);
        EXPECT_GE(call.percent, last);
        last = call.percent;
    }
}

TEST_F(Scanner, LongPathsAreWarnedAboutOrSkipped)
{
    // A folder whose path is as long as a listed folder may be, holding a file that is too
    // long for the table among others; beside it a folder too deep to be listed.
    LongPathFolder listed(scratch_.path(), 'L', 256, {"a", "b", "c", "toolong"});
    LongPathFolder deepFolder(scratch_.path(), 'D', 258, {"f"});
    ASSERT_TRUE(listed.made());
    ASSERT_TRUE(deepFolder.made());
    const std::string& listedDir = listed.path();
    const std::string& deepDir = deepFolder.path();
    ASSERT_EQ(listedDir.size(), 256u);

    // The names the listing gives before the long one are entered; the rest of it is not.
    std::vector<std::string> before;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((listedDir + "*.*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    bool afterLong = false;
    do {
        std::string name = data.cFileName;
        if (name == "toolong")
            afterLong = true;
        else if (name != "." && name != ".." && !afterLong)
            before.push_back("F " + listedDir + name + " 1");
    } while (FindNextFileA(search, &data));
    FindClose(search);

    std::vector<BoxLook> boxes;
    {
        BoxRecorder recorder;
        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
        boxes = recorder.looks;
    }
    ASSERT_EQ(boxes.size(), 1u) << "once for the one directory";
    EXPECT_EQ(boxes[0].text, "WARNING !!!  Too long file path encountered.\nRun Disk Recovery utility to check and recover you file system.");
    EXPECT_EQ(boxes[0].caption, "Norvo Setup Program");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(ListTable(FindTableDirectory(listedDir), listedDir), before);

    // The deep folder is entered, never listed; what was recorded in it stays.
    DirContents* deep = FindTableDirectory(deepDir);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Count, 0);
    deep->InsertAt(0, new FileEntry(FindData("recorded.txt", false, 4)));
    {
        DialogDriver driver([&](HWND box, int) { Click(box, IDOK); });
        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    }
    EXPECT_EQ(ListTable(FindTableDirectory(deepDir), deepDir), std::vector<std::string>{"F " + deepDir + "recorded.txt 4"});
}

} // namespace
