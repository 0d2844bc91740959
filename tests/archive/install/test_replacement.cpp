// Files in use replaced at the next Windows start through wininit.ini, carried out for real by
// a Wine restart; and the change monitor's directory in the product key. Both change
// machine-wide state (C:\windows\wininit.ini, the product key) and restore it afterwards.

#include <gtest/gtest.h>

#include <string>

#include "app/settings.h"
#include "app/setup_dirs.h"
#include "archive/placement.h"
#include "dialog_driver.h"
#include "reader_testing.h"
#include "testbed.h"
#include "ui_fixtures.h"

namespace {

// Checks how a file that cannot be overwritten is replaced later: ChooseReplacementName picks a
// free numbered name beside it, the new content goes there, and ScheduleReplacement adds the lines
// that delete the old file and rename the new one. Some tests call these two directly, others
// reach them through Extract while a handle without sharing keeps the installed file in use.
// WininitAside must be constructed before wininit.ini is touched, and test handles must be closed
// before the files are read back or a restart is run.
std::string WininitPath()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string path = windows;
    // GetWindowsDirectoryA ends its result in a backslash only when Windows is installed in the
    // root of a drive.
    if (path.back() != '\\')
        path += '\\';
    return path + "wininit.ini";
}

// Asks Windows for the 8.3 form, which wininit.ini needs because it is processed before long names
// are available. The file must exist. The call returns 0 on failure and the needed size when the
// buffer is too small; both cases give an empty string.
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
        // Existence is recorded apart from the content, so the destructor recreates just the files
        // that were there, an empty one included.
        hadIni_ = GetFileAttributesA(ini_.c_str()) != INVALID_FILE_ATTRIBUTES;
        hadBak_ = GetFileAttributesA(bak_.c_str()) != INVALID_FILE_ATTRIBUTES;
        iniBytes_ = FileBytes(ini_);
        bakBytes_ = FileBytes(bak_);
        DeleteFileA(ini_.c_str());
        DeleteFileA(bak_.c_str());
    }
    ~WininitAside()
    {
        // Deleting first means that a file which was absent before the test is absent again after
        // it.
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
    // bak_ is derived from ini_ in the constructor, and members are initialised in declaration
    // order, so ini_ has to stay first.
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
        char path[MaxPath];
        lstrcpyA(path, file.c_str());
        EXPECT_TRUE(ScheduleReplacement(path));
        EXPECT_EQ(std::string(path), c.expected);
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
    char path[MaxPath];
    lstrcpyA(path, file.c_str());
    EXPECT_FALSE(ScheduleReplacement(path));
    EXPECT_EQ(std::string(path), file);
    EXPECT_EQ(GetFileAttributesA(aside.ini().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";

    lstrcpyA(path, (scratch / "MISSING.DLL").c_str());
    EXPECT_FALSE(ScheduleReplacement(path)) << "a file that is not there has no short name";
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
    // These globals outlive a test, so they are pointed into this scratch directory. The folders
    // are not created, because FILELOW.DLL goes to the target folder.
    lstrcpyA(WindowsDir, (scratch / "W\\").c_str());
    lstrcpyA(SystemDir, (scratch / "S\\").c_str());
    ASSERT_TRUE(CopyArchive("reader-place", disk));
    std::string installed = target + "FILELOW.DLL";
    ASSERT_TRUE(CopyFixture("FV900.DLL", installed));
    // With .000 and .001 occupied, the new file must be written as .002.
    ASSERT_TRUE(WriteBytes(target + "FILELOW.000", "taken"));
    ASSERT_TRUE(WriteBytes(target + "FILELOW.001", "taken"));

    ScriptedArchive archive;
    ASSERT_TRUE(archive.Init((disk + "SETUP.I01").c_str()));
    archive.SetTargetDir(target.c_str());
    HANDLE inUse = CreateFileA(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Extract(archive, "FILELOW.DLL"));
    // Success together with this flag means that the new file is in place only after a restart.
    EXPECT_TRUE(archive.RestartNeeded);
    // The restart could not delete the installed file while this handle is open.
    CloseHandle(inUse);
    archive.CloseVolume();

    std::string shortInstalled = ShortPath(installed);
    std::string replacement = shortInstalled.substr(0, shortInstalled.rfind('.')) + ".002";
    EXPECT_EQ(FileBytes(replacement), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(FileBytes(installed), FixtureBytes("FV900.DLL")) << "the file in use is untouched";
    // WininitAside removed any earlier file, so the section starts at the first byte with no blank
    // line before it.
    EXPECT_EQ(FileBytes(aside.ini()), "[Rename]\r\nNUL=" + shortInstalled + "\r\n" + shortInstalled
                                          + "=" + replacement + "\r\n\r\n");

    // A restart carries the lines out: the old file goes, the new one takes its name.
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(RunProgram(std::string(system) + "\\wineboot.exe", "-r", 60000), 0u);
    EXPECT_EQ(FileBytes(installed), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(GetFileAttributesA(replacement.c_str()), INVALID_FILE_ATTRIBUTES);
    // Lines that have been carried out must not run again at a later start, so wininit.ini is gone
    // and wininit.bak is there.
    EXPECT_EQ(GetFileAttributesA(aside.ini().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(aside.bak().c_str()), INVALID_FILE_ATTRIBUTES);
}

const char kChangeMonitorKey[] = "Software\\Ostrand\\Norvo\\Version 1.0\\ChangeMonitor";

std::string StoredChangeMonitorDir()
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kChangeMonitorKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG result = RegQueryValueExA(key, "Dir", nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : "<no value>";
}

TEST(ChangeMonitorDir, DefaultsBelowTheSourceAndIsCreatedWithItsParents)
{
    ScratchDir scratch;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
    char savedSource[MaxPath];
    lstrcpyA(savedSource, SourceDir);
    std::string home = scratch / "NORVO\\";
    lstrcpyA(SourceDir, home.c_str());

    char path[MaxPath] = "";
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), home + "CHGMON\\");
    EXPECT_EQ(GetFileAttributesA(home.c_str()), INVALID_FILE_ATTRIBUTES);

    char ensured[MaxPath] = "";
    EXPECT_TRUE(EnsureChangeMonitorDir(ensured));
    EXPECT_EQ(std::string(ensured), home + "CHGMON\\");
    EXPECT_NE(GetFileAttributesA((home + "CHGMON").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(StoredChangeMonitorDir(), home + "CHGMON") << "recorded without the backslash";

    // The recorded folder wins over the default from now on, and exists: nothing is written.
    lstrcpyA(SourceDir, "C:\\ELSEWHERE\\");
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), home + "CHGMON\\");
    EXPECT_TRUE(EnsureChangeMonitorDir(nullptr));

    // A folder that cannot be made fails.
    ASSERT_TRUE(WriteProductString("ChangeMonitor", "Dir", "Q:\\NO\\SUCH\\DRIVE"));
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), "Q:\\NO\\SUCH\\DRIVE\\");
    EnsureKitClasses();
    DialogDriver driver([](HWND box, int tick) {
        if (tick == 0)
            Click(box, IDOK);
    });
    EXPECT_FALSE(EnsureChangeMonitorDir(path));
    EXPECT_EQ(driver.dialogsSeen(), 1) << "the creation error is shown";

    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
    lstrcpyA(SourceDir, savedSource);
}

} // namespace
