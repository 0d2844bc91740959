// The debug dump PTBUGn.PTD, written when the user asks for it in the internal-error dialog.
// Its entries and records are in formats/debugdump/debug_dump_format.h; this build writes its
// own form of them, the i386 records or the x86_64 ones, filled from the system's structures
// of the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#include <tlhelp32.h>

#include "crash_handler.h"
#include "formats/debugdump/debug_dump_format.h"

#ifdef _WIN64
typedef DumpRecords64 NativeDumpRecords;
#else
typedef DumpRecords32 NativeDumpRecords;
#endif
typedef NativeDumpRecords::Pointer DumpPointer;
static_assert(sizeof(DumpPointer) == sizeof(void*), "a dump pointer holds an address");

enum {
    DumpContextSize = sizeof(NativeDumpRecords::Context),
    DumpProcessRecordSize = sizeof(NativeDumpRecords::ProcessRecord),
    DumpModuleRecordSize = sizeof(NativeDumpRecords::ModuleRecord),
};

// Asks for a description (dialog 10181, owned by the error dialog) and writes the dump to
// fault->DumpPath, then says so in a box. False when the user cancelled (nothing written),
// when the file could not be created (nothing shown) or when a write failed (an error box;
// the partial file stays).
bool WriteDebugDump(HWND errorDialog, FaultInfo* fault);
