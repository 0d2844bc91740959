// The debug dump's record forms and readers (layout in debug_dump_format.h), for the
// programs that look into a dump; the engine only writes.

#include "debug_dump_format.h"

// Describes the two dump forms as tables of sizes, offsets and registers, and decodes stored
// fields from raw bytes. A program passes the size of .regs to DumpFormOfContext, finds fields
// through the DumpRecordForm it gets back, and takes their values with DumpNumber. File versions,
// times and section headers are the same in both forms, so their readers need only a pointer. No
// reader here checks bounds; the caller must hold the whole record. The macro takes a register's
// offset and width from its field, so the tables follow the structs.
#define DUMP_REGISTER(form, name, field) \
    {name, (uint32_t)offsetof(form, field), (uint32_t)sizeof(((form*)nullptr)->field)}

namespace {

// The order is that of display, not of storage: EAX comes first although its field lies at offset
// 176. The segment fields are 4 bytes wide, so their entries give the width 2 by hand; the low
// half comes first in little-endian order, so the field's own offset still serves.
const DumpRegister kI386Registers[] = {
    DUMP_REGISTER(DumpContext32, "EAX", Eax), DUMP_REGISTER(DumpContext32, "EBX", Ebx),
    DUMP_REGISTER(DumpContext32, "ECX", Ecx), DUMP_REGISTER(DumpContext32, "EDX", Edx),
    DUMP_REGISTER(DumpContext32, "ESI", Esi), DUMP_REGISTER(DumpContext32, "EDI", Edi),
    DUMP_REGISTER(DumpContext32, "EBP", Ebp), DUMP_REGISTER(DumpContext32, "ESP", Esp),
    DUMP_REGISTER(DumpContext32, "EIP", Eip), DUMP_REGISTER(DumpContext32, "EFLAGS", EFlags),
    // The segment registers are shown in their 16 bits.
    {"CS", (uint32_t)offsetof(DumpContext32, SegCs), 2},
    {"SS", (uint32_t)offsetof(DumpContext32, SegSs), 2},
    {"DS", (uint32_t)offsetof(DumpContext32, SegDs), 2},
    {"ES", (uint32_t)offsetof(DumpContext32, SegEs), 2},
    {"FS", (uint32_t)offsetof(DumpContext32, SegFs), 2},
    {"GS", (uint32_t)offsetof(DumpContext32, SegGs), 2},
    DUMP_REGISTER(DumpContext32, "DR0", Dr0), DUMP_REGISTER(DumpContext32, "DR1", Dr1),
    DUMP_REGISTER(DumpContext32, "DR2", Dr2), DUMP_REGISTER(DumpContext32, "DR3", Dr3),
    DUMP_REGISTER(DumpContext32, "DR6", Dr6), DUMP_REGISTER(DumpContext32, "DR7", Dr7),
    DUMP_REGISTER(DumpContext32, "ContextFlags", ContextFlags),
};

// The segment fields of this record are 2 bytes wide themselves, so the macro fits them too.
// Widths differ within the table, 8 for RAX, 4 for EFLAGS and 2 for CS, so a reader must go by
// each entry's Width and not by the form's pointer size.
const DumpRegister kX64Registers[] = {
    DUMP_REGISTER(DumpContext64, "RAX", Rax), DUMP_REGISTER(DumpContext64, "RBX", Rbx),
    DUMP_REGISTER(DumpContext64, "RCX", Rcx), DUMP_REGISTER(DumpContext64, "RDX", Rdx),
    DUMP_REGISTER(DumpContext64, "RSI", Rsi), DUMP_REGISTER(DumpContext64, "RDI", Rdi),
    DUMP_REGISTER(DumpContext64, "RBP", Rbp), DUMP_REGISTER(DumpContext64, "RSP", Rsp),
    DUMP_REGISTER(DumpContext64, "R8", R8), DUMP_REGISTER(DumpContext64, "R9", R9),
    DUMP_REGISTER(DumpContext64, "R10", R10), DUMP_REGISTER(DumpContext64, "R11", R11),
    DUMP_REGISTER(DumpContext64, "R12", R12), DUMP_REGISTER(DumpContext64, "R13", R13),
    DUMP_REGISTER(DumpContext64, "R14", R14), DUMP_REGISTER(DumpContext64, "R15", R15),
    DUMP_REGISTER(DumpContext64, "RIP", Rip), DUMP_REGISTER(DumpContext64, "EFLAGS", EFlags),
    DUMP_REGISTER(DumpContext64, "CS", SegCs), DUMP_REGISTER(DumpContext64, "SS", SegSs),
    DUMP_REGISTER(DumpContext64, "DS", SegDs), DUMP_REGISTER(DumpContext64, "ES", SegEs),
    DUMP_REGISTER(DumpContext64, "FS", SegFs), DUMP_REGISTER(DumpContext64, "GS", SegGs),
    DUMP_REGISTER(DumpContext64, "DR0", Dr0), DUMP_REGISTER(DumpContext64, "DR1", Dr1),
    DUMP_REGISTER(DumpContext64, "DR2", Dr2), DUMP_REGISTER(DumpContext64, "DR3", Dr3),
    DUMP_REGISTER(DumpContext64, "DR6", Dr6), DUMP_REGISTER(DumpContext64, "DR7", Dr7),
    DUMP_REGISTER(DumpContext64, "ContextFlags", ContextFlags),
    DUMP_REGISTER(DumpContext64, "MxCsr", MxCsr),
};

// A form from its records: every size and place is the compiler's, none written out.
template <class R>
constexpr DumpRecordForm MakeForm(const char* name, const char* instructionPointer, size_t stackPointer,
                        size_t instruction, const DumpRegister* registers, size_t registerCount)
{
    typedef typename R::ExceptInfo ExceptInfo;
    typedef typename R::Exception Exception;
    typedef typename R::ProcessRecord ProcessRecord;
    typedef typename R::ProcessEntry ProcessEntry;
    typedef typename R::ModuleRecord ModuleRecord;
    typedef typename R::ModuleEntry ModuleEntry;
    // The empty braces matter twice: before C++20 a constexpr function may not leave a local
    // uninitialised, and a field added to DumpRecordForm but not set below reads as 0.
    DumpRecordForm form = {};
    form.Name = name;
    // 4 or 8: also the width to read for ErrorAddress and ModuleBase, which are stored as
    // pointers.
    form.Pointer = sizeof(typename R::Pointer);
    form.Context = sizeof(typename R::Context);
    form.ExceptInfo = sizeof(ExceptInfo);
    form.StackHead = sizeof(typename R::StackHead);
    form.ProcessRecord = sizeof(ProcessRecord);
    form.ModuleRecord = sizeof(ModuleRecord);
    form.StackPointer = stackPointer;
    form.InstructionPointer = instruction;
    form.InstructionPointerName = instructionPointer;
    // Places are counted from the start of the outer record, so a nested field adds two offsets: 0
    // + 12 on i386, 0 + 16 on x86_64. Exception is the member's name in the first offsetof and the
    // typedef in the second.
    form.ExceptionAddress = offsetof(ExceptInfo, Exception) + offsetof(Exception, Address);
    form.ParameterCount = offsetof(ExceptInfo, Exception) + offsetof(Exception, ParameterCount);
    form.Parameters = offsetof(ExceptInfo, Exception) + offsetof(Exception, Parameters);
    form.Kind = offsetof(ExceptInfo, Kind);
    // The records are packed, so on x86_64 this is 156, straight after the 4 bytes of Kind at 152,
    // with no padding up to 160.
    form.ErrorAddress = offsetof(ExceptInfo, ErrorAddress);
    form.ProcessId = offsetof(ProcessRecord, Process) + offsetof(ProcessEntry, ProcessId);
    form.Threads = offsetof(ProcessRecord, Process) + offsetof(ProcessEntry, Threads);
    form.ParentId = offsetof(ProcessRecord, Process) + offsetof(ProcessEntry, ParentProcessId);
    form.Priority = offsetof(ProcessRecord, Process) + offsetof(ProcessEntry, PriorityBase);
    form.ExeFile = offsetof(ProcessRecord, Process) + offsetof(ProcessEntry, ExeFile);
    form.ProcessVersion = offsetof(ProcessRecord, Version);
    form.ModuleBase = offsetof(ModuleRecord, Module) + offsetof(ModuleEntry, BaseAddress);
    form.ModuleSize = offsetof(ModuleRecord, Module) + offsetof(ModuleEntry, BaseSize);
    form.ModulePath = offsetof(ModuleRecord, Module) + offsetof(ModuleEntry, ExePath);
    form.ModuleVersion = offsetof(ModuleRecord, Version);
    // The high half follows the low one directly, so 8 bytes read from here give the whole
    // FILETIME as one number.
    form.ModuleFileTime = offsetof(ModuleRecord, FileTimeLow);
    form.ModuleFileSize = offsetof(ModuleRecord, FileSize);
    form.Registers = registers;
    form.RegisterCount = registerCount;
    return form;
}

} // namespace

extern const DumpRecordForm DumpFormI386 = MakeForm<DumpRecords32>(
    "i386", "EIP", offsetof(DumpContext32, Esp), offsetof(DumpContext32, Eip), kI386Registers,
    sizeof(kI386Registers) / sizeof(kI386Registers[0]));
extern const DumpRecordForm DumpFormX64 = MakeForm<DumpRecords64>(
    "x86_64", "RIP", offsetof(DumpContext64, Rsp), offsetof(DumpContext64, Rip), kX64Registers,
    sizeof(kX64Registers) / sizeof(kX64Registers[0]));

// Only an exact size matches: 204 gives the i386 form, 1232 the x86_64 one. The sizes must stay
// distinct, as nothing else is compared. The result points to a global constant, so the caller
// never releases it.
const DumpRecordForm* DumpFormOfContext(size_t contextSize)
{
    const DumpRecordForm* forms[] = {&DumpFormI386, &DumpFormX64};
    for (const DumpRecordForm* form : forms) {
        if (form->Context == contextSize)
            return form;
    }
    return nullptr;
}

// Builds the number byte by byte, so neither the alignment of bytes nor the byte order of the
// reading machine matters.
uint64_t DumpNumber(const uint8_t* bytes, size_t width)
{
    uint64_t value = 0;
    // Runs from the last byte, the most significant, to the first: 34 12 with width 2 gives 0x12,
    // then 0x1234. The index is i - 1 because an unsigned i could not count below 0 to end the
    // loop. A width of 0 gives 0.
    for (size_t i = width; i > 0; i--)
        value = value << 8 | bytes[i - 1];
    return value;
}

// The signature decides whether there is a version; without it parts is left untouched, so the
// caller must look at the result first. Only the file version is read, not the product version.
bool ReadDumpFileVersion(const uint8_t* bytes, uint16_t parts[4])
{
    if (DumpNumber(bytes + offsetof(DumpFileVersion, Signature), 4) != DumpFileVersionSignature)
        return false;
    uint32_t high = (uint32_t)DumpNumber(bytes + offsetof(DumpFileVersion, FileVersionHigh), 4);
    uint32_t low = (uint32_t)DumpNumber(bytes + offsetof(DumpFileVersion, FileVersionLow), 4);
    // Each word holds two parts, the more significant in its upper half: high 0x00050001 and low
    // 0x0A280003 give 5, 1, 2600, 3.
    parts[0] = (uint16_t)(high >> 16);
    parts[1] = (uint16_t)high;
    parts[2] = (uint16_t)(low >> 16);
    parts[3] = (uint16_t)low;
    return true;
}

// Reads field by field instead of casting, since the record may lie at any address. Values are
// passed on as stored, with no check that a month or an hour is in range.
DumpSystemTime ReadDumpSystemTime(const uint8_t* bytes)
{
    auto field = [bytes](size_t offset) { return (uint16_t)DumpNumber(bytes + offset, 2); };
    DumpSystemTime time;
    time.Year = field(offsetof(DumpSystemTime, Year));
    time.Month = field(offsetof(DumpSystemTime, Month));
    time.DayOfWeek = field(offsetof(DumpSystemTime, DayOfWeek));
    time.Day = field(offsetof(DumpSystemTime, Day));
    time.Hour = field(offsetof(DumpSystemTime, Hour));
    time.Minute = field(offsetof(DumpSystemTime, Minute));
    time.Second = field(offsetof(DumpSystemTime, Second));
    time.Milliseconds = field(offsetof(DumpSystemTime, Milliseconds));
    return time;
}

// In .maindata and .curmoddata this is also the number of section bytes after the 40-byte header,
// so a reader adds both to reach the next header.
uint32_t DumpSectionSize(const uint8_t* header)
{
    return (uint32_t)DumpNumber(header + offsetof(DumpSectionHeader, VirtualSize), 4);
}

uint32_t DumpSectionAddress(const uint8_t* header)
{
    return (uint32_t)DumpNumber(header + offsetof(DumpSectionHeader, VirtualAddress), 4);
}
