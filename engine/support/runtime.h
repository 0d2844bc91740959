// Fatal run-time errors: programming errors and exhausted memory end the program here.
// The crash handler installs the hook; without one (or when it returns) the process ends
// with the run-time error code as its exit code.
#pragma once

enum RunTimeErrorCode {
    RunErrorOutOfMemory = 203,
    RunErrorAbstractCall = 210,
    RunErrorBadRegistration = 212,   // stream type id 0 or registered twice
    RunErrorIndexOutOfRange = 213,   // collection error -1
    RunErrorCollectionOverflow = 214 // collection error -2
};

// Error kinds as the crash handler classifies faults (texts 31200 + kind); 0 is "Unknown".
enum ErrorKind {
    ErrorKindUnknown = 0,
    ErrorKindOutOfMemory = 1,
    ErrorKindRangeError = 4,
};

// kind: ErrorKind of the failure; address: where it was reported from.
typedef void (*RunTimeErrorHook)(int kind, void* address);

// Returns the hook that was installed before.
RunTimeErrorHook SetRunTimeErrorHook(RunTimeErrorHook hook);

int ErrorKindOfRunTimeError(int code);

// Reports through the hook, then ends the process with exit code `code`.
[[noreturn]] void RunTimeError(int code, void* address);
