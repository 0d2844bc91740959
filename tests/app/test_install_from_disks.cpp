// The demo product installed for real: SETUP.EXE started from the CD image in drive E: or
// from the floppy set in drive A:, the wizard walked through window messages from this
// process, the disk prompts answered by changing the disk, and the result looked at on disk,
// in the registry, in the Start menu and in the snapshot's files.

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <prsht.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "disk_installation.h"
#include "product_checks.h"
#include "resources/resource_ids.h"
#include "testbed.h"
#include "wizard_driving.h"

namespace {

const char kCompletionTitle[] = "Installation Complete";
const char kProgressCaption[] = "Please wait...";
const DWORD kReadMeDelayMs = 4000;
// Process creation times are kept in 100 ns units; a system tick may round either end.
const ULONGLONG kTickSlack = 160000;

ULONGLONG Ticks(const FILETIME& time)
{
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// When the process was created; zero when it cannot be asked.
ULONGLONG CreationTime(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    FILETIME created = {}, exited, kernel, user;
    if (process == nullptr)
        return 0;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        created = FILETIME{};
    CloseHandle(process);
    return Ticks(created);
}

struct TitledSearch {
    const char* part;
    DWORD engineId;
    DWORD found;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM param)
{
    TitledSearch* search = (TitledSearch*)param;
    char caption[256] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    CharLowerA(caption);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (IsWindowVisible(window) && processId != search->engineId
        && strstr(caption, search->part) != nullptr) {
        search->found = processId;
        return FALSE;
    }
    return TRUE;
}

// The process of a visible top-level window whose caption names the ReadMe, waited for.
DWORD ReadMeViewer(DWORD engineId)
{
    for (DWORD waited = 0; waited < SetupWaitMs; waited += DrivingPollMs) {
        TitledSearch search = {"readme", engineId, 0};
        EnumWindows(FindTitled, (LPARAM)&search);
        if (search.found != 0)
            return search.found;
        Sleep(DrivingPollMs);
    }
    return 0;
}

std::string DemoLog(const std::string& dir, const std::vector<std::string>& expected)
{
    std::string log;
    for (DWORD waited = 0; waited < SetupWaitMs; waited += DrivingPollMs) {
        log = ReadTextFile(dir + "NORVODEMO.LOG");
        bool all = true;
        for (const std::string& line : expected)
            all = all && log.find(line) != std::string::npos;
        if (all)
            break;
        Sleep(DrivingPollMs);
    }
    return log;
}

class Install : public DiskInstallation {
protected:
    // The product key of an earlier installation into target_: the engine takes target_ as
    // its folder, so a run that went wrong would make it.
    bool StoreEarlierFolder()
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return false;
        LONG set = RegSetValueExA(key, "HomeDir", 0, REG_SZ, (const BYTE*)target_.c_str(), (DWORD)target_.size() + 1);
        RegCloseKey(key);
        return set == ERROR_SUCCESS;
    }

    // The demo log's line for a program started in the installation folder, as its shortcuts
    // start it (not in the folder of the disk the engine runs from).
    std::string StartedInTarget(const char* program) const
    {
        return std::string(program) + " started in " + target_.substr(0, target_.size() - 1);
    }

    // Every archived file in place with its size, time stamp and attributes as the archive
    // records them; the ReadMe copied from the first disk; the settings stored.
    void ExpectFilesAndSettings(const std::vector<std::string>& diskDirs)
    {
        for (const ArchivedFile& file : ListArchive(diskDirs)) {
            std::string path = InstalledPath(file);
            SCOPED_TRACE(path);
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
            EXPECT_EQ(data.nFileSizeLow, file.Size);
            EXPECT_EQ(FileTimeText(path), file.Time);
            EXPECT_EQ(AttributeText(path), file.Attributes);
        }
        EXPECT_EQ(ReadTextFile(target_ + "README.TXT"),
                  ReadTextFile(TestProgramDir() + diskDirs[0] + "\\README.TXT"));
        EXPECT_EQ(ReadValue(ProductKey, "UserName"), "Test User");
        EXPECT_EQ(ReadValue(ProductKey, "UserCompany"), "Test Company");
        EXPECT_EQ(ReadValue(ProductKey, "HomeDir"), target_);
    }

    // NORVO.FIT and CHMSYSST.DAT read back: the table knows the installed files with their
    // sizes, the store holds that table and the registry with the product's key.
    void ExpectSnapshot(const std::vector<std::string>& diskDirs)
    {
        std::string monitorDir = ReadValue(std::string(ProductKey) + "\\ChangeMonitor", "Dir");
        if (!monitorDir.empty() && monitorDir.back() != '\\')
            monitorDir += '\\';
        const std::string folder = target_.substr(0, target_.size() - 1);
        const std::string stores[] = {target_ + "NORVO.FIT", monitorDir + "CHMSYSST.DAT"};
        const std::vector<ArchivedFile> archived = ListArchive(diskDirs);
        for (const std::string& store : stores) {
            SCOPED_TRACE(store);
            CapturedRun listing = RunNorpack("dump \"" + store + "\" \"" + folder + "\"");
            ASSERT_EQ(listing.ExitCode, 0u) << listing.Output;
            for (const ArchivedFile& file : archived) {
                if (file.Destination != "target")
                    continue;
                // "file  <size>  <time>  <flags> <extra> <short name>  <name>"
                std::string sized = " " + std::to_string(file.Size) + " ";
                size_t at = listing.Output.find(" " + file.Name + "\r\n");
                if (at == std::string::npos)
                    at = listing.Output.find(" " + file.Name + "\n");
                ASSERT_NE(at, std::string::npos) << file.Name << "\n" << listing.Output;
                size_t lineStart = listing.Output.rfind('\n', at) + 1;
                EXPECT_NE(listing.Output.substr(lineStart, at - lineStart).find(sized),
                          std::string::npos)
                    << file.Name << "\n" << listing.Output;
            }
        }
        // The registry copy holds the product key's values as the engine wrote them.
        std::string store = ReadTextFile(monitorDir + "CHMSYSST.DAT");
        for (const std::string& text : {std::string("Version 1.0"), std::string("HomeDir"),
                                        target_, std::string("Test Company")})
            EXPECT_NE(store.find(text), std::string::npos) << text;
    }
};

// A full installation from the CD with both boxes of the completion page ticked.
TEST_F(Install, FromTheCdRomWithTheProductAndTheReadMeStarted)
{
    // The ReadMe opens with Notepad: the test bed associates .txt files with it, as
    // Windows 95 does.
    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", CdDisk));
    ASSERT_NO_FATAL_FAILURE(StartSetup("E:\\"));
    ASSERT_NO_FATAL_FAILURE(WalkToInstallation(WalkGoingBack));
    ASSERT_TRUE(WaitForPage(sheet_, kCompletionTitle, InstallWaitMs));
    // Once installed there is no way back: Finish is the only button.
    ExpectFinishOnly(sheet_);
    // The wizard is modal over the background window, which stays disabled after the progress
    // window has gone: enabled, it could be closed with the wizard on it.
    HWND background = GetWindow(sheet_, GW_OWNER);
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(IsWindowEnabled(background));
    HWND page = CurrentPage(sheet_);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_COMPLETE_README), BST_CHECKED);
    SendMessageA(GetDlgItem(page, IDC_COMPLETE_RUN), BM_SETCHECK, BST_CHECKED, 0);
    PressSheetButton(sheet_, PSBTN_FINISH);
    DWORD engineId = GetProcessId(engine_);
    EXPECT_EQ(EngineExitCode(), 0u);

    const std::vector<std::string> started = {StartedInTarget("norvo.exe"),
                                              StartedInTarget("hkeeper.exe"),
                                              StartedInTarget("nrvoagnt.exe")};
    std::string log = DemoLog(target_, started);
    for (const std::string& line : started)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The ReadMe's viewer comes no earlier than four seconds after the product.
    std::vector<DWORD> norvo = StartedProcesses({"norvo.exe"});
    ASSERT_EQ(norvo.size(), 1u);
    DWORD viewer = ReadMeViewer(engineId);
    ASSERT_NE(viewer, 0u) << "no window shows the ReadMe";
    ULONGLONG productStart = CreationTime(norvo[0]), viewerStart = CreationTime(viewer);
    ASSERT_NE(productStart, 0u);
    EXPECT_GE(viewerStart + kTickSlack, productStart + kReadMeDelayMs * 10000ull)
        << "the viewer started " << (LONGLONG)(viewerStart - productStart) / 10000
        << " ms after the product";
    HANDLE viewerProcess = OpenProcess(PROCESS_TERMINATE, FALSE, viewer);
    if (viewerProcess != nullptr) {
        TerminateProcess(viewerProcess, 0);
        CloseHandle(viewerProcess);
    }

    ExpectFilesAndSettings({"demo-cd"});
    ExpectProductRegistered(target_, "C:\\Norvo Test Install");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ExpectProductShortcuts(target_);
    CoUninitialize();
    ExpectSnapshot({"demo-cd"});
}

// Each prompt for the next disk is answered by putting that disk into the drive. The ReadMe
// stays unread and the product is not started; the agents start anyway.
// An older copy of the file that spans disks 1 and 2 is in the folder: it is replaced, and
// nothing is left beside it.
TEST_F(Install, FromTheFloppySet)
{
    std::vector<std::string> disks = {"demo-floppy1", "demo-floppy2", "demo-floppy3"};
    for (const ArchivedFile& file : ListArchive(disks))
        if (file.Volumes == "1-2")
            PutOlderFile(file);
    ASSERT_TRUE(InsertDisk("A:\\", "demo-floppy1", FloppyDisks[0]));
    ASSERT_NO_FATAL_FAILURE(StartSetup("A:\\"));
    ASSERT_NO_FATAL_FAILURE(WalkToInstallation(WalkFolderExists));
    for (size_t next = 1; next < FloppyDisks.size(); next++) {
        std::string prompt = "Insert disk #" + std::to_string(next + 1) + " in drive A:.";
        HWND box = WaitForSetupBox(prompt.c_str(), InstallWaitMs);
        ASSERT_NE(box, nullptr) << prompt;
        // The installation runs with the wizard out of the way: hidden, over a background
        // window that takes no input.
        EXPECT_FALSE(IsWindowVisible(sheet_));
        EXPECT_FALSE(IsWindowEnabled(GetWindow(sheet_, GW_OWNER)));
        ASSERT_TRUE(InsertDisk("A:\\", "demo-floppy" + std::to_string(next + 1),
                               FloppyDisks[next]));
        ASSERT_TRUE(ClickBoxButton(box, IDOK));
    }
    ASSERT_TRUE(WaitForPage(sheet_, kCompletionTitle, InstallWaitMs));
    HWND page = CurrentPage(sheet_);
    SendMessageA(GetDlgItem(page, IDC_COMPLETE_README), BM_SETCHECK, BST_UNCHECKED, 0);
    PressSheetButton(sheet_, PSBTN_FINISH);
    EXPECT_EQ(EngineExitCode(), 0u);

    ExpectFilesAndSettings(disks);
    EXPECT_TRUE(ScratchFilesInTarget().empty());
    ExpectProductRegistered(target_, "C:\\Norvo Test Install");
    std::string log = DemoLog(target_, {StartedInTarget("hkeeper.exe"),
                                        StartedInTarget("nrvoagnt.exe")});
    EXPECT_NE(log.find(StartedInTarget("hkeeper.exe")), std::string::npos) << log;
    EXPECT_NE(log.find(StartedInTarget("nrvoagnt.exe")), std::string::npos) << log;
    EXPECT_EQ(log.find("norvo.exe started"), std::string::npos) << "Run Norvo now was not ticked";
}

// An installation stopped while the extraction waits for disk 2, with an older copy of the
// file that spans disks 1 and 2 in the folder: by the progress window's Cancel (confirmed,
// then the disk inserted: the reader stops after its next chunk), by Cancel on the disk prompt
// itself, or by the engine's end (killed). After a Cancel the program ends after its message;
// what was written before stays, the older file is as it was (bytes, attributes, time) with
// nothing beside it, and nothing of the steps after the extraction happens. A killed engine
// leaves the older file whole too.
TEST_F(Install, StoppedDuringTheExtraction)
{
    enum Stop { CancelInProgressWindow, CancelOnThePrompt, Killed };
    struct Case {
        const char* name;
        Stop stop;
        const char* message;
    };
    const Case cases[] = {
        {"Cancel in the progress window", CancelInProgressWindow,
         "Norvo was not properly installed. Installation aborted."},
        {"Cancel on the disk prompt", CancelOnThePrompt, "Errors occurs. Installation aborted."},
        {"the engine killed at the disk prompt", Killed, nullptr},
    };
    const std::vector<std::string> disks = {"demo-floppy1", "demo-floppy2", "demo-floppy3"};
    const std::vector<ArchivedFile> archived = ListArchive(disks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUp();
        std::string olderPath, olderBytes, olderTime, olderAttributes;
        for (const ArchivedFile& file : archived) {
            if (file.Volumes != "1-2")
                continue;
            olderPath = InstalledPath(file);
            olderBytes = PutOlderFile(file);
            olderTime = FileTimeText(olderPath);
            olderAttributes = AttributeText(olderPath);
        }
        ASSERT_FALSE(olderPath.empty()) << "no file spans disks 1 and 2";
        ASSERT_TRUE(InsertDisk("A:\\", "demo-floppy1", FloppyDisks[0]));
        ASSERT_NO_FATAL_FAILURE(StartSetup("A:\\"));
        ASSERT_NO_FATAL_FAILURE(WalkToInstallation(WalkFolderExists));
        HWND prompt = WaitForSetupBox("Insert disk #2 in drive A:.", InstallWaitMs);
        ASSERT_NE(prompt, nullptr);
        if (c.stop == CancelInProgressWindow) {
            HWND progress = FindVisibleDialog(kProgressCaption);
            ASSERT_NE(progress, nullptr);
            PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
            const char question[] = "Are you sure you want to Cancel the installation process?";
            ASSERT_TRUE(AnswerSetupBox(question, IDYES, SetupWaitMs));
            // The flag is set once the question has gone; only then comes the disk.
            for (DWORD waited = 0; FindVisibleDialog(SetupBoxCaption, question) != nullptr;
                 waited += DrivingPollMs) {
                ASSERT_LT(waited, SetupWaitMs) << "the question stays up";
                Sleep(DrivingPollMs);
            }
            ASSERT_TRUE(InsertDisk("A:\\", "demo-floppy2", FloppyDisks[1]));
            ASSERT_TRUE(ClickBoxButton(prompt, IDOK));
        } else if (c.stop == CancelOnThePrompt) {
            ASSERT_TRUE(ClickBoxButton(prompt, IDCANCEL));
        } else {
            ASSERT_TRUE(TerminateProcess(engine_, 1));
        }
        if (c.message != nullptr) {
            ASSERT_TRUE(AnswerSetupBox(c.message, IDOK, SetupWaitMs)) << c.message;
            EXPECT_EQ(EngineExitCode(), 0u);
        } else {
            EXPECT_EQ(EngineExitCode(), 1u);
        }
        CloseHandle(engine_);
        engine_ = nullptr;

        EXPECT_EQ(ReadTextFile(olderPath), olderBytes) << "the older file works on";
        EXPECT_EQ(AttributeText(olderPath), olderAttributes);
        EXPECT_EQ(FileTimeText(olderPath), olderTime);
        if (c.stop != Killed)
            EXPECT_TRUE(ScratchFilesInTarget().empty()) << "nothing beside it";
        EXPECT_EQ(ReadValue(ProductKey, "UserName"), "Test User");
        EXPECT_EQ(ReadValue(ProductKey, "UserCompany"), "Test Company");
        EXPECT_EQ(ReadValue(ProductKey, "HomeDir"), target_);
        EXPECT_EQ(ReadTextFile(target_ + "README.TXT"),
                  ReadTextFile(TestProgramDir() + "demo-floppy1\\README.TXT"));
        // The files of the first disk are complete; none that reaches into a later disk is
        // there but the older one.
        for (const ArchivedFile& file : archived) {
            std::string path = InstalledPath(file);
            SCOPED_TRACE(path + " on volumes " + file.Volumes);
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            bool present = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
            if (file.Volumes == "1") {
                EXPECT_TRUE(present);
                EXPECT_EQ(data.nFileSizeLow, file.Size);
            } else {
                EXPECT_EQ(present, path == olderPath);
            }
        }
        EXPECT_EQ(ReadValue(UninstallKey, "DisplayName"), "<no key>");
        EXPECT_EQ(GetFileAttributesA((SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA((SpecialFolder(CSIDL_STARTUP) + "Norvo Agent.lnk").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA((target_ + "NORVO.FIT").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Cancel on the welcome page ends the engine at once: nothing written, nothing installed. The
// folder of an earlier installation is stored, so that the engine holds it as its folder and
// an installation that went on would go there.
TEST_F(Install, CancelOnTheWelcomePageChangesNothing)
{
    ASSERT_TRUE(StoreEarlierFolder());
    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", CdDisk));
    ASSERT_NO_FATAL_FAILURE(StartSetup("E:\\"));
    PressSheetButton(sheet_, PSBTN_CANCEL);
    EXPECT_EQ(EngineExitCode(), 0u);
    EXPECT_EQ(ReadValue(ProductKey, "HomeDir"), target_);
    EXPECT_EQ(ReadValue(ProductKey, "UserName"), "<no value>");
    EXPECT_EQ(ReadValue(UninstallKey, "DisplayName"), "<no key>");
    EXPECT_EQ(GetFileAttributesA(target_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// A CD whose archive directory was damaged (one byte of its Count flipped): the engine refuses
// the disk with its message before the wizard. It neither claims an installation nor leaves
// a shortcut or an uninstall entry behind, and it makes no folder: the folder of an earlier
// installation is stored, so that an engine that went on would install there.
TEST_F(Install, DamagedCdIsRefusedWithItsMessage)
{
    ASSERT_TRUE(StoreEarlierFolder());
    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", CdDisk));
    ASSERT_TRUE(DamageDirectoryCount("E:\\SETUP.I01"));
    ASSERT_NO_FATAL_FAILURE(StartLauncher("E:\\"));
    EXPECT_TRUE(AnswerSetupBox("Error reading installation disk.", IDOK, SetupWaitMs))
        << "no message; the wizard is " << (FindVisibleDialog("WELCOME") ? "up" : "not up");
    EXPECT_EQ(EngineExitCode(), 0u);
    EXPECT_EQ(FindVisibleDialog("WELCOME"), nullptr);
    ExpectNothingRecorded(target_);
    EXPECT_EQ(GetFileAttributesA(target_.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
