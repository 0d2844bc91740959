// The free-space check of the destination drives, on hand-made directories: which drives are
// asked, in which order, and the two messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extraction/placement.h"
#include "reader_testing.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/strings.h"

namespace {

const uint32_t kBigBlocked = 0xFFFFFC00; // 4 GiB less 1 KiB, decompressed

// An archive with only a directory: what CheckDiskSpace looks at.
class SpaceCheck : public testing::Test {
protected:
    void SetUp() override
    {
        archive_.Directory = new ArchiveDirectory(16, 16);
        archive_.SetTargetDir("C:\\norvo-tests\\");
    }

    // A file entry; originalSize != 0 gives it a block list (compressed).
    void Add(uint16_t destination, const char* name, uint32_t size, uint32_t originalSize = 0,
             uint16_t kind = EntryKindFile)
    {
        ArchiveEntry* entry = new ArchiveEntry;
        entry->Kind = kind;
        entry->Flags = destination;
        entry->Size = size;
        entry->Name = StrDuplicate(name);
        if (originalSize != 0) {
            entry->Flags |= 2;
            entry->Blocks = new BlockList(1, 1);
            entry->Blocks->OriginalSize = originalSize;
            entry->Blocks->AddBlock(size - StoredFileHeaderSize);
        }
        archive_.Directory->Insert(entry);
    }

    // What the check itself is told (Windows 95's query reports at most 2 GB).
    static uint64_t FreeOnC()
    {
        int64_t free = DiskFree("C:\\");
        return free > 0 ? (uint64_t)free : 0;
    }

    ScriptedArchive archive_;
};

TEST_F(SpaceCheck, DrivesAreAskedInTheOrderTheyFirstAppear)
{
    Add(EntryFullPath, "Q:\\FIRST.TXT", 100);
    Add(EntryInTargetDir, "ON-C.TXT", 100);
    Add(EntryFullPath, "P:\\SECOND.TXT", 100);
    Add(EntryFullPath, "Q:\\AGAIN.TXT", 100);
    const char* notReady = "Drive %c: is not ready.\nDo you want to continue?";
    char q[128], p[128];
    wsprintfA(q, notReady, 'Q');
    wsprintfA(p, notReady, 'P');

    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "Yes: go on" : "No: stop");
        archive_.shown.clear();
        archive_.answer = [&](const ShownMessage&) { return answer; };
        EXPECT_EQ(CheckDiskSpace(archive_), answer == IDYES);
        std::vector<std::string> texts;
        for (const ShownMessage& shown : archive_.shown) {
            EXPECT_EQ(shown.id, (UINT)IDS_DRIVE_NOT_READY_CONTINUE);
            EXPECT_EQ(shown.flags, (UINT)(MB_YESNO | MB_ICONHAND));
            texts.push_back(shown.text);
        }
        if (answer == IDYES)
            EXPECT_EQ(texts, (std::vector<std::string>{q, p}));
        else
            EXPECT_EQ(texts, (std::vector<std::string>{q}));
    }
}

// What C: needs is the sum of its files, in the installation folder or by a full path on C:,
// stored (less their headers) or decompressed; the title entry is no file and counts for nothing
// even with a size. A set that fits passes without a word; one that does not stops the check
// with that sum.
TEST_F(SpaceCheck, DriveWithoutRoomStopsTheCheck)
{
    uint64_t freeBytes = FreeOnC();
    ASSERT_GT(freeBytes, 0u);
    Add(EntryInTargetDir, "STORED.BIN", StoredFileHeaderSize + 1024 * 1024);
    Add(EntryFullPath, "C:\\B.TXT", 500, 100000);
    Add(EntryInTargetDir, "TITLE", StoredFileHeaderSize + 1024 * 1024, 0, EntryKindTitle);
    EXPECT_TRUE(CheckDiskSpace(archive_));
    EXPECT_TRUE(archive_.shown.empty());

    // Then enough compressed files of almost 4 GiB to exceed the free space.
    uint64_t need = 1024 * 1024 + 100000;
    while (need <= freeBytes + (uint64_t)kBigBlocked) {
        Add(EntryInTargetDir, "BIG.BIN", 1000, kBigBlocked);
        need += kBigBlocked;
    }
    Add(EntryFullPath, "Q:\\NEVER-ASKED.TXT", 100);

    EXPECT_FALSE(CheckDiskSpace(archive_));
    ASSERT_EQ(archive_.shown.size(), 1u) << "the check stops at the first drive too small";
    const ShownMessage& shown = archive_.shown[0];
    EXPECT_EQ(shown.id, (UINT)IDS_NOT_ENOUGH_SPACE);
    EXPECT_EQ(shown.flags, (UINT)(MB_OK | MB_ICONHAND));
    char needText[FormatNumberSize];
    FormatNumber((int32_t)(need / 1024), needText, false);
    std::string prefix = "Drive C: has ";
    std::string middle = std::string(" KB free space.\n") + needText
        + " KB free space required to install Norvo\nFree more disk space or try to install "
          "Norvo to other drive.";
    ASSERT_EQ(shown.text.compare(0, prefix.size(), prefix), 0) << shown.text;
    ASSERT_GT(shown.text.size(), prefix.size() + middle.size());
    EXPECT_EQ(shown.text.substr(shown.text.size() - middle.size()), middle);
    std::string freeText = shown.text.substr(prefix.size(), shown.text.size() - prefix.size() - middle.size());
    EXPECT_EQ(freeText.find_first_not_of("0123456789,"), std::string::npos) << freeText;
}

// Needs are summed and compared in 64 bits: what a 32-bit sum would wrap to fits easily.
TEST_F(SpaceCheck, NeedsAreSummedAndComparedInFull)
{
    uint64_t freeBytes = FreeOnC();
    const uint64_t margin = 64ull << 20;
    ASSERT_GT(freeBytes, 2 * margin);
    struct Case {
        const char* name;
        std::vector<uint64_t> needs; // one file each (split when beyond 4 GiB)
        bool passes;
    } cases[] = {
        {"just below the free count", {freeBytes - margin}, true},
        {"just above it", {freeBytes - margin, 2 * margin}, false},
        {"4 GiB and 1 KiB", {kBigBlocked, 2048}, freeBytes > (4ull << 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete archive_.Directory;
        archive_.Directory = new ArchiveDirectory(16, 16);
        archive_.shown.clear();
        for (uint64_t need : c.needs) {
            for (; need > kBigBlocked; need -= kBigBlocked)
                Add(EntryInTargetDir, "PART.BIN", 1000, kBigBlocked);
            Add(EntryInTargetDir, "FILE.BIN", 1000, (uint32_t)need);
        }
        EXPECT_EQ(CheckDiskSpace(archive_), c.passes);
        EXPECT_EQ(archive_.shown.size(), c.passes ? 0u : 1u);
    }
}

} // namespace
