// Programming errors in the kit end the program through the run-time error path: each runs
// in the probe program, copied to a scratch folder, and is seen by its exit code and hook.

#include <gtest/gtest.h>

#include "testbed.h"

TEST(KitFatalErrors, EndTheProgramThroughTheHook)
{
    struct Case {
        const char* scenario;
        DWORD exitCode;
        const char* record; // the error kind the hook saw; empty when it was not called
    } cases[] = {
        {"at-negative", 213, "kind=4"},
        {"at-count", 213, "kind=4"},
        {"insert-beyond", 213, "kind=4"},
        {"delete-absent", 213, "kind=4"},
        {"full-delta-0", 214, "kind=0"},
        {"limit-too-big", 214, "kind=0"},
        {"type-zero", 212, "kind=0"},
        {"type-twice", 212, "kind=0"},
        {"abstract-node", 210, "kind=0"},
        {"none", 0, ""},
    };
    ScratchDir dir;
    ASSERT_TRUE(CopyFixture("OBJPROBE.EXE", dir / "OBJPROBE.EXE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::string record = dir / "RECORD.TXT";
        WriteTextFile(record, "");
        EXPECT_EQ(RunProgram(dir / "OBJPROBE.EXE", std::string(c.scenario) + " " + record),
                  c.exitCode);
        EXPECT_EQ(ReadTextFile(record), c.record);
    }
}
