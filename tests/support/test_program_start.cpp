// The product's own start-up, through the probe STARTPRB.EXE that starts on it as the programs
// that ship do.

#include <gtest/gtest.h>

#include "testbed.h"

class ProgramStartup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CopyFixture("STARTPRB.EXE", dir_ / "STARTPRB.EXE")); }
    DWORD Run(const char* arguments) { return RunProgram(dir_ / "STARTPRB.EXE", arguments); }

    ScratchDir dir_;
};

TEST_F(ProgramStartup, MemoryFunctionsAgreeWithByteByByteReferences)
{
    EXPECT_EQ(Run("memory"), 0u) << ReadTextFile(dir_ / "MEMORY.TXT");
}

// The exit functions run last registered first, the statics' destructors (registered while
// they were constructed) after those of WinMain; the exit code is WinMain's.
TEST_F(ProgramStartup, StaticsAndWinMainThenTheExitFunctions)
{
    EXPECT_EQ(Run("run  two words "), 7u);
    EXPECT_EQ(ReadTextFile(dir_ / "START.TXT"),
              "constructed=1\r\n"
              "instance=1\r\n"
              "command=run  two words \r\n"
              "show=10\r\n" // SW_SHOWDEFAULT: the starter named none
              "second\r\n"
              "first\r\n"
              "destructor\r\n");
}
