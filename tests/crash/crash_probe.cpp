// CRASHPRB.EXE SCENARIO: installs the crash handler as the engine does first thing, binds the
// process walks as the engine's start-up checks do, then faults once, the way SCENARIO says.
// Before the fault it writes PROBE.TXT into its current folder: its image's base and size, and the
// address of the function that faults (0 when the fault is not in a function of its own).
// It starts as the engine does, on the product's own start-up without the C runtime.

#include <windows.h>

#include "crash/crash_handler.h"
#include "crash/toolhelp.h"
#include "objects/collection.h"
#include "support/memory.h"
#include "support/strings.h"

static int* volatile g_nullPointer;
static void (*volatile g_nullFunction)();
// mov [0], eax: a write to address 0, the same bytes in 32-bit and in 64-bit code.
static const BYTE kWriteToNullCode[] = {0x89, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00};

// A writable section of its own, one page, that the "guarded" scenario makes unreadable: the
// dump copies every writable section of the program and cannot write this one.
__attribute__((section(".guard"), aligned(4096))) static volatile char g_guarded[4096] = {1};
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
    return StrCompare(scenario, name) == 0;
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
    } else if (Is(scenario, "unreadable")) {
        // Code that faults at the start of a page whose page before is reserved and never
        // committed: the 128 bytes the dump copies from before the address cannot be read.
        // (A call to an unmapped address does not do it under 32-bit Wine: its 16-bit kernel
        // reads the instruction there and faults in its own code instead.)
        BYTE* region = (BYTE*)VirtualAlloc(nullptr, 0x2000, MEM_RESERVE, PAGE_NOACCESS);
        BYTE* code = region != nullptr
            ? (BYTE*)VirtualAlloc(region + 0x1000, 0x1000, MEM_COMMIT, PAGE_READWRITE)
            : nullptr;
        DWORD previous;
        if (code == nullptr)
            return 3;
        CopyMemory(code, kWriteToNullCode, sizeof(kWriteToNullCode));
        if (!VirtualProtect(code, 0x1000, PAGE_EXECUTE_READ, &previous))
            return 3;
        FlushInstructionCache(GetCurrentProcess(), code, sizeof(kWriteToNullCode));
        WriteRecord(code);
        ((void (*)())code)();
    } else if (Is(scenario, "guarded")) {
        DWORD previous;
        if (!VirtualProtect((void*)g_guarded, sizeof(g_guarded), PAGE_NOACCESS, &previous))
            return 3;
        WriteRecord((const void*)WriteToNull);
        WriteToNull();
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
