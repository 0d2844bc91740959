// The file information table's stored form: exact bytes, round trips, damaged tables that
// must be refused without harm, and saving, loading and releasing NORVO.FIT.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_helpers.h"
#include "objects/stream.h"
#include "snapshot/file_table.h"
#include "snapshot_testing.h"
#include "support/memory.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "testbed.h"

namespace {

// Eight different bytes, so a byte order or half-word mix-up in the stored time shows in the exact
// comparisons.
const uint64_t kTime = 0x01D5A1B2C3D4E5F6ull;

// The table under test is one object shared by the whole program, so a test that left roots or an
// open use behind would change the next one. Emptying on both sides of a test keeps them
// independent of order.
class FileTable : public testing::Test {
protected:
    void SetUp() override
    {
        // Save and load look for NORVO.FIT in SourceDir, so it has to point at the scratch
        // directory before a test calls either.
        StrCopy(SourceDir, scratch_.path().c_str());
        InitFileInfoTableModule();
        EmptyFileInfoTable();
        FileInfoTableUseCount = 0;
    }
    void TearDown() override
    {
        // A failed assertion can leave a test early with a use still counted, so the count is put
        // back here and not in the tests.
        FileInfoTableUseCount = 0;
        EmptyFileInfoTable();
        DoneFileInfoTableModule();
    }

    FileInfoTable* Table() { return GetFileInfoTableObject(); }

    // Writing is not without effect on the table: a list's Limit is cut to its Count on the way,
    // so checks on Limit depend on whether they stand before or after this call.
    std::string Written()
    {
        MemoryStream stream;
        WriteFileInfoTable(stream, Table());
        EXPECT_EQ(stream.Status, StreamOk);
        return stream.Data;
    }

    // Gives 0 for an accepted table and -1 for a refused one. What was in the table before is
    // replaced, and a refusal leaves it empty, so tests may call this repeatedly without emptying
    // in between.
    int Read(const std::string& bytes)
    {
        MemoryStream stream(bytes);
        return ReadFileInfoTable(stream, Table());
    }

    // The table's roots become the given ones.
    void UseRoots(std::vector<TableRoot*> roots)
    {
        TableRoot** array = (TableRoot**)GeneralAllocate(roots.size() * sizeof(TableRoot*));
        for (size_t i = 0; i < roots.size(); i++)
            array[i] = roots[i];
        // The root count is a single byte, as in the stored form, so more than 255 roots would be
        // cut to the low eight bits here.
        SetFileInfoTableRoots(array, (uint8_t)roots.size());
    }

    // As the scanner adds a listed entry: null when the name is there already.
    static TableEntry* Add(DirContents* list, const WIN32_FIND_DATAA& data)
    {
        bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        int32_t index;
        // Find answers two questions at once: whether the name is there, and, if not, the index
        // where it belongs. Inserting at that index is what keeps the list sorted; appending
        // instead would break later searches. A duplicate returns before an entry is allocated.
        if (list->Find(data.cFileName, directory ? EntryDirectory : EntryFile, &index))
            return nullptr;
        // The cast gives both branches of the conditional one type; DirEntry and FileEntry
        // pointers do not convert to each other.
        TableEntry* entry = directory ? (TableEntry*)new DirEntry(data) : new FileEntry(data);
        list->InsertAt(index, entry);
        return entry;
    }

    void ExpectEmpty()
    {
        EXPECT_EQ(Table()->RootCount, 0);
        EXPECT_EQ(Table()->Roots, nullptr);
    }

    ScratchDir scratch_;
};

// Two drives, nested directories, a file with name lists and a share: every kind of object.
// The share holds names longer than any listing gives, which a reader must take all the same.
std::string RichTable()
{
    // The bytes are built from the innermost list outwards, since a list's count stands before its
    // entries. ListBytes takes count, entries, limit and delta. The limits here equal the counts,
    // because writing trims them and a roomier list would not come back byte for byte.
    std::string windows = DirBytes("WINDOWS",
        ListBytes(2, FileBytes("WIN.INI", "", 1, kTime, 1234, 0)
                       + DirBytes("SYSTEM", ListBytes(1, FileBytes("Long File Name.dll", "LONGFI~1.DLL", 1, kTime + 1, 99, 7), 1)),
                  2));
    // The flags 2 of notes.txt lack the new bit 1, so its second name list {"c"} outlives a read.
    // With bit 1 set it would be dropped and the written bytes would differ.
    std::string c = DriveRootBytes(2,
        ListBytes(3, FileBytes("AUTOEXEC.BAT", "", 0, kTime, 0, 0) + FileBytesEx("notes.txt", 2, {"a", "b"}, {"c"}) + windows, 3));
    // An empty list with delta 7 in place of the usual 32 shows that the delta is carried through
    // even when there is nothing to hold.
    std::string d = DriveRootBytes(3, ListBytes(0, "", 0, 7));
    // A Windows directory listing gives at most 259 characters for a name and 13 for its short
    // form; 300 and 20 lie beyond both.
    std::string share = ShareRootBytes("\\\\SERVER\\SHARE",
        ListBytes(2, FileBytes(std::string(300, 'L'), std::string(20, 'S'), 1, kTime, 5, 0)
                       + FileBytes("x", "", 1, 0, 1, 0), 2));
    return TableHeader() + U8(3) + c + d + share;
}

TEST_F(FileTable, EmptyTableIsTheHeaderAndARootCountOfZero)
{
    // Spelled out by hand, so a mistake in TableHeader cannot hide here: four letters, version
    // 0x0100 with its low byte first, kind 0x84, eight zero bytes, and last the root count of 0.
    // That makes 16 bytes.
    EXPECT_EQ(Hex(Written()), Hex("Gnom" + Bytes({0x00, 0x01, 0x84, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
}

TEST_F(FileTable, FilesComeBeforeDirectoriesAndNamesCompareWithoutCase)
{
    DriveRoot* root = new DriveRoot(2);
    UseRoots({root});
    // The entries go in out of order on purpose: b.txt, A, a.TXT, c, a. The file a and the
    // directory A can share a list because the kind is part of the search, while a second file A
    // meets the first a and is turned away.
    EXPECT_NE(Add(root, FindData("b.txt", false, 5, "", kTime)), nullptr);
    EXPECT_NE(Add(root, FindData("A", true)), nullptr);
    EXPECT_NE(Add(root, FindData("a.TXT", false, 7, "", kTime)), nullptr);
    EXPECT_NE(Add(root, FindData("c", true)), nullptr);
    EXPECT_NE(Add(root, FindData("a", false, 1, "", kTime)), nullptr);
    EXPECT_EQ(Add(root, FindData("A", false, 2, "", kTime)), nullptr) << "a and A are one name";
    EXPECT_EQ(Add(root, FindData("C", true)), nullptr);

    std::string expected = TableHeader() + U8(1)
        + DriveRootBytes(2, ListBytes(5,
                                      FileBytes("a", "", 1, kTime, 1, 0) + FileBytes("a.TXT", "", 1, kTime, 7, 0)
                                          + FileBytes("b.txt", "", 1, kTime, 5, 0)
                                          + DirBytes("A", ListBytes(0, "", 0)) + DirBytes("c", ListBytes(0, "", 0)),
                                      5));
    EXPECT_EQ(Hex(Written()), Hex(expected));
    EXPECT_EQ(root->Limit, 5) << "the list is trimmed to its count before it is written";
}

TEST_F(FileTable, ListedNamesAndSizesAsStored)
{
    // The short name is stored only when it differs from the long one by more than case. Sizes
    // have 32 bits and stop at the top instead of wrapping: 0xFFFFFFFE is kept exactly, while
    // 0x100000000, whose low half is 0, becomes 0xFFFFFFFF.
    struct Case {
        const char* name;
        const char* alternate;
        uint64_t size;
        const char* storedShort;
        uint32_t storedSize;
    };
    const Case cases[] = {
        {"readme.txt", "", 5, "", 5},                             // no alternate name
        {"readme.txt", "README.TXT", 5, "", 5},                   // the same but for case
        {"Program Files.txt", "PROGRA~1.TXT", 0, "PROGRA~1.TXT", 0},
        {"edge.bin", "", 0xFFFFFFFEull, "", 0xFFFFFFFE},
        {"four.bin", "", 0x100000000ull, "", 0xFFFFFFFF},         // 4 GiB
        {"big.bin", "", 0x2FFFFFFFFull, "", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.alternate);
        FileEntry entry(FindData(c.name, false, c.size, c.alternate, kTime));
        EXPECT_EQ(entry.Flags, EntryNew);
        EXPECT_EQ(entry.Extra, 0);
        EXPECT_EQ(entry.Size, c.storedSize);
        MemoryStream stream;
        entry.Store(stream);
        // Store writes the body alone, whereas FileBytes begins with the two-byte type id that a
        // stream's Put adds, so those two bytes are cut from the expectation.
        EXPECT_EQ(Hex(stream.Data), Hex(FileBytes(c.name, c.storedShort, 1, kTime, c.storedSize, 0).substr(2)));
    }
}

TEST_F(FileTable, EmptyDirectoryIsStoredBareAndReadBackWithoutAnArray)
{
    DirEntry made(FindData("empty", true));
    MemoryStream stream;
    stream.Put(&made);
    // After the name come count 0, limit 0, delta 32 (0x20) as two bytes, and the zero byte that
    // closes a list.
    EXPECT_EQ(Hex(stream.Data), Hex(DirBytes("empty", Bytes({0, 0, 0, 0, 0x20, 0, 0}))));

    // 32 is what a new directory gets, so a reader that ignored the stored delta would pass with
    // it; 7 would expose that.
    for (uint32_t delta : {32u, 7u}) {
        SCOPED_TRACE(delta);
        MemoryStream input(DirBytes("empty", ListBytes(0, "", 0, delta)));
        Object* read = input.Get();
        ASSERT_EQ(input.Status, StreamOk);
        // A stream can return an object of another registered type, so the kind is checked before
        // the cast below relies on it.
        ASSERT_TRUE(IsTableEntry(read));
        DirEntry* entry = static_cast<DirEntry*>(read);
        EXPECT_EQ(entry->Flags, 0) << "a directory read from a stream has no flags";
        EXPECT_EQ(entry->Contents.Items, nullptr);
        EXPECT_EQ(entry->Contents.Limit, 0);
        EXPECT_EQ(entry->Contents.Delta, (int32_t)delta);
        MemoryStream output;
        output.Put(entry);
        EXPECT_EQ(Hex(output.Data), Hex(input.Data)) << "the delta it was read with is kept";
        // Get hands the object to the caller and no list holds it, so it is released here.
        Free(entry);
    }
}

TEST_F(FileTable, HeaderDecidesWhetherATableIsRead)
{
    struct Case {
        std::string magic;
        int version, kind, result;
    };
    // Versions up to 0x0100 are read and higher ones refused, the kind has to be 0x84, and the
    // magic is compared with case. The accepted rows come first, so the first refusal finds a
    // loaded table and has to clear it.
    const Case cases[] = {
        {"Gnom", 0x0100, 0x84, 0},  {"Gnom", 0x00FF, 0x84, 0},  {"Gnom", 0x0000, 0x84, 0},
        {"Gnom", 0x0101, 0x84, -1}, {"Gnom", 0x0200, 0x84, -1}, {"Gnom", 0x0100, 0x81, -1},
        {"GNOM", 0x0100, 0x84, -1},
    };
    // A sound body with one root follows each header, so a refusal can come from the header alone.
    const std::string body = U8(1) + DriveRootBytes(2, ListBytes(1, FileBytes("f", "", 1, kTime, 3, 0), 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic + " " + std::to_string(c.version) + " " + std::to_string(c.kind));
        std::string header = TableHeader(c.version, c.kind);
        header.replace(0, 4, c.magic);
        EXPECT_EQ(Read(header + body), c.result);
        EXPECT_EQ(Table()->RootCount, c.result == 0 ? 1 : 0);
    }
}

TEST_F(FileTable, NameListsAreKeptAndTheSecondGoesWithTheNewFlag)
{
    struct Case {
        int flags;
        int flagsAfter;
        std::vector<std::string> secondAfter;
    };
    // Bit 0x01 alone decides about the second list: rows 0x03 and 0x01 lose "z", rows 0x02 and
    // 0x00 keep it. Bit 0x02 is cleared along with the list, so 0x03 becomes 0x01, but its absence
    // does not drop a list, as row 0x00 shows.
    const Case cases[] = {
        {0x03, 0x01, {}},
        {0x01, 0x01, {}},
        {0x02, 0x02, {"z"}},
        {0x00, 0x00, {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string list = ListBytes(1, FileBytesEx("f.txt", c.flags, {"x", "y"}, {"z"}), 1);
        ASSERT_EQ(Read(TableHeader() + U8(1) + DriveRootBytes(2, list)), 0);
        FileEntryEx* entry = static_cast<FileEntryEx*>(Table()->Roots[0]->EntryAt(0));
        EXPECT_EQ(entry->Key.Kind, EntryFileEx);
        EXPECT_EQ(entry->Flags, c.flagsAfter);
        EXPECT_EQ(entry->FirstList.Count, 2);
        EXPECT_EQ(entry->SecondList.Count, c.secondAfter.size());
        // The expectation is built from the flags and names after the read, so this also proves
        // that the dropped list is not written back.
        std::string expected = ListBytes(1, FileBytesEx("f.txt", c.flagsAfter, {"x", "y"}, c.secondAfter), 1);
        EXPECT_EQ(Hex(Written()), Hex(TableHeader() + U8(1) + DriveRootBytes(2, expected)));
    }
}

TEST_F(FileTable, ReadAndWrittenBackByteForByte)
{
    const std::string rich = RichTable();
    // A separate parser checks the fixture first, so a failure further down points at the reader
    // or writer and not at the helper that made the bytes.
    ASSERT_EQ(ParseFileTable(rich).error, "") << "the fixture itself is a whole table";
    ASSERT_EQ(Read(rich), 0);
    ASSERT_EQ(Table()->RootCount, 3);
    EXPECT_EQ(Table()->Roots[0]->ContentsFlags, ContentsDriveTop);
    EXPECT_EQ(Table()->Roots[1]->ContentsFlags, ContentsDriveTop);
    EXPECT_EQ(Table()->Roots[2]->RootKind, RootShare);
    EXPECT_EQ(Table()->Roots[2]->ContentsFlags, 0);
    EXPECT_STREQ(static_cast<ShareRoot*>(Table()->Roots[2])->ShareName, "\\\\SERVER\\SHARE");
    EXPECT_EQ(Hex(Written()), Hex(rich));

    // Room beyond the count is not kept: the stored limit becomes the count.
    std::string roomy = TableHeader() + U8(1) + DriveRootBytes(4, ListBytes(1, FileBytes("f", "", 1, kTime, 3, 9), 4, 5));
    // Count 1, limit 4, delta 5: the read keeps the room of 4, and only the write cuts it to 1,
    // while the delta stays 5.
    ASSERT_EQ(Read(roomy), 0);
    EXPECT_EQ(Table()->Roots[0]->Limit, 4);
    EXPECT_EQ(Hex(Written()), Hex(TableHeader() + U8(1) + DriveRootBytes(4, ListBytes(1, FileBytes("f", "", 1, kTime, 3, 9), 1, 5))));
}

TEST_F(FileTable, EveryCutOfATableIsRefused)
{
    const std::string rich = RichTable();
    // The loop starts with no bytes at all and stops one short of the full size, since the whole
    // table is a good one.
    for (size_t length = 0; length < rich.size(); length++) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Read(rich.substr(0, length)), -1);
        ExpectEmpty();
    }
}

TEST_F(FileTable, EveryDamagedByteIsReadSafely)
{
    // Whatever a damaged byte makes of the table, reading must end, and a table that is
    // accepted must be one that can be written and read again.
    const std::string rich = RichTable();
    for (size_t position = 0; position < rich.size(); position++) {
        // The three masks flip all bits, the lowest and the highest. A root count of 3 becomes
        // 0xFC, 2 and 0x83: far too many, one too few, and too many again.
        for (int change : {0xFF, 0x01, 0x80}) {
            SCOPED_TRACE(std::to_string(position) + " ^ " + std::to_string(change));
            std::string damaged = rich;
            damaged[position] = (char)(damaged[position] ^ change);
            // Much damage cannot be noticed, such as a changed letter in a name, so acceptance is
            // no failure in itself; then the table has to survive another round trip.
            if (Read(damaged) != 0) {
                ExpectEmpty();
                continue;
            }
            std::string written = Written();
            EXPECT_EQ(ParseFileTable(written).error, "");
            EXPECT_EQ(Read(written), 0);
        }
    }
}

TEST_F(FileTable, ObjectsThatCannotBeInATableAreRefused)
{
    const std::string file = FileBytes("f", "", 1, kTime, 3, 0);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The header and the file entry are sound in these rows, so what the row names is the reason
    // for the refusal. Type id 0 stands for a null object. Id 500 is that of a registry key copy,
    // here with a well-formed body: being a readable object is not enough to be a table entry.
    const Case cases[] = {
        {"a count the rest cannot hold", U8(1) + DriveRootBytes(2, Cnt(0x7FFFFFF) + Cnt(0x7FFFFFF) + Cnt(32) + file + U8(0))},
        {"a count beyond any list", U8(1) + DriveRootBytes(2, Cnt(0x8000000) + Cnt(0) + Cnt(32) + file + U8(0))},
        {"a file where a root belongs", U8(1) + file},
        {"a root inside a list", U8(1) + DriveRootBytes(2, ListBytes(1, DriveRootBytes(3, ListBytes(0, "", 0)), 1))},
        {"an empty root slot", U8(2) + DriveRootBytes(2, ListBytes(0, "", 0)) + U16(0)},
        {"an empty entry slot", U8(1) + DriveRootBytes(2, ListBytes(2, file + U16(0), 2))},
        {"an unregistered type", U8(1) + DriveRootBytes(2, ListBytes(1, U16(999) + Str("f"), 1))},
        {"a registry key", U8(1) + DriveRootBytes(2, ListBytes(1, U16(500) + Str("k") + U8(0) + U32(0) + U32(0), 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(TableHeader() + c.bytes), -1);
        ExpectEmpty();
    }
}

// A drive whose top directory holds one directory, which holds one, and so on, levels deep,
// with a file at the bottom.
std::string NestedTable(int levels)
{
    // Opening and closing parts grow side by side, because wrapping DirBytes around itself would
    // copy the whole text at each level, far too slow for 100000 of them. Two levels give: open d,
    // open d, file, close, close.
    std::string opening, closing;
    for (int level = 0; level < levels; level++) {
        opening += U16(200) + Str("d") + Str("") + Cnt(1) + Cnt(1) + Cnt(32);
        closing += U8(0);
    }
    std::string file = FileBytes("f", "", 1, kTime, 3, 0);
    return TableHeader() + U8(1) + DriveRootBytes(2, ListBytes(1, opening + file + closing, 1));
}

TEST_F(FileTable, TablesDeeperThanAnyPathAreDamaged)
{
    // The directory levels of a path of at most 259 characters: a table nested deeper is
    // damaged, and refused as a damaged table is (the scan then starts from nothing), however
    // deep it goes: it is never read to the end of the stack.
    struct Case {
        int levels; // directories below the drive's top
        // The limit is tested on both sides, the deepest table accepted and one level more.
        int result;
    } cases[] = {{MaxTableDepth, 0}, {MaxTableDepth + 1, -1}, {100000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::string table = NestedTable(c.levels);
        EXPECT_EQ(Read(table), c.result);
        if (c.result != 0) {
            ExpectEmpty();
        } else {
            EXPECT_EQ(Hex(Written()), Hex(table)) << "a table as deep as paths go is kept whole";
            // The table is cleared before the load below, so what that load finds comes from the
            // file and not from the read above.
            EmptyFileInfoTable();
        }
        // The same from NORVO.FIT, as the scan reads it.
        ASSERT_TRUE(WriteTextFile(scratch_ / "NORVO.FIT", table));
        EXPECT_EQ(LoadFileInfoTable(), c.result);
        EmptyFileInfoTable();
    }
    // The count of levels starts again for the next table read.
    EXPECT_EQ(Read(NestedTable(MaxTableDepth)), 0);
}

TEST_F(FileTable, HugeRoomThatTheFileCannotFillIsNotTaken)
{
    // A limit is only room: a damaged one must not ask for gigabytes.
    std::string list = Cnt(1) + Cnt(0x7FFFFFF) + Cnt(32) + FileBytes("f", "", 1, kTime, 3, 0) + U8(0);
    ASSERT_EQ(Read(TableHeader() + U8(1) + DriveRootBytes(2, list)), 0);
    EXPECT_EQ(Table()->Roots[0]->Limit, 1);
}

TEST_F(FileTable, ListReadWithDeltaZeroStillGrows)
{
    // Count and limit are both 1, so the first insertion finds the list full, and growing by a
    // delta of 0 would add no room.
    ASSERT_EQ(Read(TableHeader() + U8(1) + DriveRootBytes(2, ListBytes(1, FileBytes("m", "", 1, kTime, 3, 0), 1, 0))), 0);
    DirContents* root = Table()->Roots[0];
    // The names land in front of m, behind it, between m and z, and between a and m, so entries
    // move in the enlarged array as well.
    for (const char* name : {"a", "z", "n", "b"})
        ASSERT_NE(Add(root, FindData(name, false, 1)), nullptr);
    EXPECT_EQ(root->Count, 5);
    EXPECT_EQ(ListTable(root, ""), (std::vector<std::string>{"F a 1", "F b 1", "F m 3", "F n 1", "F z 1"}));
}

TEST_F(FileTable, SavedFileIsTheWrittenTableAndLoadsBack)
{
    ASSERT_EQ(Read(RichTable()), 0);
    // Saving returns no result, so the bytes on disk are the only evidence of success.
    SaveFileInfoTable();
    EXPECT_EQ(Hex(ReadFileBytes(scratch_ / "NORVO.FIT")), Hex(RichTable()));

    EmptyFileInfoTable();
    EXPECT_EQ(LoadFileInfoTable(), 0);
    EXPECT_EQ(Hex(Written()), Hex(RichTable()));

    // A file that is not a table empties the table that was there.
    ASSERT_TRUE(WriteTextFile(scratch_ / "NORVO.FIT", "[not a table]"));
    EXPECT_EQ(LoadFileInfoTable(), -1);
    ExpectEmpty();
    DeleteFileA((scratch_ / "NORVO.FIT").c_str());
    ASSERT_EQ(Read(RichTable()), 0);
    EXPECT_EQ(LoadFileInfoTable(), -1);
    ExpectEmpty();
}

TEST_F(FileTable, FailedSaveLeavesNoTableFile)
{
    // An older table that cannot be replaced (here another program reads it and lets no one
    // write it) must not stay as if it were current.
    const std::string path = scratch_ / "NORVO.FIT";
    ASSERT_TRUE(WriteTextFile(path, "an older table"));
    // Sharing read and delete but not write makes opening the file for writing fail while deleting
    // it stays possible. Without delete sharing the old table could not be removed either.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_EQ(Read(RichTable()), 0);
    SaveFileInfoTable();
    // Windows may keep a deleted file's name until its last handle closes, so the reader is closed
    // before looking for the file.
    CloseHandle(reader);
    EXPECT_FALSE(FileIsThere(path)) << Hex(ReadFileBytes(path).substr(0, 20));
}

TEST_F(FileTable, ReleaseEndsOneUseAndTheLastOneEmptiesTheTable)
{
    const std::string path = scratch_ / "NORVO.FIT";
    struct Case {
        int uses;
        bool save;
        int usesAfter;
        bool emptied;
        bool saved;
    };
    // With no use open the one-byte count must stay 0, as a plain decrement would wrap to 255.
    // From 2 uses the count drops to 1, and the table stays in memory unsaved even though a save
    // was asked for. The last use empties the table in both cases, and the flag decides whether it
    // is written first.
    const Case cases[] = {
        {0, true, 0, false, false}, // no use open: nothing at all
        {2, true, 1, false, false},
        {1, false, 0, true, false},
        {1, true, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uses) + (c.save ? " save" : ""));
        // The file of an earlier row would pass for one saved in this row, so it is removed first.
        DeleteFileA(path.c_str());
        ASSERT_EQ(Read(RichTable()), 0);
        FileInfoTableUseCount = (uint8_t)c.uses;
        ReleaseFileInfoTable(c.save);
        EXPECT_EQ(FileInfoTableUseCount, c.usesAfter);
        EXPECT_EQ(Table()->RootCount == 0, c.emptied);
        EXPECT_EQ(FileIsThere(path), c.saved);
        if (c.saved)
            EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(RichTable()));
    }
}

} // namespace
