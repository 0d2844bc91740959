// The debug dump: saved through the dialogs of a faulting probe, read back with the kit's
// resource-file reader, entry by entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "crash/debug_dump.h"
#include "probe_driver.h"

namespace {

// The parts of one ".maindata" or ".curmoddata" entry.
struct ModuleData {
    // The module's load address, which the tests compare with the probe's image base or the base
    // from a module snapshot.
    ULONG_PTR handle = 0;
    // Runs parallel to contents: contents[i] holds the bytes of sections[i], VirtualSize of them.
    std::vector<IMAGE_SECTION_HEADER> sections;
    std::vector<std::string> contents;
};

// Splits an entry into its leading pointer and the pairs of section header and section bytes that
// follow. The data hold no count, so the pairs run to the end of the entry; CheckForm compares
// their number with the entry's version.
ModuleData ParseModuleData(const DumpEntry& entry)
{
    ModuleData data;
    FieldReader reader(entry.data);
    data.handle = reader.Pointer();
    // An overrun moves the reader to the end, so a cut-off header or a size that is too large ends
    // the loop instead of repeating it. The zero-filled section stays in the result and the
    // expectation below reports it.
    while (reader.left() > 0 && !reader.overrun) {
        IMAGE_SECTION_HEADER section = reader.Record<IMAGE_SECTION_HEADER>();
        data.sections.push_back(section);
        data.contents.push_back(reader.Bytes(section.Misc.VirtualSize));
    }
    EXPECT_FALSE(reader.overrun) << entry.key << " runs past its end";
    return data;
}

// The address range of the dumped stack: base is its lowest address, and a stack pointer belongs
// to it when base <= pointer < base + size.
struct Stack {
    ULONG_PTR base = 0;
    ULONG_PTR size = 0;
};

// What every dump holds: the version marker, then the entries in their order, each right
// after the one before, each of its own form from its first byte to its last.
void CheckForm(const std::vector<DumpEntry>& entries, bool withFaultModule)
{
    // In the order of writing, which the position check below depends on. A new entry in the dump
    // needs its key here, at its place.
    std::vector<std::string> keys = {"~VERSIONDATA", ".usercomment", ".username", ".userdate",
                                     ".descr", ".regs", ".code", ".maindata"};
    if (withFaultModule)
        keys.push_back(".curmoddata");
    for (const char* key : {".stack", ".exceptinfo", ".processes", ".modules"})
        keys.push_back(key);
    // With the counts equal and each key found below, no unknown entry can be left over. A fatal
    // failure leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE before they
    // dereference what FindEntry returns.
    ASSERT_EQ(entries.size(), keys.size()) << "entries other than the dump's";

    // Empty entries share their position with the next one, so the order shows in the
    // positions: each entry starts where the one written before it ended.
    uint32_t pos = 23;
    for (const std::string& key : keys) {
        const DumpEntry* found = FindEntry(entries, key.c_str());
        ASSERT_NE(found, nullptr) << key << " is missing";
        EXPECT_EQ(found->pos, pos) << key << " is not right after the entry before";
        // The marker adds nothing, so ".usercomment" is expected at 23 as well. With the comment
        // "wanted" it takes 7 bytes, a length byte and 6 characters, and ".username" must start at
        // 30.
        pos += (uint32_t)found->data.size();
    }
    // The marker comes first although ".usercomment" has the same position, because ReadDump puts
    // the smaller entry first and even an empty comment takes one byte.
    EXPECT_EQ(entries[0].key, "~VERSIONDATA");
    EXPECT_EQ(entries[0].kind, 0xFFFF);
    EXPECT_EQ(entries[0].version, DumpContentVersion);
    EXPECT_TRUE(entries[0].data.empty());

    for (const DumpEntry& entry : entries) {
        SCOPED_TRACE(entry.key);
        if (entry.key == "~VERSIONDATA")
            continue;
        EXPECT_EQ(entry.kind, 0);
        // These four use the version field as a count, of sections or of records; in the other
        // entries it must be 0.
        bool counted = entry.key == ".maindata" || entry.key == ".curmoddata"
            || entry.key == ".processes" || entry.key == ".modules";
        if (!counted)
            EXPECT_EQ(entry.version, 0);

        FieldReader reader(entry.data);
        // Bytes the entry must still hold after its branch has run. Branches that read strings or
        // the stack consume their data themselves and leave this at 0.
        size_t fixed = 0;
        if (entry.key == ".usercomment") {
            reader.CompactStr();
        } else if (entry.key == ".username") {
            reader.CompactStr();
            reader.CompactStr();
        } else if (entry.key == ".userdate") {
            fixed = sizeof(SYSTEMTIME);
        } else if (entry.key == ".descr") {
            reader.CompactStr();
            EXPECT_EQ(reader.CompactStr(), "") << "the second string is empty";
        } else if (entry.key == ".regs") {
            fixed = DumpContextSize;
        } else if (entry.key == ".code") {
            // All or nothing: a partly copied code window is not a valid form. Both sizes are
            // accepted here, and each test decides which one it expects.
            EXPECT_TRUE(entry.data.empty() || entry.data.size() == DumpCodeSize);
            continue;
        } else if (entry.key == ".maindata" || entry.key == ".curmoddata") {
            // ParseModuleData has checked the end of the entry itself, so the common check at the
            // bottom is skipped.
            ModuleData data = ParseModuleData(entry);
            EXPECT_EQ(entry.version, data.sections.size());
            // 0xC0000000 is the readable flag 0x40000000 together with the writable flag
            // 0x80000000; both must be set.
            for (const IMAGE_SECTION_HEADER& section : data.sections)
                EXPECT_EQ(section.Characteristics & 0xC0000000, 0xC0000000u)
                    << "a section that is not read-write";
            continue;
        } else if (entry.key == ".stack") {
            reader.Pointer();
            // The inner call reads the size that follows the base, the outer one then consumes
            // that many stack bytes. A size larger than the entry shows as an overrun.
            reader.Bytes(reader.Pointer());
        } else if (entry.key == ".exceptinfo") {
            // The 4 bytes are the fault's kind, which ReadExceptionInfo reads between the record
            // and the address.
            fixed = sizeof(EXCEPTION_RECORD) + 4 + sizeof(DumpPointer);
        } else if (entry.key == ".processes") {
            fixed = entry.version * (size_t)DumpProcessRecordSize;
        } else if (entry.key == ".modules") {
            fixed = entry.version * (size_t)DumpModuleRecordSize;
        }
        // Too little data sets overrun, too much leaves a remainder, so together the two checks
        // demand the exact length.
        reader.Bytes(fixed);
        EXPECT_FALSE(reader.overrun) << "shorter than its form";
        EXPECT_EQ(reader.left(), 0u) << "longer than its form";
    }
}

// The parts of ".exceptinfo" in their stored order. They are read field by field, because the
// compiler may pad this structure where the file has no gap.
struct ExceptionInfo {
    EXCEPTION_RECORD record;
    int32_t kind;
    ULONG_PTR address;
};

// Without the entry everything stays zero, which is also what a run-time error stores in the
// record; tests therefore run CheckForm first.
ExceptionInfo ReadExceptionInfo(const std::vector<DumpEntry>& entries)
{
    ExceptionInfo info = {};
    const DumpEntry* entry = FindEntry(entries, ".exceptinfo");
    if (entry == nullptr)
        return info;
    FieldReader reader(entry->data);
    info.record = reader.Record<EXCEPTION_RECORD>();
    info.kind = (int32_t)reader.U32();
    info.address = reader.Pointer();
    return info;
}

CONTEXT ReadContext(const std::vector<DumpEntry>& entries)
{
    const DumpEntry* entry = FindEntry(entries, ".regs");
    std::string none;
    // A missing entry is read as an empty one: the reader overruns and the context comes back all
    // zero.
    FieldReader reader(entry != nullptr ? entry->data : none);
    return reader.Context();
}

// The instruction and stack pointers of this build's CONTEXT.
ULONG_PTR InstructionPointer(const CONTEXT& c)
{
#ifdef _WIN64
    return c.Rip;
#else
    return c.Eip;
#endif
}

ULONG_PTR StackPointer(const CONTEXT& c)
{
#ifdef _WIN64
    return c.Rsp;
#else
    return c.Esp;
#endif
}

// Takes just the two leading values, not the stack bytes. A missing entry leaves the range 0 to 0,
// which contains no stack pointer, so the range checks fail.
Stack ReadStack(const std::vector<DumpEntry>& entries)
{
    Stack stack;
    const DumpEntry* entry = FindEntry(entries, ".stack");
    if (entry != nullptr) {
        FieldReader reader(entry->data);
        stack.base = reader.Pointer();
        stack.size = reader.Pointer();
    }
    return stack;
}

// Takes the address out of the dialog's text: "(absolute 00401234)" gives 0x401234, as the parse
// stops at the bracket. Text without the phrase gives 0, the same value as a real fault at address
// 0.
ULONG_PTR AbsoluteAddress(const std::string& description)
{
    size_t at = description.find("(absolute ");
    if (at == std::string::npos)
        return 0;
    // 10 is the length of "(absolute " with its space.
    return (ULONG_PTR)strtoull(description.c_str() + at + 10, nullptr, 16);
}

// Reads the value on the test's side for comparison with the dump. A key or value that is missing,
// or a value longer than the buffer, gives an empty string.
std::string RegistryText(const char* name)
{
    HKEY key;
    char value[261] = "";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        // One byte is held back for the terminator set below, since a registry string need not be
        // stored with one.
        DWORD size = sizeof(value) - 1;
        if (RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size) != ERROR_SUCCESS)
            size = 0;
        value[size] = 0;
        RegCloseKey(key);
    }
    return value;
}

// The read-write sections of a program file, from its section table on disk.
std::vector<IMAGE_SECTION_HEADER> ReadWriteSectionsOfFile(const std::string& path)
{
    std::vector<IMAGE_SECTION_HEADER> sections;
    std::string image = ReadTextFile(path);
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return sections;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)image.data();
    // The headers are read with this build's structures, so the program file must have the same
    // pointer width as the test.
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(image.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // Keeps the order of the section table, so that the result can be compared index by index with
    // the sections in a dump. The headers are copied because image ends with this function.
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++)
        if ((section->Characteristics & 0xC0000000) == 0xC0000000)
            sections.push_back(*section);
    return sections;
}

// An empty string counts as zero too, so a caller that cares about the length must check it
// separately.
bool IsZero(const std::string& bytes)
{
    return bytes.find_first_not_of('\0') == std::string::npos;
}

// What one complete run yields. The first two members can be had only while the probe is up, the
// dump is read after it has ended.
struct SavedFault {
    std::string description; // control 101
    std::string code;        // the probe's memory around the address, read while it was up
    std::vector<DumpEntry> dump;
};

// Runs the probe, reads the dialog, saves a dump with the comment, presses "&Terminate".
SavedFault SaveFault(const ScratchDir& dir, ProbeRun& probe, const char* comment)
{
    SavedFault fault;
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    EXPECT_NE(dialog, nullptr) << "no internal-error dialog";
    // The empty result makes CheckForm fail in the calling test, as it finds no entries.
    if (dialog == nullptr)
        return fault;
    fault.description = ItemText(dialog, 101);
    ULONG_PTR address = AbsoluteAddress(fault.description);
    // Below this limit the subtraction would wrap around to the top of the address space. The code
    // then stays empty, which is the case of the call through a null pointer.
    if (address >= DumpCodeBefore)
        fault.code = probe.ReadMemory(address - DumpCodeBefore, DumpCodeSize);
    // Waits for the box and closes it, so the dump is written before the terminate button is
    // pressed.
    EXPECT_EQ(SaveDump(probe, dialog, comment).caption, "Information");
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);
    // Read only after the exit, when the probe can no longer be writing to the file.
    fault.dump = ReadDump(dir / "PTBUG0.PTD");
    return fault;
}

ULONG_PTR FileTimeValue(const FILETIME& time)
{
    return (ULONG_PTR)((uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime);
}

TEST(DebugDump, HoldsEveryEntryOfAFaultInTheEngine)
{
    ScratchDir dir;
    FILETIME before, after;
    // Taken before the probe starts and again after it has ended, so the time in the dump must lie
    // between the two.
    GetSystemTimeAsFileTime(&before);
    ProbeRun probe(dir, "write0");
    SavedFault fault = SaveFault(dir, probe, "Pressed Next on the folder page");
    GetSystemTimeAsFileTime(&after);
    const std::vector<DumpEntry>& dump = fault.dump;
    ASSERT_NO_FATAL_FAILURE(CheckForm(dump, false));
    ULONG_PTR address = AbsoluteAddress(fault.description);

    EXPECT_EQ(FieldReader(FindEntry(dump, ".usercomment")->data).CompactStr(),
              "Pressed Next on the folder page");
    FieldReader user(FindEntry(dump, ".username")->data);
    EXPECT_EQ(user.CompactStr(), RegistryText("RegisteredOwner"));
    EXPECT_EQ(user.CompactStr(), RegistryText("RegisteredOrganization"));

    SYSTEMTIME date = FieldReader(FindEntry(dump, ".userdate")->data).Record<SYSTEMTIME>();
    FILETIME saved;
    ASSERT_TRUE(SystemTimeToFileTime(&date, &saved));
    // SYSTEMTIME stops at milliseconds while FILETIME counts in units of 100 ns, 10000 to the
    // millisecond. The lower bound is rounded down to match: 12345678 becomes 12340000. Otherwise
    // a dump saved within the same millisecond would seem to predate the start.
    EXPECT_GE(FileTimeValue(saved), FileTimeValue(before) / 10000 * 10000) << "UTC, when saved";
    EXPECT_LE(FileTimeValue(saved), FileTimeValue(after));

    // Spells out the bytes: a length byte, the text, and a zero byte for the empty second string.
    // The single length byte holds for descriptions shorter than 255 characters.
    EXPECT_EQ(FindEntry(dump, ".descr")->data,
              std::string(1, (char)fault.description.size()) + fault.description
                  + std::string(1, '\0'));

    CONTEXT context = ReadContext(dump);
    EXPECT_EQ(InstructionPointer(context), address);

    // Makes sure that the test's own read of the probe worked before its result is used as the
    // measure.
    ASSERT_EQ(fault.code.size(), (size_t)DumpCodeSize);
    EXPECT_EQ(FindEntry(dump, ".code")->data, fault.code);

    ModuleData main = ParseModuleData(*FindEntry(dump, ".maindata"));
    EXPECT_EQ(main.handle, probe.imageBase);
    std::vector<IMAGE_SECTION_HEADER> onDisk = ReadWriteSectionsOfFile(dir / "CRASHPRB.EXE");
    ASSERT_EQ(main.sections.size(), onDisk.size());
    // With no section at all the loop below would pass without checking anything.
    ASSERT_FALSE(onDisk.empty());
    for (size_t i = 0; i < onDisk.size(); i++) {
        // The header must be the one in the file, byte for byte. The contents are compared by size
        // alone, because a running program may have changed its writable data.
        EXPECT_EQ(memcmp(&main.sections[i], &onDisk[i], sizeof(IMAGE_SECTION_HEADER)), 0)
            << (const char*)onDisk[i].Name;
        EXPECT_EQ(main.contents[i].size(), onDisk[i].Misc.VirtualSize);
    }

    Stack stack = ReadStack(dump);
    EXPECT_LE(stack.base, StackPointer(context)) << "the faulting thread's stack";
    EXPECT_LT(StackPointer(context), stack.base + stack.size);

    ExceptionInfo info = ReadExceptionInfo(dump);
    EXPECT_EQ(info.record.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ((ULONG_PTR)info.record.ExceptionAddress, address);
    // The two parameters read next have a meaning only if the exception brought them.
    ASSERT_GE(info.record.NumberParameters, 2u);
    EXPECT_EQ(info.record.ExceptionInformation[0], 1u) << "a write";
    EXPECT_EQ(info.record.ExceptionInformation[1], 0u) << "to address 0";
    EXPECT_EQ(info.kind, 11);
    EXPECT_EQ(info.address, address);

    // The probe's own record: its file has no version resource.
    const DumpEntry* processes = FindEntry(dump, ".processes");
    bool probeListed = false;
    // Walks the records by their fixed size. CheckForm has already established that the entry is a
    // whole number of them.
    for (size_t at = 0; at + DumpProcessRecordSize <= processes->data.size();
         at += DumpProcessRecordSize) {
        FieldReader record(processes->data.substr(at, DumpProcessRecordSize));
        PROCESSENTRY32 process = record.Record<PROCESSENTRY32>();
        std::string version = record.Bytes(sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(record.U16(), 16);
        EXPECT_TRUE(IsZero(record.Bytes(16)));
        if (process.th32ProcessID == probe.processId()) {
            probeListed = true;
            // A substring match, so that a name with a folder in front is accepted as well.
            EXPECT_NE(strstr(process.szExeFile, "CRASHPRB.EXE"), nullptr) << process.szExeFile;
            EXPECT_TRUE(IsZero(version)) << "no version resource gives zeros";
        }
    }
    EXPECT_TRUE(probeListed);
    EXPECT_GE(processes->version, 1);

    // The probe's file with its time and size; a system DLL with its version.
    const DumpEntry* modules = FindEntry(dump, ".modules");
    WIN32_FIND_DATAA file;
    HANDLE search = FindFirstFileA((dir / "CRASHPRB.EXE").c_str(), &file);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    FILETIME local;
    // The search gives the write time in UTC while the dump holds local time, so it is converted
    // before the comparison.
    FileTimeToLocalFileTime(&file.ftLastWriteTime, &local);
    bool exeListed = false, kernelListed = false;
    for (size_t at = 0; at + DumpModuleRecordSize <= modules->data.size();
         at += DumpModuleRecordSize) {
        FieldReader record(modules->data.substr(at, DumpModuleRecordSize));
        MODULEENTRY32 module = record.Record<MODULEENTRY32>();
        VS_FIXEDFILEINFO version = record.Record<VS_FIXEDFILEINFO>();
        FILETIME written = record.Record<FILETIME>();
        uint32_t size = record.U32();
        // Holds for each record: the list covers the modules of the faulting process alone.
        EXPECT_EQ(module.th32ProcessID, probe.processId());
        // Compared without regard to case, since module names can be reported in either.
        if (lstrcmpiA(module.szModule, "CRASHPRB.EXE") == 0) {
            exeListed = true;
            EXPECT_EQ((ULONG_PTR)module.hModule, probe.imageBase);
            EXPECT_EQ(std::string(module.szExePath), dir / "CRASHPRB.EXE");
            EXPECT_EQ(version.dwSignature, 0u);
            EXPECT_EQ(FileTimeValue(written), FileTimeValue(local));
            EXPECT_EQ(size, file.nFileSizeLow);
        } else if (lstrcmpiA(module.szModule, "kernel32.dll") == 0) {
            kernelListed = true;
            // The signature that marks a filled-in VS_FIXEDFILEINFO; the probe's own record has 0
            // there instead.
            EXPECT_EQ(version.dwSignature, 0xFEEF04BDu);
            EXPECT_NE(size, 0u);
        }
    }
    EXPECT_TRUE(exeListed);
    EXPECT_TRUE(kernelListed);
}

// A fault inside a system DLL: that DLL's data follow the engine's.
TEST(DebugDump, FaultInASystemDllAddsThatModulesData)
{
    // The scenario name also serves as the dump's comment. Both faults lie outside the program's
    // image but reach the dialog with different codes and kinds.
    struct Case {
        const char* scenario;
        DWORD code;
        int kind;
    } cases[] = {
        {"dllfault", EXCEPTION_ACCESS_VIOLATION, 11},
        {"raise", 0xC0000135, 23},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The cases share one folder; without this the second could read the first one's dump and
        // pass or fail on old data.
        DeleteFileA((dir / "PTBUG0.PTD").c_str());
        ProbeRun probe(dir, c.scenario);
        HWND dialog = probe.WaitForWindow(kFaultCaption);
        ASSERT_NE(dialog, nullptr);
        ULONG_PTR address = AbsoluteAddress(ItemText(dialog, 101));
        std::string name;
        ULONG_PTR base = 0;
        // Must come before the terminate click: the snapshot is taken of the live probe, and its
        // load addresses are what the dump is compared with.
        ASSERT_TRUE(probe.FindModule(address, &name, &base));
        // Read before saving as well, while the probe is held by its dialog and its memory can be
        // reached.
        std::string code = probe.ReadMemory(address - DumpCodeBefore, DumpCodeSize);
        EXPECT_EQ(SaveDump(probe, dialog, c.scenario).caption, "Information");
        Click(dialog, 100);
        EXPECT_EQ(probe.WaitForExit(), 1u);

        std::vector<DumpEntry> dump = ReadDump(dir / "PTBUG0.PTD");
        ASSERT_NO_FATAL_FAILURE(CheckForm(dump, true));
        EXPECT_EQ(ParseModuleData(*FindEntry(dump, ".maindata")).handle, probe.imageBase);
        ModuleData faultModule = ParseModuleData(*FindEntry(dump, ".curmoddata"));
        // The handle must be that of the module found from outside by address, not that of the
        // program.
        EXPECT_EQ(faultModule.handle, base) << name;
        EXPECT_FALSE(faultModule.sections.empty()) << name << " has data sections";
        EXPECT_EQ(FindEntry(dump, ".code")->data, code);
        ExceptionInfo info = ReadExceptionInfo(dump);
        EXPECT_EQ(info.record.ExceptionCode, c.code);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.address, address);
    }
}

// A call through a null pointer faults at address 0: nothing before it to copy.
TEST(DebugDump, FaultBelowAddress128KeepsNoCodeAndAnEmptyCommentIsOneByte)
{
    ScratchDir dir;
    ProbeRun probe(dir, "nullcall");
    SavedFault fault = SaveFault(dir, probe, "");
    // Accepts the empty ".code" entry, but still requires it to be present and in its place.
    ASSERT_NO_FATAL_FAILURE(CheckForm(fault.dump, false));
    EXPECT_EQ(FindEntry(fault.dump, ".code")->data, "");
    // The one byte is the length 0 of the comment string.
    EXPECT_EQ(FindEntry(fault.dump, ".usercomment")->data, std::string(1, '\0'));
    ExceptionInfo info = ReadExceptionInfo(fault.dump);
    EXPECT_EQ(info.address, 0u);
    EXPECT_EQ(info.kind, 11);
}

// norpack dump given the probe's symbol map (made by the build beside the stripped program)
// names the function of each code address: the fault in WriteToNull, and among the stack's
// words the call from WinMain that led there.
TEST(DebugDump, NorpackWithTheSymbolMapNamesTheFunctions)
{
    ScratchDir dir;
    ProbeRun probe(dir, "write0");
    SavedFault fault = SaveFault(dir, probe, "symbols");
    ASSERT_FALSE(fault.dump.empty());
    ASSERT_TRUE(CopyFixture("NORPACK.EXE", dir / "NORPACK.EXE"));
    ASSERT_TRUE(CopyFixture("CRASHPRB.map", dir / "CRASHPRB.map"));
    CapturedRun run = RunCapturingOutput(dir, "NORPACK.EXE", "dump PTBUG0.PTD CRASHPRB.map");
    ASSERT_EQ(run.ExitCode, 0u) << run.Output;

    ULONG_PTR address = AbsoluteAddress(fault.description);
    char place[120];
    // The expected end of a line, with both offsets taken from the fault address. With an image at
    // 0x400000, the function at 0x401200 and a fault at 0x401234 it reads " CRASHPRB.EXE+0x1234
    // WriteToNull()+0x34".
    snprintf(place, sizeof place, " CRASHPRB.EXE+0x%llX WriteToNull()+0x%llX",
             (unsigned long long)(address - probe.imageBase),
             (unsigned long long)(address - probe.function));
    size_t section = run.Output.find("  code addresses");
    ASSERT_NE(section, std::string::npos) << run.Output;
    // Three lines that must all name the same place. The first label is the instruction pointer's
    // register, which depends on the build's pointer width.
    for (const char* label : {sizeof(void*) == 8 ? "RIP " : "EIP ", "exception ", "error "}) {
        size_t at = run.Output.find(std::string("    ") + label, section);
        ASSERT_NE(at, std::string::npos) << label << "\n" << run.Output;
        // Cuts at either line-end character, so a carriage return does not spoil the comparison.
        std::string line = run.Output.substr(at, run.Output.find_first_of("\r\n", at) - at);
        std::string expected = "0x" + HexAddress(address) + place;
        // Compares only the tail, leaving the label and its spacing free. The min keeps the start
        // from going negative when the line is shorter than the expected text: 30 characters
        // against 40 start at 0, and the comparison fails with the line shown.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected)
            << line;
    }
    size_t stack = run.Output.find("    stack 0x", section);
    ASSERT_NE(stack, std::string::npos) << run.Output;
    // Searched from the first stack line onward, so a mention earlier in the output does not
    // count.
    EXPECT_NE(run.Output.find(" WinMain", stack), std::string::npos) << run.Output;

    // Without a map the dump reads as before; a map that is not one is refused.
    CapturedRun plain = RunCapturingOutput(dir, "NORPACK.EXE", "dump PTBUG0.PTD");
    EXPECT_EQ(plain.ExitCode, 0u);
    EXPECT_EQ(plain.Output.find("code addresses"), std::string::npos);
    WriteTextFile(dir / "OTHER.map", "no symbols here\n");
    CapturedRun other = RunCapturingOutput(dir, "NORPACK.EXE", "dump PTBUG0.PTD OTHER.map");
    EXPECT_EQ(other.ExitCode, 1u);
    EXPECT_NE(other.Output.find("OTHER.map: not a symbol map"), std::string::npos)
        << other.Output;
}

// A fault above 128 where the bytes before the address cannot be read: ".code" stays empty
// and the rest of the dump is written.
TEST(DebugDump, UnreadableCodeLeavesItsEntryEmpty)
{
    ScratchDir dir;
    ProbeRun probe(dir, "unreadable");
    SavedFault fault = SaveFault(dir, probe, "unreadable");
    ASSERT_NO_FATAL_FAILURE(CheckForm(fault.dump, false));
    EXPECT_EQ(FindEntry(fault.dump, ".code")->data, "");
    // In this scenario the fault address is the start of the function itself, as the probe
    // recorded it.
    EXPECT_EQ(ReadExceptionInfo(fault.dump).address, probe.function);
}

// A run-time error brings no exception pointers: an empty record and the thread's registers.
TEST(DebugDump, RunTimeErrorHasAnEmptyRecordAndTheThreadsRegisters)
{
    ScratchDir dir;
    ProbeRun probe(dir, "index");
    SavedFault fault = SaveFault(dir, probe, "index");
    ASSERT_NO_FATAL_FAILURE(CheckForm(fault.dump, false));
    ExceptionInfo info = ReadExceptionInfo(fault.dump);
    // Compares the whole structure, padding included, so any stray byte in the record shows.
    EXPECT_TRUE(IsZero(std::string((const char*)&info.record, sizeof(info.record))));
    EXPECT_EQ(info.kind, 4);
    EXPECT_EQ(info.address, AbsoluteAddress(fault.description));
    // The address still points into the program: it lies at or above the image base and below its
    // end.
    EXPECT_GE(info.address, probe.imageBase);
    EXPECT_LT(info.address, probe.imageBase + probe.imageSize);

    CONTEXT context = ReadContext(fault.dump);
    // CONTEXT_FULL is made of several bits, so the masked value is compared with all of them; a
    // plain test for nonzero would accept a partial context.
    EXPECT_EQ(context.ContextFlags & CONTEXT_FULL, (DWORD)CONTEXT_FULL);
    EXPECT_NE(InstructionPointer(context), 0u);
    Stack stack = ReadStack(fault.dump);
    EXPECT_LE(stack.base, StackPointer(context));
    EXPECT_LT(StackPointer(context), stack.base + stack.size);
}

// The dialog runs on a thread of its own then; the dump keeps the stack of the thread that
// overflowed, not the stand-in's.
TEST(DebugDump, StackOverflowKeepsTheFaultingThreadsStack)
{
    ScratchDir dir;
    ProbeRun probe(dir, "stack");
    SavedFault fault = SaveFault(dir, probe, "stack");
    // The faulting address of this scenario is expected in a module other than the program, hence
    // the extra entry.
    ASSERT_NO_FATAL_FAILURE(CheckForm(fault.dump, true));
    ExceptionInfo info = ReadExceptionInfo(fault.dump);
    EXPECT_EQ(info.record.ExceptionCode, EXCEPTION_STACK_OVERFLOW);
    EXPECT_EQ(info.kind, 14);
    CONTEXT context = ReadContext(fault.dump);
    Stack stack = ReadStack(fault.dump);
    // Stacks of two threads do not overlap, so a dump of the dialog thread's stack would leave
    // this pointer outside the range.
    EXPECT_LE(stack.base, StackPointer(context));
    EXPECT_LT(StackPointer(context), stack.base + stack.size);
}

TEST(DebugDump, WithoutProcessWalksProcessesAndModulesAreEmpty)
{
    ScratchDir dir;
    ProbeRun probe(dir, "unbound");
    SavedFault fault = SaveFault(dir, probe, "unbound");
    ASSERT_NO_FATAL_FAILURE(CheckForm(fault.dump, false));
    // Both entries are still written, as CheckForm requires, but with no data and a count of 0.
    for (const char* key : {".processes", ".modules"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(FindEntry(fault.dump, key)->data, "");
        EXPECT_EQ(FindEntry(fault.dump, key)->version, 0);
    }
}

TEST(DebugDump, CancelWritesNothingAndSavingStaysPossible)
{
    ScratchDir dir;
    ProbeRun probe(dir, "write0");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    // Presses Cancel and expects no box, so the call returns when the comment dialog is gone and
    // the error dialog answers again. The button states read below are then settled.
    SaveResult cancelled = SaveDump(probe, dialog, "not wanted", false, false);
    EXPECT_EQ(cancelled.caption, "");
    EXPECT_EQ(GetFileAttributesA((dir / "PTBUG0.PTD").c_str()), INVALID_FILE_ATTRIBUTES);
    FaultDialogState state = ReadFaultDialogState(dialog);
    EXPECT_TRUE(state.saveEnabled);
    EXPECT_EQ(state.defaultId, 103);

    // A second attempt from the same dialog, without restarting the probe.
    EXPECT_EQ(SaveDump(probe, dialog, "wanted").caption, "Information");
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);
    std::vector<DumpEntry> dump = ReadDump(dir / "PTBUG0.PTD");
    ASSERT_NO_FATAL_FAILURE(CheckForm(dump, false));
    // The text of the cancelled attempt must not have been carried over.
    EXPECT_EQ(FieldReader(FindEntry(dump, ".usercomment")->data).CompactStr(), "wanted");
}

// A section of the program that cannot be read while the dump copies it: the write fails, the
// error box says so, the file stays as far as it got, and the button stays for another try.
TEST(DebugDump, WriteErrorShowsItsBoxAndKeepsTheFile)
{
    ScratchDir dir;
    ProbeRun probe(dir, "guarded");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    SaveResult result = SaveDump(probe, dialog, "unwritable");
    EXPECT_EQ(result.caption, "Error");
    EXPECT_EQ(result.text, "Error creating debug information file.");
    // Only the file's existence is checked; what it holds after the failed write is left open.
    EXPECT_NE(GetFileAttributesA((dir / "PTBUG0.PTD").c_str()), INVALID_FILE_ATTRIBUTES);
    FaultDialogState state = ReadFaultDialogState(dialog);
    // A failed save leaves the dialog as it was before: the button can be pressed and remains the
    // default.
    EXPECT_TRUE(state.saveEnabled);
    EXPECT_EQ(state.defaultId, 103);
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);
}

// A folder in the way of the dump's name: no box, and the button stays for another try.
TEST(DebugDump, FileThatCannotBeCreatedShowsNothing)
{
    ScratchDir dir;
    // Made before the probe starts. A file cannot be created under the name of an existing folder,
    // so the save fails before anything is written.
    ASSERT_TRUE(CreateDirectoryA((dir / "PTBUG0.PTD").c_str(), nullptr));
    ProbeRun probe(dir, "write0");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    // With expectBox true this would wait out the full limit for a box that does not come.
    SaveResult result = SaveDump(probe, dialog, "in vain", true, false);
    EXPECT_EQ(result.caption, "");
    // SaveDump closes no box when told to expect none, so one opened by this attempt would still
    // be up to be found here.
    EXPECT_FALSE(probe.HasWindow("Information"));
    EXPECT_FALSE(probe.HasWindow("Error"));
    FaultDialogState state = ReadFaultDialogState(dialog);
    EXPECT_TRUE(state.saveEnabled);
    EXPECT_EQ(state.defaultId, 103);
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);
}

} // namespace
