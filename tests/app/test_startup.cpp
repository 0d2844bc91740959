// The engine's start-up: KOVRIN.BIN started from a scratch folder as a user would start it,
// its refusals read from its message boxes, its exit codes checked; and the main block in this
// process for the window classes that cannot be registered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_main.h"
#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "testbed.h"

namespace {

const DWORD kWaitMs = 30000;

class Startup : public testing::Test {
protected:
    void SetUp() override
    {
        disk_ = scratch_.path() + "disk1\\";
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        ASSERT_TRUE(CopyFixture("KOVRIN.BIN", disk_ + "KOVRIN.BIN"));
    }

    void TearDown() override
    {
        EndProcess(&engine_);
        EndProcess(&other_);
        RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }

    static bool Start(const std::string& path, PROCESS_INFORMATION* process)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        std::string dir = path.substr(0, path.rfind('\\') + 1);
        return CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                              dir.c_str(), &startup, process)
            != 0;
    }

    // Starts a program that only waits, under the given name, from another folder.
    void StartOtherProgram(const char* name)
    {
        std::string dir = scratch_.path() + "elsewhere\\";
        ASSERT_TRUE(CreateDirectoryTree(dir));
        ASSERT_TRUE(CopyFixture("IDLE.EXE", dir + name));
        ASSERT_TRUE(Start(dir + name, &other_));
    }

    // Waits for the engine's box with this caption, checks its text and answers OK. While the
    // box is up, the background window must not be visible.
    void ExpectBox(const char* caption, const char* text)
    {
        HWND box = WaitForProcessWindow(engine_, "#32770", caption, false, kWaitMs);
        ASSERT_NE(box, nullptr) << "no box \"" << caption << "\"";
        EXPECT_EQ(ItemText(box, IDC_BOX_TEXT), text);
        HWND background =
            FindProcessWindow(engine_.dwProcessId, "Norvo Setup Program", nullptr, false);
        EXPECT_TRUE(background == nullptr || !IsWindowVisible(background))
            << "the background window must not be shown";
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }

    DWORD WaitForExit()
    {
        EXPECT_EQ(WaitForSingleObject(engine_.hProcess, kWaitMs), WAIT_OBJECT_0);
        DWORD code = 0xDEAD;
        GetExitCodeProcess(engine_.hProcess, &code);
        return code;
    }

    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\KOVRIN.BIN";
    ScratchDir scratch_;
    std::string disk_;
    PROCESS_INFORMATION engine_ = {};
    PROCESS_INFORMATION other_ = {};
};

TEST_F(Startup, RefusesWindowsBeforeVersion4)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)"win31", 6);
    RegCloseKey(key);

    ASSERT_TRUE(Start(disk_ + "KOVRIN.BIN", &engine_));
    ExpectBox("Incompatible Windows Version", "Norvo requires Windows 95 version 4.00 or later.");
    EXPECT_EQ(WaitForExit(), 1u);
}

// A product program running under its name in any case is refused; a name that merely ends
// in one is not (the engine then goes on and finds no archive beside itself).
TEST_F(Startup, RunningProductProgramsAreRefused)
{
    struct Case {
        const char* program;
        bool refused;
    };
    const Case cases[] = {
        {"norvo.exe", true},
        {"NrvoAgnt.exe", true},
        {"xnorvo.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        StartOtherProgram(c.program);
        ASSERT_TRUE(Start(disk_ + "KOVRIN.BIN", &engine_));
        if (c.refused)
            ExpectBox("Error Starting Setup",
                      "Norvo or its components are running!\n"
                      "Please close all Norvo components, then run Setup again.");
        else
            ExpectBox("Norvo Setup Program", "Error reading installation disk.");
        EXPECT_EQ(WaitForExit(), c.refused ? 1u : 0u);
        TearDown(); // ends both programs and empties their records for the next case
    }
}

TEST_F(Startup, MissingArchiveEndsWithoutShowingTheBackground)
{
    ASSERT_TRUE(Start(disk_ + "KOVRIN.BIN", &engine_));
    ExpectBox("Norvo Setup Program", "Error reading installation disk.");
    EXPECT_EQ(WaitForExit(), 0u);
}

// In this process: a class of the engine's name already registered by this module makes the
// registration fail. Each case starts with none of the engine's classes registered, so that
// only its own blocker can stop the main block; a main block that went on would find no
// archive here and show its box, which is answered and counted as a failure, and then end
// its message loop as its own window would.
LRESULT CALLBACK BlockerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(MainBlock, ClassesThatCannotBeRegisteredEndWith255)
{
    const char* engineClasses[] = {"Norvo Setup Program", "Dervan:CI", "Dervan:CS", "Dervan:CSB",
                                   "Dervan:PB"};
    const char* blockers[] = {"Dervan:PB", "Norvo Setup Program"};
    for (const char* name : blockers) {
        SCOPED_TRACE(name);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        for (const char* engineClass : engineClasses)
            UnregisterClassA(engineClass, instance);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = BlockerProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = name;
        ASSERT_NE(RegisterClassA(&windowClass), 0);

        std::vector<std::string> boxes;
        {
            DialogDriver driver([&](HWND box, int tick) {
                if (tick != 0)
                    return;
                boxes.push_back(ItemText(box, IDC_BOX_TEXT));
                Click(box, IDOK);
            });
            EXPECT_EQ(RunMainBlock(), 255);
        }
        EXPECT_TRUE(boxes.empty()) << "the main block went on to show \"" << boxes[0] << "\"";
    }
}

} // namespace
