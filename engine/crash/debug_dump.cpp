// WriteDebugDump: the debug dump file (layout in debug_dump.h), written while the general
// allocator uses the process heap, since the program's own heap may be what the fault hit.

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

// The field's width in the file is that of DumpPointer, not of the pointer passed in. WriteStack
// also uses it for a region size.
static void WritePointer(Stream& out, const void* address)
{
    DumpPointer value = (DumpPointer)(ULONG_PTR)address;
    out.Write(&value, sizeof(value));
}

// The loop stops with 1 to 16 bytes left for the last write: a count of 52 gives three blocks of
// 16 and then 4, a count of 16 only the last write.
static void WriteZeros(Stream& out, uint32_t count)
{
    static const uint8_t zeros[16] = {};
    for (; count > sizeof(zeros); count -= sizeof(zeros))
        out.Write(zeros, sizeof(zeros));
    out.Write(zeros, count);
}

// Both branches write the same number of bytes, so the fields that follow in a process or module
// record keep their offsets when a file has no version.
static void WriteFileVersion(Stream& out, const char* path)
{
    VS_FIXEDFILEINFO version;
    if (GetFixedFileInfo(path, &version))
        out.Write(&version, sizeof(version));
    else
        WriteZeros(out, sizeof(version));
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
    // This is UTC, unlike the file times in the module records, which are converted to local time.
    GetSystemTime(&now);
    w.Out.Write(&now, sizeof(now));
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
    w.Out.Write(w.Fault->Context, DumpContextSize);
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
    // A module handle is the address the image is loaded at, so its headers can be read straight
    // from memory.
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
        // Both bits are required: a section that is readable but not writable, as code usually is,
        // is left out.
        if ((section->Characteristics & readWrite) != readWrite)
            continue;
        out.Write(section, sizeof(*section));
        // In memory a section lies at VirtualAddress and spans VirtualSize, which also covers
        // zero-initialised data that has no bytes in the image file.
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
    // Without a FaultStack the dialog runs on the faulting thread, so the address of any local,
    // here region itself, serves as a point on the right stack.
    const void* onStack = w.Fault->FaultStack != nullptr ? w.Fault->FaultStack : &region;
    // The region reported starts at the page holding onStack and runs upwards. As stacks grow
    // downwards, that takes in the frames of the callers, back towards the fault. When the query
    // fails, the entry holds a zero address and a zero size, with no bytes after them.
    if (VirtualQueryEx(GetCurrentProcess(), onStack, &region, sizeof(region)) != sizeof(region))
        region = {};
    WritePointer(w.Out, region.BaseAddress);
    WritePointer(w.Out, (const void*)region.RegionSize);
    if (region.RegionSize != 0)
        w.Out.Write(region.BaseAddress, (uint32_t)region.RegionSize);
    return 0;
}

static uint16_t WriteExceptionInfo(DumpWriter& w)
{
    w.Out.Write(w.Fault->Record, sizeof(EXCEPTION_RECORD));
    int32_t kind = w.Fault->Kind;
    w.Out.Write(&kind, sizeof(kind));
    WritePointer(w.Out, w.Fault->Address);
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
    static const uint8_t tail[18] = {16, 0}; // u16 16, then 16 zero bytes
    walk->Out->Write(process, sizeof(*process));
    WriteFileVersion(*walk->Out, process->szExeFile);
    walk->Out->Write(tail, sizeof(tail));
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
    walk->Out->Write(module, sizeof(*module));
    WriteFileVersion(*walk->Out, module->szExePath);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(module->szExePath, &found);
    // Time and size stay zero when the file is not found or the path names a directory, but both
    // are still written, so that each module record has the same length.
    FILETIME written = {};
    DWORD size = 0;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            FileTimeToLocalFileTime(&found.ftLastWriteTime, &written);
            size = found.nFileSizeLow;
        }
    }
    walk->Out->Write(&written, sizeof(written));
    walk->Out->Write(&size, sizeof(size));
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
    PutEntry(file, ".usercomment", WriteUserComment, w);
    PutEntry(file, ".username", WriteUserName, w);
    PutEntry(file, ".userdate", WriteUserDate, w);
    PutEntry(file, ".descr", WriteDescription, w);
    PutEntry(file, ".regs", WriteRegisters, w);
    PutEntry(file, ".code", WriteCode, w);
    PutEntry(file, ".maindata", WriteMainData, w);
    // The program's own module is already in .maindata, so this entry appears only for a fault in
    // another module, such as a DLL. A reader of the dump must not expect it to be there.
    if (w.Fault->FaultModule != GetModuleHandleA(nullptr))
        PutEntry(file, ".curmoddata", WriteFaultModuleData, w);
    PutEntry(file, ".stack", WriteStack, w);
    PutEntry(file, ".exceptinfo", WriteExceptionInfo, w);
    PutEntry(file, ".processes", WriteProcesses, w);
    PutEntry(file, ".modules", WriteModules, w);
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
