// The single path of every fatal run-time error, and the C++ runtime's pure-virtual trap.

#include "runtime.h"

#include <windows.h>

static RunTimeErrorHook g_runTimeErrorHook;

RunTimeErrorHook SetRunTimeErrorHook(RunTimeErrorHook hook)
{
    RunTimeErrorHook previous = g_runTimeErrorHook;
    g_runTimeErrorHook = hook;
    return previous;
}

int ErrorKindOfRunTimeError(int code)
{
    switch (code) {
    case RunErrorOutOfMemory:
        return ErrorKindOutOfMemory;
    case RunErrorIndexOutOfRange:
        return ErrorKindRangeError;
    default:
        return ErrorKindUnknown;
    }
}

void RunTimeError(int code, void* address)
{
    if (g_runTimeErrorHook != nullptr)
        g_runTimeErrorHook(ErrorKindOfRunTimeError(code), address);
    ExitProcess((UINT)code);
}

// An abstract slot called through a half-built or half-destroyed object lands here.
extern "C" void __cxa_pure_virtual()
{
    RunTimeError(RunErrorAbstractCall, __builtin_return_address(0));
}

extern "C" void __cxa_deleted_virtual()
{
    RunTimeError(RunErrorAbstractCall, __builtin_return_address(0));
}
