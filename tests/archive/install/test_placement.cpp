// Placing extracted files: the four destinations, the version decision against real versioned
// DLLs, read-only files, time stamps and attributes, and Cancel in the middle of a file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/setup_dirs.h"
#include "archive/install/placement.h"
#include "reader_testing.h"
#include "support/strings.h"
#include "testbed.h"

namespace {

// Extracts entries of a prepared archive into scratch folders and compares the bytes, times and
// attributes on disk with the fixtures and the stored headers. The fixture copies the archive into
// a disk folder, points the WindowsDir and SystemDir globals at scratch folders and opens the
// archive with a target folder; the tests then drive it through Extract, ExtractAll and
// ResolveDestination. Progress and notices add up in archive_ over successive calls. This one path
// is absolute inside the archive, so it lies outside the scratch directory and both SetUp and
// TearDown have to clear it.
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
        // The Windows and system destinations come from these globals, so they must be set before
        // anything is extracted. They end in a backslash because entry names are appended to them
        // directly.
        lstrcpyA(WindowsDir, windows_.c_str());
        lstrcpyA(SystemDir, system_.c_str());
        ASSERT_TRUE(CopyArchive("reader-place", disk));
        ASSERT_TRUE(archive_.Init((disk + "SETUP.I01").c_str()));
        archive_.SetTargetDir(target_.c_str());
        // A file left by an interrupted run would count as already installed.
        DeleteFileA(kFullPathFile);
    }
    void TearDown() override
    {
        // DeleteFileA refuses a read-only file, and extraction sets whatever attributes the
        // archive holds.
        SetFileAttributesA(kFullPathFile, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(kFullPathFile);
    }

    ArchiveEntry* Entry(const char* name) { return archive_.Directory->Find(name, EntryKindFile); }

    // The stored header of an entry, read through a second reader of the same archive.
    StoredFileHeader HeaderOf(const char* name)
    {
        // A separate reader leaves the progress, the notices and the open volume of archive_ as
        // they were. If any step below fails, the header stays all zero.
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

    // Members are destroyed in reverse order, so archive_ goes before the scratch directory that
    // holds its volume.
    ScratchDir scratch_;
    std::string target_, windows_, system_;
    ScriptedArchive archive_;
};

TEST_F(Placement, EveryFileReachesItsDestination)
{
    // Extraction does not make this subfolder, and without it SUB\NESTED.TXT would fail and stop
    // ExtractAll.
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
        // HeaderOf returns zeros on failure, so this proves that the header was really read before
        // the comparisons below rely on it.
        EXPECT_NE(header.DosDateTime, 0u);
        EXPECT_EQ(DosTimeOfFile(c.path), header.DosDateTime);
        EXPECT_EQ(GetFileAttributesA(c.path.c_str()), (DWORD)header.Attributes);
    }
    // Literal values here catch a header that is read wrongly in the same way by the engine and by
    // HeaderOf.
    EXPECT_EQ(GetFileAttributesA((target_ + "README.TXT").c_str()),
              (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA((windows_ + "NVWIN.INI").c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    // Each file is named on the progress line as it is written, in directory order.
    ASSERT_EQ(archive_.notified.size(), 15u);
    // Positions 9 to 12 cross from the target folder to the Windows folder, the system folder and
    // the full path, so they pin the order over all four destinations.
    EXPECT_EQ(archive_.notified[0], target_ + "ABSENT.DLL");
    EXPECT_EQ(archive_.notified[9], target_ + "SUB\\NESTED.TXT");
    EXPECT_EQ(archive_.notified[10], windows_ + "NVWIN.INI");
    EXPECT_EQ(archive_.notified[11], system_ + "NVSYS.TXT");
    EXPECT_EQ(archive_.notified[12], kFullPathFile);
}

TEST_F(Placement, ResolveDestinationKeepsNamesInsideTheirFolders)
{
    std::string longName(200, 'N');
    // Refused are parent steps with either slash, also when dots or a space follow them, rooted
    // names, and colons, which would select a drive or a file stream. "A..B" and ".HIDDEN" pass
    // because the dots there are only part of a name. A full path must have a drive with a
    // backslash or a server share; "C:RELATIVE.TXT" would depend on the current directory of the
    // drive.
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
        // The starting text makes the failure message readable even if nothing was written to the
        // buffer.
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
    // File versions are compared first and product versions only when those are equal; a full tie
    // keeps the installed file. PRODLOW.DLL, for example, ties on the file version and is replaced
    // because the installed product version is lower.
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
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 0 need not
    // match the date.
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
            // The handle shares nothing, so if it stayed open Extract would meet a file in use
            // instead of an ordinary installed one.
            CloseHandle(file);
        }
        std::string stored = FixtureBytes(c.name == std::string("PLAIN.DLL") ? "NOVER.DLL" : "VER950.DLL");
        std::string before = FileBytes(path);
        // Progress adds up over the calls, so it is reset to measure this file alone.
        archive_.progressed = 0;

        EXPECT_TRUE(Extract(archive_, c.name));
        EXPECT_EQ(FileBytes(path), c.replaced ? stored : before);
        // For PRODEQ.DLL the installed and stored bytes are identical, so only the time stamp
        // shows whether the file was kept or written again.
        EXPECT_EQ(DosTimeOfFile(path) == HeaderOf(c.name).DosDateTime, c.replaced);
        EXPECT_EQ(archive_.progressed, (int64_t)Entry(c.name)->Size)
            << "a kept file still advances the progress by its stored size";
    }
    EXPECT_FALSE(archive_.RestartNeeded);
}

TEST_F(Placement, ReadOnlyFileIsReplaced)
{
    // README.TXT carries no version, while FILELOW.DLL has to pass the version decision first, so
    // both ways to a replacement meet the attributes.
    for (const char* name : {"README.TXT", "FILELOW.DLL"}) {
        SCOPED_TRACE(name);
        std::string path = target_ + name;
        ASSERT_TRUE(WriteBytes(path, "old bytes"));
        if (name == std::string("FILELOW.DLL"))
            ASSERT_TRUE(CopyFixture("FV900.DLL", path));
        // Windows will not delete a read-only file or open it for writing, and CREATE_ALWAYS fails
        // on a hidden file unless the call also asks for the hidden attribute.
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        EXPECT_TRUE(Extract(archive_, name));
        EXPECT_EQ(FileBytes(path), name == std::string("README.TXT") ? NoteText() : FixtureBytes("VER950.DLL"));
        // The attributes come from the stored header; the hidden bit of the old file must not
        // carry over.
        EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)HeaderOf(name).Attributes);
    }
    // A read-only file must not be mistaken for one in use, which would wait for a restart.
    EXPECT_FALSE(archive_.RestartNeeded);
}

TEST_F(Placement, DestinationThatCannotBeCreatedFailsQuietly)
{
    // The engine creates only the installation folder; a subfolder must already exist.
    EXPECT_FALSE(Extract(archive_, "SUB\\NESTED.TXT"));
    // A directory where the file should go is not deleted.
    ASSERT_TRUE(CreateDirectoryTree(target_ + "README.TXT"));
    // The name is taken by a directory, so creating the file fails, and the directory must survive
    // the attempt.
    EXPECT_FALSE(Extract(archive_, "README.TXT"));
    EXPECT_NE(GetFileAttributesA((target_ + "README.TXT").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(Extract(archive_, "NOT-IN-THE-ARCHIVE.TXT"));
    EXPECT_TRUE(archive_.shown.empty());
    // Both obstacles are still in place here: the directory named README.TXT and the absent SUB
    // folder.
    EXPECT_FALSE(ExtractAll(archive_)) << "the first failure stops the whole extraction";
}

TEST_F(Placement, CancelInsideALargeFileLeavesItPartialAndStops)
{
    ASSERT_TRUE(CreateDirectoryTree(target_ + "SUB"));
    // Adds up the stored sizes of the files ahead of BIG.TXT in directory order, which is the
    // progress ExtractAll has reached when it starts on that file.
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
    // Without compression each chunk read is a chunk written, so the partial length can be
    // predicted exactly. The size check below makes sure that the third chunk is not the last.
    ASSERT_FALSE(big->IsCompressed());
    ASSERT_GT(StoredDataSize(big), 4u * ArchiveChunkSize);
    // Cancel is confirmed while the third chunk is read.
    archive_.cancelAt = before + StoredFileHeaderSize + 2 * ArchiveChunkSize + 1;

    EXPECT_FALSE(ExtractAll(archive_));
    std::string partial = FileBytes(target_ + "BIG.TXT");
    // The third chunk was read but not written, so exactly two chunks are on disk.
    EXPECT_EQ(partial, NumberedText().substr(0, 2 * ArchiveChunkSize));
    EXPECT_EQ(GetFileAttributesA((target_ + "AFTER.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(archive_.Stream, nullptr);
    // The partial file keeps the attributes it was created with.
    EXPECT_EQ(GetFileAttributesA((target_ + "BIG.TXT").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(Extract(archive_, "AFTER.TXT")) << "nothing more is read after Cancel";
}

} // namespace
