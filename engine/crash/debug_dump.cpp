// WriteDebugDump: the debug dump file (layout in formats/debugdump/debug_dump_format.h),
// written while the general allocator uses the process heap, since the program's own heap may
// be what the fault hit.

#include "debug_dump.h"

#include <string.h>

#include "dump_comment.h"
#include "objects/file_stream.h"
#include "objects/resource_file.h"
#include "resources/resource_ids.h"
#include "support/memory.h"
#include "support/versions.h"
#include "toolhelp.h"
#include "ui/texts.h"

enum {
    // The longest registry value that WriteRegisteredValue takes, terminator included if one is
    // stored. A longer one makes the query fail and is written as an empty string.
    RegistryValueSize = 260,
    ResultTextSize = 300, // "Debug information file %s created." with the path
    CaptionSize = 64,
};

// The system's structure as the dump's record of the same bytes. The sizes, and below the
// place of every field the record names, are checked here: the copy is then the record,
// padding and all, as the system filled it.
template <class Record, class System>
static Record AsRecord(const System& system)
{
    static_assert(sizeof(Record) == sizeof(System), "a dump record has its structure's bytes");
    Record record;
    memcpy(&record, &system, sizeof(record));
    return record;
}

#define SAME_PLACE(System, systemField, Record, recordField) \
    static_assert(offsetof(System, systemField) == offsetof(Record, recordField), #recordField)

typedef NativeDumpRecords::Context DumpContext;
typedef NativeDumpRecords::Exception DumpException;
typedef NativeDumpRecords::ProcessEntry DumpProcessEntry;
typedef NativeDumpRecords::ModuleEntry DumpModuleEntry;

#ifdef _WIN64
static_assert(sizeof(CONTEXT) == sizeof(DumpContext), "the x86_64 registers");
SAME_PLACE(CONTEXT, ContextFlags, DumpContext, ContextFlags);
SAME_PLACE(CONTEXT, MxCsr, DumpContext, MxCsr);
SAME_PLACE(CONTEXT, SegCs, DumpContext, SegCs);
SAME_PLACE(CONTEXT, SegDs, DumpContext, SegDs);
SAME_PLACE(CONTEXT, SegEs, DumpContext, SegEs);
SAME_PLACE(CONTEXT, SegFs, DumpContext, SegFs);
SAME_PLACE(CONTEXT, SegGs, DumpContext, SegGs);
SAME_PLACE(CONTEXT, SegSs, DumpContext, SegSs);
SAME_PLACE(CONTEXT, EFlags, DumpContext, EFlags);
SAME_PLACE(CONTEXT, Dr0, DumpContext, Dr0);
SAME_PLACE(CONTEXT, Dr1, DumpContext, Dr1);
SAME_PLACE(CONTEXT, Dr2, DumpContext, Dr2);
SAME_PLACE(CONTEXT, Dr3, DumpContext, Dr3);
SAME_PLACE(CONTEXT, Dr6, DumpContext, Dr6);
SAME_PLACE(CONTEXT, Dr7, DumpContext, Dr7);
SAME_PLACE(CONTEXT, Rax, DumpContext, Rax);
SAME_PLACE(CONTEXT, Rcx, DumpContext, Rcx);
SAME_PLACE(CONTEXT, Rdx, DumpContext, Rdx);
SAME_PLACE(CONTEXT, Rbx, DumpContext, Rbx);
SAME_PLACE(CONTEXT, Rsp, DumpContext, Rsp);
SAME_PLACE(CONTEXT, Rbp, DumpContext, Rbp);
SAME_PLACE(CONTEXT, Rsi, DumpContext, Rsi);
SAME_PLACE(CONTEXT, Rdi, DumpContext, Rdi);
SAME_PLACE(CONTEXT, R8, DumpContext, R8);
SAME_PLACE(CONTEXT, R15, DumpContext, R15);
SAME_PLACE(CONTEXT, Rip, DumpContext, Rip);
SAME_PLACE(CONTEXT, VectorControl, DumpContext, VectorControl);
SAME_PLACE(CONTEXT, LastExceptionFromRip, DumpContext, LastExceptionFromRip);
#else
// The i386 record stops before the extended registers, which Windows 95 has not got.
static_assert(offsetof(CONTEXT, ExtendedRegisters) == sizeof(DumpContext),
              "the i386 registers without the extended ones");
SAME_PLACE(CONTEXT, ContextFlags, DumpContext, ContextFlags);
SAME_PLACE(CONTEXT, Dr0, DumpContext, Dr0);
SAME_PLACE(CONTEXT, Dr1, DumpContext, Dr1);
SAME_PLACE(CONTEXT, Dr2, DumpContext, Dr2);
SAME_PLACE(CONTEXT, Dr3, DumpContext, Dr3);
SAME_PLACE(CONTEXT, Dr6, DumpContext, Dr6);
SAME_PLACE(CONTEXT, Dr7, DumpContext, Dr7);
SAME_PLACE(CONTEXT, FloatSave, DumpContext, FloatSave);
SAME_PLACE(CONTEXT, SegGs, DumpContext, SegGs);
SAME_PLACE(CONTEXT, SegFs, DumpContext, SegFs);
SAME_PLACE(CONTEXT, SegEs, DumpContext, SegEs);
SAME_PLACE(CONTEXT, SegDs, DumpContext, SegDs);
SAME_PLACE(CONTEXT, Edi, DumpContext, Edi);
SAME_PLACE(CONTEXT, Esi, DumpContext, Esi);
SAME_PLACE(CONTEXT, Ebx, DumpContext, Ebx);
SAME_PLACE(CONTEXT, Edx, DumpContext, Edx);
SAME_PLACE(CONTEXT, Ecx, DumpContext, Ecx);
SAME_PLACE(CONTEXT, Eax, DumpContext, Eax);
SAME_PLACE(CONTEXT, Ebp, DumpContext, Ebp);
SAME_PLACE(CONTEXT, Eip, DumpContext, Eip);
SAME_PLACE(CONTEXT, SegCs, DumpContext, SegCs);
SAME_PLACE(CONTEXT, EFlags, DumpContext, EFlags);
SAME_PLACE(CONTEXT, Esp, DumpContext, Esp);
SAME_PLACE(CONTEXT, SegSs, DumpContext, SegSs);
#endif
SAME_PLACE(EXCEPTION_RECORD, ExceptionCode, DumpException, Code);
SAME_PLACE(EXCEPTION_RECORD, ExceptionFlags, DumpException, Flags);
SAME_PLACE(EXCEPTION_RECORD, ExceptionRecord, DumpException, Record);
SAME_PLACE(EXCEPTION_RECORD, ExceptionAddress, DumpException, Address);
SAME_PLACE(EXCEPTION_RECORD, NumberParameters, DumpException, ParameterCount);
SAME_PLACE(EXCEPTION_RECORD, ExceptionInformation, DumpException, Parameters);
SAME_PLACE(PROCESSENTRY32, dwSize, DumpProcessEntry, Size);
SAME_PLACE(PROCESSENTRY32, cntUsage, DumpProcessEntry, Usage);
SAME_PLACE(PROCESSENTRY32, th32ProcessID, DumpProcessEntry, ProcessId);
SAME_PLACE(PROCESSENTRY32, th32DefaultHeapID, DumpProcessEntry, DefaultHeapId);
SAME_PLACE(PROCESSENTRY32, th32ModuleID, DumpProcessEntry, ModuleId);
SAME_PLACE(PROCESSENTRY32, cntThreads, DumpProcessEntry, Threads);
SAME_PLACE(PROCESSENTRY32, th32ParentProcessID, DumpProcessEntry, ParentProcessId);
SAME_PLACE(PROCESSENTRY32, pcPriClassBase, DumpProcessEntry, PriorityBase);
SAME_PLACE(PROCESSENTRY32, dwFlags, DumpProcessEntry, Flags);
SAME_PLACE(PROCESSENTRY32, szExeFile, DumpProcessEntry, ExeFile);
SAME_PLACE(MODULEENTRY32, dwSize, DumpModuleEntry, Size);
SAME_PLACE(MODULEENTRY32, th32ModuleID, DumpModuleEntry, ModuleId);
SAME_PLACE(MODULEENTRY32, th32ProcessID, DumpModuleEntry, ProcessId);
SAME_PLACE(MODULEENTRY32, GlblcntUsage, DumpModuleEntry, GlobalUsage);
SAME_PLACE(MODULEENTRY32, ProccntUsage, DumpModuleEntry, ProcessUsage);
SAME_PLACE(MODULEENTRY32, modBaseAddr, DumpModuleEntry, BaseAddress);
SAME_PLACE(MODULEENTRY32, modBaseSize, DumpModuleEntry, BaseSize);
SAME_PLACE(MODULEENTRY32, hModule, DumpModuleEntry, Module);
SAME_PLACE(MODULEENTRY32, szModule, DumpModuleEntry, ModuleName);
SAME_PLACE(MODULEENTRY32, szExePath, DumpModuleEntry, ExePath);
SAME_PLACE(VS_FIXEDFILEINFO, dwSignature, DumpFileVersion, Signature);
SAME_PLACE(VS_FIXEDFILEINFO, dwFileVersionMS, DumpFileVersion, FileVersionHigh);
SAME_PLACE(VS_FIXEDFILEINFO, dwFileVersionLS, DumpFileVersion, FileVersionLow);
SAME_PLACE(VS_FIXEDFILEINFO, dwFileDateLS, DumpFileVersion, DateLow);
SAME_PLACE(IMAGE_SECTION_HEADER, Name, DumpSectionHeader, Name);
SAME_PLACE(IMAGE_SECTION_HEADER, Misc.VirtualSize, DumpSectionHeader, VirtualSize);
SAME_PLACE(IMAGE_SECTION_HEADER, VirtualAddress, DumpSectionHeader, VirtualAddress);
SAME_PLACE(IMAGE_SECTION_HEADER, NumberOfLinenumbers, DumpSectionHeader, LineNumbers);
SAME_PLACE(IMAGE_SECTION_HEADER, Characteristics, DumpSectionHeader, Characteristics);
SAME_PLACE(SYSTEMTIME, wYear, DumpSystemTime, Year);
SAME_PLACE(SYSTEMTIME, wDayOfWeek, DumpSystemTime, DayOfWeek);
SAME_PLACE(SYSTEMTIME, wMilliseconds, DumpSystemTime, Milliseconds);

// What the entry writers share. Each writer returns the number of records it wrote, which
// becomes the entry's EntryVersion.
struct DumpWriter {
    // The same stream that the ResourceFile in WriteDumpFile is built on, so whatever a writer
    // puts here becomes the data of the entry PutEntry has just begun.
    Stream& Out;
    HWND ErrorDialog;
    const FaultInfo* Fault;
    const char* Comment;
};

static DumpPointer PointerOf(const void* address)
{
    return (DumpPointer)(ULONG_PTR)address;
}

static void WritePointer(Stream& out, const void* address)
{
    WriteDumpRecord(out, PointerOf(address));
}

static void WriteFileVersion(Stream& out, const char* path)
{
    VS_FIXEDFILEINFO version;
    if (GetFixedFileInfo(path, &version))
        WriteDumpRecord(out, AsRecord<DumpFileVersion>(version));
    else
        WriteDumpZeros(out, sizeof(DumpFileVersion));
}

static uint16_t WriteUserComment(DumpWriter& w)
{
    w.Out.WriteCompactStr(w.Comment);
    return 0;
}

// A value that cannot be read counts as empty.
static void WriteRegisteredValue(Stream& out, HKEY key, const char* name)
{
    char value[RegistryValueSize + 1] = "";
    DWORD size = RegistryValueSize;
    // A value that is too long makes the query put the needed length in size, which may lie past
    // the buffer. Size must therefore go back to 0 before it is used as an index below.
    if (key == nullptr
        || RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size) != ERROR_SUCCESS)
        size = 0;
    value[size] = 0; // a stored string need not carry its terminator
    out.WriteCompactStr(value);
}

static uint16_t WriteUserName(DumpWriter& w)
{
    HKEY key = nullptr;
    // A key that cannot be opened still yields two strings, both empty, so the entry keeps its
    // form.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        key = nullptr;
    WriteRegisteredValue(w.Out, key, "RegisteredOwner");
    WriteRegisteredValue(w.Out, key, "RegisteredOrganization");
    if (key != nullptr)
        RegCloseKey(key);
    return 0;
}

static uint16_t WriteUserDate(DumpWriter& w)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    WriteDumpRecord(w.Out, AsRecord<DumpSystemTime>(now));
    return 0;
}

static uint16_t WriteDescription(DumpWriter& w)
{
    char description[DescriptionSize] = "";
    // The text is read back from the dialog's control, so the error dialog must still exist while
    // the dump is written.
    GetDlgItemTextA(w.ErrorDialog, IDC_FAULT_DESCRIPTION, description, sizeof(description));
    w.Out.WriteCompactStr(description);
    w.Out.WriteCompactStr("");
    return 0;
}

static uint16_t WriteRegisters(DumpWriter& w)
{
    DumpContext context;
    memcpy(&context, w.Fault->Context, sizeof(context)); // the places are checked above
    WriteDumpRecord(w.Out, context);
    return 0;
}

static uint16_t WriteCode(DumpWriter& w)
{
    ULONG_PTR address = (ULONG_PTR)w.Fault->Address;
    if (address < DumpCodeBefore)
        return 0; // a call through a null pointer: nothing before the address to show
    const void* start = (const void*)(address - DumpCodeBefore);
    // The window is written whole or not at all: when part of it cannot be read, the entry stays
    // empty.
    if (!IsBadHugeReadPtr(start, DumpCodeSize))
        w.Out.Write(start, DumpCodeSize);
    return 0;
}

// The module handle, then every section the image maps readable and writable: its header
// and its bytes as they are now.
static uint16_t WriteModuleData(Stream& out, HMODULE module)
{
    WritePointer(out, module);
    const uint8_t* base = (const uint8_t*)module;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return 0;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    const DWORD readWrite = IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE;
    uint16_t records = 0;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
        if ((section->Characteristics & readWrite) != readWrite)
            continue;
        WriteDumpRecord(out, AsRecord<DumpSectionHeader>(*section));
        out.Write(base + section->VirtualAddress, section->Misc.VirtualSize);
        records++;
    }
    return records;
}

static uint16_t WriteMainData(DumpWriter& w)
{
    return WriteModuleData(w.Out, GetModuleHandleA(nullptr));
}

static uint16_t WriteFaultModuleData(DumpWriter& w)
{
    return WriteModuleData(w.Out, w.Fault->FaultModule);
}

static uint16_t WriteStack(DumpWriter& w)
{
    MEMORY_BASIC_INFORMATION region = {};
    const void* onStack = w.Fault->FaultStack != nullptr ? w.Fault->FaultStack : &region;
    if (VirtualQueryEx(GetCurrentProcess(), onStack, &region, sizeof(region)) != sizeof(region))
        region = {};
    NativeDumpRecords::StackHead head = {PointerOf(region.BaseAddress),
                                         (DumpPointer)region.RegionSize};
    WriteDumpRecord(w.Out, head);
    if (region.RegionSize != 0)
        w.Out.Write(region.BaseAddress, (uint32_t)region.RegionSize);
    return 0;
}

static uint16_t WriteExceptionInfo(DumpWriter& w)
{
    NativeDumpRecords::ExceptInfo info;
    info.Exception = AsRecord<DumpException>(*w.Fault->Record);
    info.Kind = w.Fault->Kind;
    info.ErrorAddress = PointerOf(w.Fault->Address);
    WriteDumpRecord(w.Out, info);
    return 0;
}

// Passed through the untyped context pointer of the process and module walks; Records ends up as
// the entry's EntryVersion.
struct RecordWalk {
    Stream* Out;
    uint16_t Records;
};

static bool WriteProcessRecord(const PROCESSENTRY32* process, void* context)
{
    RecordWalk* walk = (RecordWalk*)context;
    WriteDumpRecord(*walk->Out, AsRecord<DumpProcessEntry>(*process));
    WriteFileVersion(*walk->Out, process->szExeFile);
    WriteDumpProcessTail(*walk->Out);
    walk->Records++;
    return false;
}

static uint16_t WriteProcesses(DumpWriter& w)
{
    RecordWalk walk = {&w.Out, 0};
    ForEachProcess(WriteProcessRecord, &walk);
    return walk.Records;
}

static bool WriteModuleRecord(const MODULEENTRY32* module, void* context)
{
    RecordWalk* walk = (RecordWalk*)context;
    WriteDumpRecord(*walk->Out, AsRecord<DumpModuleEntry>(*module));
    WriteFileVersion(*walk->Out, module->szExePath);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(module->szExePath, &found);
    FILETIME written = {};
    DWORD size = 0;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            FileTimeToLocalFileTime(&found.ftLastWriteTime, &written);
            size = found.nFileSizeLow;
        }
    }
    WriteDumpModuleTail(*walk->Out, written.dwLowDateTime, written.dwHighDateTime, size);
    walk->Records++;
    return false;
}

static uint16_t WriteModules(DumpWriter& w)
{
    RecordWalk walk = {&w.Out, 0};
    ForEachModule(GetCurrentProcessId(), WriteModuleRecord, &walk);
    return walk.Records;
}

// The record count is known only after the writer has run, so EntryVersion is filled in between
// the writer and EndPut.
static void PutEntry(ResourceFile& file, const char* key, uint16_t (*write)(DumpWriter&),
                     DumpWriter& writer)
{
    ResourceEntry* entry = file.BeginPut(key);
    uint16_t records = write(writer);
    entry->EntryVersion = records;
    file.EndPut(entry);
}

static void WriteEntries(ResourceFile& file, DumpWriter& w)
{
    file.BeginPutVersion(DumpContentVersion);
    PutEntry(file, DumpUserCommentKey, WriteUserComment, w);
    PutEntry(file, DumpUserNameKey, WriteUserName, w);
    PutEntry(file, DumpUserDateKey, WriteUserDate, w);
    PutEntry(file, DumpDescriptionKey, WriteDescription, w);
    PutEntry(file, DumpRegistersKey, WriteRegisters, w);
    PutEntry(file, DumpCodeKey, WriteCode, w);
    PutEntry(file, DumpMainDataKey, WriteMainData, w);
    if (w.Fault->FaultModule != GetModuleHandleA(nullptr))
        PutEntry(file, DumpFaultModuleDataKey, WriteFaultModuleData, w);
    PutEntry(file, DumpStackKey, WriteStack, w);
    PutEntry(file, DumpExceptInfoKey, WriteExceptionInfo, w);
    PutEntry(file, DumpProcessesKey, WriteProcesses, w);
    PutEntry(file, DumpModulesKey, WriteModules, w);
}

static void ShowDumpResult(HWND errorDialog, const FaultInfo* fault, bool written)
{
    char text[ResultTextSize];
    char caption[CaptionSize];
    if (written) {
        MessageArg path[] = {(MessageArg)fault->DumpPath};
        FormatMessageText(text, sizeof(text), TextId(IDS_DUMP_CREATED), path);
        LoadText(IDS_DUMP_CREATED_CAPTION, caption, sizeof(caption));
    } else {
        LoadText(IDS_DUMP_ERROR, text, sizeof(text));
        LoadText(IDS_DUMP_ERROR_CAPTION, caption, sizeof(caption));
    }
    MessageBoxA(errorDialog, text, caption,
                MB_TASKMODAL | (written ? MB_ICONINFORMATION : MB_ICONHAND));
}

// From the created file to the result box; the stream closes on the way out.
static bool WriteDumpFile(HWND errorDialog, const FaultInfo* fault, const char* comment)
{
    FileStream stream(fault->DumpPath, CreateReadWrite | ShareNone);
    // A file that cannot be created ends the dump here, before any result box is shown.
    if (stream.Status != StreamOk)
        return false;
    HCURSOR previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    {
        // The inner block ends this object's life before Status is tested below, so the result
        // also reflects the writing of the index, trailer and header.
        ResourceFile file(&stream);
        DumpWriter writer = {stream, errorDialog, fault, comment};
        WriteEntries(file, writer);
    } // Done writes the index, the trailer and the header
    SetCursor(previousCursor);
    bool written = stream.Status == StreamOk;
    ShowDumpResult(errorDialog, fault, written);
    return written;
}

bool WriteDebugDump(HWND errorDialog, FaultInfo* fault)
{
    char comment[DumpCommentSize];
    // The comment is asked for first, so declining it leaves no file behind.
    if (!AskDumpComment(errorDialog, comment))
        return false;
    // Repaints what the comment dialog covered now, because no messages are pumped while the
    // entries are written.
    UpdateWindow(errorDialog);
    // The switch encloses the whole of WriteDumpFile, whose stream and resource file are locals.
    // What they allocate is thus also freed before the previous allocator returns; a block must go
    // back to the heap it came from.
    int previousAllocator = SelectAllocator(AllocatorProcessHeap);
    bool written = WriteDumpFile(errorDialog, fault, comment);
    SelectAllocator(previousAllocator);
    return written;
}
