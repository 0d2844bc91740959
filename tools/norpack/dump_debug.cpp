// The debug dump's entries, decoded for norpack dump.

#include "dump_debug.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "commands.h"
#include "formats/debugdump/debug_dump_format.h"
#include "message_texts.h"
#include "objects/memory_stream.h"
#include "objects/resource_file_reader.h"
#include "objects/stream.h"
#include "symbol_map.h"

namespace {

using RecordForm = DumpRecordForm;

typedef std::vector<uint8_t> Bytes;

uint64_t Number(const uint8_t* bytes, size_t width)
{
    return DumpNumber(bytes, width);
}

// Reads an entry front to back; a read past its end fails and stays failed.
class Cursor {
public:
    // Keeps a reference, so the bytes must outlive the cursor and must not be resized while it is
    // in use.
    explicit Cursor(const Bytes& bytes) : bytes_(bytes) {}

    size_t Left() const { return bytes_.size() - position_; }
    bool Failed() const { return failed_; }

    // Returns a pointer into the entry itself, not a copy. The count is compared with what is left
    // rather than added to the position, so a huge count from a damaged entry cannot wrap around.
    // On failure the position stays put, and Left() keeps its last value.
    const uint8_t* Take(size_t count)
    {
        if (failed_ || count > Left()) {
            failed_ = true;
            return nullptr;
        }
        const uint8_t* taken = bytes_.data() + position_;
        position_ += count;
        return taken;
    }
    uint64_t Take(size_t width, uint64_t fallback)
    {
        const uint8_t* bytes = Take(width);
        return bytes != nullptr ? Number(bytes, width) : fallback;
    }
private:
    const Bytes& bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

// An entry of texts in the kit's CompactStr encoding, read with the kit's reader.
class TextEntry {
public:
    // Building the string from a range keeps zero bytes inside the entry; a C string would end at
    // the first one.
    explicit TextEntry(const Bytes& bytes) : in_(std::string(bytes.begin(), bytes.end())) {}

    std::string CompactStr() { return TakeStreamText(in_.ReadCompactStr()); }
    // Whether every read succeeded and nothing is left.
    bool WholeAndRead() { return in_.Status == StreamOk && in_.BytesLeft() == 0; }

private:
    MemoryStream in_;
};

// Width is in bytes, two digits each: Hex(950, 2) is "0x03B6". It is a minimum, so a value wider
// than that prints in full, and the longest result, 18 characters, fits the buffer.
std::string Hex(uint64_t value, size_t width)
{
    char text[24];
    snprintf(text, sizeof text, "0x%0*" PRIX64, (int)(width * 2), value);
    return text;
}

// A fixed-size character array of a record, up to its first zero.
std::string FixedText(const uint8_t* bytes, size_t size)
{
    size_t length = 0;
    // The array may be filled to its last byte with no zero, so the size bounds the search before
    // the byte is looked at.
    while (length < size && bytes[length] != 0)
        length++;
    return PrintableText(std::string((const char*)bytes, length));
}

// "4.0.0.950" from a VS_FIXEDFILEINFO; "-" for the zeros of a file without one.
std::string VersionOf(const uint8_t* info)
{
    uint16_t parts[4];
    if (!ReadDumpFileVersion(info, parts))
        return "-";
    char text[48];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (unsigned)parts[0], (unsigned)parts[1],
             (unsigned)parts[2], (unsigned)parts[3]);
    return text;
}

// A FILETIME (local time, as the dump stores it) as "1998-07-14 12:30:08"; "-" for none.
std::string LocalFileTimeText(uint64_t fileTime)
{
    const uint64_t kTicksPerSecond = 10000000;
    const uint64_t kUnixEpochSeconds = 11644473600; // 1601-01-01 to 1970-01-01
    if (fileTime == 0)
        return "-";
    uint64_t seconds = fileTime / kTicksPerSecond;
    struct tm* broken = nullptr;
    // A time before 1970 would wrap in the unsigned subtraction; it leaves broken null and is
    // printed as raw hex instead, as is one gmtime cannot convert.
    if (seconds >= kUnixEpochSeconds) {
        time_t since1970 = (time_t)(seconds - kUnixEpochSeconds);
        broken = gmtime(&since1970); // the value is local time already: no zone applied
    }
    if (broken == nullptr)
        return Hex(fileTime, 8);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", broken);
    return text;
}

// Splits at CR, LF or the pair, so each of the three line endings yields one line. The loop also
// runs with start equal to the size, so an empty text prints one blank line, and a text that ends
// in a line break prints one at its end.
void PrintIndented(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        printf("    %s\n", PrintableText(text.substr(start, end - start)).c_str());
        // Steps over the LF of a pair: for "a\r\nb" end moves from 1 to 2 and the next line starts
        // at 3; without it an empty line would appear between a and b.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            end++;
        start = end + 1;
    }
}

// Decodes one dump in the fixed order of Run(). Earlier steps leave behind what later ones need:
// ChooseForm() the record layout, Registers() the stack pointer, ModuleData() the program's module
// handle, Modules() the module list. It keeps references and pointers to its inputs, so the
// stream, reader, name and symbol map must outlive it.
class DumpReader {
public:
    DumpReader(Stream& stream, ResourceFileReader& reader, const char* name,
               const SymbolMap* symbols)
        : stream_(stream), reader_(reader), name_(name), symbols_(symbols) {}

    int Run();

private:
    Stream& stream_;
    ResourceFileReader& reader_;
    const char* name_;
    const SymbolMap* symbols_; // of the dump's program; null when none was given
    const RecordForm* form_ = nullptr;
    std::string problem_;

    // A loaded module of the dump's ".modules".
    struct Module {
        uint64_t Base, Size;
        std::string Name; // its file's name, without the folder
    };
    std::vector<Module> modules_;
    uint64_t mainModule_ = 0;  // the program's module handle (".maindata")
    uint64_t stackPointer_ = 0; // ESP or RSP of the fault

    // Returns false whatever it is given, so a step can record its problem and stop in one
    // statement. The first problem recorded is the one Run() prints.
    bool Damaged(const std::string& what)
    {
        if (problem_.empty())
            problem_ = what;
        return false;
    }
    // The entry's bytes and its record count (EntryVersion); false when absent or unreadable.
    bool Entry(const char* key, Bytes* bytes, uint16_t* records = nullptr);
    bool ChooseForm();
    bool UserEntries();
    bool Registers();
    bool Exception(uint64_t* errorAddress);
    bool Code(uint64_t errorAddress);
    bool ModuleData(const char* key);
    bool StackEntry();
    bool Processes();
    bool Modules();
    // "MODULE+0xOFFSET function+0xOFFSET" for an address of code; empty when no module holds it.
    std::string Place(uint64_t address) const;
    bool CodeAddresses(uint64_t errorAddress);
};

// Reads the entry again on each call; nothing is cached. An empty entry succeeds with no bytes, so
// callers that need data must check the size. A false return has already recorded the problem.
bool DumpReader::Entry(const char* key, Bytes* bytes, uint16_t* records)
{
    ResourceEntry* entry = reader_.SeekTo(key);
    if (entry == nullptr)
        return Damaged(std::string("no ") + key + " entry");
    bytes->assign(entry->Size, 0);
    if (entry->Size != 0 && !stream_.Read(bytes->data(), entry->Size))
        return Damaged(std::string(key) + " cannot be read");
    if (records != nullptr)
        *records = entry->EntryVersion;
    return true;
}

// The form must be known before any record is decoded, since it carries the offsets and the
// pointer width. Only the size of the register entry decides. Registers() and CodeAddresses()
// later read the same entry at the form's offsets and rely on this size check.
bool DumpReader::ChooseForm()
{
    Bytes regs;
    if (!Entry(DumpRegistersKey, &regs))
        return false;
    form_ = DumpFormOfContext(regs.size());
    if (form_ == nullptr)
        return Damaged(".regs holds " + std::to_string(regs.size()) + " bytes, neither an "
                       + DumpFormI386.Name + " (" + std::to_string(DumpFormI386.Context)
                       + ") nor an " + DumpFormX64.Name + " (" + std::to_string(DumpFormX64.Context)
                       + ") register record");
    ResourceEntry* version = reader_.Find(ResourceVersionKey);
    printf("debug dump, %s records, content version %s\n", form_->Name,
           version != nullptr ? Hex(version->EntryVersion, 2).c_str() : "(none)");
    return true;
}

// Each text entry must be consumed to its last byte: a number of texts that does not fit shows as
// a failed read or as bytes left over.
bool DumpReader::UserEntries()
{
    Bytes bytes;
    if (!Entry(DumpUserCommentKey, &bytes))
        return false;
    TextEntry comment(bytes);
    std::string text = comment.CompactStr();
    if (!comment.WholeAndRead())
        return Damaged(".usercomment is not one text");
    printf("  user's comment:\n");
    PrintIndented(text);

    if (!Entry(DumpUserNameKey, &bytes))
        return false;
    TextEntry user(bytes);
    // The two reads stand in separate statements because their order matters; as arguments of one
    // call it would be unspecified.
    std::string owner = user.CompactStr();
    std::string organization = user.CompactStr();
    if (!user.WholeAndRead())
        return Damaged(".username is not two texts");
    printf("  user: \"%s\", organization: \"%s\"\n", PrintableText(owner).c_str(),
           PrintableText(organization).c_str());

    if (!Entry(DumpUserDateKey, &bytes))
        return false;
    if (bytes.size() != sizeof(DumpSystemTime))
        return Damaged(".userdate holds " + std::to_string(bytes.size())
                       + " bytes, not a SYSTEMTIME (" + std::to_string(sizeof(DumpSystemTime))
                       + ")");
    DumpSystemTime t = ReadDumpSystemTime(bytes.data());
    printf("  time: %04u-%02u-%02u %02u:%02u:%02u.%03u UTC\n", (unsigned)t.Year,
           (unsigned)t.Month, (unsigned)t.Day, (unsigned)t.Hour, (unsigned)t.Minute,
           (unsigned)t.Second, (unsigned)t.Milliseconds);

    if (!Entry(DumpDescriptionKey, &bytes))
        return false;
    TextEntry description(bytes);
    text = description.CompactStr();
    std::string second = description.CompactStr();
    if (!description.WholeAndRead())
        return Damaged(".descr is not two texts");
    printf("  description:\n");
    PrintIndented(text);
    if (!second.empty())
        PrintIndented(second);
    return true;
}

bool DumpReader::Registers()
{
    Bytes regs;
    if (!Entry(DumpRegistersKey, &regs))
        return false;
    stackPointer_ = Number(regs.data() + form_->StackPointer, form_->Pointer);
    size_t count = form_->RegisterCount;
    printf("  registers:\n");
    std::string line;
    for (size_t i = 0; i < count; i++) {
        const DumpRegister& r = form_->Registers[i];
        char item[48];
        snprintf(item, sizeof item, "%-6s %s", r.Name,
                 Hex(Number(regs.data() + r.Offset, r.Width), r.Width).c_str());
        line += (line.empty() ? "    " : "   ") + std::string(item);
        // Breaks the line by its width, not by a count of registers. A 4-byte register with a name
        // of up to six characters takes 17 characters, so the line grows 21, 41, 61, 81 and ends
        // after four; an 8-byte one takes 25, giving 29, 57, 85 and three to a line. The last
        // register flushes a line that is still short.
        if (line.size() > 70 || i + 1 == count) {
            printf("%s\n", line.c_str());
            line.clear();
        }
    }
    return true;
}

bool DumpReader::Exception(uint64_t* errorAddress)
{
    Bytes bytes;
    if (!Entry(DumpExceptInfoKey, &bytes))
        return false;
    size_t expected = form_->ExceptInfo;
    // Comparing the whole size once lets each field below be read at its offset without a further
    // check.
    if (bytes.size() != expected)
        return Damaged(".exceptinfo holds " + std::to_string(bytes.size()) + " bytes, not "
                       + std::to_string(expected));
    const uint8_t* record = bytes.data();
    size_t pointer = form_->Pointer;
    uint32_t parameters = (uint32_t)Number(record + form_->ParameterCount, 4);
    printf("  exception %s, flags %s, at %s, %u parameters", Hex(Number(record, 4), 4).c_str(),
           Hex(Number(record + 4, 4), 4).c_str(),
           Hex(Number(record + form_->ExceptionAddress, pointer), pointer).c_str(), parameters);
    // The count comes from the dump and may be anything, while the record has 15 slots; the loop
    // stops there and the line says that more were claimed.
    for (uint32_t i = 0; i < parameters && i < 15; i++)
        printf(" %s", Hex(Number(record + form_->Parameters + i * pointer, pointer), pointer)
                          .c_str());
    printf("%s\n", parameters > 15 ? " (more than the record holds)" : "");
    int32_t kind = (int32_t)Number(record + form_->Kind, 4);
    *errorAddress = Number(record + form_->ErrorAddress, pointer);
    printf("  error kind %d at %s\n", kind, Hex(*errorAddress, pointer).c_str());
    return true;
}

bool DumpReader::Code(uint64_t errorAddress)
{
    Bytes code;
    if (!Entry(DumpCodeKey, &code))
        return false;
    // An empty entry is a valid state, not damage, and the steps after this one still run.
    if (code.empty()) {
        printf("  code: none (the bytes before the error address could not be read)\n");
        return true;
    }
    if (code.size() != DumpCodeSize)
        return Damaged(".code holds " + std::to_string(code.size()) + " bytes, not "
                       + std::to_string(DumpCodeSize));
    uint64_t start = errorAddress - DumpCodeBefore;
    printf("  code from %s (=> the line starting at the error address):\n",
           Hex(start, form_->Pointer).c_str());
    for (size_t line = 0; line < code.size(); line += 16) {
        // The arrow needs a line that begins exactly at the error address, so DumpCodeBefore has
        // to be a multiple of 16; the inner loop likewise reads 16 bytes unchecked and relies on
        // DumpCodeSize being one.
        std::string text = start + line == errorAddress ? "    => " : "       ";
        text += Hex(start + line, form_->Pointer);
        for (size_t i = line; i < line + 16; i++) {
            char item[4];
            snprintf(item, sizeof item, " %02X", code[i]);
            text += item;
        }
        printf("%s\n", text.c_str());
    }
    return true;
}

// Walks a module handle followed by sections, each a header and then its contents. The contents
// are passed over, not printed. Lines are collected first and printed after the checks, so a
// damaged entry prints none of its sections.
bool DumpReader::ModuleData(const char* key)
{
    Bytes bytes;
    uint16_t records = 0;
    if (!Entry(key, &bytes, &records))
        return false;
    Cursor data(bytes);
    uint64_t module = data.Take(form_->Pointer, 0);
    if (data.Failed())
        return Damaged(std::string(key) + " has no module handle");
    std::vector<std::string> lines;
    while (data.Left() != 0) {
        const uint8_t* header = data.Take(sizeof(DumpSectionHeader));
        uint32_t size = header != nullptr ? DumpSectionSize(header) : 0;
        if (header == nullptr || data.Take(size) == nullptr)
            return Damaged(std::string(key) + ": section " + std::to_string(lines.size() + 1)
                           + " runs past the entry's end");
        char text[96];
        snprintf(text, sizeof text, "    %-8s at %s, %u bytes",
                 FixedText(header, sizeof(DumpSectionHeader::Name)).c_str(),
                 Hex(DumpSectionAddress(header), 4).c_str(), size);
        lines.push_back(text);
    }
    // A cut exactly between two sections leaves no partial record behind; only the count stored
    // with the entry reveals it.
    if (lines.size() != records)
        return Damaged(std::string(key) + " holds " + std::to_string(lines.size())
                       + " sections, its entry says " + std::to_string(records));
    // This method also reads the DumpFaultModuleDataKey entry, whose handle must not end up here:
    // Place() applies the symbol map to mainModule_ alone.
    if (strcmp(key, DumpMainDataKey) == 0)
        mainModule_ = module;
    printf("  %s: module %s, %zu read-write sections\n", key,
           Hex(module, form_->Pointer).c_str(), lines.size());
    for (const std::string& line : lines)
        printf("%s\n", line.c_str());
    return true;
}

bool DumpReader::StackEntry()
{
    Bytes bytes;
    if (!Entry(DumpStackKey, &bytes))
        return false;
    Cursor stack(bytes);
    uint64_t base = stack.Take(form_->Pointer, 0), size = stack.Take(form_->Pointer, 0);
    // Base and size come first, then the region itself, which must fill the entry exactly: with
    // 4-byte pointers a region of 4096 bytes makes an entry of 4104.
    if (stack.Failed() || stack.Left() != size)
        return Damaged(".stack: the region's size does not match the entry's");
    printf("  stack: %s bytes from %s\n", std::to_string(size).c_str(),
           Hex(base, form_->Pointer).c_str());
    return true;
}

// Checks that the entry is records of recordSize each, as many as the entry says.
bool RecordCount(const char* key, const Bytes& bytes, uint16_t records, size_t recordSize,
                 size_t* count, std::string* problem)
{
    *count = bytes.size() / recordSize;
    // The remainder test is needed because the division rounds down: 25 bytes of 12-byte records
    // would otherwise pass as 2.
    if (bytes.size() % recordSize != 0 || *count != records) {
        *problem = std::string(key) + " holds " + std::to_string(bytes.size())
            + " bytes, not " + std::to_string(records) + " records of "
            + std::to_string(recordSize);
        return false;
    }
    return true;
}

bool DumpReader::Processes()
{
    Bytes bytes;
    uint16_t records = 0;
    if (!Entry(DumpProcessesKey, &bytes, &records))
        return false;
    size_t recordSize = form_->ProcessRecord, count = 0;
    std::string problem;
    if (!RecordCount(DumpProcessesKey, bytes, records, recordSize, &count, &problem))
        return Damaged(problem);
    printf("  processes: %zu\n", count);
    printf("    %10s %10s %7s %8s %-15s %s\n", "PID", "Parent", "Threads", "Priority",
           "Version", "File");
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = bytes.data() + i * recordSize;
        printf("    %10s %10s %7u %8d %-15s %s\n", Hex(Number(p + form_->ProcessId, 4), 4).c_str(),
               Hex(Number(p + form_->ParentId, 4), 4).c_str(),
               (unsigned)Number(p + form_->Threads, 4), (int32_t)Number(p + form_->Priority, 4),
               VersionOf(p + form_->ProcessVersion).c_str(),
               FixedText(p + form_->ExeFile, DumpNameSize).c_str());
    }
    return true;
}

bool DumpReader::Modules()
{
    Bytes bytes;
    uint16_t records = 0;
    if (!Entry(DumpModulesKey, &bytes, &records))
        return false;
    size_t recordSize = form_->ModuleRecord, count = 0;
    std::string problem;
    if (!RecordCount(DumpModulesKey, bytes, records, recordSize, &count, &problem))
        return Damaged(problem);
    size_t pointer = form_->Pointer;
    printf("  modules: %zu\n", count);
    printf("    %*s %10s %-15s %-19s %10s %s\n", (int)(pointer * 2 + 2), "Base", "Size",
           "Version", "File time (local)", "File size", "Path");
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = bytes.data() + i * recordSize;
        std::string path = FixedText(p + form_->ModulePath, DumpNameSize);
        // Both separators count, and a path with neither is taken whole as the name: C:\APP\X.DLL
        // has its last one at 6, so the name is X.DLL.
        size_t slash = path.find_last_of("\\/");
        modules_.push_back({Number(p + form_->ModuleBase, pointer),
                            Number(p + form_->ModuleSize, 4),
                            slash == std::string::npos ? path : path.substr(slash + 1)});
        printf("    %s %10u %-15s %-19s %10u %s\n",
               Hex(Number(p + form_->ModuleBase, pointer), pointer).c_str(),
               (unsigned)Number(p + form_->ModuleSize, 4), VersionOf(p + form_->ModuleVersion).c_str(),
               LocalFileTimeText(Number(p + form_->ModuleFileTime, 8)).c_str(),
               (unsigned)Number(p + form_->ModuleFileSize, 4), path.c_str());
    }
    return true;
}

std::string DumpReader::Place(uint64_t address) const
{
    for (const Module& module : modules_) {
        // The subtraction comes after the test against Base, so it cannot wrap, and Base + Size,
        // which could, is not formed at all. With Base 0x400000 and Size 0x1000, 0x400FFF is
        // inside at offset 0xFFF and 0x401000 is not.
        if (address < module.Base || address - module.Base >= module.Size)
            continue;
        uint64_t offset = address - module.Base;
        char text[48];
        snprintf(text, sizeof text, "+0x%" PRIX64, offset);
        std::string place = module.Name + text;
        // The symbol map describes the program alone and is asked by offset, so it works wherever
        // the module was loaded.
        if (symbols_ != nullptr && module.Base == mainModule_) {
            std::string function = symbols_->FunctionAt(offset);
            if (!function.empty())
                place += " " + function;
        }
        return place;
    }
    return std::string();
}

// With the program's symbol map: the fault's addresses, then every word of the stack from
// the stack pointer up that points into a function of the program (return addresses, most
// of them: the calls that led to the fault, innermost first).
bool DumpReader::CodeAddresses(uint64_t errorAddress)
{
    if (symbols_ == nullptr)
        return true;
    Bytes regs, exception, stack;
    if (!Entry(DumpRegistersKey, &regs) || !Entry(DumpExceptInfoKey, &exception)
        || !Entry(DumpStackKey, &stack))
        return false;
    size_t pointer = form_->Pointer;
    uint64_t instruction = Number(regs.data() + form_->InstructionPointer, pointer);
    uint64_t exceptionAddress = Number(exception.data() + form_->ExceptionAddress, pointer);
    printf("  code addresses (module+offset function+offset):\n");
    struct Named {
        const char* Label;
        uint64_t Address;
    } named[] = {{form_->InstructionPointerName, instruction},
                 {"exception", exceptionAddress},
                 {"error", errorAddress}};
    for (const Named& item : named) {
        std::string place = Place(item.Address);
        printf("    %-18s %s %s\n", item.Label, Hex(item.Address, pointer).c_str(),
               place.empty() ? "(in no module)" : place.c_str());
    }
    Cursor region(stack);
    uint64_t base = region.Take(pointer, 0), size = region.Take(pointer, 0);
    const uint8_t* words = region.Take((size_t)size);
    // The test against base guards the subtraction after it, which would wrap to a huge offset for
    // a stack pointer below the region.
    if (words == nullptr || stackPointer_ < base || stackPointer_ - base >= size)
        return true; // the fault's stack is not the one the dump holds
    // Rounds the start down to a whole pointer, counted from the region's base: with 4-byte
    // pointers an offset of 0x1006 becomes 0x1004. The bound at + pointer <= size keeps a partial
    // word at the region's end from being read.
    for (uint64_t at = (stackPointer_ - base) & ~(uint64_t)(pointer - 1); at + pointer <= size;
         at += pointer) {
        uint64_t value = Number(words + at, pointer);
        std::string place = Place(value);
        if (place.find(' ') == std::string::npos)
            continue; // not in a function of the program
        char label[32];
        snprintf(label, sizeof label, "stack %s", Hex(base + at, pointer).c_str());
        printf("    %-18s %s %s\n", label, Hex(value, pointer).c_str(), place.c_str());
    }
    return true;
}

int DumpReader::Run()
{
    uint64_t errorAddress = 0;
    // The && chain fixes the order and stops at the first failure; what was decoded before it is
    // already on stdout. The DumpFaultModuleDataKey entry is optional: when it is absent, its step
    // counts as passed.
    bool ok = ChooseForm() && UserEntries() && Registers() && Exception(&errorAddress)
        && Code(errorAddress) && ModuleData(DumpMainDataKey)
        && (reader_.Find(DumpFaultModuleDataKey) == nullptr || ModuleData(DumpFaultModuleDataKey))
        && StackEntry() && Processes() && Modules() && CodeAddresses(errorAddress);
    if (ok)
        return ExitDone;
    fprintf(stderr, "norpack: %s: damaged debug dump: %s\n", name_, problem_.c_str());
    return ExitFailed;
}

} // namespace

bool IsDebugDump(ResourceFileReader& reader)
{
    return reader.Find(DumpRegistersKey) != nullptr && reader.Find(DumpExceptInfoKey) != nullptr;
}

int DumpDebugDump(Stream& stream, ResourceFileReader& reader, const char* name,
                  const char* symbolMapPath)
{
    // Loaded before the dump is decoded, so an unreadable map ends the run without partial output
    // from here. The object stays in this scope because the reader keeps a pointer to it
    // throughout Run().
    SymbolMap symbols;
    if (symbolMapPath != nullptr) {
        std::string problem;
        if (!symbols.Load(symbolMapPath, &problem)) {
            fprintf(stderr, "norpack: %s\n", PrintableText(problem).c_str());
            return ExitFailed;
        }
    }
    return DumpReader(stream, reader, name, symbolMapPath != nullptr ? &symbols : nullptr).Run();
}
