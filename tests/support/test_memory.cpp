// The process-heap allocator, the allocator switch and the out-of-memory path.

#include <gtest/gtest.h>

#include <stdio.h>
#include <windows.h>

#include "support/memory.h"
#include "support/runtime.h"
#include "support/strings.h"
#include "testbed.h"

static bool InProcessHeap(void* block)
{
    return HeapValidate(GetProcessHeap(), 0, block) != 0;
}

TEST(Memory, HeapBlocks)
{
    char* block = (char*)HeapAllocate(65520);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(InProcessHeap(block));
    block[65519] = 1;
    char* bigger = (char*)HeapResize(block, 131072);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(bigger[65519], 1);
    HeapRelease(bigger);
    HeapRelease(nullptr);

    // A failed resize leaves the old block usable.
    block = (char*)HeapAllocate(16);
    EXPECT_EQ(HeapResize(block, ~size_t(0) >> 1), nullptr);
    block[15] = 2;
    HeapRelease(block);
}

TEST(Memory, SelectAllocatorRoutesNewAndStrDuplicate)
{
    // Nothing in here may allocate through a test macro while the switch is thrown.
    int initial = SelectAllocator(AllocatorUnchanged);
    int previous = SelectAllocator(AllocatorProcessHeap);
    int* object = new int(7);
    char* copy = StrDuplicate("routed");
    bool objectInHeap = InProcessHeap(object);
    bool copyInHeap = InProcessHeap(copy);
    delete object;
    StrRelease(copy);
    int whileSwitched = SelectAllocator(previous);

    object = new int(8);
    copy = StrDuplicate("built-in");
    bool objectOutside = !InProcessHeap(object);
    bool copyOutside = !InProcessHeap(copy);
    delete object;
    StrRelease(copy);

    EXPECT_EQ(initial, AllocatorBuiltIn);
    EXPECT_EQ(previous, AllocatorBuiltIn);
    EXPECT_EQ(whileSwitched, AllocatorProcessHeap);
    EXPECT_TRUE(objectInHeap);
    EXPECT_TRUE(copyInHeap);
    EXPECT_TRUE(objectOutside);
    EXPECT_TRUE(copyOutside);
    EXPECT_EQ(SelectAllocator(7), AllocatorBuiltIn); // an unknown kind changes nothing
    EXPECT_EQ(SelectAllocator(AllocatorUnchanged), AllocatorBuiltIn);
}

// Fatal paths end the process, so each runs in the probe program, copied to a scratch folder.
TEST(Memory, FatalErrorsReportThroughTheHookThenEndTheProcess)
{
    struct Case {
        const char* scenario;
        DWORD exitCode;
        const char* record; // what the hook saw; empty when no hook was installed
    } cases[] = {
        {"heap", 203, ""},
        {"heap-hook", 203, "kind=1"},
        {"new-heap-hook", 203, "kind=1"},
        {"new-builtin-hook", 203, "kind=1"},
        {"abstract-hook", 210, "kind=0"},
    };
    ScratchDir dir;
    ASSERT_TRUE(CopyFixture("RTPROBE.EXE", dir / "RTPROBE.EXE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::string record = dir / "RECORD.TXT";
        DeleteFileA(record.c_str());
        DWORD exitCode = RunProgram(dir / "RTPROBE.EXE", std::string(c.scenario) + " " + record);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(ReadTextFile(record), c.record);
    }
}
