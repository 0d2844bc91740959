// The debug dump PTBUGn.PTD: a resource file (objects/resource_format.h) beside the engine,
// written when the user asks for it in the internal-error dialog.
//
// Version marker 0x0101, then these entries in this order (EntryVersion: the records in it,
// else 0). Records are the system's structures as raw little-endian bytes.
//
//   .usercomment  CompactStr: the user's description (at most 299 characters)
//   .username     CompactStr RegisteredOwner, CompactStr RegisteredOrganization
//   .userdate     SYSTEMTIME, UTC
//   .descr        CompactStr: the dialog's description; then an empty CompactStr (byte 0)
//   .regs         CONTEXT (DumpContextSize bytes)
//   .code         DumpCodeSize bytes from the error address - DumpCodeBefore; empty when
//                 that range cannot be read
//   .maindata     DumpPointer: the engine's module handle; per read-write section of its
//                 image: IMAGE_SECTION_HEADER, then VirtualSize bytes of the section
//   .curmoddata   the same for the fault module; only when that is not the engine
//   .stack        DumpPointer BaseAddress, DumpPointer RegionSize, then RegionSize bytes: the
//                 stack region of the faulting thread from the queried address on
//   .exceptinfo   EXCEPTION_RECORD, u32 error kind, DumpPointer error address
//   .processes    per process of a process snapshot: PROCESSENTRY32, VS_FIXEDFILEINFO of its
//                 file (zeros without one), u16 16, 16 zero bytes
//   .modules      per module of the engine's process: MODULEENTRY32, VS_FIXEDFILEINFO (or
//                 zeros), the file's last-write FILETIME in local time and u32 low size
//                 (12 zero bytes when no such file)
//
// The i386 build writes the Windows 95 records: CONTEXT 204 bytes (without the extended
// registers), EXCEPTION_RECORD 80, PROCESSENTRY32 296, MODULEENTRY32 548, DumpPointer 4.
// The x86_64 build writes its own: CONTEXT 1232, EXCEPTION_RECORD 152, PROCESSENTRY32 304,
// MODULEENTRY32 568, DumpPointer 8. The entries, their order and the rest are the same.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>
#include <tlhelp32.h>

#include "crash_handler.h"

enum {
    DumpContentVersion = 0x0101,
    DumpCommentSize = 300, // 299 characters and the terminator
    DumpCodeBefore = 128,
    DumpCodeSize = 256,
};

#ifdef _WIN64
typedef uint64_t DumpPointer;
enum { DumpContextSize = sizeof(CONTEXT) };
static_assert(sizeof(CONTEXT) == 1232, "the x86_64 CONTEXT");
static_assert(sizeof(EXCEPTION_RECORD) == 152, "the x86_64 EXCEPTION_RECORD");
static_assert(sizeof(PROCESSENTRY32) == 304, "the x86_64 PROCESSENTRY32");
static_assert(sizeof(MODULEENTRY32) == 568, "the x86_64 MODULEENTRY32");
#else
typedef uint32_t DumpPointer;
enum { DumpContextSize = offsetof(CONTEXT, ExtendedRegisters) };
static_assert(DumpContextSize == 204, "the i386 CONTEXT without its extended registers");
static_assert(sizeof(EXCEPTION_RECORD) == 80, "the i386 EXCEPTION_RECORD");
static_assert(sizeof(PROCESSENTRY32) == 296, "the i386 PROCESSENTRY32");
static_assert(sizeof(MODULEENTRY32) == 548, "the i386 MODULEENTRY32");
#endif
static_assert(sizeof(DumpPointer) == sizeof(void*), "a dump pointer holds an address");
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME");
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO");
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40, "IMAGE_SECTION_HEADER");
static_assert(sizeof(FILETIME) == 8, "FILETIME");

enum {
    DumpProcessRecordSize = sizeof(PROCESSENTRY32) + sizeof(VS_FIXEDFILEINFO) + 2 + 16,
    DumpModuleRecordSize = sizeof(MODULEENTRY32) + sizeof(VS_FIXEDFILEINFO) + 8 + 4,
};

// Asks for a description (dialog 10181, owned by the error dialog) and writes the dump to
// fault->DumpPath, then says so in a box. False when the user cancelled (nothing written),
// when the file could not be created (nothing shown) or when a write failed (an error box;
// the partial file stays).
bool WriteDebugDump(HWND errorDialog, FaultInfo* fault);
