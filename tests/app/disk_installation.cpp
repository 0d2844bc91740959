// Installing the demo product for real, the wizard walked from this process.

#include "disk_installation.h"

#include <prsht.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <sstream>

#include "product_checks.h"
#include "resources/resource_ids.h"
#include "wizard_driving.h"

// Drives an installation from outside: fixture files are copied onto a drive, the launcher is run
// from it, and the wizard of the engine it leaves behind is walked by window messages. The fixture
// keeps three things between calls: the start time of the test, the engine's process handle and
// the wizard's sheet window. StartSetup has to come before WalkToInstallation, and a disk has to
// be inserted before either. What NORPACK lists from the same volumes gives the names, times and
// attributes to hold the installed files against, and cleaning runs both before and after a test.
const DiskFiles CdDisk = {"SETUP.EXE", "KOVRIN.BIN", "README.TXT", "SETUP.I01"};
// In the order the disks are asked for; the first one has the same four names as the CD, the other
// two carry one file apiece.
const std::vector<DiskFiles> FloppyDisks = {
    {"SETUP.EXE", "KOVRIN.BIN", "README.TXT", "SETUP.I01"}, {"SETUP.I02"}, {"SETUP.IRF"}};

namespace {

// The union of the names in CdDisk and FloppyDisks. A name added there must be added here too, or
// ClearDrive leaves that file behind for the next disk.
const char* const kDiskFileNames[] = {"SETUP.EXE", "KOVRIN.BIN", "README.TXT",
                                      "SETUP.I01", "SETUP.I02",  "SETUP.IRF"};
// Programs the engine starts at the end; the test ends those it started.
const std::vector<const char*> kStartedPrograms = {"norvo.exe", "nrvoagnt.exe", "hkeeper.exe",
                                                   "notepad.exe"};

// Deletes by name only, so other files on the drive stay. A name that is not there just makes
// DeleteFileA fail, which is ignored.
void ClearDrive(const char* drive)
{
    for (const char* name : kDiskFileNames)
        DeleteFileA((std::string(drive) + name).c_str());
}

// Equal times count as later, so a process created in the same clock tick as the start of the test
// is still taken for one of the test's own.
bool Later(const FILETIME& a, const FILETIME& b)
{
    return CompareFileTime(&a, &b) >= 0;
}

} // namespace

// The drive is emptied first, so that files of the previous disk cannot satisfy a search for the
// new one. On false the drive may hold part of the disk.
bool InsertDisk(const char* drive, const std::string& fixtureDir, const DiskFiles& files)
{
    ClearDrive(drive);
    for (const char* name : files)
        if (!CopyFixture((fixtureDir + "\\" + name).c_str(), std::string(drive) + name))
            return false;
    return true;
}

// Inverts the lowest byte of the directory's count and leaves the length of the volume alone; a
// count of 5 becomes 250 in that byte.
bool DamageDirectoryCount(const std::string& volumePath)
{
    std::string bytes = ReadTextFile(volumePath);
    uint32_t indexPos = 0;
    // The index position takes four bytes from offset 19, so 23 bytes are the least that can hold
    // it.
    if (bytes.size() < 23)
        return false;
    memcpy(&indexPos, bytes.data() + 19, sizeof(indexPos));
    if (indexPos >= bytes.size())
        return false;
    bytes[indexPos] = (char)~bytes[indexPos];
    return WriteTextFile(volumePath, bytes);
}

// Last write time as local time in the form "2001-01-01 12:00:00", the same "date time" shape
// ListArchive builds. A failed conversion also gives "<missing>".
std::string FileTimeText(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    SYSTEMTIME time;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)
        || !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)
        || !FileTimeToSystemTime(&local, &time))
        return "<missing>";
    char text[32];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay,
              time.wHour, time.wMinute, time.wSecond);
    return text;
}

// Letters come in the fixed order R, H, S, A, so texts can be compared directly: read-only with
// archive is "RA". Other bits are left out, and a file with none of the four gives "-".
std::string AttributeText(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "<missing>";
    std::string text;
    const struct {
        DWORD Bit;
        char Letter;
    } letters[] = {{FILE_ATTRIBUTE_READONLY, 'R'},
                   {FILE_ATTRIBUTE_HIDDEN, 'H'},
                   {FILE_ATTRIBUTE_SYSTEM, 'S'},
                   {FILE_ATTRIBUTE_ARCHIVE, 'A'}};
    for (const auto& letter : letters)
        if (attributes & letter.Bit)
            text += letter.Letter;
    return text.empty() ? "-" : text;
}

void DiskInstallation::SetUp()
{
    // Taken before anything is started, because StartedProcesses tells the test's processes from
    // others by this time.
    GetSystemTimeAsFileTime(&testStart_);
    // An earlier run that was cut short may have left files, shortcuts or registry keys.
    CleanUp();
    ASSERT_TRUE(CopyFixture("NORPACK.EXE", scratch_ / "NORPACK.EXE"));
}

// Processes end before CleanUp, since Windows does not delete the file of a running program.
// Waiting after TerminateProcess matters because termination is only requested by that call, not
// finished.
void DiskInstallation::TearDown()
{
    for (DWORD id : StartedProcesses(kStartedPrograms)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (process != nullptr) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, SetupWaitMs);
            CloseHandle(process);
        }
    }
    if (engine_ != nullptr) {
        // A test that failed half-way leaves the engine waiting for input.
        if (WaitForSingleObject(engine_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(engine_, 1);
            WaitForSingleObject(engine_, SetupWaitMs);
        }
        CloseHandle(engine_);
    }
    CleanUp();
}

void DiskInstallation::CleanUp()
{
    ClearDrive("A:\\");
    ClearDrive("E:\\");
    RemoveTree(target_);
    RemoveProductShortcuts();
    DeleteFileA("C:\\windows\\system32\\NRVOSYS.DLL");
    // The subkey goes first: on NT-based Windows RegDeleteKeyA refuses a key that still has
    // subkeys.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(ProductKey) + "\\ChangeMonitor").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ProductKey);
    RemoveProductRegistration();
}

// The launcher exits only after waiting for the engine to become idle, so once it has ended the
// engine can be looked up by name. Exactly one must be found, or it would be unclear which to
// follow.
void DiskInstallation::StartLauncher(const char* drive)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION launcher = {};
    std::string setup = std::string(drive) + "SETUP.EXE";
    ASSERT_TRUE(CreateProcessA(setup.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, drive,
                               &startup, &launcher));
    CloseHandle(launcher.hThread);
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, SetupWaitMs), WAIT_OBJECT_0);
    CloseHandle(launcher.hProcess);
    std::vector<DWORD> engines = StartedProcesses({"KOVRIN.BIN"});
    ASSERT_EQ(engines.size(), 1u) << "the engine is not running";
    // The three rights serve the waits, EngineExitCode and the forced end in TearDown. The handle
    // stays open until then.
    engine_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                          engines[0]);
    ASSERT_NE(engine_, nullptr);
}

void DiskInstallation::StartSetup(const char* drive)
{
    // A fatal assertion only returns from the function it stands in; without this wrapper the wait
    // for the wizard would go on after a failed launch.
    ASSERT_NO_FATAL_FAILURE(StartLauncher(drive));
    sheet_ = WaitForDialog("WELCOME", SetupWaitMs);
    ASSERT_NE(sheet_, nullptr) << "the wizard did not appear";
}

// Ends with the installation about to begin. With WalkGoingBack, Back is tried on both pages and
// the typed texts must survive it; that walk also needs a target folder that does not exist yet.
// The page window is fetched again after a page change, because the current page is then another
// window.
void DiskInstallation::WalkToInstallation(unsigned walk)
{
    const char* const userTitle = "Register";
    const char* const folderTitle = "Ostrand Norvo Files Location";
    PressSheetButton(sheet_, PSBTN_NEXT);
    ASSERT_TRUE(WaitForPage(sheet_, userTitle, SetupWaitMs));
    HWND page = CurrentPage(sheet_);
    SendMessageA(GetDlgItem(page, IDC_USER_NAME), WM_SETTEXT, 0, (LPARAM) "Test User");
    SendMessageA(GetDlgItem(page, IDC_USER_COMPANY), WM_SETTEXT, 0, (LPARAM) "Test Company");
    if (walk & WalkGoingBack) {
        PressSheetButton(sheet_, PSBTN_BACK);
        ASSERT_TRUE(WaitForPage(sheet_, "WELCOME", SetupWaitMs)) << "Back on the user page";
        PressSheetButton(sheet_, PSBTN_NEXT);
        ASSERT_TRUE(WaitForPage(sheet_, userTitle, SetupWaitMs));
        page = CurrentPage(sheet_);
        EXPECT_EQ(ItemText(page, IDC_USER_NAME), "Test User");
        EXPECT_EQ(ItemText(page, IDC_USER_COMPANY), "Test Company");
    }
    PressSheetButton(sheet_, PSBTN_NEXT);

    ASSERT_TRUE(WaitForPage(sheet_, folderTitle, SetupWaitMs));
    page = CurrentPage(sheet_);
    SendMessageA(GetDlgItem(page, IDC_FOLDER_EDIT), WM_SETTEXT, 0, (LPARAM)target_.c_str());
    if (walk & WalkGoingBack) {
        PressSheetButton(sheet_, PSBTN_BACK);
        ASSERT_TRUE(WaitForPage(sheet_, userTitle, SetupWaitMs)) << "Back on the folder page";
        EXPECT_EQ(GetFileAttributesA(target_.c_str()), INVALID_FILE_ATTRIBUTES)
            << "Back neither checks nor makes the folder";
        EXPECT_EQ(ItemText(CurrentPage(sheet_), IDC_USER_NAME), "Test User");
        PressSheetButton(sheet_, PSBTN_NEXT);
        ASSERT_TRUE(WaitForPage(sheet_, folderTitle, SetupWaitMs));
        page = CurrentPage(sheet_);
        EXPECT_EQ(ItemText(page, IDC_FOLDER_EDIT), target_);
    }
    PressSheetButton(sheet_, PSBTN_NEXT);
    // The question comes only for a missing folder, so with WalkFolderExists waiting for it would
    // fail.
    if (!(walk & WalkFolderExists))
        ASSERT_TRUE(AnswerSetupBox("does not exist. Create it?", IDYES, SetupWaitMs));
}

// Returns the bytes written, so that a test can tell whether the file was replaced or kept.
std::string DiskInstallation::PutOlderFile(const ArchivedFile& file)
{
    std::string path = InstalledPath(file);
    std::string bytes = "an older " + file.Name + ", which works";
    EXPECT_TRUE(CreateDirectoryTree(path.substr(0, path.rfind('\\') + 1)));
    EXPECT_TRUE(WriteTextFile(path, bytes));
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    // Noon on 1 January 2001, UTC; the zero is the day of the week, which the conversion ignores.
    // The time is set after the writing, which would otherwise renew it.
    SYSTEMTIME when = {2001, 1, 0, 1, 12, 0, 0, 0};
    FILETIME old;
    SystemTimeToFileTime(&when, &old);
    SetFileTime(handle, nullptr, nullptr, &old);
    CloseHandle(handle);
    // Last, because a read-only file could not have been opened for writing above.
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    return bytes;
}

// Picks names whose extension is exactly three digits. In "NVHOOK.000" the dot is at 6 and the
// length is 10, a difference of 4, and all three characters pass; "README.TXT" stops at the T.
std::vector<std::string> DiskInstallation::ScratchFilesInTarget() const
{
    std::vector<std::string> found;
    for (const std::string& name : FilesIn(target_)) {
        size_t dot = name.rfind('.');
        bool digits = dot != std::string::npos && name.size() - dot == 4;
        for (size_t i = dot + 1; digits && i < name.size(); i++)
            digits = name[i] >= '0' && name[i] <= '9';
        if (digits)
            found.push_back(name);
    }
    return found;
}

void ExpectFinishOnly(HWND sheet)
{
    HWND finish = GetDlgItem(sheet, kFinishButton);
    // The button is looked up anew in each round, as it may not exist yet. The unsigned tick
    // difference stays right when the tick count wraps.
    for (DWORD start = GetTickCount(); !(finish != nullptr && IsWindowVisible(finish) && IsWindowEnabled(finish))
         && GetTickCount() - start < SetupWaitMs;
         Sleep(DrivingPollMs))
        finish = GetDlgItem(sheet, kFinishButton);
    EXPECT_TRUE(finish != nullptr && IsWindowVisible(finish) && IsWindowEnabled(finish)) << "Finish";
    HWND back = GetDlgItem(sheet, kBackButton);
    // Back may stay visible as long as it is disabled, while Next and Cancel must be hidden.
    EXPECT_FALSE(back != nullptr && IsWindowVisible(back) && IsWindowEnabled(back)) << "Back";
    HWND next = GetDlgItem(sheet, kNextButton);
    EXPECT_FALSE(next != nullptr && IsWindowVisible(next)) << "Next";
    HWND cancel = GetDlgItem(sheet, IDCANCEL);
    EXPECT_FALSE(cancel != nullptr && IsWindowVisible(cancel)) << "Cancel";
}

DWORD DiskInstallation::EngineExitCode(DWORD limitMs)
{
    // Returned unchanged when the engine is still running at the limit, so a timeout shows up as
    // an unlikely exit code.
    DWORD exitCode = 0xDEAD;
    if (WaitForSingleObject(engine_, limitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(engine_, &exitCode);
    return exitCode;
}

CapturedRun DiskInstallation::RunNorpack(const std::string& arguments)
{
    return RunCapturingOutput(scratch_, "NORPACK.EXE", arguments);
}

std::vector<ArchivedFile> DiskInstallation::ListArchive(const std::vector<std::string>& diskDirs)
{
    std::vector<ArchivedFile> files;
    std::string archive = scratch_ / "archive\\";
    RemoveTree(archive);
    EXPECT_TRUE(CreateDirectoryTree(archive));
    // Gathers the volumes of all disks in one directory. A disk directory has only some of the
    // three files, so failed copies are expected here; a volume that is really missing shows in
    // the listing.
    for (const std::string& dir : diskDirs)
        for (const char* name : {"SETUP.I01", "SETUP.I02", "SETUP.IRF"})
            CopyFixture((dir + "\\" + name).c_str(), archive + name);
    CapturedRun list = RunNorpack("list archive\\SETUP.I01");
    EXPECT_EQ(list.ExitCode, 0u) << list.Output;
    std::istringstream lines(list.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ArchivedFile file;
        std::string stored, ratio, version, date, time;
        // Ten columns parted by blanks, so a name with a space would shift the rest. Stored size,
        // ratio and version are read only to step over them.
        fields >> file.Destination >> file.Name >> file.Size >> stored >> ratio >> version >> date
            >> time >> file.Attributes >> file.Volumes;
        // Headings and totals drop out here: they have too few columns or do not begin with one of
        // the four destinations.
        if (fields.fail()
            || (file.Destination != "target" && file.Destination != "system"
                && file.Destination != "windows" && file.Destination != "fullpath"))
            continue;
        file.Time = date + " " + time;
        files.push_back(file);
    }
    EXPECT_FALSE(files.empty()) << list.Output;
    return files;
}

// A "fullpath" entry carries its whole path as its name. The target folder is expected to end in a
// backslash, whereas the system and Windows directories come without one.
std::string DiskInstallation::InstalledPath(const ArchivedFile& file) const
{
    char dir[MAX_PATH] = "";
    if (file.Destination == "system")
        GetSystemDirectoryA(dir, sizeof(dir));
    else if (file.Destination == "windows")
        GetWindowsDirectoryA(dir, sizeof(dir));
    else if (file.Destination == "fullpath")
        return file.Name;
    else
        return target_ + file.Name;
    return std::string(dir) + "\\" + file.Name;
}

std::vector<DWORD> DiskInstallation::StartedProcesses(const std::vector<const char*>& names) const
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        // Some Windows versions give the full path here and others the bare file name; both are
        // cut down to the name.
        const char* base = strrchr(entry.szExeFile, '\\');
        base = base != nullptr ? base + 1 : entry.szExeFile;
        bool wanted = false;
        for (const char* name : names)
            wanted = wanted || lstrcmpiA(base, name) == 0;
        HANDLE process = wanted ? OpenProcess(PROCESS_QUERY_INFORMATION, FALSE,
                                              entry.th32ProcessID)
                                : nullptr;
        // Reached for unwanted names as well as for processes that cannot be opened; neither is
        // reported.
        if (process == nullptr)
            continue;
        FILETIME created, exited, kernel, user;
        if (GetProcessTimes(process, &created, &exited, &kernel, &user)
            && Later(created, testStart_))
            found.push_back(entry.th32ProcessID);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}
