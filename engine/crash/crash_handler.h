// The crash handler: every processor fault and fatal run-time error of the engine ends in the
// internal-error dialog (or, out of memory, in a fixed box) and then exit code 1.
#pragma once

#include <windows.h>

enum {
    DumpPathSize = 264,
    DescriptionSize = 256, // the fault's description: control 101 and the dump's ".descr"
};

// What the error dialog and the debug dump know of a fault.
struct FaultInfo {
    EXCEPTION_RECORD* Record;
    CONTEXT* Context;
    int Kind;          // ErrorKind: texts 31200 + kind
    void* Address;     // the faulting instruction, or where a run-time error was reported
    char DumpPath[DumpPathSize]; // chosen when the dialog opens; empty when no name fits
    HMODULE FaultModule; // module holding Address; the engine's own when none does
    // An address on the faulting thread's stack when the dialog runs on another thread (a
    // stack overflow); null when the dialog runs on the faulting thread itself.
    void* FaultStack;
};

// Installs the processor-exception hook (all threads) and the run-time error hook. First
// thing at start-up.
void InstallCrashHandler();

// Error kind of a processor exception code; 23 "External exception" for codes not listed.
int ErrorKindOfException(DWORD code);

// The common end of both hooks. record and context are null for a run-time error; faultStack
// as in FaultInfo. Shows the dialog (or the out-of-memory box), then exit code 1.
[[noreturn]] void ShowFaultDialog(int kind, void* address, EXCEPTION_RECORD* record,
                                  CONTEXT* context, void* faultStack = nullptr);
