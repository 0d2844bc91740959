// The scanning tests' set-up.

#include "scan_fixture.h"

#include "snapshot/file_table.h"
#include "snapshot_testing.h"
#include "support/strings.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "system/startup_files.h"
#include "ui_fixtures.h"

// Points the program's global folders at a scratch folder for one test and puts back what a test
// may change outside it: WindowsDir and the boot drive's two start-up files. SetUp saves these
// before a test can overwrite them, and TearDown writes them back from the members. The free
// helpers create and remove paths beyond MAX_PATH through wide calls and look for a dialog that
// another thread has opened.
void ScanTest::SetUp()
{
    ASSERT_EQ(TestBedDriveProblem(), "");
    EnsureKitClasses();
    StrCopy(SourceDir, scratch_.path().c_str());
    CreateDirectoryTree(StartupDir());
    // Saved before the next line overwrites it; TearDown has no other source for the old value.
    StrCopy(windowsDir_, WindowsDir);
    StrCopy(WindowsDir, StartupDir().c_str());
    // Only these two live on the boot drive and need saving; the two INI files are looked for in
    // the scratch folder. The kinds also index the two-element arrays, so they must be 0 and 1.
    for (int kind : {StartupConfigSys, StartupAutoexecBat}) {
        std::string path = StartupPath(kind);
        bootFileThere_[kind] = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        bootFile_[kind] = bootFileThere_[kind] ? ReadFileBytes(path) : std::string();
    }
    InitFileInfoTableModule();
    FileInfoTableUseCount = 0;
    EmptyFileInfoTable();
}

void ScanTest::TearDown()
{
    FileInfoTableUseCount = 0;
    EmptyFileInfoTable();
    DoneFileInfoTableModule();
    for (int kind : {StartupConfigSys, StartupAutoexecBat}) {
        std::string path = StartupPath(kind);
        // A file that was absent before is deleted again, so one made by the test does not stay on
        // the boot drive.
        if (bootFileThere_[kind])
            WriteTextFile(path, bootFile_[kind]);
        else
            DeleteFileA(path.c_str());
    }
    StrCopy(WindowsDir, windowsDir_);
}

std::string ScanTest::StartupPath(int kind) const
{
    char path[MaxPath];
    return StartupFilePath(kind, path);
}

void ScanTest::MakeStartupFiles(const char* config, const char* autoexec, const char* systemIni,
                                const char* winIni)
{
    // Indexed by kind, so the parameters must keep the order of the enum.
    const char* contents[] = {config, autoexec, systemIni, winIni};
    for (int kind = StartupConfigSys; kind <= StartupWinIni; kind++) {
        std::string path = StartupPath(kind);
        // Deleted first, so a null entry leaves no file from an earlier call.
        DeleteFileA(path.c_str());
        if (contents[kind] != nullptr)
            ASSERT_TRUE(WriteTextFile(path, contents[kind])) << path;
    }
}

static const char kChangeMonitorKey[] = "Software\\Ostrand\\Norvo\\Version 1.0\\ChangeMonitor";

ChangeMonitorKey::ChangeMonitorKey()
{
    // The result is ignored: a key that does not exist is already the wanted state.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
}

ChangeMonitorKey::~ChangeMonitorKey()
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
}

bool ChangeMonitorKey::SetDir(const std::string& dir)
{
    return WriteProductString("ChangeMonitor", "Dir", dir.c_str());
}

std::string FullDiskDir()
{
    return TestProgramDir() + "full-disk\\";
}

std::wstring ExtendedPath(const std::string& path)
{
    std::wstring wide = L"\\\\?\\";
    for (char c : path)
        wide += (wchar_t)(unsigned char)c;
    return wide;
}

bool MakeLongFile(const std::string& path)
{
    HANDLE file = CreateFileW(ExtendedPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
    return true;
}

// length covers the parent, the fill and the closing backslash: a parent of 30 and a length of 256
// give 225 fill characters. It must be greater than the parent's size, since the subtraction is
// unsigned.
LongPathFolder::LongPathFolder(const std::string& parent, char fill, size_t length,
                               const std::vector<std::string>& files)
    : path_(parent + std::string(length - parent.size() - 1, fill) + "\\"), made_(false)
{
    if (!CreateDirectoryW(ExtendedPath(path_).c_str(), nullptr))
        return;
    made_ = true;
    for (const std::string& name : files) {
        // Noted before the attempt, so the destructor tries every name whether or not it was made.
        files_.push_back(path_ + name);
        // MakeLongFile stands before the &&, so the remaining files are still made after one has
        // failed.
        made_ = MakeLongFile(path_ + name) && made_;
    }
}

LongPathFolder::~LongPathFolder()
{
    // Whatever happens: a path left behind would stop every later scan at its warning.
    for (const std::string& file : files_)
        DeleteFileW(ExtendedPath(file).c_str());
    // Removes only an empty folder, hence after the files.
    RemoveDirectoryW(ExtendedPath(path_).c_str());
}

struct DialogSearch {
    DWORD ownThread;
    HWND found;
};

static BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    DialogSearch* search = (DialogSearch*)param;
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(window, &process);
    char className[16];
    // #32770 is the window class of standard dialogs. A longer class name is cut to 15 characters
    // and still cannot match.
    if (process == GetCurrentProcessId() && thread != search->ownThread && IsWindowVisible(window)
        && GetClassNameA(window, className, sizeof(className)) && lstrcmpA(className, "#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND DialogOfAnotherThread()
{
    DialogSearch search = {GetCurrentThreadId(), nullptr};
    // The callback ends the enumeration by returning FALSE, which makes EnumWindows return FALSE
    // too, so only found tells the result.
    EnumWindows(FindDialog, (LPARAM)&search);
    return search.found;
}
