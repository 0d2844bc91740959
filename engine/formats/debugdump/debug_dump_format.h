// The debug dump PTBUGn.PTD: a resource file (objects/resource_format.h) beside the engine,
// written by the crash handler (crash/debug_dump.h) when the user asks for it, read by
// norpack's inspector. Every record is declared here, with fixed-width little-endian fields;
// the crash side fills them from the system's structures, which have the same bytes.
//
// Content version 0x0101 (DumpContentVersion), then these entries in this order
// (EntryVersion: the records in the entry, else 0):
//
//   .usercomment  CompactStr: the user's description (at most 299 characters)
//   .username     CompactStr RegisteredOwner | CompactStr RegisteredOrganization
//   .userdate     DumpSystemTime, UTC
//   .descr        CompactStr: the dialog's description | an empty CompactStr (byte 0)
//   .regs         DumpContext32 | DumpContext64
//   .code         DumpCodeSize bytes from the error address - DumpCodeBefore; empty when
//                 that range cannot be read
//   .maindata     pointer: the engine's module handle | per read-write section of its image:
//                 DumpSectionHeader, then VirtualSize bytes of the section
//   .curmoddata   the same for the fault module; only when that is not the engine
//   .stack        DumpStackHead (base, size) | size bytes: the faulting thread's stack region
//                 from the queried address on
//   .exceptinfo   DumpExceptInfo: DumpException | i32 error kind | pointer error address
//   .processes    per process: DumpProcessRecord: DumpProcessEntry | DumpFileVersion (zeros
//                 without one) | u16 16 | 16 zero bytes
//   .modules      per module of the engine's process: DumpModuleRecord: DumpModuleEntry |
//                 DumpFileVersion (or zeros) | the file's last-write FILETIME in local time |
//                 u32 low size (12 zero bytes when no such file)
//
// Two forms, by the build that wrote the dump, told apart by the size of .regs:
//
//                  pointer  .regs  DumpException  DumpProcessEntry  DumpModuleEntry
//   i386 (..32)    4        204    80             296               548
//   x86_64 (..64)  8        1232   152            304               568
//
// The entries, their order and every other record are the same in both.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "objects/stream.h"

constexpr char DumpUserCommentKey[] = ".usercomment";
constexpr char DumpUserNameKey[] = ".username";
constexpr char DumpUserDateKey[] = ".userdate";
constexpr char DumpDescriptionKey[] = ".descr";
constexpr char DumpRegistersKey[] = ".regs";
constexpr char DumpCodeKey[] = ".code";
constexpr char DumpMainDataKey[] = ".maindata";
constexpr char DumpFaultModuleDataKey[] = ".curmoddata";
constexpr char DumpStackKey[] = ".stack";
constexpr char DumpExceptInfoKey[] = ".exceptinfo";
constexpr char DumpProcessesKey[] = ".processes";
constexpr char DumpModulesKey[] = ".modules";

enum {
    DumpContentVersion = 0x0101,
    DumpCommentSize = 300, // 299 characters and the terminator
    DumpCodeBefore = 128,
    DumpCodeSize = 256,
    DumpProcessTailLength = 16,
    DumpNameSize = 260,       // a file name or path of the process and module records
    DumpModuleNameSize = 256, // a module's name
};

#pragma pack(push, 1)

struct DumpSystemTime {
    uint16_t Year, Month, DayOfWeek, Day, Hour, Minute, Second, Milliseconds;
};
static_assert(sizeof(DumpSystemTime) == 16, "the .userdate record");

enum : uint32_t { DumpFileVersionSignature = 0xFEEF04BD };

// A file's fixed version information; all zeros for a file without one.
struct DumpFileVersion {
    uint32_t Signature; // DumpFileVersionSignature
    uint32_t StructureVersion;
    uint32_t FileVersionHigh, FileVersionLow; // major << 16 | minor, build << 16 | revision
    uint32_t ProductVersionHigh, ProductVersionLow;
    uint32_t FlagsMask, Flags, System, Type, Subtype, DateHigh, DateLow;
};
static_assert(sizeof(DumpFileVersion) == 52, "a file version record");

struct DumpSectionHeader {
    char Name[8]; // not terminated when eight characters long
    uint32_t VirtualSize;
    uint32_t VirtualAddress;
    uint32_t RawSize, RawPosition, RelocationsPosition, LineNumbersPosition;
    uint16_t Relocations, LineNumbers;
    uint32_t Characteristics;
};
static_assert(sizeof(DumpSectionHeader) == 40, "a section header of .maindata");

// ---- i386 --------------------------------------------------------------------------------

struct DumpContext32 {
    uint32_t ContextFlags;
    uint32_t Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
    uint8_t FloatSave[112];
    uint32_t SegGs, SegFs, SegEs, SegDs;
    uint32_t Edi, Esi, Ebx, Edx, Ecx, Eax, Ebp, Eip;
    uint32_t SegCs, EFlags, Esp, SegSs;
};
static_assert(sizeof(DumpContext32) == 204, "the i386 registers, without the extended ones");

struct DumpException32 {
    uint32_t Code, Flags;
    uint32_t Record, Address;
    uint32_t ParameterCount;
    uint32_t Parameters[15];
};
static_assert(sizeof(DumpException32) == 80, "the i386 exception record");

struct DumpExceptInfo32 {
    DumpException32 Exception;
    int32_t Kind;
    uint32_t ErrorAddress;
};
static_assert(sizeof(DumpExceptInfo32) == 88, "the i386 .exceptinfo");

struct DumpStackHead32 {
    uint32_t Base, Size;
};
static_assert(sizeof(DumpStackHead32) == 8, "the i386 .stack's start");

struct DumpProcessEntry32 {
    uint32_t Size, Usage, ProcessId, DefaultHeapId, ModuleId, Threads, ParentProcessId;
    int32_t PriorityBase;
    uint32_t Flags;
    char ExeFile[DumpNameSize];
};
static_assert(sizeof(DumpProcessEntry32) == 296, "the i386 process entry");

struct DumpProcessRecord32 {
    DumpProcessEntry32 Process;
    DumpFileVersion Version;
    uint16_t TailLength; // DumpProcessTailLength
    uint8_t Tail[DumpProcessTailLength];
};
static_assert(sizeof(DumpProcessRecord32) == 366, "an i386 record of .processes");

struct DumpModuleEntry32 {
    uint32_t Size, ModuleId, ProcessId, GlobalUsage, ProcessUsage;
    uint32_t BaseAddress, BaseSize, Module;
    char ModuleName[DumpModuleNameSize];
    char ExePath[DumpNameSize];
};
static_assert(sizeof(DumpModuleEntry32) == 548, "the i386 module entry");

struct DumpModuleRecord32 {
    DumpModuleEntry32 Module;
    DumpFileVersion Version;
    uint32_t FileTimeLow, FileTimeHigh; // local time
    uint32_t FileSize;
};
static_assert(sizeof(DumpModuleRecord32) == 612, "an i386 record of .modules");

// ---- x86_64 ------------------------------------------------------------------------------

struct DumpContext64 {
    uint64_t HomeArea[6];
    uint32_t ContextFlags, MxCsr;
    uint16_t SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
    uint32_t EFlags;
    uint64_t Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
    uint64_t Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    uint64_t Rip;
    uint8_t FloatAndVectorState[512 + 26 * 16];
    uint64_t VectorControl, DebugControl;
    uint64_t LastBranchToRip, LastBranchFromRip, LastExceptionToRip, LastExceptionFromRip;
};
static_assert(sizeof(DumpContext64) == 1232, "the x86_64 registers");

struct DumpException64 {
    uint32_t Code, Flags;
    uint64_t Record, Address;
    uint32_t ParameterCount;
    uint32_t Unused;
    uint64_t Parameters[15];
};
static_assert(sizeof(DumpException64) == 152, "the x86_64 exception record");

struct DumpExceptInfo64 {
    DumpException64 Exception;
    int32_t Kind;
    uint64_t ErrorAddress;
};
static_assert(sizeof(DumpExceptInfo64) == 164, "the x86_64 .exceptinfo");

struct DumpStackHead64 {
    uint64_t Base, Size;
};
static_assert(sizeof(DumpStackHead64) == 16, "the x86_64 .stack's start");

struct DumpProcessEntry64 {
    uint32_t Size, Usage, ProcessId, Unused;
    uint64_t DefaultHeapId;
    uint32_t ModuleId, Threads, ParentProcessId;
    int32_t PriorityBase;
    uint32_t Flags;
    char ExeFile[DumpNameSize];
};
static_assert(sizeof(DumpProcessEntry64) == 304, "the x86_64 process entry");

struct DumpProcessRecord64 {
    DumpProcessEntry64 Process;
    DumpFileVersion Version;
    uint16_t TailLength; // DumpProcessTailLength
    uint8_t Tail[DumpProcessTailLength];
};
static_assert(sizeof(DumpProcessRecord64) == 374, "an x86_64 record of .processes");

struct DumpModuleEntry64 {
    uint32_t Size, ModuleId, ProcessId, GlobalUsage, ProcessUsage, Unused1;
    uint64_t BaseAddress;
    uint32_t BaseSize, Unused2;
    uint64_t Module;
    char ModuleName[DumpModuleNameSize];
    char ExePath[DumpNameSize];
    uint32_t Unused3;
};
static_assert(sizeof(DumpModuleEntry64) == 568, "the x86_64 module entry");

struct DumpModuleRecord64 {
    DumpModuleEntry64 Module;
    DumpFileVersion Version;
    uint32_t FileTimeLow, FileTimeHigh; // local time
    uint32_t FileSize;
};
static_assert(sizeof(DumpModuleRecord64) == 632, "an x86_64 record of .modules");

#pragma pack(pop)

// The records of one form, for the writer that picks its build's.
struct DumpRecords32 {
    typedef uint32_t Pointer;
    typedef DumpContext32 Context;
    typedef DumpException32 Exception;
    typedef DumpExceptInfo32 ExceptInfo;
    typedef DumpStackHead32 StackHead;
    typedef DumpProcessEntry32 ProcessEntry;
    typedef DumpProcessRecord32 ProcessRecord;
    typedef DumpModuleEntry32 ModuleEntry;
    typedef DumpModuleRecord32 ModuleRecord;
};
struct DumpRecords64 {
    typedef uint64_t Pointer;
    typedef DumpContext64 Context;
    typedef DumpException64 Exception;
    typedef DumpExceptInfo64 ExceptInfo;
    typedef DumpStackHead64 StackHead;
    typedef DumpProcessEntry64 ProcessEntry;
    typedef DumpProcessRecord64 ProcessRecord;
    typedef DumpModuleEntry64 ModuleEntry;
    typedef DumpModuleRecord64 ModuleRecord;
};

// ---- Writing -----------------------------------------------------------------------------

// A record as it is stored: its bytes.
template <class Record>
void WriteDumpRecord(Stream& out, const Record& record)
{
    out.Write(&record, sizeof(record));
}
void WriteDumpZeros(Stream& out, uint32_t count);
// A process record's end after its file version: u16 16, then 16 zero bytes.
void WriteDumpProcessTail(Stream& out);
// A module record's end after its file version.
void WriteDumpModuleTail(Stream& out, uint32_t fileTimeLow, uint32_t fileTimeHigh,
                         uint32_t fileSize);

// ---- Reading -----------------------------------------------------------------------------

// A register of the stored register record, by name, where and how wide.
struct DumpRegister {
    const char* Name;
    uint32_t Offset;
    uint32_t Width; // bytes
};

// One form's record sizes and the places of the fields a reader looks at, all taken from the
// records above.
struct DumpRecordForm {
    const char* Name; // "i386", "x86_64"
    size_t Pointer;
    size_t Context, ExceptInfo, StackHead, ProcessRecord, ModuleRecord;
    size_t StackPointer, InstructionPointer; // in the register record
    const char* InstructionPointerName;      // "EIP", "RIP"
    // In .exceptinfo.
    size_t ExceptionAddress, ParameterCount, Parameters, Kind, ErrorAddress;
    // In a process record.
    size_t ProcessId, Threads, ParentId, Priority, ExeFile, ProcessVersion;
    // In a module record.
    size_t ModuleBase, ModuleSize, ModulePath, ModuleVersion, ModuleFileTime, ModuleFileSize;
    // The registers a reader shows, in the order it shows them.
    const DumpRegister* Registers;
    size_t RegisterCount;
};

extern const DumpRecordForm DumpFormI386;
extern const DumpRecordForm DumpFormX64;
// The form whose register record has contextSize bytes; null for none.
const DumpRecordForm* DumpFormOfContext(size_t contextSize);

// The little-endian number of width bytes (at most 8) at bytes; the caller has checked the
// bounds.
uint64_t DumpNumber(const uint8_t* bytes, size_t width);
// The version parts (major, minor, build, revision) of a stored DumpFileVersion; false for
// the zeros of a file without one.
bool ReadDumpFileVersion(const uint8_t* bytes, uint16_t parts[4]);
// A stored DumpSystemTime.
DumpSystemTime ReadDumpSystemTime(const uint8_t* bytes);
// A stored DumpSectionHeader's VirtualSize and VirtualAddress.
uint32_t DumpSectionSize(const uint8_t* header);
uint32_t DumpSectionAddress(const uint8_t* header);
