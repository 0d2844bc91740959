// The demo product installed for real: SETUP.EXE started from the CD image in drive E: or
// from the floppy set in drive A:, the wizard walked through window messages from this
// process, the disk prompts answered by changing the disk, and the result looked at on disk,
// in the registry and in the Start menu.

#include <gtest/gtest.h>

#include <windows.h>

#include <prsht.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "testbed.h"

namespace {

const DWORD kWaitMs = 60000;
const DWORD kInstallWaitMs = 600000; // the snapshot walks the whole drive
const char kProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo 1.0";
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const kProgramFiles[] = {"norvo.exe", "nrvoagnt.exe", "hkeeper.exe", "rsckit.exe",
                                     "delnorvo.exe", "norvo.hlp", "hdlist.hlp"};

struct Search {
    const char* className;
    const char* caption;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM param)
{
    Search* search = (Search*)param;
    char className[64], caption[128];
    if (IsWindowVisible(window) && GetClassNameA(window, className, sizeof(className))
        && lstrcmpA(className, search->className) == 0
        && GetWindowTextA(window, caption, sizeof(caption)) >= 0
        && lstrcmpA(caption, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window with this class and caption, waited for; null after timeoutMs.
HWND WaitForWindow(const char* className, const char* caption, DWORD timeoutMs = kWaitMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        Search search = {className, caption, nullptr};
        EnumWindows(FindVisible, (LPARAM)&search);
        if (search.found != nullptr)
            return search.found;
        Sleep(100);
    }
    return nullptr;
}

// A box of the engine with text containing `part`: answered with button `id` (its OK button
// when 0) after `before` has run.
bool AnswerBox(const char* part, int id, const std::function<bool()>& before = nullptr,
               DWORD timeoutMs = kWaitMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        Search search = {"#32770", "Norvo Setup Program", nullptr};
        EnumWindows(FindVisible, (LPARAM)&search);
        char text[512] = "";
        if (search.found != nullptr
            && GetDlgItemTextA(search.found, IDC_BOX_TEXT, text, sizeof(text)) > 0
            && strstr(text, part) != nullptr) {
            if (before && !before())
                return false;
            PostMessageA(GetDlgItem(search.found, id != 0 ? id : IDOK), BM_CLICK, 0, 0);
            return true;
        }
        Sleep(100);
    }
    return false;
}

HWND CurrentPage(HWND sheet)
{
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

void PressNext(HWND sheet)
{
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
}

// Waits until the sheet shows the page made from this template's title.
bool WaitForPage(HWND sheet, const char* title, DWORD timeoutMs = kWaitMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
        char text[128] = "";
        GetWindowTextA(sheet, text, sizeof(text));
        if (IsWindowVisible(sheet) && lstrcmpA(text, title) == 0)
            return true;
        Sleep(100);
    }
    return false;
}

std::string ReadValue(const char* keyPath, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<no key>";
    char value[MAX_PATH] = "";
    DWORD size = sizeof(value);
    LONG result = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : "<no value>";
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string SpecialFolder(int id)
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, id, FALSE);
    return std::string(path) + "\\";
}

// Ends every process running one of the product's programs (started by the completion page).
void EndProductPrograms()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        for (const char* name : {"norvo.exe", "nrvoagnt.exe", "hkeeper.exe"}) {
            const char* base = strrchr(entry.szExeFile, '\\');
            base = base != nullptr ? base + 1 : entry.szExeFile;
            if (lstrcmpiA(base, name) != 0)
                continue;
            HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
            if (process != nullptr) {
                TerminateProcess(process, 0);
                CloseHandle(process);
            }
        }
    }
    CloseHandle(snapshot);
}

// The files of one disk of the demo set, as copied beside the test.
const std::vector<std::vector<const char*>> kFloppies = {
    {"SETUP.EXE", "KOVRIN.BIN", "README.TXT", "SETUP.I01"}, {"SETUP.I02"}, {"SETUP.IRF"}};
const std::vector<const char*> kCd = {"SETUP.EXE", "KOVRIN.BIN", "README.TXT", "SETUP.I01"};

class Install : public testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override
    {
        EndProductPrograms();
        CleanUp();
    }

    // Empties the drive and puts the disk's files into it.
    static bool InsertDisk(const char* drive, const std::string& fixtureDir,
                           const std::vector<const char*>& files)
    {
        ClearDrive(drive);
        for (const char* name : files)
            if (!CopyFixture((fixtureDir + "\\" + name).c_str(), std::string(drive) + name))
                return false;
        return true;
    }
    static void ClearDrive(const char* drive)
    {
        for (const char* name :
             {"SETUP.EXE", "KOVRIN.BIN", "README.TXT", "SETUP.I01", "SETUP.I02", "SETUP.IRF"})
            DeleteFileA((std::string(drive) + name).c_str());
    }

    // Runs SETUP.EXE from the drive and walks the wizard to its end; onInstalling is called
    // while the installation runs, until it returns true.
    void InstallWithWizard(const char* drive, const std::function<bool()>& onInstalling);
    void ExpectInstalled(const char* drive);

    void CleanUp()
    {
        ClearDrive("A:\\");
        ClearDrive("E:\\");
        RemoveTree(target_);
        RemoveTree(SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo");
        DeleteFileA((SpecialFolder(CSIDL_STARTUP) + "Norvo Agent.lnk").c_str());
        DeleteFileA((SpecialFolder(CSIDL_STARTUP) + "Halt Keeper.lnk").c_str());
        DeleteFileA("C:\\windows\\system32\\NRVOSYS.DLL");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProductKey) + "\\ChangeMonitor").c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
        for (const char* program : {"norvo.exe", "hkeeper.exe", "nrvoagnt.exe"})
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kAppPaths) + program).c_str());
    }

    const std::string target_ = "C:\\Norvo Test Install\\";
};

void Install::InstallWithWizard(const char* drive, const std::function<bool()>& onInstalling)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION launcher = {};
    std::string setup = std::string(drive) + "SETUP.EXE";
    ASSERT_TRUE(CreateProcessA(setup.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, drive,
                               &startup, &launcher));

    HWND sheet = WaitForWindow("#32770", "WELCOME");
    ASSERT_NE(sheet, nullptr) << "the wizard did not appear";
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, kWaitMs), WAIT_OBJECT_0)
        << "the launcher ends once the wizard is up";
    DWORD engineId = 0;
    GetWindowThreadProcessId(sheet, &engineId);
    HANDLE engine = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, engineId);
    CloseHandle(launcher.hProcess);
    CloseHandle(launcher.hThread);

    PressNext(sheet);
    ASSERT_TRUE(WaitForPage(sheet, "Register"));
    HWND page = CurrentPage(sheet);
    SendMessageA(GetDlgItem(page, IDC_USER_NAME), WM_SETTEXT, 0, (LPARAM)"Test User");
    SendMessageA(GetDlgItem(page, IDC_USER_COMPANY), WM_SETTEXT, 0, (LPARAM)"Test Company");
    PressNext(sheet);

    ASSERT_TRUE(WaitForPage(sheet, "Ostrand Norvo Files Location"));
    page = CurrentPage(sheet);
    SendMessageA(GetDlgItem(page, IDC_FOLDER_EDIT), WM_SETTEXT, 0, (LPARAM)target_.c_str());
    PressNext(sheet);
    ASSERT_TRUE(AnswerBox("does not exist. Create it?", IDYES));

    for (DWORD waited = 0; waited < kInstallWaitMs && onInstalling && !onInstalling();
         waited += 100)
        Sleep(100);
    ASSERT_TRUE(WaitForPage(sheet, "Installation Complete", kInstallWaitMs));
    page = CurrentPage(sheet);
    // Keep the ReadMe's viewer out of the test; the agents start anyway.
    SendMessageA(GetDlgItem(page, IDC_COMPLETE_README), BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    ASSERT_EQ(WaitForSingleObject(engine, kWaitMs), WAIT_OBJECT_0);
    DWORD exitCode = 0xDEAD;
    GetExitCodeProcess(engine, &exitCode);
    CloseHandle(engine);
    EXPECT_EQ(exitCode, 0u);
}

void Install::ExpectInstalled(const char* drive)
{

    for (const char* name : kProgramFiles)
        EXPECT_TRUE(Exists(target_ + name)) << name;
    EXPECT_TRUE(Exists("C:\\windows\\system32\\NRVOSYS.DLL"));
    EXPECT_EQ(ReadTextFile(target_ + "README.TXT"),
              ReadTextFile(TestProgramDir() + drive + "\\README.TXT"));
    EXPECT_TRUE(Exists(target_ + "NORVO.FIT"));

    EXPECT_EQ(ReadValue(kProductKey, "UserName"), "Test User");
    EXPECT_EQ(ReadValue(kProductKey, "UserCompany"), "Test Company");
    EXPECT_EQ(ReadValue(kProductKey, "HomeDir"), target_);
    EXPECT_EQ(ReadValue(kUninstallKey, "UninstallString"), target_ + "delnorvo.exe");
    EXPECT_EQ(ReadValue((std::string(kAppPaths) + "norvo.exe").c_str(), "Path"),
              "C:\\Norvo Test Install");

    std::string monitorDir = ReadValue((std::string(kProductKey) + "\\ChangeMonitor").c_str(), "Dir");
    if (!monitorDir.empty() && monitorDir.back() != '\\')
        monitorDir += '\\';
    EXPECT_TRUE(Exists(monitorDir + "CHMSYSST.DAT")) << monitorDir;
    for (const char* link : {"Ostrand Norvo", "Norvo Agent", "Halt Keeper", "Rescue Kit",
                             "Helpdesk List", "Help", "ReadMe"})
        EXPECT_TRUE(Exists(SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo\\" + link + ".lnk"))
            << link;
    EXPECT_TRUE(Exists(SpecialFolder(CSIDL_STARTUP) + "Norvo Agent.lnk"));
    EXPECT_TRUE(Exists(SpecialFolder(CSIDL_STARTUP) + "Halt Keeper.lnk"));

    // Finish started the agent and the halt keeper, which note their start beside themselves.
    std::string log;
    for (int i = 0; i < 100; i++, Sleep(100)) {
        log = ReadTextFile(target_ + "NORVODEMO.LOG");
        if (log.find("hkeeper.exe started") != std::string::npos
            && log.find("nrvoagnt.exe started") != std::string::npos)
            break;
    }
    EXPECT_NE(log.find("hkeeper.exe started"), std::string::npos) << log;
    EXPECT_NE(log.find("nrvoagnt.exe started"), std::string::npos) << log;
    EXPECT_EQ(log.find("norvo.exe started"), std::string::npos) << "Run Norvo now was not ticked";
}

TEST_F(Install, FromTheCdRom)
{
    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", kCd));
    InstallWithWizard("E:\\", nullptr);
    ExpectInstalled("demo-cd");
}

// Each prompt for the next disk is answered by putting that disk into the drive.
TEST_F(Install, FromTheFloppySet)
{
    ASSERT_TRUE(InsertDisk("A:\\", "demo-floppy1", kFloppies[0]));
    size_t next = 1;
    InstallWithWizard("A:\\", [&]() {
        if (next == kFloppies.size())
            return true;
        std::string prompt = "Insert disk #" + std::to_string(next + 1);
        if (!AnswerBox(prompt.c_str(), 0, [&]() {
                return InsertDisk("A:\\", "demo-floppy" + std::to_string(next + 1),
                                  kFloppies[next]);
            }))
            return false;
        next++;
        return false;
    });
    EXPECT_EQ(next, kFloppies.size()) << "every disk was asked for";
    ExpectInstalled("demo-floppy1");
}

// Cancel on the welcome page ends the engine at once: nothing written, nothing installed.
TEST_F(Install, CancelOnTheWelcomePageChangesNothing)
{
    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", kCd));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION launcher = {};
    ASSERT_TRUE(CreateProcessA("E:\\SETUP.EXE", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                               "E:\\", &startup, &launcher));
    CloseHandle(launcher.hThread);
    HWND sheet = WaitForWindow("#32770", "WELCOME");
    // The launcher has ended once the wizard waits for input; its file can then go.
    EXPECT_EQ(WaitForSingleObject(launcher.hProcess, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(launcher.hProcess);
    ASSERT_NE(sheet, nullptr);
    DWORD engineId = 0;
    GetWindowThreadProcessId(sheet, &engineId);
    HANDLE engine = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, engineId);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_EQ(WaitForSingleObject(engine, kWaitMs), WAIT_OBJECT_0);
    DWORD exitCode = 0xDEAD;
    GetExitCodeProcess(engine, &exitCode);
    CloseHandle(engine);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadValue(kProductKey, "HomeDir"), "<no key>");
    EXPECT_EQ(ReadValue(kUninstallKey, "DisplayName"), "<no key>");
    EXPECT_FALSE(Exists(target_));
    EXPECT_FALSE(Exists(SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo"));
}

} // namespace
