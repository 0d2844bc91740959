// SETUP.EXE end to end: started in the test prefix from a C: folder, its message boxes read
// and dismissed through window messages, its exit code checked.

#include <gtest/gtest.h>

#include <string>

#include "testbed.h"

namespace {

const DWORD kWaitMs = 30000;

// The launcher's "Beginning Installation..." box: the captionless dialog of the process.
bool BeginningBoxExists(DWORD processId)
{
    HWND box = FindProcessWindow(processId, "#32770", "", true);
    return box != nullptr && ItemText(box, 101) == "Beginning Installation...";
}

class Launcher : public testing::Test {
protected:
    // A folder with long names, as a CD's or a download's folder may have.
    void SetUp() override
    {
        disk_ = scratch_.path() + "Norvo Installation Files\\First Disk Of The Set\\";
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        ASSERT_TRUE(CopyFixture("SETUP.EXE", disk_ + "SETUP.EXE"));
    }

    void TearDown() override
    {
        EndProcess(&process_);
        RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }

    void StartLauncher(const char* currentDir)
    {
        std::string path = disk_ + "SETUP.EXE";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        ASSERT_TRUE(CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                   currentDir, &startup, &process_));
    }

    DWORD WaitForExit()
    {
        EXPECT_EQ(WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0);
        DWORD code = 0xDEAD;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // Reads a message box of the launcher and presses its OK button.
    void ExpectBox(const char* caption, const char* text)
    {
        HWND box = WaitForProcessWindow(process_, "#32770", caption, true, kWaitMs);
        ASSERT_NE(box, nullptr) << "no box \"" << caption << "\"";
        EXPECT_EQ(ItemText(box, 0xFFFF), text);
        EXPECT_FALSE(BeginningBoxExists(process_.dwProcessId))
            << "the \"Beginning Installation...\" box is still there";
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }

    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\SETUP.EXE";
    ScratchDir scratch_;
    std::string disk_;
    PROCESS_INFORMATION process_ = {};
};

TEST_F(Launcher, RefusesWindowsNT)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)"nt40", 5);
    RegCloseKey(key);
    ASSERT_TRUE(CopyFixture("STANDIN.EXE", disk_ + "KOVRIN.BIN"));

    StartLauncher(disk_.c_str());
    ExpectBox("Incompatible Windows Version",
              "Norvo does not yet support Windows NT, Setup aborted.");
    EXPECT_EQ(WaitForExit(), 1u);
    EXPECT_EQ(GetFileAttributesA((disk_ + "STARTED.TXT").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the engine must not be started on Windows NT";
}

// A missing engine and a file that is no program: the same message, once the box is gone.
TEST_F(Launcher, ReportsAnEngineItCannotStartAfterItsBoxIsGone)
{
    struct Case {
        const char* name;
        const char* engine; // what lies at KOVRIN.BIN; null: nothing
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"not a program", "not a program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((disk_ + "KOVRIN.BIN").c_str());
        if (c.engine != nullptr)
            ASSERT_TRUE(WriteTextFile(disk_ + "KOVRIN.BIN", c.engine));
        StartLauncher(disk_.c_str());
        ExpectBox("Error starting setup", "Can not find file KOVRIN.BIN. Setup aborted.");
        EXPECT_EQ(WaitForExit(), 1u);
        EndProcess(&process_);
    }
}

// The stand-in engine records how it was started and whether the box was up then, and once
// it waits for input whether the box went away while the launcher was still there to take it
// down.
TEST_F(Launcher, StartsTheEngineBesideItselfWhateverTheCurrentDirectory)
{
    ASSERT_TRUE(CopyFixture("STANDIN.EXE", disk_ + "KOVRIN.BIN"));
    StartLauncher("C:\\windows");
    EXPECT_EQ(WaitForExit(), 0u);

    std::string record;
    for (int i = 0; i < 200 && record.empty(); i++, Sleep(50))
        record = ReadTextFile(disk_ + "STARTED.TXT");
    EXPECT_NE(record.find("module=" + disk_ + "KOVRIN.BIN\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("cwd=C:\\windows\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("commandline=\r\n"), std::string::npos)
        << "the launcher hands no command line on\n" << record;
    EXPECT_NE(record.find("box=1\r\n"), std::string::npos)
        << "the box should be up while the engine starts\n" << record;
    EXPECT_NE(record.find("boxGoneWhileIdle=1\r\n"), std::string::npos)
        << "the box should go once the engine waits for input\n" << record;
}

} // namespace
