// The set-up of the tests that scan the test bed's C: drive or show the snapshot's windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "support/paths.h"
#include "testbed.h"

// The kit's classes registered, SourceDir at the scratch folder (NORVO.FIT goes there, the
// change monitor's folder below it), WindowsDir at scratch\startup\ (SYSTEM.INI and WIN.INI
// are looked for there), the boot drive's CONFIG.SYS and AUTOEXEC.BAT as they were put back
// at the end, the table's module up with an empty table; all of it undone at the end.
class ScanTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the four start-up files where the store looks for them, with the given contents
    // (null: the file is absent).
    void MakeStartupFiles(const char* config, const char* autoexec, const char* systemIni, const char* winIni);
    // Where the store looks for a start-up file (a StartupFileKind).
    std::string StartupPath(int kind) const;
    std::string StartupDir() const { return scratch_ / "startup\\"; }
    std::string MonitorDir() const { return scratch_ / "CHGMON\\"; }

    ScratchDir scratch_;

private:
    // The boot drive's own CONFIG.SYS and AUTOEXEC.BAT: whether they were there, and what they held.
    bool bootFileThere_[2] = {};
    std::string bootFile_[2];
    char windowsDir_[MaxPath] = "";
};

// The product key's ChangeMonitor\Dir, removed for the test and again at its end, so that the
// change monitor's folder is SourceDir + "CHGMON\"; or set to a folder that cannot be made.
class ChangeMonitorKey {
public:
    ChangeMonitorKey();
    ~ChangeMonitorKey();
    ChangeMonitorKey(const ChangeMonitorKey&) = delete;
    ChangeMonitorKey& operator=(const ChangeMonitorKey&) = delete;
    bool SetDir(const std::string& dir);
};

// A folder beside the test program whose CHMSYSST.DAT is the host's always-full device
// (/dev/full, linked there by the build): the store opens it, and every write fails as on a full
// disk. Wine cannot delete a device, so the link outlives the store's attempt to remove it.
std::string FullDiskDir();

// Paths beyond MAX_PATH, through the wide \\?\ form: the ANSI calls stop at MAX_PATH
// whatever the form.
std::wstring ExtendedPath(const std::string& path);
bool MakeLongFile(const std::string& path);

// A folder of the scratch folder whose path is as long as a listed folder may be (256
// characters), holding names as given; the scanner warns at the first too long for the
// table and waits for the box to be closed. Removed on destruction.
class LongPathFolder {
public:
    LongPathFolder(const std::string& parent, char fill, size_t length, const std::vector<std::string>& files);
    ~LongPathFolder();
    LongPathFolder(const LongPathFolder&) = delete;
    LongPathFolder& operator=(const LongPathFolder&) = delete;
    const std::string& path() const { return path_; }
    bool made() const { return made_; }

private:
    std::string path_;
    std::vector<std::string> files_;
    bool made_;
};

// A visible dialog of this process that another thread than this one shows; null if none.
HWND DialogOfAnotherThread();
