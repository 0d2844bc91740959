// The two hooks: the unhandled-exception filter for processor faults on any thread, and the
// run-time error hook of engine/support.

#include "crash_handler.h"

#include "support/runtime.h"

int ErrorKindOfException(DWORD code)
{
    static const struct {
        DWORD code;
        int kind;
    } kinds[] = {
        {EXCEPTION_ACCESS_VIOLATION, 11},
        {EXCEPTION_IN_PAGE_ERROR, 22},
        {EXCEPTION_ILLEGAL_INSTRUCTION, 21},
        {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 4},
        {EXCEPTION_FLT_DENORMAL_OPERAND, 9},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, 7},
        {EXCEPTION_FLT_INEXACT_RESULT, 6},
        {EXCEPTION_FLT_INVALID_OPERATION, 6},
        {EXCEPTION_FLT_OVERFLOW, 8},
        {EXCEPTION_FLT_STACK_CHECK, 6},
        {EXCEPTION_FLT_UNDERFLOW, 9},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, 3},
        {EXCEPTION_INT_OVERFLOW, 5},
        {EXCEPTION_PRIV_INSTRUCTION, 12},
        {EXCEPTION_STACK_OVERFLOW, 14},
        {CONTROL_C_EXIT, 13},
    };
    for (const auto& entry : kinds) {
        if (entry.code == code)
            return entry.kind;
    }
    return 23;
}

// Marks the threads that are inside the crash handler. A fault on such a thread (in the
// dialog, the dump, or the shutdown that follows) would open the dialog again inside itself,
// or run the runtime's shutdown twice: the process ends at once instead.
static DWORD g_handlerSlot = TLS_OUT_OF_INDEXES;

static void EnterCrashHandler()
{
    if (g_handlerSlot == TLS_OUT_OF_INDEXES)
        return;
    if (TlsGetValue(g_handlerSlot) != nullptr)
        ExitProcess(1);
    TlsSetValue(g_handlerSlot, (void*)1);
}

static void* StackPointerOf(const CONTEXT* context)
{
#ifdef _WIN64
    return (void*)context->Rsp;
#else
    return (void*)(ULONG_PTR)context->Esp;
#endif
}

struct StackOverflowFault {
    EXCEPTION_POINTERS* pointers;
};

static DWORD WINAPI StackOverflowFaultThread(void* parameter)
{
    EnterCrashHandler();
    EXCEPTION_POINTERS* pointers = ((StackOverflowFault*)parameter)->pointers;
    ShowFaultDialog(ErrorKindOfException(pointers->ExceptionRecord->ExceptionCode),
                    pointers->ExceptionRecord->ExceptionAddress, pointers->ExceptionRecord,
                    pointers->ContextRecord, StackPointerOf(pointers->ContextRecord));
}

#ifndef _WIN64
static EXCEPTION_DISPOSITION NTAPI EndOnNestedFault(EXCEPTION_RECORD* record, void*, CONTEXT*,
                                                    void*)
{
    if (record->ExceptionFlags & EXCEPTION_UNWIND)
        return ExceptionContinueSearch;
    ExitProcess(1);
}
#endif

static LONG WINAPI ProcessorExceptionHook(EXCEPTION_POINTERS* pointers)
{
#ifndef _WIN64
    // A fault while this filter runs (in the dialog, the dump, the shutdown) is a nested
    // exception: i386 Windows skips every frame up to the one whose filter is running, so the
    // filter never sees it and the system's own box would end the process. A frame of this
    // filter's ends it as EnterCrashHandler does. It stays on the chain: the filter does not
    // return.
    EXCEPTION_REGISTRATION_RECORD nested;
    nested.Next = (EXCEPTION_REGISTRATION_RECORD*)__readfsdword(0);
    nested.Handler = EndOnNestedFault;
    __writefsdword(0, (DWORD)(ULONG_PTR)&nested);
#endif
    EnterCrashHandler();
    EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
        // The faulting thread has no stack left for a dialog: show it from a fresh thread,
        // which ends the process.
        StackOverflowFault fault = {pointers};
        DWORD threadId;
        HANDLE thread = CreateThread(nullptr, 0, StackOverflowFaultThread, &fault, 0, &threadId);
        if (thread != nullptr)
            WaitForSingleObject(thread, INFINITE);
        ExitProcess(1);
    }
    ShowFaultDialog(ErrorKindOfException(record->ExceptionCode), record->ExceptionAddress,
                    record, pointers->ContextRecord);
}

static void RunTimeFailureHook(int kind, void* address)
{
    EnterCrashHandler();
    ShowFaultDialog(kind, address, nullptr, nullptr);
}

void InstallCrashHandler()
{
    if (g_handlerSlot == TLS_OUT_OF_INDEXES)
        g_handlerSlot = TlsAlloc();
    SetUnhandledExceptionFilter(ProcessorExceptionHook);
    SetRunTimeErrorHook(RunTimeFailureHook);
}
