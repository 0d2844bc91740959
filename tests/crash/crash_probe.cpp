// CRASHPRB.EXE SCENARIO: installs the crash handler as the engine does first thing, binds the
// process walks as the engine's start-up checks do, then faults once, the way SCENARIO says.
// Before the fault it writes PROBE.TXT into its current folder: its image's base and size, and the
// address of the function that faults (0 when the fault is not in a function of its own).

#include <windows.h>

#include <string.h>

#include "crash/crash_handler.h"
#include "crash/toolhelp.h"
#include "objects/collection.h"
#include "support/memory.h"

static int* volatile g_nullPointer;
static void (*volatile g_nullFunction)();
static volatile int g_zero;
static volatile int g_sink;
static volatile bool g_faultAtExit;

// The engine's statics end with the runtime's shutdown; one of them faulting there must not
// bring the dialog back.
static struct ExitFault {
    ~ExitFault()
    {
        if (!g_faultAtExit)
            return;
        // Tells the test that the shutdown came this far.
        CloseHandle(CreateFileA("EXIT.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        *g_nullPointer = 2;
    }
} g_exitFault;

__attribute__((noinline)) static void WriteToNull()
{
    *g_nullPointer = 1;
}

__attribute__((noinline)) static void DivideByZero()
{
    g_sink = 100 / g_zero;
}

static DWORD WINAPI FaultingThread(void*)
{
    WriteToNull();
    return 0;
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

typedef void(WINAPI* FillMemoryFunction)(void* destination, SIZE_T length, BYTE fill);

static void WriteRecord(const void* function)
{
    const BYTE* base = (const BYTE*)GetModuleHandleA(nullptr);
    const IMAGE_NT_HEADERS* nt =
        (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    char text[200];
    int length = wsprintfA(text, "base=%p\r\nsize=%lX\r\nfunction=%p\r\n", base,
                           nt->OptionalHeader.SizeOfImage, function);
    HANDLE file = CreateFileA("PROBE.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(file, text, (DWORD)length, &written, nullptr);
    CloseHandle(file);
}

static bool Is(const char* scenario, const char* name)
{
    return strcmp(scenario, name) == 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    InstallCrashHandler();
    const char* scenario = commandLine;
    if (!Is(scenario, "unbound")) {
        BindToolhelp();
        UnbindToolhelp();
    }

    if (Is(scenario, "write0") || Is(scenario, "unbound") || Is(scenario, "exitfault")) {
        g_faultAtExit = Is(scenario, "exitfault");
        WriteRecord((const void*)WriteToNull);
        WriteToNull();
    } else if (Is(scenario, "thread")) {
        WriteRecord((const void*)WriteToNull);
        HANDLE thread = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
    } else if (Is(scenario, "nullcall")) {
        WriteRecord(nullptr);
        g_nullFunction();
    } else if (Is(scenario, "divzero")) {
        WriteRecord((const void*)DivideByZero);
        DivideByZero();
    } else if (Is(scenario, "stack")) {
        // Reported as the system reports an overflow, but with stack to spare: under Wine a
        // real overflow leaves too little for the exception to reach any handler.
        WriteRecord(nullptr);
        RaiseException(EXCEPTION_STACK_OVERFLOW, 0, 0, nullptr);
    } else if (Is(scenario, "heap")) {
        WriteRecord(nullptr);
        HeapAllocate(~size_t(0) >> 2);
    } else if (Is(scenario, "index")) {
        WriteRecord(nullptr);
        Collection collection(4, 4);
        collection.At(3);
    } else if (Is(scenario, "purevirtual")) {
        WriteRecord(nullptr);
        Concrete concrete;
    } else if (Is(scenario, "raise")) {
        WriteRecord(nullptr);
        RaiseException(0xC0000135, 0, 0, nullptr);
    } else if (Is(scenario, "dllfault")) {
        WriteRecord(nullptr);
        FillMemoryFunction fill =
            (FillMemoryFunction)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                      "RtlFillMemory");
        fill(nullptr, 16, 0xCC);
    } else {
        return 2;
    }
    return 0; // not reached by a fault
}
