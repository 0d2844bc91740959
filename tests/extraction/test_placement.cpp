// Placing extracted files: the four destinations, the version decision against real versioned
// DLLs, read-only files, time stamps and attributes, and the failures (Cancel in the middle of
// a file, a damaged block, a missing disk) that must leave the file that was there as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extraction/placement.h"
#include "reader_testing.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "testbed.h"

namespace {

const char kFullPathFile[] = "C:\\norvo-tests\\READER.NEW";

class Placement : public testing::Test {
protected:
    void SetUp() override
    {
        target_ = scratch_ / "T\\";
        windows_ = scratch_ / "W\\";
        system_ = scratch_ / "S\\";
        std::string disk = scratch_ / "disk\\";
        for (const std::string& dir : {target_, windows_, system_, disk})
            ASSERT_TRUE(CreateDirectoryTree(dir));
        lstrcpyA(WindowsDir, windows_.c_str());
        lstrcpyA(SystemDir, system_.c_str());
        ASSERT_TRUE(CopyArchive("reader-place", disk));
        ASSERT_TRUE(archive_.Init((disk + "SETUP.I01").c_str()));
        archive_.SetTargetDir(target_.c_str());
        DeleteFileA(kFullPathFile);
    }
    void TearDown() override
    {
        SetFileAttributesA(kFullPathFile, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(kFullPathFile);
    }

    ArchiveEntry* Entry(const char* name) { return archive_.Directory->Find(name, EntryKindFile); }

    // The stored header of an entry, read through a second reader of the same archive.
    StoredFileHeader HeaderOf(const char* name)
    {
        ScriptedArchive reader;
        StoredFileHeader header = {};
        uint8_t bytes[StoredFileHeaderSize];
        ArchiveEntry* entry = nullptr;
        if (reader.Init((scratch_ / "disk\\SETUP.I01").c_str())
            && (entry = reader.FindFile(name, EntryKindFile)) != nullptr
            && reader.ReadData(entry, bytes, sizeof bytes) != nullptr)
            ReadStoredFileHeader(bytes, &header);
        return header;
    }

    ScratchDir scratch_;
    std::string target_, windows_, system_;
    ScriptedArchive archive_;
};

TEST_F(Placement, EveryFileReachesItsDestination)
{
    ASSERT_TRUE(CreateDirectoryTree(target_ + "SUB"));
    EXPECT_TRUE(ExtractAll(archive_));
    EXPECT_FALSE(archive_.RestartNeeded);
    EXPECT_TRUE(archive_.shown.empty());
    EXPECT_EQ(archive_.progressed, (int64_t)archive_.TotalSize());

    struct Case {
        const char* entry;
        std::string path;
        std::string bytes;
    } cases[] = {
        {"README.TXT", target_ + "README.TXT", NoteText()},
        {"SUB\\NESTED.TXT", target_ + "SUB\\NESTED.TXT", NoteText()},
        {"NVWIN.INI", windows_ + "NVWIN.INI", NoteText()},
        {"NVSYS.TXT", system_ + "NVSYS.TXT", NoteText()},
        {kFullPathFile, kFullPathFile, NoteText()},
        {"ABSENT.DLL", target_ + "ABSENT.DLL", FixtureBytes("VER950.DLL")},
        {"PLAIN.DLL", target_ + "PLAIN.DLL", FixtureBytes("NOVER.DLL")},
        {"BIG.TXT", target_ + "BIG.TXT", NumberedText()},
    };
    std::vector<std::string> expectedNotices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(FileBytes(c.path), c.bytes);
        StoredFileHeader header = HeaderOf(c.entry);
        EXPECT_NE(header.DosDateTime, 0u);
        EXPECT_EQ(DosTimeOfFile(c.path), header.DosDateTime);
        EXPECT_EQ(GetFileAttributesA(c.path.c_str()), (DWORD)header.Attributes);
    }
    EXPECT_EQ(GetFileAttributesA((target_ + "README.TXT").c_str()),
              (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA((windows_ + "NVWIN.INI").c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    // Each file is named on the progress line as it is written, in directory order.
    ASSERT_EQ(archive_.notified.size(), 15u);
    EXPECT_EQ(archive_.notified[0], target_ + "ABSENT.DLL");
    EXPECT_EQ(archive_.notified[9], target_ + "SUB\\NESTED.TXT");
    EXPECT_EQ(archive_.notified[10], windows_ + "NVWIN.INI");
    EXPECT_EQ(archive_.notified[11], system_ + "NVSYS.TXT");
    EXPECT_EQ(archive_.notified[12], kFullPathFile);
    // Each file took its name from the scratch name it was written under: none is left.
    EXPECT_EQ(FilesIn(target_),
              (std::vector<std::string>{"ABSENT.DLL", "AFTER.TXT", "BIG.TXT", "FILEHIGH.DLL",
                                        "FILELOW.DLL", "NOVER.DLL", "PLAIN.DLL", "PRODEQ.DLL",
                                        "PRODHIGH.DLL", "PRODLOW.DLL", "README.TXT"}));
    EXPECT_EQ(FilesIn(windows_), std::vector<std::string>{"NVWIN.INI"});
    EXPECT_EQ(FilesIn(system_), std::vector<std::string>{"NVSYS.TXT"});
}

TEST_F(Placement, ResolveDestinationKeepsNamesInsideTheirFolders)
{
    std::string longName(200, 'N');
    struct Case {
        uint16_t destination;
        std::string name;
        std::string expected; // "" for refused
    } cases[] = {
        {EntryInTargetDir, "A.TXT", target_ + "A.TXT"},
        {EntryInWindowsDir, "SUB\\B.INI", windows_ + "SUB\\B.INI"},
        {EntryInSystemDir, "C.DLL", system_ + "C.DLL"},
        {EntryFullPath, "C:\\AUTOEXEC.NEW", "C:\\AUTOEXEC.NEW"},
        {EntryFullPath, "\\\\SERVER\\SHARE\\X.TXT", "\\\\SERVER\\SHARE\\X.TXT"},
        {EntryInTargetDir, "A..B\\.HIDDEN", target_ + "A..B\\.HIDDEN"},
        {EntryInTargetDir, "..\\X", ""},
        {EntryInTargetDir, "SUB\\..\\..\\X", ""},
        {EntryInTargetDir, "SUB/../../X", ""},
        {EntryInTargetDir, "SUB\\...\\X", ""},
        {EntryInTargetDir, "SUB\\.. \\X", ""},
        {EntryInTargetDir, "\\WINDOWS\\X", ""},
        {EntryInWindowsDir, "/X", ""},
        {EntryInSystemDir, "C:X", ""},
        {EntryInTargetDir, "X.TXT:STREAM", ""},
        {EntryFullPath, "RELATIVE.TXT", ""},
        {EntryFullPath, "C:RELATIVE.TXT", ""},
        {EntryInTargetDir, longName + longName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveEntry entry;
        entry.Flags = c.destination;
        entry.Name = StrDuplicate(c.name.c_str());
        char buffer[MaxPath] = "untouched";
        char* result = ResolveDestination(archive_, &entry, buffer);
        if (c.expected.empty()) {
            EXPECT_EQ(result, nullptr) << buffer;
        } else {
            EXPECT_EQ(result, buffer);
            EXPECT_EQ(std::string(buffer), c.expected);
        }
    }
    // No installation folder yet: nothing goes to the current directory instead.
    ScriptedArchive unset;
    ArchiveEntry entry;
    entry.Name = StrDuplicate("A.TXT");
    char buffer[MaxPath];
    EXPECT_EQ(ResolveDestination(unset, &entry, buffer), nullptr);
}

// The archive holds VER950.DLL (file and product version 4.0.0.950) under several names, and
// NOVER.DLL (no version) as PLAIN.DLL; each name meets another installed file.
TEST_F(Placement, VersionDecidesWhetherAnInstalledFileStays)
{
    struct Case {
        const char* name;
        const char* installed; // fixture DLL already there, or null
        bool replaced;
    } cases[] = {
        {"ABSENT.DLL", nullptr, true},
        {"NOVER.DLL", "NOVER.DLL", true},        // installed file without version
        {"FILELOW.DLL", "FV900.DLL", true},      // lower file version
        {"FILEHIGH.DLL", "VER1000.DLL", false},  // higher file version
        {"PRODLOW.DLL", "PV950LO.DLL", true},    // same file version, lower product version
        {"PRODEQ.DLL", "VER950.DLL", false},     // both the same
        {"PRODHIGH.DLL", "PV950HI.DLL", false},  // same file version, higher product version
        {"PLAIN.DLL", "VER1000.DLL", true},      // stored file without version replaces anything
    };
    // An installed file keeps this time stamp unless it is replaced.
    FILETIME old;
    SYSTEMTIME when = {2001, 1, 0, 1, 12, 0, 0, 0};
    SystemTimeToFileTime(&when, &old);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = target_ + c.name;
        if (c.installed != nullptr) {
            ASSERT_TRUE(CopyFixture(c.installed, path));
            HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            SetFileTime(file, nullptr, nullptr, &old);
            CloseHandle(file);
        }
        std::string stored = FixtureBytes(c.name == std::string("PLAIN.DLL") ? "NOVER.DLL" : "VER950.DLL");
        std::string before = FileBytes(path);
        archive_.progressed = 0;

        EXPECT_TRUE(Extract(archive_, c.name));
        EXPECT_EQ(FileBytes(path), c.replaced ? stored : before);
        EXPECT_EQ(DosTimeOfFile(path) == HeaderOf(c.name).DosDateTime, c.replaced);
        EXPECT_EQ(archive_.progressed, (int64_t)Entry(c.name)->Size)
            << "a kept file still advances the progress by its stored size";
    }
    EXPECT_FALSE(archive_.RestartNeeded);
}

TEST_F(Placement, ReadOnlyFileIsReplaced)
{
    for (const char* name : {"README.TXT", "FILELOW.DLL"}) {
        SCOPED_TRACE(name);
        std::string path = target_ + name;
        ASSERT_TRUE(WriteBytes(path, "old bytes"));
        if (name == std::string("FILELOW.DLL"))
            ASSERT_TRUE(CopyFixture("FV900.DLL", path));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        EXPECT_TRUE(Extract(archive_, name));
        EXPECT_EQ(FileBytes(path), name == std::string("README.TXT") ? NoteText() : FixtureBytes("VER950.DLL"));
        EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)HeaderOf(name).Attributes);
        EXPECT_EQ(DosTimeOfFile(path), HeaderOf(name).DosDateTime);
    }
    EXPECT_FALSE(archive_.RestartNeeded);
    EXPECT_EQ(FilesIn(target_), (std::vector<std::string>{"FILELOW.DLL", "README.TXT"}))
        << "the new files under the old names, nothing beside them";
}

TEST_F(Placement, DestinationThatCannotBeCreatedFailsQuietly)
{
    // The engine creates only the installation folder; a subfolder must already exist.
    EXPECT_FALSE(Extract(archive_, "SUB\\NESTED.TXT"));
    // A directory where the file should go is not deleted.
    ASSERT_TRUE(CreateDirectoryTree(target_ + "README.TXT"));
    EXPECT_FALSE(Extract(archive_, "README.TXT"));
    DWORD folder = GetFileAttributesA((target_ + "README.TXT").c_str());
    EXPECT_TRUE(folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0)
        << "the folder is still there";
    EXPECT_TRUE(FilesIn(target_).empty()) << "nothing written beside it";
    EXPECT_FALSE(Extract(archive_, "NOT-IN-THE-ARCHIVE.TXT"));
    EXPECT_TRUE(archive_.shown.empty());
    EXPECT_FALSE(ExtractAll(archive_)) << "the first failure stops the whole extraction";
}

TEST_F(Placement, CancelInsideALargeFileKeepsNothingOfItAndStops)
{
    ASSERT_TRUE(CreateDirectoryTree(target_ + "SUB"));
    int64_t before = 0;
    for (int32_t i = 0; i < archive_.Directory->Count; i++) {
        ArchiveEntry* entry = archive_.Directory->Entry(i);
        if (entry->Kind != EntryKindFile)
            continue;
        if (StrCompare(entry->Name, "BIG.TXT") == 0)
            break;
        before += entry->Size;
    }
    ArchiveEntry* big = Entry("BIG.TXT");
    ASSERT_FALSE(big->IsCompressed());
    ASSERT_GT(StoredDataSize(big), 4u * ArchiveChunkSize);
    // Cancel is confirmed while the third chunk is read.
    archive_.cancelAt = before + StoredFileHeaderSize + 2 * ArchiveChunkSize + 1;

    EXPECT_FALSE(ExtractAll(archive_));
    EXPECT_EQ(GetFileAttributesA((target_ + "BIG.TXT").c_str()), INVALID_FILE_ATTRIBUTES)
        << "no part of the file under its name";
    for (const std::string& name : FilesIn(target_))
        EXPECT_EQ(name.find("BIG."), std::string::npos) << "nor under another: " << name;
    EXPECT_EQ(GetFileAttributesA((target_ + "AFTER.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(archive_.Stream, nullptr);
    EXPECT_FALSE(Extract(archive_, "AFTER.TXT")) << "nothing more is read after Cancel";
}

// Every way an ordinary overwrite can fail once the file is being written: the file that was
// there stays as it was (bytes, attributes, time), nothing is left beside it under any
// number, and where nothing was there, nothing is.
TEST(PlacementFailure, TheOldFileStaysAsItWas)
{
    struct Case {
        const char* what;
        const char* archive; // the test archive
        const char* entry;
        std::function<void(const std::string& dir, ScriptedArchive& archive)> arrange;
    } cases[] = {
        {"the new file cannot be created", "reader-place", "NOVER.DLL",
         [](const std::string&, ScriptedArchive& archive) { archive.failCreate = true; }},
        {"a damaged block", "reader-place", "README.TXT",
         [](const std::string& dir, ScriptedArchive&) {
             ASSERT_TRUE(DamageBlocksOf(dir + "SETUP.I01", "README.TXT"));
         }},
        {"Cancel in the progress window", "reader-place", "BIG.TXT",
         [](const std::string&, ScriptedArchive& archive) {
             archive.cancelAt = StoredFileHeaderSize + 2 * ArchiveChunkSize + 1;
         }},
        // The file spans volumes 1 and 2; the second is not there and the box is cancelled.
        {"Cancel when the next disk is asked for", "reader-span", "SPAN.DLL",
         [](const std::string& dir, ScriptedArchive&) {
             ASSERT_TRUE(DeleteFileA((dir + "SETUP.I02").c_str()));
         }},
        // The read of the second volume fails half-way, as a removed disk's would.
        {"a volume that ends early", "reader-span", "SPAN.DLL",
         [](const std::string&, ScriptedArchive& archive) { archive.failReadsAt = 2; }},
    };
    FILETIME old;
    SYSTEMTIME when = {2001, 1, 0, 1, 12, 0, 0, 0};
    SystemTimeToFileTime(&when, &old);
    for (const Case& c : cases) {
        for (bool older : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (older ? ", an older file there" : ", a new file"));
            ScratchDir scratch;
            std::string target = scratch / "T\\";
            std::string disk = scratch / "disk\\";
            ASSERT_TRUE(CreateDirectoryTree(target) && CreateDirectoryTree(disk));
            ASSERT_TRUE(CopyArchive(c.archive, disk));
            ScriptedArchive archive;
            c.arrange(disk, archive);
            ASSERT_TRUE(archive.Init((disk + "SETUP.I01").c_str()));
            archive.SetTargetDir(target.c_str());
            std::string path = target + c.entry;
            uint32_t time = 0;
            DWORD attributes = 0;
            if (older) {
                ASSERT_TRUE(WriteBytes(path, "the older file, which works"));
                HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          0, nullptr);
                ASSERT_NE(file, INVALID_HANDLE_VALUE);
                SetFileTime(file, nullptr, nullptr, &old);
                CloseHandle(file);
                ASSERT_TRUE(SetFileAttributesA(path.c_str(),
                                               FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
                attributes = GetFileAttributesA(path.c_str());
                time = DosTimeOfFile(path);
            }

            EXPECT_FALSE(Extract(archive, c.entry));
            archive.CloseVolume();
            if (older) {
                EXPECT_EQ(FileBytes(path), "the older file, which works");
                EXPECT_EQ(GetFileAttributesA(path.c_str()), attributes);
                EXPECT_EQ(DosTimeOfFile(path), time);
                EXPECT_EQ(FilesIn(target), std::vector<std::string>{c.entry})
                    << "nothing beside it";
            } else {
                EXPECT_TRUE(FilesIn(target).empty()) << "no part of the file, under any name";
            }
            EXPECT_FALSE(archive.RestartNeeded);
        }
    }
}

} // namespace
