// The backup area on C:\RECYCLED\NORVO\ with real files: backup names and their counter,
// quotas and the giving up of old backups, a name that is taken; and the agent channel,
// answered by a test thread or left silent.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "changes/backup_area.h"
#include "kit_helpers.h"
#include "snapshot_testing.h"
#include "support/strings.h"
#include "testbed.h"

namespace {

const std::string kBackupFolder = "C:\\RECYCLED\\NORVO\\";

class BackupAreaTest : public testing::Test {
protected:
    void SetUp() override
    {
        madeRecycled_ = GetFileAttributesA("C:\\RECYCLED") == INVALID_FILE_ATTRIBUTES;
        ASSERT_TRUE(CreateDirectoryTree(kBackupFolder));
        ClearBackupArea();
        BackupMode = false;
        DetachAgentChannel();
    }

    void TearDown() override
    {
        ClearBackupArea();
        BackupMode = false;
        DetachAgentChannel();
        if (madeRecycled_)
            RemoveTree("C:\\RECYCLED\\");
    }

    // The quota of C: and a current set named "S".
    void StartBackups(uint32_t quota)
    {
        TheBackupArea.Quota[0] = quota;
        StrCopy(TheBackupArea.SetName, "S");
        StartBackupSet();
    }

    std::string File(const char* name, size_t size)
    {
        std::string path = scratch_ / name;
        EXPECT_TRUE(WriteTextFile(path, std::string(size, 'x')));
        return path;
    }

    static std::string Directory(int32_t index)
    {
        const char* path = (const char*)TheBackupArea.Directories.At(index);
        return path != nullptr ? path : "(free)";
    }

    // "file name > backup name (size)" of each record of a set.
    static std::string RecordsOf(BackupSet* set)
    {
        std::string text;
        for (int32_t i = 0; i < set->Records.Count; i++) {
            BackupRecord* record = (BackupRecord*)set->Records.At(i);
            text += (text.empty() ? "" : ", ") + std::string(record->FileName) + " > "
                    + record->BackupName + " (" + std::to_string(record->Size) + ")";
        }
        return text;
    }

    ScratchDir scratch_;
    bool madeRecycled_ = false;
};

TEST_F(BackupAreaTest, MovedFilesAreNamedFromTheCounterWithLettersGToZ)
{
    struct {
        uint32_t counter;
        const char* name;
        uint32_t counterAfter;
    } cases[] = {
        {0, "Sg000", 1},     {999, "Sg999", 1000},  {1000, "Sh000", 1001},
        {19999, "Sz999", 20000}, {20000, "Sg000", 1}, // past "z" the counter starts again
        {25000, "Sg000", 1},
    };
    StartBackups(1 << 20);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name + (" from " + std::to_string(c.counter)));
        std::string path = File("moved.txt", 10);
        TheBackupArea.NameCounter = c.counter;
        EXPECT_TRUE(MoveToBackup(path.c_str()));
        EXPECT_EQ(TheBackupArea.NameCounter, c.counterAfter);
        EXPECT_FALSE(FileIsThere(path));
        EXPECT_EQ(ReadTextFile(kBackupFolder + c.name), std::string(10, 'x'));
        DeleteFileA((kBackupFolder + c.name).c_str());
    }

    BackupSet* set = TheBackupArea.Current;
    ASSERT_EQ(set->Records.Count, 6);
    BackupRecord* record = (BackupRecord*)set->Records.At(0);
    EXPECT_EQ(Directory(record->FileDirectory) + "\\", scratch_.path());
    EXPECT_EQ(Directory(record->BackupDirectory) + "\\", kBackupFolder);
    EXPECT_EQ(record->Kind, BackupKindMoved);
    EXPECT_EQ(record->Removable, 1);
    EXPECT_EQ(TheBackupArea.Used[0], 60u);
    EXPECT_EQ(TheBackupArea.Directories.Count, 2) << "each folder is entered once";
}

TEST_F(BackupAreaTest, QuotaDecidesAndOldestRemovableBackupsAreGivenUp)
{
    StartBackups(250);
    BackupSet* oldest = TheBackupArea.Current;
    // A backup on another drive is never given up for C:.
    TheBackupArea.Quota[1] = 100;
    ASSERT_TRUE(BookBackup("D:\\data\\d.txt", "D:\\RECYCLED\\NORVO\\Sg500", 50));
    std::string first = File("first.txt", 100);
    ASSERT_TRUE(MoveToBackup(first.c_str()));
    BackupSet* newer = StartBackupSet();
    std::string second = File("second.txt", 100);
    ASSERT_TRUE(MoveToBackup(second.c_str()));
    EXPECT_EQ(TheBackupArea.Used[0], 200u);

    std::string third = File("third.txt", 100);
    EXPECT_TRUE(MoveToBackup(third.c_str()));
    EXPECT_EQ(RecordsOf(oldest), "d.txt > Sg500 (50)");
    EXPECT_EQ(RecordsOf(newer), "second.txt > Sg001 (100), third.txt > Sg002 (100)");
    EXPECT_FALSE(FileIsThere(kBackupFolder + "Sg000")) << "the given-up backup is deleted";
    EXPECT_TRUE(FileIsThere(kBackupFolder + "Sg001"));
    EXPECT_EQ(TheBackupArea.Used[0], 200u);
    EXPECT_EQ(TheBackupArea.Used[1], 50u);

    // Larger than the whole quota: never backed up, the file goes back to its place.
    std::string large = File("large.txt", 251);
    EXPECT_FALSE(MoveToBackup(large.c_str()));
    EXPECT_EQ(ReadTextFile(large), std::string(251, 'x'));
    EXPECT_FALSE(FileIsThere(kBackupFolder + "Sg003"));
    EXPECT_EQ(TheBackupArea.NameCounter, 3u);

    // Nothing removable left to give up: refused as well.
    TheBackupArea.Used[0] = 250;
    for (int32_t i = 0; i < newer->Records.Count; i++)
        ((BackupRecord*)newer->Records.At(i))->Removable = 0;
    std::string small = File("small.txt", 1);
    EXPECT_FALSE(MoveToBackup(small.c_str()));
    EXPECT_TRUE(FileIsThere(small));

    // Only C: to Z: have quotas.
    for (const char* path : {"A:\\RECYCLED\\NORVO\\Sg000", "\\\\server\\share\\Sg000", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(BookBackup("C:\\f.txt", path, 1));
    }
    EXPECT_FALSE(FreeSpace(1, 0));

    // RemoveFile then deletes it.
    BackupMode = true;
    EXPECT_TRUE(RemoveFile(small.c_str()));
    EXPECT_FALSE(FileIsThere(small));
}

TEST_F(BackupAreaTest, ATakenBackupNameMakesTheMoveFailAndTheFileIsDeleted)
{
    StartBackups(1000);
    BackupMode = true;
    ASSERT_TRUE(WriteTextFile(kBackupFolder + "Sg000", "already there"));
    std::string path = File("victim.txt", 5);
    EXPECT_TRUE(RemoveFile(path.c_str()));
    EXPECT_FALSE(FileIsThere(path));
    EXPECT_EQ(ReadTextFile(kBackupFolder + "Sg000"), "already there");
    EXPECT_EQ(TheBackupArea.NameCounter, 0u);
    EXPECT_EQ(TheBackupArea.Current->Records.Count, 0);

    // Without a current set the backup mode deletes as well, and so does a missing file.
    ClearBackupArea();
    std::string other = File("other.txt", 5);
    EXPECT_TRUE(RemoveFile(other.c_str()));
    EXPECT_FALSE(FileIsThere(other));
    EXPECT_FALSE(RemoveFile(other.c_str()));
}

TEST_F(BackupAreaTest, DirectoryIndexFindsEntriesIgnoringCaseAndFillsFreeSlots)
{
    EXPECT_EQ(DirectoryIndex("C:\\One"), 0);
    EXPECT_EQ(DirectoryIndex("C:\\Two"), 1);
    EXPECT_EQ(DirectoryIndex("c:\\ONE"), 0);
    EXPECT_EQ(DirectoryIndex(""), 2);
    EXPECT_EQ(DirectoryIndex(""), 2);

    char* entry = (char*)TheBackupArea.Directories.At(0);
    TheBackupArea.Lookup.Delete(entry);
    TheBackupArea.Directories.AtPut(0, nullptr);
    StrRelease(entry);
    EXPECT_EQ(DirectoryIndex("C:\\Three"), 0);
    EXPECT_EQ(Directory(0), "C:\\Three");
    EXPECT_EQ(DirectoryIndex("C:\\Two"), 1);
}

// A shared block and the three events, as the agent's side makes them.
class AgentChannelTest : public BackupAreaTest {
protected:
    void SetUp() override
    {
        BackupAreaTest::SetUp();
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, nullptr);
        block_ = (uint8_t*)MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize);
        ASSERT_NE(block_, nullptr);
        for (HANDLE& event : events_)
            event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        AttachAgentChannel(block_, kBlockSize, request(), reply(), abort());
    }

    void TearDown() override
    {
        BackupAreaTest::TearDown();
        for (HANDLE event : events_)
            CloseHandle(event);
        UnmapViewOfFile(block_);
        CloseHandle(mapping_);
    }

    HANDLE request() const { return events_[0]; }
    HANDLE reply() const { return events_[1]; }
    HANDLE abort() const { return events_[2]; }

    enum { kBlockSize = 4096 };
    HANDLE mapping_ = nullptr;
    uint8_t* block_ = nullptr;
    HANDLE events_[3] = {};
};

TEST_F(AgentChannelTest, TheAgentIsAskedThroughTheSharedBlockAndItsAnswerDecides)
{
    struct {
        const char* what;
        bool answers; // false: the agent aborts instead
        uint32_t result;
        bool fileStays;
    } cases[] = {
        {"agent takes the file", true, 1, true},
        {"agent declines", true, 0, false},
        {"agent aborts", false, 1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = File("asked.txt", 3);
        memset(block_, 0xEE, 64);
        // The events are manual-reset and the program resets them only when it asks: left
        // signalled from the case before, the request would send this agent off at once.
        ResetEvent(request());
        std::string header, sentPath;
        std::thread agent([&] {
            if (WaitForSingleObject(request(), 10000) != WAIT_OBJECT_0)
                return;
            header.assign((const char*)block_, AgentHeaderSize);
            uint16_t length;
            memcpy(&length, block_ + AgentPathOffset, 2);
            sentPath.assign((const char*)block_ + AgentPathOffset + 2, length);
            memcpy(block_ + AgentResultOffset, &c.result, 4);
            SetEvent(c.answers ? reply() : abort());
        });
        EXPECT_TRUE(RemoveFile(path.c_str()));
        agent.join();
        std::string expectedHeader(AgentHeaderSize, '\0');
        expectedHeader[AgentCommandOffset] = AgentRemoveFileCommand;
        // The result field carries what the last reply left in the program's copy.
        EXPECT_EQ(Hex(header).substr(0, 3 * AgentResultOffset), Hex(expectedHeader).substr(0, 3 * AgentResultOffset));
        EXPECT_EQ(sentPath, path);
        EXPECT_EQ(FileIsThere(path), c.fileStays);
        DeleteFileA(path.c_str());
    }

    // A path the block cannot hold is not sent at all.
    AttachAgentChannel(block_, AgentPathOffset + 10, request(), reply(), abort());
    ResetEvent(request());
    std::string path = File("not-sent.txt", 3);
    EXPECT_TRUE(RemoveFile(path.c_str()));
    EXPECT_EQ(WaitForSingleObject(request(), 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(FileIsThere(path));
}

// Slow: waits out the agent's full 20 seconds.
TEST_F(AgentChannelTest, SilentAgentIsAbortedAfterTwentySecondsAndTheFileDeleted_Slow)
{
    std::string path = File("unanswered.txt", 3);
    EXPECT_TRUE(RemoveFile(path.c_str()));
    EXPECT_EQ(WaitForSingleObject(request(), 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(abort(), 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_FALSE(FileIsThere(path));
}

} // namespace
