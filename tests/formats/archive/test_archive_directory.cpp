// The archive directory's stored form: exact bytes, round trips, damaged directories.

#include <gtest/gtest.h>

#include "formats/archive/archive_directory.h"
#include "kit_helpers.h"
#include "support/strings.h"

// Builds entries by hand and checks the bytes Store writes for them, alone or inside a directory.
// MakeEntry leaves Blocks out, so a test that wants a block list attaches and fills one before
// storing. Entries stored on their own are deleted by the test, while inserted ones are left to
// the directory. The directory tests store into one MemoryStream and load from another made from
// its Data, since constructing an ArchiveDirectory from a stream is what reads it.
static ArchiveEntry* MakeEntry(uint8_t disk, uint16_t kind, uint16_t flags, uint32_t offset,
                               uint32_t size, const char* name)
{
    ArchiveEntry* entry = new ArchiveEntry;
    entry->Disk = disk;
    entry->Kind = kind;
    entry->Flags = flags;
    entry->Offset = offset;
    entry->Size = size;
    entry->Name = StrDuplicate(name);
    return entry;
}

TEST(ArchiveDirectory, EntryBytesAreExact)
{
    MemoryStream stream;
    ArchiveEntry* plain = MakeEntry(1, EntryKindFile, EntryInWindowsDir, 23, 123, "A.TXT");
    EXPECT_TRUE(plain->Store(stream));
    // Little-endian without padding: disk 1, a 0 byte for no block list, kind 1, flags 8, the
    // 32-bit offset and size, then the length byte 5 and the name without a terminator.
    EXPECT_EQ(Hex(stream.Data), Hex(Bytes({1, 0, 1, 0, 8, 0, 23, 0, 0, 0, 123, 0, 0, 0, 5,
                                           'A', '.', 'T', 'X', 'T'})));
    delete plain;

    MemoryStream packed;
    ArchiveEntry* compressed = MakeEntry(2, EntryKindFile, EntryMayContinue | 2, 0x10203, 40, "B");
    compressed->Blocks = new BlockList(2, 4);
    compressed->Blocks->OriginalSize = 70000;
    compressed->Blocks->AddBlock(10);
    compressed->Blocks->AddBlock(7);
    EXPECT_TRUE(compressed->Store(packed));
    // The second byte is now 1, and the block list sits between it and the kind: count 2, original
    // size 70000 (0x11170), then sizes 10 and 7, four bytes each.
    EXPECT_EQ(Hex(packed.Data),
              Hex(Bytes({2, 1, 2, 0, 0, 0, 0x70, 0x11, 0x01, 0, 10, 0, 0, 0, 7, 0, 0, 0,
                         1, 0, 3, 0, 3, 2, 1, 0, 40, 0, 0, 0, 1, 'B'})));
    delete compressed;
}

TEST(ArchiveDirectory, RoundTripsAndFindsByNameAndKind)
{
    ArchiveDirectory directory(4, 4);
    directory.Insert(MakeEntry(1, EntryKindTitle, 0, 0, 0, "Norvo"));
    directory.Insert(MakeEntry(1, EntryKindFile, EntryInTargetDir, 23, 123, "norvo.exe"));
    ArchiveEntry* spanning = MakeEntry(1, EntryKindFile, EntryMayContinue | 2 | EntryFullPath,
                                       146, 200000, "C:\\NORVO\\DATA.BIN");
    spanning->Blocks = new BlockList(0, 1);
    spanning->Blocks->OriginalSize = 300000;
    // 69977 does not fit in 16 bits, so a block size cut to that width would show up at
    // BlockSize(2) below.
    for (uint32_t size : {65000u, 65000u, 69977u})
        spanning->Blocks->AddBlock(size);
    directory.Insert(spanning);
    // The longest name that can be stored; the next test goes one character further and must fail.
    std::string name(MaxEntryName, 'n');
    directory.Insert(MakeEntry(3, 7, 0, 23, 23, name.c_str())); // a kind this system ignores

    MemoryStream stream;
    directory.Store(stream);
    ASSERT_EQ(stream.Status, StreamOk);
    MemoryStream input(stream.Data);
    ArchiveDirectory loaded(input);
    ASSERT_EQ(input.Status, StreamOk);
    ASSERT_EQ(loaded.Count, 4);
    MemoryStream again;
    loaded.Store(again);
    // Comparing whole streams also covers fields not checked one by one below, such as Disk,
    // Offset and Size.
    EXPECT_TRUE(again.Data == stream.Data);

    ArchiveEntry* found = loaded.Find("C:\\NORVO\\DATA.BIN", EntryKindFile);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->Blocks, nullptr);
    EXPECT_EQ(found->Blocks->Count, 3);
    EXPECT_EQ(found->Blocks->BlockSize(2), 69977u);
    EXPECT_EQ(found->Blocks->OriginalSize, 300000u);
    EXPECT_TRUE(found->IsCompressed());
    EXPECT_EQ(found->Destination(), EntryFullPath);
    EXPECT_EQ(loaded.Find("NORVO.EXE", EntryKindFile), nullptr); // names are case-sensitive
    EXPECT_EQ(loaded.Find("Norvo", EntryKindFile), nullptr);     // the title is another kind
    EXPECT_NE(loaded.Find("Norvo", EntryKindTitle), nullptr);
    // Loading keeps the insertion order and an entry of unknown kind: index 3 is the fourth one
    // inserted.
    EXPECT_EQ(loaded.Entry(3)->Kind, 7);
}

TEST(ArchiveDirectory, ANameTooLongForItsLengthByteIsAnError)
{
    std::string name(MaxEntryName + 1, 'n');
    ArchiveEntry* entry = MakeEntry(1, EntryKindFile, 0, 23, 23, name.c_str());
    MemoryStream stream;
    EXPECT_FALSE(entry->Store(stream));
    EXPECT_EQ(stream.Status, StreamWriteError);
    // The length has to be checked before the first byte goes out, or half an entry would be left
    // in the stream.
    EXPECT_TRUE(stream.Data.empty());
    delete entry;
}

TEST(ArchiveDirectory, DamagedDirectoriesAreRefusedWithoutHugeAllocations)
{
    ArchiveDirectory directory(2, 2);
    ArchiveEntry* entry = MakeEntry(1, EntryKindFile, 2, 23, 40, "X.DLL");
    entry->Blocks = new BlockList(1, 1);
    entry->Blocks->OriginalSize = 100;
    entry->Blocks->AddBlock(17);
    directory.Insert(entry);
    directory.Insert(MakeEntry(1, EntryKindFile, 0, 63, 30, "Y.TXT"));
    MemoryStream stream;
    directory.Store(stream);

    // Every truncation is a read error with the entries read so far, never a crash.
    for (size_t length = 0; length < stream.Data.size(); length++) {
        SCOPED_TRACE(length);
        MemoryStream cut(stream.Data.substr(0, length));
        ArchiveDirectory loaded(cut);
        EXPECT_EQ(cut.Status, StreamReadError);
    }

    // A block count the directory cannot hold: refused before any memory is taken for it.
    std::string hostile = stream.Data;
    // The count is at byte 8 because the entry starts at byte 6 with its disk and block list
    // bytes. Read little-endian it becomes 0x0FFFFFFF, which at four bytes a block would need
    // about 1 GB.
    hostile[8] = hostile[9] = hostile[10] = 0xFF; // the first entry's block count
    hostile[11] = 0x0F;
    MemoryStream input(hostile);
    ArchiveDirectory loaded(input);
    EXPECT_EQ(input.Status, StreamReadError);
    EXPECT_EQ(input.ErrorInfo, StreamInfoBadData);
}
