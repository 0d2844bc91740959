// Files in use replaced at the next Windows start through wininit.ini, carried out for real by
// a Wine restart. They change machine-wide state (C:\windows\wininit.ini) and restore it
// afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extraction/placement.h"
#include "reader_testing.h"
#include "resources/resource_ids.h"
#include "system/setup_state.h"
#include "testbed.h"

namespace {

std::string WininitPath()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string path = windows;
    if (path.back() != '\\')
        path += '\\';
    return path + "wininit.ini";
}

std::string ShortPath(const std::string& path)
{
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? buffer : "";
}

// Keeps the machine's wininit.ini (and wininit.bak) aside for the test.
class WininitAside {
public:
    WininitAside() : ini_(WininitPath()), bak_(ini_.substr(0, ini_.size() - 3) + "bak")
    {
        hadIni_ = GetFileAttributesA(ini_.c_str()) != INVALID_FILE_ATTRIBUTES;
        hadBak_ = GetFileAttributesA(bak_.c_str()) != INVALID_FILE_ATTRIBUTES;
        iniBytes_ = FileBytes(ini_);
        bakBytes_ = FileBytes(bak_);
        DeleteFileA(ini_.c_str());
        DeleteFileA(bak_.c_str());
    }
    ~WininitAside()
    {
        DeleteFileA(ini_.c_str());
        DeleteFileA(bak_.c_str());
        if (hadIni_)
            WriteBytes(ini_, iniBytes_);
        if (hadBak_)
            WriteBytes(bak_, bakBytes_);
    }
    const std::string& ini() const { return ini_; }
    const std::string& bak() const { return bak_; }

private:
    std::string ini_, bak_, iniBytes_, bakBytes_;
    bool hadIni_, hadBak_;
};

TEST(ScheduleReplacement, TakesTheFirstFreeNumberBesideTheFile)
{
    ScratchDir scratch;
    WininitAside aside;
    ASSERT_TRUE(WriteBytes(aside.ini(), "[Other]\r\nkey=value\r\n"));
    std::string file = scratch / "Common Controls.dll";
    ASSERT_TRUE(WriteBytes(file, "in use"));
    std::string shortFile = ShortPath(file);
    ASSERT_FALSE(shortFile.empty());
    std::string stem = shortFile.substr(0, shortFile.rfind('.'));

    struct Case {
        int taken; // names .000 ... already there
        std::string expected;
    } cases[] = {{0, stem + ".000"}, {2, stem + ".002"}};
    std::string lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        for (int n = 0; n < c.taken; n++) {
            char name[8];
            wsprintfA(name, ".%03d", n);
            ASSERT_TRUE(WriteBytes(stem + name, "taken"));
        }
        char shortPath[MaxPath], candidate[MaxPath];
        EXPECT_TRUE(ChooseReplacementName(file.c_str(), shortPath, candidate));
        EXPECT_EQ(std::string(shortPath), shortFile);
        EXPECT_EQ(std::string(candidate), c.expected);
        EXPECT_TRUE(ScheduleReplacement(shortPath, candidate));
        lines += "NUL=" + shortFile + "\r\n" + shortFile + "=" + c.expected + "\r\n";
    }
    // The user's own section stays; the lines come in order under [Rename].
    EXPECT_EQ(FileBytes(aside.ini()), "[Other]\r\nkey=value\r\n\r\n[Rename]\r\n" + lines + "\r\n");
}

TEST(ScheduleReplacement, FailsWithoutAFreeName)
{
    ScratchDir scratch;
    WininitAside aside;
    std::string file = scratch / "FULL.DLL";
    ASSERT_TRUE(WriteBytes(file, "in use"));
    for (int n = 0; n <= 999; n++) {
        char name[16];
        wsprintfA(name, "FULL.%03d", n);
        ASSERT_TRUE(WriteBytes(scratch / name, ""));
    }
    char shortPath[MaxPath], candidate[MaxPath];
    EXPECT_FALSE(ChooseReplacementName(file.c_str(), shortPath, candidate));
    EXPECT_FALSE(ChooseReplacementName((scratch / "MISSING.DLL").c_str(), shortPath, candidate))
        << "a file that is not there has no short name";

    // Through Extract: nothing is written, wininit.ini included.
    ScratchDir other;
    ASSERT_TRUE(CreateDirectoryTree(other / "disk\\"));
    ASSERT_TRUE(CopyArchive("reader-place", other / "disk\\"));
    ScriptedArchive archive;
    ASSERT_TRUE(archive.Init((other / "disk\\SETUP.I01").c_str()));
    archive.SetTargetDir(scratch.path().c_str());
    ASSERT_TRUE(WriteBytes(scratch / "NOVER.DLL", "in use"));
    for (int n = 0; n <= 999; n++) {
        char name[16];
        wsprintfA(name, "NOVER.%03d", n);
        ASSERT_TRUE(WriteBytes(scratch / name, ""));
    }
    HANDLE inUse = CreateFileA((scratch / "NOVER.DLL").c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Extract(archive, "NOVER.DLL"));
    CloseHandle(inUse);
    archive.CloseVolume();
    EXPECT_FALSE(archive.RestartNeeded);
    EXPECT_EQ(GetFileAttributesA(aside.ini().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
}

// An installed DLL with a lower version is held open without sharing: the new one is written
// beside it and takes its place when Wine restarts.
TEST(ScheduleReplacement, InUseFileIsReplacedAtTheNextStart)
{
    ScratchDir scratch;
    WininitAside aside;
    std::string target = scratch / "T\\";
    std::string disk = scratch / "disk\\";
    ASSERT_TRUE(CreateDirectoryTree(target) && CreateDirectoryTree(disk));
    lstrcpyA(WindowsDir, (scratch / "W\\").c_str());
    lstrcpyA(SystemDir, (scratch / "S\\").c_str());
    ASSERT_TRUE(CopyArchive("reader-place", disk));
    std::string installed = target + "FILELOW.DLL";
    ASSERT_TRUE(CopyFixture("FV900.DLL", installed));
    ASSERT_TRUE(WriteBytes(target + "FILELOW.000", "taken"));
    ASSERT_TRUE(WriteBytes(target + "FILELOW.001", "taken"));

    ScriptedArchive archive;
    ASSERT_TRUE(archive.Init((disk + "SETUP.I01").c_str()));
    archive.SetTargetDir(target.c_str());
    HANDLE inUse = CreateFileA(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Extract(archive, "FILELOW.DLL"));
    EXPECT_TRUE(archive.RestartNeeded);
    CloseHandle(inUse);
    archive.CloseVolume();

    std::string shortInstalled = ShortPath(installed);
    std::string replacement = shortInstalled.substr(0, shortInstalled.rfind('.')) + ".002";
    EXPECT_EQ(FileBytes(replacement), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(FileBytes(installed), FixtureBytes("FV900.DLL")) << "the file in use is untouched";
    EXPECT_EQ(FileBytes(aside.ini()), "[Rename]\r\nNUL=" + shortInstalled + "\r\n" + shortInstalled
                                          + "=" + replacement + "\r\n\r\n");

    // A restart carries the lines out: the old file goes, the new one takes its name.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(RunProgram(std::string(system) + "\\wineboot.exe", "-r", 60000), 0u);
    EXPECT_EQ(FileBytes(installed), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(GetFileAttributesA(replacement.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(aside.ini().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(aside.bak().c_str()), INVALID_FILE_ATTRIBUTES);
}

// Every way the replacement of a file in use can fail after its new name is chosen: the
// installation stops, and the next start of Windows finds nothing to do for it. No line in
// wininit.ini, no new file beside the old one, the old one as it was, attributes and time
// included.
TEST(ScheduleReplacement, AFailedReplacementLeavesNothingForTheNextStart)
{
    const std::string userIni = "[boot]\r\nshell=Explorer.exe\r\n\r\n[Rename]\r\nNUL=C:\\OLD.TMP\r\n\r\n";
    struct Case {
        const char* what;
        const char* archive; // the test archive
        const char* entry;   // the file in use
        // Breaks the archive in dir (its volumes) or sets the reader up to fail.
        std::function<void(const std::string& dir, ScriptedArchive& archive)> arrange;
        bool iniLocked;      // wininit.ini held open by someone else
        std::vector<UINT> shown = {}; // the messages
        bool deep = false;   // the file's folder so deep that its [Rename] line cannot be whole
    } cases[] = {
        {"the new file cannot be created", "reader-place", "NOVER.DLL",
         [](const std::string&, ScriptedArchive& archive) { archive.failCreate = true; }, false},
        {"a damaged block", "reader-place", "README.TXT",
         [](const std::string& dir, ScriptedArchive&) {
             ASSERT_TRUE(DamageBlocksOf(dir + "SETUP.I01", "README.TXT"));
         },
         false},
        {"Cancel in the progress window", "reader-place", "BIG.TXT",
         [](const std::string&, ScriptedArchive& archive) {
             // Confirmed while the third chunk is read.
             archive.cancelAt = StoredFileHeaderSize + 2 * ArchiveChunkSize + 1;
         },
         false},
        {"Cancel when the next disk is asked for", "reader-span", "SPAN.DLL",
         [](const std::string& dir, ScriptedArchive&) {
             ASSERT_TRUE(DeleteFileA((dir + "SETUP.I02").c_str()));
         },
         false, {IDS_FILE_NOT_FOUND}},
        {"wininit.ini cannot be written", "reader-place", "NOVER.DLL",
         [](const std::string&, ScriptedArchive&) {}, true},
        {"a [Rename] line that would be cut", "reader-place", "NOVER.DLL",
         [](const std::string&, ScriptedArchive&) {}, false, {IDS_REPLACEMENT_PATH_TOO_LONG},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        WininitAside aside;
        ASSERT_TRUE(WriteBytes(aside.ini(), userIni));
        std::string target = scratch / "T\\";
        std::string disk = scratch / "disk\\";
        ASSERT_TRUE(CreateDirectoryTree(target) && CreateDirectoryTree(disk));
        // Deep enough that "<8.3 path>=<8.3 path of NAME.000>" has more than 259 characters,
        // while "NUL=<8.3 path>" still fits.
        while (c.deep && ShortPath(target).size() < 150) {
            target += "DEEPDIR1\\";
            ASSERT_TRUE(CreateDirectoryTree(target));
        }
        ASSERT_TRUE(CopyArchive(c.archive, disk));
        ScriptedArchive archive;
        c.arrange(disk, archive);
        ASSERT_TRUE(archive.Init((disk + "SETUP.I01").c_str()));
        archive.SetTargetDir(target.c_str());

        std::string installed = target + c.entry;
        ASSERT_TRUE(WriteBytes(installed, "the installed file, in use"));
        // Flags that a forced delete clears for its attempt.
        ASSERT_TRUE(SetFileAttributesA(installed.c_str(), FILE_ATTRIBUTE_READONLY
                                                              | FILE_ATTRIBUTE_HIDDEN
                                                              | FILE_ATTRIBUTE_SYSTEM));
        const DWORD attributes = GetFileAttributesA(installed.c_str());
        uint32_t time = DosTimeOfFile(installed);
        HANDLE inUse = CreateFileA(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
        ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
        HANDLE ini = INVALID_HANDLE_VALUE;
        if (c.iniLocked) {
            ini = CreateFileA(aside.ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
            ASSERT_NE(ini, INVALID_HANDLE_VALUE);
        }
        EXPECT_FALSE(Extract(archive, c.entry)) << "a failure is not reported as success";
        if (ini != INVALID_HANDLE_VALUE)
            CloseHandle(ini);
        CloseHandle(inUse);
        archive.CloseVolume();
        EXPECT_FALSE(archive.RestartNeeded);
        EXPECT_EQ(archive.ShownIds(), c.shown);
        EXPECT_EQ(FileBytes(aside.ini()), userIni) << "no line for the next start";
        EXPECT_EQ(FilesIn(target), std::vector<std::string>{c.entry})
            << "no new file left beside the old one, under any number";
        EXPECT_EQ(FileBytes(installed), "the installed file, in use");
        EXPECT_EQ(GetFileAttributesA(installed.c_str()), attributes);
        EXPECT_EQ(DosTimeOfFile(installed), time);
    }
}

} // namespace
