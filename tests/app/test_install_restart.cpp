// A file of the product in use while it is installed: the engine schedules its replacement in
// wininit.ini, the wizard ends on the restart page, and Finish restarts Windows, which puts
// the new file in place. Wine's restart reaches every program of the session that has
// windows, so ctest runs this program alone, and it owns no window itself.

#include <gtest/gtest.h>

#include <windows.h>

#include <prsht.h>

#include <string>

#include "disk_installation.h"
#include "resources/resource_ids.h"
#include "testbed.h"
#include "wizard_driving.h"

namespace {

std::string SystemFile(const char* name)
{
    char dir[MAX_PATH] = "";
    GetSystemDirectoryA(dir, sizeof(dir));
    return std::string(dir) + "\\" + name;
}

std::string WindowsFile(const char* name)
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof(dir));
    return std::string(dir) + "\\" + name;
}

// The file version as a.b.c.d; "" when the file has none.
std::string FileVersion(const std::string& path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, &block[0])
        || !VerQueryValueA(&block[0], "\\", (void**)&info, &length) || info == nullptr)
        return "";
    char text[64];
    wsprintfA(text, "%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
              HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return text;
}

std::string ShortPath(const std::string& path)
{
    char buffer[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
    return length > 0 && length < sizeof(buffer) ? buffer : "";
}

class InstallInUse : public DiskInstallation {
protected:
    void SetUp() override
    {
        DiskInstallation::SetUp();
        DeleteFileA(WindowsFile("wininit.ini").c_str());
        DeleteFileA(WindowsFile("wininit.bak").c_str());
    }
    void TearDown() override
    {
        DiskInstallation::TearDown();
        DeleteFileA(WindowsFile("wininit.ini").c_str());
        DeleteFileA(WindowsFile("wininit.bak").c_str());
        DeleteFileA(SystemFile("NRVOSYS.000").c_str());
    }
};

TEST_F(InstallInUse, EndsOnTheRestartPageAndTheRestartReplacesTheFile)
{
    const std::string installed = SystemFile("NRVOSYS.DLL");
    ASSERT_TRUE(CopyFixture("NRVOOLD.DLL", installed));
    ASSERT_EQ(FileVersion(installed), "1.0.0.0");
    // Open without delete sharing, as a running program holds its library.
    HANDLE inUse = CreateFileA(installed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    ASSERT_TRUE(InsertDisk("E:\\", "demo-cd", CdDisk));
    ASSERT_NO_FATAL_FAILURE(StartSetup("E:\\"));
    ASSERT_NO_FATAL_FAILURE(WalkToInstallation());
    bool onPage = WaitForPage(sheet_, "Installation Complete", InstallWaitMs);
    CloseHandle(inUse);
    ASSERT_TRUE(onPage);

    // The restart page: no boxes to tick, Finish the only way on.
    HWND page = CurrentPage(sheet_);
    EXPECT_EQ(GetDlgItem(page, IDC_COMPLETE_README), nullptr) << "the ordinary completion page";
    ExpectFinishOnly(sheet_);
    // The new file waits beside the old one, the lines to swap them in wininit.ini.
    const std::string shortInstalled = ShortPath(installed);
    const std::string waiting = shortInstalled.substr(0, shortInstalled.rfind('.')) + ".000";
    EXPECT_EQ(FileVersion(waiting), "1.0.0.1");
    EXPECT_EQ(FileVersion(installed), "1.0.0.0");
    EXPECT_EQ(ReadTextFile(WindowsFile("wininit.ini")),
              "[Rename]\r\nNUL=" + shortInstalled + "\r\n" + shortInstalled + "=" + waiting
                  + "\r\n\r\n");

    // Finish restarts Windows, at once under Wine: the restart ends the engine with its
    // windows and carries out wininit.ini. A later restart finds nothing left to do.
    PressSheetButton(sheet_, PSBTN_FINISH);
    EXPECT_NE(EngineExitCode(), 0xDEADu) << "the engine did not end";
    DWORD waited = 0;
    for (; GetFileAttributesA(WindowsFile("wininit.ini").c_str()) != INVALID_FILE_ATTRIBUTES
           && waited < SetupWaitMs;
         waited += DrivingPollMs)
        Sleep(DrivingPollMs);
    EXPECT_LT(waited, SetupWaitMs) << "Finish did not restart Windows";
    EXPECT_EQ(RunProgram(SystemFile("wineboot.exe"), "-r", SetupWaitMs), 0u);
    EXPECT_EQ(FileVersion(installed), "1.0.0.1");
    EXPECT_EQ(GetFileAttributesA(waiting.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(WindowsFile("wininit.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(WindowsFile("wininit.bak").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
