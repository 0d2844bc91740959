// Installing the demo product for real: SETUP.EXE started from the CD image in drive E: or
// from the floppy set in drive A:, the wizard walked from this process through window
// messages, and what the archive says about its files read with NORPACK.EXE. Shared by the
// installation's end-to-end test programs.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testbed.h"

const DWORD SetupWaitMs = 60000;
const DWORD InstallWaitMs = 600000; // the snapshot walks the whole drive

// The files of one disk of the demo set, as copied beside the test (demo-cd, demo-floppyN).
using DiskFiles = std::vector<const char*>;
extern const DiskFiles CdDisk;
extern const std::vector<DiskFiles> FloppyDisks;

// Empties the drive ("A:\\") and puts the disk's files into it.
bool InsertDisk(const char* drive, const std::string& fixtureDir, const DiskFiles& files);

// Flips every bit of the first byte of the directory's Count in a first volume (the damage
// of one bad sector or a bad copy): the directory then claims more entries than it holds.
bool DamageDirectoryCount(const std::string& volumePath);

// One file entry of the archive, as `norpack list` shows it.
struct ArchivedFile {
    std::string Destination; // target, windows, system or fullpath
    std::string Name;
    unsigned long Size;      // the original size
    std::string Time;        // local time, YYYY-MM-DD hh:mm:ss
    std::string Attributes;  // R, H, S, A letters, "-" for none
    std::string Volumes;     // "1", or "1-2" for a file spanning volumes
};

// The same time and attribute texts for an installed file; "<missing>" when it is not there.
std::string FileTimeText(const std::string& path);
std::string AttributeText(const std::string& path);

// The wizard's own buttons (comctl32's control ids).
const int kBackButton = 0x3023;
const int kNextButton = 0x3024;
const int kFinishButton = 0x3025;

// A completion page's buttons: Finish alone, no Back, no Next and no Cancel (the page posts
// them, so they are waited for). GoogleTest checks.
void ExpectFinishOnly(HWND sheet);

class DiskInstallation : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts SETUP.EXE from the drive and waits for the launcher to end, which it does once
    // the engine waits for input (the wizard or a message); engine_ is then the engine.
    void StartLauncher(const char* drive);
    // StartLauncher, then waits for the wizard.
    void StartSetup(const char* drive);
    // Welcome, the user page (Test User, Test Company), the folder page (target_) and Yes to
    // create the folder unless WalkFolderExists: the installation runs after this. With
    // WalkGoingBack, Back is pressed on the user page and on the folder page once each, after
    // their fields were filled: each leads to the page before, and the fields are found as
    // they were left.
    enum { WalkFolderExists = 1, WalkGoingBack = 2 };
    void WalkToInstallation(unsigned walk = 0);
    // Waits for the engine to end; its exit code, 0xDEAD when it did not end.
    DWORD EngineExitCode(DWORD limitMs = SetupWaitMs);

    // The archive whose volumes lie in these fixture folders, listed by NORPACK.EXE.
    std::vector<ArchivedFile> ListArchive(const std::vector<std::string>& diskDirs);
    // Runs NORPACK.EXE in the scratch folder; its exit code and output.
    CapturedRun RunNorpack(const std::string& arguments);
    // Where an archived file of the demo product is installed.
    std::string InstalledPath(const ArchivedFile& file) const;
    // Puts an older file (no version, so that the installation replaces it) where the
    // archived file goes, read-only and hidden, dated 2001; its bytes.
    std::string PutOlderFile(const ArchivedFile& file);
    // The files in target_ named like a scratch file (NAME.000 ... NAME.999).
    std::vector<std::string> ScratchFilesInTarget() const;
    // The processes started since the test began whose file name is one of names.
    std::vector<DWORD> StartedProcesses(const std::vector<const char*>& names) const;

    void CleanUp();

    ScratchDir scratch_;
    const std::string target_ = "C:\\Norvo Test Install\\";
    HANDLE engine_ = nullptr;
    HWND sheet_ = nullptr;
    FILETIME testStart_ = {};
};
