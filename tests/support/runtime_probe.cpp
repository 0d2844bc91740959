// Runs one fatal scenario of the runtime helpers: RTPROBE SCENARIO RECORD_FILE.
// A hook, where the scenario installs one, writes the error kind it saw to RECORD_FILE.

#include <windows.h>

#include <new>
#include <stdio.h>
#include <string.h>

#include "support/memory.h"
#include "support/runtime.h"

static const char* g_recordPath;
static const size_t kImpossible = ~size_t(0) >> 2;
static char* volatile g_block; // keeps the compiler from dropping a new/delete pair

static void RecordingHook(int kind, void*)
{
    char text[32];
    int length = wsprintfA(text, "kind=%d", kind);
    HANDLE file = CreateFileA(g_recordPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(file, text, length, &written, nullptr);
    CloseHandle(file);
}

struct Abstract {
    Abstract();
    virtual ~Abstract() = default;
    virtual void Slot() = 0;
};
static void CallSlot(Abstract* object) { object->Slot(); }
// During the base constructor the slot is still abstract.
Abstract::Abstract() { CallSlot(this); }
struct Concrete : Abstract {
    void Slot() override {}
};

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* scenario = argv[1];
    g_recordPath = argv[2];
    if (strstr(scenario, "-hook") != nullptr)
        SetRunTimeErrorHook(RecordingHook);

    if (strcmp(scenario, "heap") == 0 || strcmp(scenario, "heap-hook") == 0) {
        HeapAllocate(kImpossible);
    } else if (strcmp(scenario, "new-heap-hook") == 0) {
        SelectAllocator(AllocatorProcessHeap);
        g_block = new char[kImpossible];
    } else if (strcmp(scenario, "new-builtin-hook") == 0) {
        g_block = new char[kImpossible];
    } else if (strcmp(scenario, "abstract-hook") == 0) {
        Concrete concrete;
    }
    return 0; // not reached by a fatal scenario
}
