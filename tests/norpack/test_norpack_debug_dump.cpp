// norpack dump on debug dumps (PTBUGn.PTD), built here from the documented layout in both
// record forms: every entry decoded to the values put into it, and damaged entries named
// without a read past them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norpack_testing.h"
#include "objects/file_stream.h"
#include "objects/resource_file.h"
#include "testbed.h"

namespace {

// Record sizes and the field positions the fixture fills, of one build's structures.
struct Form {
    // Names the form in test traces and is also the word expected in the dump's heading, as in
    // "debug dump, i386 records".
    const char* name;
    // Sizes in bytes. The fixture builds each record zero-filled at this size and then sets single
    // fields at the offsets below.
    size_t pointer, context, exception, process, module;
    size_t accumulator, instructionPointer;                  // CONTEXT: EAX/RAX, EIP/RIP
    size_t exceptionAddress, parameterCount, parameters;     // EXCEPTION_RECORD
    size_t processId, threads, parentId, exeFile;            // PROCESSENTRY32
    size_t moduleBase, moduleSize, modulePath;               // MODULEENTRY32
    // Values the fixture stores, not positions. errorAddress lies 0x1234 above moduleHandle in
    // both forms, which the symbol map test relies on for its module offsets.
    uint64_t errorAddress, moduleHandle, stackBase;
};

// The damage test's expected sizes follow from this row: .exceptinfo is 80 + 4 + 4 = 88 bytes, a
// process record 296 + 52 + 2 + 16 = 366 and a module record 548 + 52 + 8 + 4 = 612. Change a size
// here and those messages change with it.
const Form kI386 = {"i386", 4, 204, 80, 296, 548, 176, 184, 12, 16, 20, 8, 20, 24, 36,
                    20, 24, 288, 0x00401234, 0x00400000, 0x0063F000};
// Pointers are 8 bytes wide here, so .exceptinfo comes to 152 + 4 + 8 = 164 bytes, the size the
// damage test gives to an i386 dump to mix the two forms.
const Form kX64 = {"x86_64", 8, 1232, 152, 304, 568, 120, 248, 16, 24, 32, 8, 28, 32, 44,
                   24, 32, 304, 0x0000000140001234ull, 0x0000000140000000ull,
                   0x000000000021F000ull};

// One resource of the dump before it is written. Tests change these in memory, and WriteDump then
// stores them as they stand, damage included.
struct Entry {
    std::string key;
    Bytes data;
    // Stored as the entry's EntryVersion: the number of sections, processes or modules in the
    // data, and 0 for entries that hold no counted records.
    uint16_t records;
};

// Stores the low `width` bytes of value, lowest byte first, so 0x11223344 with width 4 becomes 44
// 33 22 11. Width may be at most 8, since the shift must stay below 64 bits.
void Put(Bytes& bytes, size_t at, uint64_t value, size_t width)
{
    // Writing past the end grows the buffer, with any gap filled by zeros; Append depends on this.
    // A wrong offset in a Form therefore lengthens the record instead of failing here.
    if (bytes.size() < at + width)
        bytes.resize(at + width);
    for (size_t i = 0; i < width; i++)
        bytes[at + i] = (uint8_t)(value >> (8 * i));
}

void Append(Bytes& bytes, uint64_t value, size_t width)
{
    Put(bytes, bytes.size(), value, width);
}

// A length byte followed by the characters, with no terminator: "Acme" becomes 04 and four
// letters.
Bytes CompactStr(const std::string& text)
{
    Bytes bytes = {(uint8_t)text.size()}; // the fixture's texts are shorter than 255
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A VS_FIXEDFILEINFO with only its signature and file version set. Each argument holds two 16-bit
// parts, so 0x00040000 and 0x000003B6 are printed as 4.0.0.950.
Bytes FixedFileInfo(uint32_t ms, uint32_t ls)
{
    Bytes info(52, 0);
    Put(info, 0, 0xFEEF04BD, 4);
    Put(info, 8, ms, 4);
    Put(info, 12, ls, 4);
    return info;
}

// A ".maindata" or ".curmoddata" entry: the module handle, then one section of 16 bytes.
Entry ModuleData(const char* key, const Form& f, uint64_t handle, const char* section)
{
    // The result is pointer + 40 + 16 bytes, 60 for i386. The damage test cuts it to 50, which
    // leaves the section header whole but only 6 of the 16 content bytes.
    Bytes bytes;
    Append(bytes, handle, f.pointer);
    Bytes header(40, 0);
    // The name goes into the header's first 8 bytes without a terminator; the zeros already there
    // end it, so a section name may have at most 8 characters.
    std::copy(section, section + strlen(section), header.begin());
    Put(header, 8, 16, 4);      // VirtualSize
    Put(header, 12, 0x3000, 4); // VirtualAddress
    bytes.insert(bytes.end(), header.begin(), header.end());
    // As many content bytes as the VirtualSize set above. The two must agree, or the section would
    // run past the entry or leave bytes over.
    bytes.resize(bytes.size() + 16, 0xAA);
    return {key, bytes, 1};
}

// Builds a sound dump in the given form. Expected texts in the tests repeat the values set here,
// and one damage case removes the second entry by position, so .username must stay second.
std::vector<Entry> SampleDump(const Form& f, bool faultModule)
{
    std::vector<Entry> entries;
    entries.push_back({".usercomment", CompactStr("It broke while copying.\r\nTwice."), 0});
    // User and organization are two length-prefixed texts back to back in one entry, and the dump
    // tells them apart by the first one's length byte.
    Bytes user = CompactStr("Ann Smith");
    Bytes organization = CompactStr("Acme");
    user.insert(user.end(), organization.begin(), organization.end());
    entries.push_back({".username", user, 0});
    Bytes date;
    // The fields in SYSTEMTIME order, where the day of the week comes between month and day: 3 is
    // Wednesday and 16 the day of the month. Eight fields of 2 bytes give the 16 bytes the dump
    // asks for.
    for (uint16_t field : {2026, 12, 3, 16, 9, 12, 33, 123})
        Append(date, field, 2);
    entries.push_back({".userdate", date, 0});
    Bytes description = CompactStr("Invalid pointer operation");
    // Unlike the comment's text, this one is followed by a zero byte, which the length byte does
    // not count.
    description.push_back(0);
    entries.push_back({".descr", description, 0});

    Bytes context(f.context, 0);
    // Four bytes are enough in both forms: the upper half of RAX stays zero from the fill, so it
    // prints as 0x0000000011223344.
    Put(context, f.accumulator, 0x11223344, 4);
    Put(context, f.instructionPointer, f.errorAddress, f.pointer);
    entries.push_back({".regs", context, 0});

    // Each byte holds its own index, so the dump shows which byte it takes for the error address.
    // The expected "=> address 80 81 82" puts it at index 0x80, the middle of the 256 bytes.
    Bytes code(256);
    for (size_t i = 0; i < code.size(); i++)
        code[i] = (uint8_t)i;
    entries.push_back({".code", code, 0});
    entries.push_back(ModuleData(".maindata", f, f.moduleHandle, ".data"));
    // The handle differs from the main module's, so the two entries cannot be mistaken for each
    // other.
    if (faultModule)
        entries.push_back(ModuleData(".curmoddata", f, 0x10000000, ".bss"));

    Bytes stack;
    // Two pointer-sized numbers come before the stack's bytes: the region's lowest address and its
    // size. Tests that place words in the region must skip these 2 * pointer bytes.
    Append(stack, f.stackBase, f.pointer);
    Append(stack, 4096, f.pointer);
    stack.resize(stack.size() + 4096, 0x55);
    entries.push_back({".stack", stack, 0});

    Bytes exception(f.exception, 0);
    // An access violation with its two parameters: 1 for a write, then the address written to,
    // 0xDEAD.
    Put(exception, 0, 0xC0000005, 4);
    Put(exception, f.exceptionAddress, f.errorAddress, f.pointer);
    Put(exception, f.parameterCount, 2, 4);
    Put(exception, f.parameters, 1, f.pointer);
    Put(exception, f.parameters + f.pointer, 0xDEAD, f.pointer);
    // After the padded EXCEPTION_RECORD come a 4-byte error kind and the error address. Append
    // puts them right behind the record because it was created at its full size.
    Append(exception, 2, 4);
    Append(exception, f.errorAddress, f.pointer);
    entries.push_back({".exceptinfo", exception, 0});

    Bytes processes;
    // Each turn adds one record of four parts: PROCESSENTRY32, 52 bytes of version information,
    // the 16-bit number 16 and 16 zero bytes.
    for (uint32_t pid : {0x20u, 0x34u}) {
        Bytes record(f.process, 0);
        Put(record, f.processId, pid, 4);
        Put(record, f.threads, 3, 4);
        Put(record, f.parentId, 0x8, 4);
        std::string exe = pid == 0x20 ? "C:\\WINDOWS\\EXPLORER.EXE" : "C:\\SETUP\\KOVRIN.BIN";
        std::copy(exe.begin(), exe.end(), record.begin() + f.exeFile);
        processes.insert(processes.end(), record.begin(), record.end());
        // The second process gets zeros without a signature, which the dump must show as "-"
        // instead of as version 0.0.0.0.
        Bytes version = pid == 0x20 ? FixedFileInfo(0x00040000, 0x000003B6) : Bytes(52, 0);
        processes.insert(processes.end(), version.begin(), version.end());
        Append(processes, 16, 2);
        processes.resize(processes.size() + 16, 0);
    }
    entries.push_back({".processes", processes, 2});

    Bytes modules(f.module, 0);
    Put(modules, f.moduleBase, f.moduleHandle, f.pointer);
    // Together with the base this gives the range of addresses that belong to the module: for i386
    // 0x00400000 up to 0x00424000.
    Put(modules, f.moduleSize, 0x24000, 4);
    std::string path = "C:\\SETUP\\KOVRIN.BIN";
    std::copy(path.begin(), path.end(), modules.begin() + f.modulePath);
    Bytes version = FixedFileInfo(0x00010000, 0x00000002);
    modules.insert(modules.end(), version.begin(), version.end());
    Append(modules, 125448930080000000ull, 8); // 1998-07-14 12:30:08
    Append(modules, 147456, 4);
    entries.push_back({".modules", modules, 1});
    return entries;
}

// Returns void because the ASSERT macros need it. A failed ASSERT ends only this function, and the
// calling test goes on.
void WriteDump(const std::string& path, const std::vector<Entry>& entries)
{
    FileStream stream(path.c_str(), CreateReadWrite);
    ASSERT_EQ(stream.Status, StreamOk);
    {
        // The inner block destroys the ResourceFile while the stream still exists and before its
        // status is read again, so the last check covers the destruction too.
        ResourceFile file(&stream);
        file.BeginPutVersion(0x0101);
        for (const Entry& entry : entries) {
            // The data goes straight to the stream between BeginPut and EndPut, and the record
            // count is set on the entry before EndPut closes it.
            ResourceEntry* put = file.BeginPut(entry.key.c_str());
            stream.Write(entry.data.data(), (uint32_t)entry.data.size());
            put->EntryVersion = entry.records;
            file.EndPut(put);
        }
    }
    ASSERT_EQ(stream.Status, StreamOk);
}

// The pointer leads into the vector and is good until entries are added or removed. Callers use it
// unchecked, so they must ask for a key that SampleDump has put in.
Entry* Find(std::vector<Entry>& entries, const std::string& key)
{
    for (Entry& entry : entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

void ExpectFragments(const std::string& text, const std::vector<std::string>& fragments)
{
    // The whole text is printed with the first missing fragment only; later ones add just their
    // own line, which keeps a failure readable.
    bool shown = false;
    for (const std::string& fragment : fragments) {
        bool found = text.find(fragment) != std::string::npos;
        EXPECT_TRUE(found) << "missing: " << fragment << (shown ? "" : "\nin:\n" + text);
        shown = shown || !found;
    }
}

} // namespace

TEST(NorpackDebugDump, BothRecordFormsDecoded)
{
    for (const Form* f : {&kI386, &kX64}) {
        SCOPED_TRACE(f->name);
        ScratchDir dir;
        // Only the x86_64 dump gets the fault module's entry, so this one loop covers a dump with
        // .curmoddata and one without.
        WriteDump(dir / "PTBUG1.PTD", SampleDump(*f, f == &kX64));
        ToolRun run = RunNorpack({"dump", "PTBUG1.PTD"}, dir.path());
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(run.Errors, "");
        bool wide = f == &kX64;
        std::string address = wide ? "0x0000000140001234" : "0x00401234";
        ExpectFragments(run.Output, {
            std::string("debug dump, ") + f->name + " records, content version 0x0101",
            "    It broke while copying.\n    Twice.\n",
            "user: \"Ann Smith\", organization: \"Acme\"",
            "time: 2026-12-16 09:12:33.123 UTC",
            "    Invalid pointer operation\n",
            wide ? "RAX    0x0000000011223344" : "EAX    0x11223344",
            (wide ? "RIP    " : "EIP    ") + address,
            "exception 0xC0000005, flags 0x00000000, at " + address + ", 2 parameters "
                + (wide ? "0x0000000000000001 0x000000000000DEAD" : "0x00000001 0x0000DEAD"),
            "error kind 2 at " + address,
            "=> " + address + " 80 81 82",
            std::string(".maindata: module ") + (wide ? "0x0000000140000000" : "0x00400000")
                + ", 1 read-write sections\n    .data    at 0x00003000, 16 bytes",
            std::string("stack: 4096 bytes from ")
                + (wide ? "0x000000000021F000" : "0x0063F000"),
            "processes: 2",
            "4.0.0.950       C:\\WINDOWS\\EXPLORER.EXE",
            "-               C:\\SETUP\\KOVRIN.BIN",
            "modules: 1",
            "1.0.0.2         1998-07-14 12:30:08     147456 C:\\SETUP\\KOVRIN.BIN",
        });
        EXPECT_EQ(run.Output.find(".curmoddata: module") != std::string::npos, wide)
            << "the fault module's data only when the dump has them";
    }
}

TEST(NorpackDebugDump, DamagedEntriesAreNamed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // changes the entries it is handed.
        void (*damage)(std::vector<Entry>&);
        const char* message;
    } cases[] = {
        {"register record of no known size",
         [](std::vector<Entry>& e) { Find(e, ".regs")->data.resize(300); },
         ".regs holds 300 bytes, neither an i386 (204) nor an x86_64 (1232)"},
        {"i386 registers with an x86_64 exception record",
         [](std::vector<Entry>& e) { Find(e, ".exceptinfo")->data.resize(164); },
         ".exceptinfo holds 164 bytes, not 88"},
        {"comment longer than its entry",
         [](std::vector<Entry>& e) { Find(e, ".usercomment")->data[0] = 200; },
         ".usercomment is not one text"},
        {"time of the wrong size",
         [](std::vector<Entry>& e) { Find(e, ".userdate")->data.resize(12); },
         ".userdate holds 12 bytes, not a SYSTEMTIME (16)"},
        {"code cut short", [](std::vector<Entry>& e) { Find(e, ".code")->data.resize(100); },
         ".code holds 100 bytes, not 256"},
        {"section past the entry's end",
         [](std::vector<Entry>& e) { Find(e, ".maindata")->data.resize(50); },
         ".maindata: section 1 runs past the entry's end"},
        {"section count unlike the entry's",
         [](std::vector<Entry>& e) { Find(e, ".maindata")->records = 2; },
         ".maindata holds 1 sections, its entry says 2"},
        {"stack region larger than the entry",
         [](std::vector<Entry>& e) { Find(e, ".stack")->data.resize(1000); },
         ".stack: the region's size does not match the entry's"},
        {"process records cut",
         [](std::vector<Entry>& e) { Find(e, ".processes")->data.pop_back(); },
         ".processes holds 731 bytes, not 2 records of 366"},
        {"module count unlike the entry's",
         [](std::vector<Entry>& e) { Find(e, ".modules")->records = 3; },
         ".modules holds 612 bytes, not 3 records of 612"},
        {"an entry missing",
         [](std::vector<Entry>& e) { e.erase(e.begin() + 1); }, "no .username entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Each case starts from a new i386 dump, so damages do not add up and the sizes in the
        // messages are those of the 32-bit records.
        std::vector<Entry> entries = SampleDump(kI386, false);
        c.damage(entries);
        WriteDump(dir / "PTBUG2.PTD", entries);
        ToolRun run = RunNorpack({"dump", "PTBUG2.PTD"}, dir.path());
        EXPECT_EQ(run.ExitCode, 1) << run.Errors;
        EXPECT_NE(run.Errors.find(std::string("PTBUG2.PTD: damaged debug dump: ") + c.message),
                  std::string::npos) << run.Errors;
    }
}

// With the program's symbol map: the fault's addresses and the stack's words that point into
// the program's functions, each as module+offset and function+offset, in either form; words
// that point at the program's data or into no module are not named as code.
TEST(NorpackDebugDump, SymbolMapNamesTheFunctionsOfCodeAddresses)
{
    for (const Form* f : {&kI386, &kX64}) {
        SCOPED_TRACE(f->name);
        bool wide = f == &kX64;
        // The map's symbols and the words put on the stack are built from this base, so the
        // expected offsets are the same in both forms.
        uint64_t base = f->moduleHandle;
        ScratchDir dir;
        std::vector<Entry> entries = SampleDump(*f, false);
        // The stack pointer 0x100 into the region; above it a return address into Helper, one
        // into the program's data and one into no module.
        Put(Find(entries, ".regs")->data, wide ? 152 : 196, f->stackBase + 0x100, f->pointer);
        Bytes& stack = Find(entries, ".stack")->data;
        // The first 2 * pointer skips the region's address and size, 0x100 reaches the stack
        // pointer, and the rest is the second word above it. For i386 that is byte 0x110 of the
        // entry and address 0x0063F108.
        Put(stack, 2 * f->pointer + 0x100 + 2 * f->pointer, base + 0x1510, f->pointer);
        // This lies inside the module, 0x10 past g_counter, so being in the module's range must
        // not be enough to be named as code.
        Put(stack, 2 * f->pointer + 0x100 + 4 * f->pointer, base + 0x3010, f->pointer);
        Put(stack, 2 * f->pointer + 0x100 + 6 * f->pointer, 0x7000, f->pointer);
        // A return address below the stack pointer is no longer part of the calls.
        Put(stack, 2 * f->pointer + 0x80, base + 0x1520, f->pointer);
        WriteDump(dir / "PTBUG0.PTD", entries);
        char text[512];
        // nm writes addresses as 8 or 16 lower-case hex digits without a prefix.
        const char* w = wide ? "%016llx" : "%08llx";
        std::string map;
        struct Line {
            uint64_t offset;
            // The rest of the line as nm prints it: a space, the symbol's type letter and its
            // name, where T and t mark code and D marks data.
            const char* rest;
        } lines[] = {{0, " A __ImageBase"},   {0x1000, " t .text"},
                     {0x1000, " T ProgramStart"}, {0x1200, " T WriteToNull()"},
                     {0x1400, " t Helper(int)"}, {0x3000, " D g_counter"}};
        for (const Line& line : lines) {
            snprintf(text, sizeof text, w, (unsigned long long)(base + line.offset));
            map += std::string(text) + line.rest + "\n";
        }
        map += "         U .text\n"; // nm's undefined symbols have no address
        WriteTextFile(dir / "KOVRIN.map", map);

        ToolRun run = RunNorpack({"dump", "PTBUG0.PTD", "KOVRIN.map"}, dir.path());
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        std::string address = wide ? "0x0000000140001234" : "0x00401234";
        // An address is named after the nearest function at or below it: 0x1234 - 0x1200 gives
        // WriteToNull()+0x34, and 0x1510 - 0x1400 gives Helper(int)+0x110.
        ExpectFragments(run.Output, {
            "  code addresses (module+offset function+offset):\n",
            std::string("    ") + (wide ? "RIP" : "EIP") + "                " + address
                + " KOVRIN.BIN+0x1234 WriteToNull()+0x34\n",
            "    exception          " + address + " KOVRIN.BIN+0x1234 WriteToNull()+0x34\n",
            "    error              " + address + " KOVRIN.BIN+0x1234 WriteToNull()+0x34\n",
            "KOVRIN.BIN+0x1510 Helper(int)+0x110\n",
        });
        // This finds only the module+offset form; the full address is padded with zeros after "0x"
        // and would not match.
        EXPECT_EQ(run.Output.find("0x3010"), std::string::npos) << "data named as code";
        EXPECT_EQ(run.Output.find("0x1520"), std::string::npos) << "below the stack pointer";
        // The dump's line must also say where on the stack the word was found, here with
        // upper-case hex digits.
        snprintf(text, sizeof text, wide ? "    stack 0x%016llX" : "    stack 0x%08llX",
                 (unsigned long long)(f->stackBase + 0x100 + 2 * f->pointer));
        EXPECT_NE(run.Output.find(text), std::string::npos) << run.Output;

        // The same dump without a map must still succeed and leave the code address part out.
        ToolRun plain = RunNorpack({"dump", "PTBUG0.PTD"}, dir.path());
        EXPECT_EQ(plain.ExitCode, 0) << plain.Errors;
        EXPECT_EQ(plain.Output.find("code addresses"), std::string::npos);
    }
}

TEST(NorpackDebugDump, MapThatCannotBeUsedIsRefused)
{
    struct Case {
        const char* name;
        // A usable map needs both an __ImageBase symbol and at least one function; the last two
        // cases each lack one of them.
        const char* map; // null: no file
        const char* message;
    } cases[] = {
        {"missing", nullptr, "NONE.map: cannot open"},
        {"no image base", "00401000 T ProgramStart\n", "not a symbol map"},
        {"no function", "00400000 A __ImageBase\n00403000 D g_counter\n", "not a symbol map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteDump(dir / "PTBUG0.PTD", SampleDump(kI386, false));
        // With null no file is written, yet the name is still passed to the program, which tests
        // the map that cannot be opened.
        if (c.map != nullptr)
            WriteTextFile(dir / "NONE.map", c.map);
        ToolRun run = RunNorpack({"dump", "PTBUG0.PTD", "NONE.map"}, dir.path());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
    }
}
