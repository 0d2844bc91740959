// Reads NORVO.FIT and the state store's sections through the formats layer's record readers
// and prints them for norpack dump.

#include "dump_snapshot.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "commands.h"
#include "formats/filetable/file_table_format.h"
#include "formats/statestore/state_store_format.h"
#include "message_texts.h"
#include "objects/memory_stream.h"
#include "objects/resource_file_reader.h"
#include "objects/stream.h"
#include "support/strings.h"

namespace {

// Reads records through the formats layer over a stream of the bytes, and keeps the first
// failure with where it happened; once failed, every later read gives zeros.
class RecordReader {
public:
    // Copies the bytes into a string, zeros included, so the caller's buffer is not needed
    // afterwards.
    RecordReader(const uint8_t* data, size_t size) : in(std::string((const char*)data, size)) {}

    MemoryStream in;

    // A failed read of the stream counts as a cut.
    bool Failed()
    {
        // The stream itself only stops; its stop becomes a message here, with the position at the
        // time of this call. Ask Failed() soon after a read, and before Error(), which returns the
        // bare text and would be empty for a cut not yet noticed.
        if (in.Status != StreamOk && error_.empty())
            Note("cut short");
        return !error_.empty();
    }
    const std::string& Error() const { return error_; }
    size_t Left() const { return in.Position <= in.Data.size() ? in.Data.size() - in.Position : 0; }

    // Names what is wrong, and stops the stream's reading.
    void Fail(const std::string& what)
    {
        Note(what);
        // Stopping the stream makes the record readers of the formats layer, which know nothing of
        // error_, fail from here on as well.
        if (in.Status == StreamOk)
            in.Error(StreamReadError, StreamInfoBadData);
    }

    // Gives 0 when the read fails, so callers test Failed() before judging the type; otherwise a
    // cut file would be reported as an object of type 0.
    uint16_t TypeId()
    {
        uint16_t id = 0;
        in.Read(&id, sizeof(id));
        return id;
    }

    // Passes over count bytes; a count beyond the rest is a cut.
    void Skip(uint32_t count)
    {
        if (in.CanHold(count))
            in.Seek((int32_t)(in.Position + count));
    }

private:
    std::string error_;

    void Note(const std::string& what)
    {
        // The first message is kept, because whatever goes wrong later follows from it.
        if (error_.empty()) {
            char at[32];
            snprintf(at, sizeof at, " (at byte %zu)", in.Position);
            error_ = what + at;
        }
    }
};

// "0x0100" for 256.
std::string Hex4(unsigned value)
{
    char text[8];
    snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

void ParseList(RecordReader& in, TableNode* owner, int depth);

// The names come first for every type; a directory then holds a list of its own and none of the
// file fields, hence the early return.
void ParseEntry(RecordReader& in, TableNode* entry, int depth)
{
    char* longName = nullptr;
    char* shortName = nullptr;
    ReadEntryNames(in.in, &longName, &shortName);
    entry->LongName = TakeStreamText(longName);
    entry->ShortName = TakeStreamText(shortName);
    if (entry->TypeId == DirEntryTypeId) {
        ParseList(in, entry, depth + 1);
        return;
    }
    StoredFileFields fields;
    ReadFileFields(in.in, &fields);
    entry->Flags = fields.Flags;
    entry->Time = (uint64_t)fields.TimeHigh << 32 | fields.TimeLow;
    entry->Size = fields.Size;
    entry->Extra = fields.Extra;
    if (entry->TypeId == FileEntryExTypeId) {
        uint16_t* counts[] = {&entry->FirstNames, &entry->SecondNames};
        for (uint16_t* count : counts) {
            // Only the counts are kept, but both lists must be loaded in full: the next record
            // begins after them.
            NameList names;
            names.Load(in.in);
            *count = names.Count;
        }
    }
}

void ParseList(RecordReader& in, TableNode* owner, int depth)
{
    // The nesting comes from the file, so it is bounded here before a damaged table can exhaust
    // the stack through recursion.
    if (depth > MaxTableDepth) {
        in.Fail("directories nested deeper than any path can be");
        return;
    }
    uint32_t count = in.in.ReadCount();
    // Read only to move past them; the entries start after all three numbers.
    in.in.ReadCount(); // limit
    in.in.ReadCount(); // delta
    if (in.Failed())
        return;
    // Every stored entry takes more than one byte: a larger count is damage.
    if (!in.in.CanHold(count)) {
        in.Fail("a directory list counts more entries than the file holds");
        return;
    }
    for (uint32_t i = 0; i < count && !in.Failed(); i++) {
        TableNode entry;
        entry.TypeId = in.TypeId();
        if (in.Failed())
            break;
        if (entry.TypeId != DirEntryTypeId && entry.TypeId != FileEntryTypeId
            && entry.TypeId != FileEntryExTypeId) {
            in.Fail("an object of type " + std::to_string(entry.TypeId) + " in a directory list");
            break;
        }
        ParseEntry(in, &entry, depth);
        // Added even when ParseEntry() failed part-way; the failure ends the loop, and
        // ParseFileTableBytes() then reports the table as damaged.
        owner->Children.push_back(std::move(entry));
    }
    // Not used, but it has to be consumed so that the stream stands at what follows the list.
    uint8_t duplicates = 0;
    in.in.Read(&duplicates, sizeof(duplicates));
}

// Folds only a to z; bytes above 127 must match exactly.
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? (char)(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? (char)(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// "2026-12-16 08:50:01" in UTC, from a FILETIME; the calendar arithmetic is done here so
// that the text is the same on every host.
std::string FileTimeText(uint64_t fileTime)
{
    const uint64_t kTicksPerSecond = 10000000;
    const int64_t kUnixEpochSeconds = 11644473600; // 1601-01-01 to 1970-01-01
    // Signed from here on, as times between 1601 and 1970 lie before the Unix epoch and give
    // negative seconds.
    int64_t seconds = (int64_t)(fileTime / kTicksPerSecond) - kUnixEpochSeconds;
    // Rounds down instead of toward zero: -1 second is day -1 with 86399 seconds left, 1969-12-31
    // 23:59:59, where plain division would give day 0 and a negative time.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t daySeconds = seconds - days * 86400;
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    int64_t z = days + 719468;
    // Days are counted from 0000-03-01, 719468 days before 1970-01-01, in eras of 400 years or
    // 146097 days. With March as the first month the leap day falls at the year's end. For days =
    // 0 this gives era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that the rest divides by 365: 135080 - 92 + 3 - 0
    // = 134991, and 134991 / 365 = 369.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March, with 153 days to five of them. Day 306 gives mp = 1532 / 153
    // = 10 and day = 306 - 1532 / 5 + 1 = 1; mp 10 is January, so the year becomes 1600 + 369 + 1
    // = 1970.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[48];
    snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02d:%02d:%02d", year,
             month, day, (int)(daySeconds / 3600), (int)(daySeconds / 60 % 60),
             (int)(daySeconds % 60));
    return text;
}

void PrintTotals(const char* label, const TreeTotals& totals)
{
    printf("%-18s %10" PRIu64 " directories %10" PRIu64 " files %15" PRIu64 " bytes\n", label,
           totals.Directories, totals.Files, totals.Bytes);
}

void PrintTableSummary(const ParsedFileTable& table, const char* indent)
{
    printf("%sfile information table, version 0x%04X, kind 0x%02X, %zu root%s\n", indent,
           (unsigned)table.Version, (unsigned)table.Kind, table.Roots.size(),
           table.Roots.size() == 1 ? "" : "s");
    TreeTotals all;
    // The roots themselves are not counted: TotalsBelow() counts what is under a node.
    for (const TableNode& root : table.Roots) {
        TreeTotals totals = TotalsBelow(root);
        std::string label = std::string(indent) + PrintableText(RootPath(root));
        PrintTotals(label.c_str(), totals);
        all.Directories += totals.Directories;
        all.Files += totals.Files;
        all.Bytes += totals.Bytes;
    }
    std::string label = std::string(indent) + "total";
    PrintTotals(label.c_str(), all);
}

// The directory of the table that path names ("C:\WINDOWS\", "\\SERVER\SHARE\DIR\"), by
// the table's own rule for names: letters compare without case.
const TableNode* FindDirectory(const ParsedFileTable& table, const std::string& path)
{
    std::string wanted = path;
    // With a backslash at the end, each name in the path is followed by one, so the find() below
    // has one to stop at.
    if (wanted.empty() || wanted.back() != '\\')
        wanted += '\\';
    for (const TableNode& root : table.Roots) {
        std::string prefix = RootPath(root);
        if (wanted.size() < prefix.size() || !SameNameNoCase(wanted.substr(0, prefix.size()), prefix))
            continue;
        const TableNode* node = &root;
        size_t start = prefix.size();
        while (node != nullptr && start < wanted.size()) {
            size_t end = wanted.find('\\', start);
            std::string name = wanted.substr(start, end - start);
            const TableNode* next = nullptr;
            for (const TableNode& child : node->Children)
                if (child.TypeId == DirEntryTypeId && SameNameNoCase(child.LongName, name))
                    next = &child;
            node = next;
            start = end + 1;
        }
        if (node != nullptr)
            return node;
    }
    return nullptr;
}

// One line per entry, in stored order (files first). The long name starts at a fixed
// column and runs to the end of the line, so that names with blanks stay readable.
int ListDirectory(const ParsedFileTable& table, const char* listPath)
{
    // Points into the table, so it holds only while the table is left unchanged.
    const TableNode* directory = FindDirectory(table, listPath);
    if (directory == nullptr) {
        fprintf(stderr, "norpack: %s: no such directory in the table\n", listPath);
        return ExitFailed;
    }
    size_t files = 0;
    for (const TableNode& child : directory->Children)
        files += child.IsDirectory() ? 0 : 1;
    printf("%s: %zu file%s, %zu director%s\n", listPath, files, files == 1 ? "" : "s",
           directory->Children.size() - files,
           directory->Children.size() - files == 1 ? "y" : "ies");
    printf("%-5s %10s  %-19s  %-5s %-5s %-12s  %s\n", "Kind", "Size", "Last write (UTC)", "Flags",
           "Extra", "Short name", "Name");
    for (const TableNode& child : directory->Children) {
        std::string shortName = child.ShortName.empty() ? "-" : PrintableText(child.ShortName);
        std::string longName = PrintableText(child.LongName);
        if (child.IsDirectory()) {
            printf("%-5s %10s  %-19s  %-5s %-5s %-12s  %s\\\n", "dir", "-", "-", "-", "-",
                   shortName.c_str(), longName.c_str());
            continue;
        }
        char flags[8], extra[8];
        snprintf(flags, sizeof flags, "0x%02X", (unsigned)child.Flags);
        snprintf(extra, sizeof extra, "%u", (unsigned)child.Extra);
        std::string kind = child.TypeId == FileEntryExTypeId ? "file+" : "file";
        printf("%-5s %10" PRIu32 "  %-19s  %-5s %-5s %-12s  %s\n", kind.c_str(), child.Size,
               FileTimeText(child.Time).c_str(), flags, extra, shortName.c_str(), longName.c_str());
    }
    return ExitDone;
}

int Damaged(const char* name, const std::string& error)
{
    fprintf(stderr, "norpack: %s: damaged: %s\n", name, error.c_str());
    return ExitFailed;
}

// The whole stream from its start; false when it cannot be read.
bool ReadAll(Stream& stream, std::vector<uint8_t>* bytes)
{
    int32_t size = stream.GetSize();
    if (size < 0 || !stream.Seek(0))
        return false;
    bytes->resize((size_t)size);
    return size == 0 || stream.Read(bytes->data(), (uint32_t)size);
}

// ---- Registry snapshot --------------------------------------------------------------------

struct KeyCounts {
    // Totals for one top-level key: the key itself is not counted, its own values are. A key with
    // one value and two subkeys of one value each gives 2 keys and 3 values.
    uint64_t Keys = 0, Values = 0;
};

// A key's subkeys and values, after its name and state.
void ParseKeyBody(RecordReader& in, KeyCounts* counts, int depth)
{
    if (depth > RegistryMaxKeyDepth) {
        in.Fail("keys nested deeper than a registry holds them");
        return;
    }
    uint32_t subkeys = ReadRegListCount(in.in);
    if (in.Failed())
        return;
    // A list cannot have more items than the section has bytes left, so a wild count is refused
    // before the loop.
    if (!in.in.CanHold(subkeys)) {
        in.Fail("a key counts more subkeys than the section holds");
        return;
    }
    for (uint32_t i = 0; i < subkeys && !in.Failed(); i++) {
        counts->Keys++;
        char* name = nullptr;
        uint8_t state = 0;
        ReadRegKeyHead(in.in, &name, &state);
        StrRelease(name);
        ParseKeyBody(in, counts, depth + 1);
    }
    uint32_t values = ReadRegListCount(in.in);
    if (in.Failed())
        return;
    if (!in.in.CanHold(values)) {
        in.Fail("a key counts more values than the section holds");
        return;
    }
    for (uint32_t i = 0; i < values && !in.Failed(); i++) {
        char* name = nullptr;
        StoredRegValueFields fields;
        ReadRegValueHead(in.in, &name, &fields);
        // Released before the size test, so that its early return leaves no name behind.
        StrRelease(name);
        // Has to come before the cast below: -1 would turn into 4294967295.
        if (fields.Size < 0) {
            in.Fail("a value of negative size");
            return;
        }
        in.Skip((uint32_t)fields.Size);
        counts->Values++;
    }
}

bool DumpRegistrySection(const std::vector<uint8_t>& bytes)
{
    RecordReader in(bytes.data(), bytes.size());
    uint32_t count = ReadRegListCount(in.in);
    printf("    registry snapshot: %" PRIu32 " top-level key%s\n", count, count == 1 ? "" : "s");
    if (!in.Failed() && !in.in.CanHold(count))
        in.Fail("more top-level keys than the section holds");
    KeyCounts all;
    for (uint32_t i = 0; i < count && !in.Failed(); i++) {
        char* stored = nullptr;
        uint8_t state = 0;
        ReadRegKeyHead(in.in, &stored, &state);
        std::string name = TakeStreamText(stored);
        KeyCounts counts;
        ParseKeyBody(in, &counts, 1);
        // Leaves before the line is printed, so no partial counts appear for the damaged key.
        if (in.Failed())
            break;
        printf("    %-24s %10" PRIu64 " keys %10" PRIu64 " values\n", PrintableText(name).c_str(), counts.Keys,
               counts.Values);
        all.Keys += counts.Keys;
        all.Values += counts.Values;
    }
    // Leftover bytes mean the counts and the contents disagree, so they are treated as damage too.
    if (!in.Failed() && in.Left() != 0)
        in.Fail("bytes after the last key");
    if (in.Failed()) {
        fprintf(stderr, "norpack: .REG: damaged: %s\n", in.Error().c_str());
        return false;
    }
    printf("    %-24s %10" PRIu64 " keys %10" PRIu64 " values\n", "total", all.Keys, all.Values);
    return true;
}

} // namespace

// Leaves the stream at its start whatever the answer. A failed read cuts the last && short, so the
// unfilled buffer is not looked at.
bool IsFileTableStream(Stream& stream)
{
    uint8_t start[FileTableKindEnd];
    bool read = stream.Seek(0) && stream.Read(start, sizeof start);
    stream.Reset(); // a file shorter than that is for the caller to name
    stream.Seek(0);
    return read && IsFileTableStart(start, sizeof start);
}

bool ParseFileTableBytes(const uint8_t* data, size_t size, ParsedFileTable* table,
                         std::string* error)
{
    RecordReader in(data, size);
    FileTableHeader header;
    uint8_t roots = 0;
    int problem = ReadFileTableStart(in.in, &header, &roots);
    // Filled in even when the header is refused, since the message for a foreign kind needs it.
    table->Version = header.Version;
    table->Kind = header.Kind;
    if (problem == FileTableNotGnom)
        in.Fail("no \"Gnom\" header");
    else if (problem == FileTableForeignKind)
        in.Fail("kind " + std::to_string(table->Kind) + " is not a file information table");
    else if (problem == FileTableNewerVersion)
        in.Fail("a version newer than " + Hex4(FileTableVersion));
    for (uint8_t i = 0; i < roots && !in.Failed(); i++) {
        TableNode root;
        root.TypeId = in.TypeId();
        if (in.Failed())
            break;
        if (root.TypeId != DriveRootTypeId && root.TypeId != ShareRootTypeId) {
            in.Fail("an object of type " + std::to_string(root.TypeId) + " where a root belongs");
            break;
        }
        // The root's list is stored ahead of its drive or share, so the root is completed only
        // after the recursion returns.
        ParseList(in, &root, 0);
        if (root.TypeId == DriveRootTypeId)
            root.Drive = ReadRootDrive(in.in);
        else
            root.Share = TakeStreamText(ReadRootShare(in.in));
        table->Roots.push_back(std::move(root));
    }
    if (!in.Failed() && in.Left() != 0)
        in.Fail("bytes after the last root");
    // On failure the table keeps whatever was parsed so far; callers must go by the return value.
    if (in.Failed()) {
        *error = in.Error();
        return false;
    }
    return true;
}

// Counts what lies below the node, not the node itself; the 1 stands for the subdirectory. A
// directory with a 100-byte file and a subdirectory holding a 50-byte file gives 1 directory, 2
// files and 150 bytes.
TreeTotals TotalsBelow(const TableNode& node)
{
    TreeTotals totals;
    for (const TableNode& child : node.Children) {
        if (child.IsDirectory()) {
            TreeTotals below = TotalsBelow(child);
            totals.Directories += 1 + below.Directories;
            totals.Files += below.Files;
            totals.Bytes += below.Bytes;
        } else {
            totals.Files++;
            totals.Bytes += child.Size;
        }
    }
    return totals;
}

// Ends in a backslash in both forms, which FindDirectory() relies on when it goes on right after
// the prefix. Drive 2 gives the letter C; a number past 25 gives a question mark instead of a
// letter.
std::string RootPath(const TableNode& root)
{
    if (root.TypeId == ShareRootTypeId)
        return root.Share + "\\";
    std::string path = "?:\\";
    path[0] = root.Drive < 26 ? (char)('A' + root.Drive) : '?';
    return path;
}

int DumpFileTable(Stream& stream, const char* name, const char* listPath)
{
    std::vector<uint8_t> bytes;
    if (!ReadAll(stream, &bytes)) {
        fprintf(stderr, "norpack: %s: cannot be read\n", name);
        return ExitFailed;
    }
    ParsedFileTable table;
    std::string error;
    if (!ParseFileTableBytes(bytes.data(), bytes.size(), &table, &error))
        return Damaged(name, error);
    // Leaves the line open: PrintTableSummary() with an empty indent completes it.
    printf("%s: %zu bytes, ", name, bytes.size());
    PrintTableSummary(table, "");
    return listPath != nullptr ? ListDirectory(table, listPath) : ExitDone;
}

int DumpStateStoreSections(Stream& stream, ResourceFileReader& reader, const char* listPath)
{
    // One of the three entries is enough, so a store lacking the others is still shown. A resource
    // file with none of them is no error as long as no listing was asked for.
    bool isStore = reader.Find(StoreVersionKey) != nullptr
        || reader.Find(StoreFileTableKey) != nullptr || reader.Find(StoreRegistryKey) != nullptr;
    if (!isStore) {
        if (listPath == nullptr)
            return ExitDone;
        fprintf(stderr, "norpack: only NORVO.FIT and CHMSYSST.DAT hold a directory to list\n");
        return ExitUsage;
    }

    // The index is in key order; the sections were written in this order.
    std::vector<ResourceEntry*> entries;
    for (int32_t i = 0; i < reader.Index.Count; i++)
        entries.push_back((ResourceEntry*)reader.Index.At(i));
    // An insertion sort on the stored position; the strict comparison keeps entries of equal
    // position in index order. Only the pointers move, and the reader's index stays as it is.
    for (size_t i = 1; i < entries.size(); i++)
        for (size_t j = i; j > 0 && entries[j]->Pos < entries[j - 1]->Pos; j--)
            std::swap(entries[j], entries[j - 1]);

    printf("system state store, sections in stored order:\n");
    int result = ExitDone;
    ParsedFileTable table;
    bool haveTable = false;
    for (ResourceEntry* entry : entries) {
        std::string key = entry->Key();
        printf("  %-8s %10lu bytes\n", PrintableText(key).c_str(), (unsigned long)entry->Size);
        std::vector<uint8_t> bytes(entry->Size);
        // SeekTo() has to come right before the read, which starts where it left the stream. An
        // unreadable section ends the dump at once, unlike a damaged one, which is noted in result
        // while the rest is still printed.
        if (reader.SeekTo(entry->Key()) == nullptr
            || (entry->Size != 0 && !stream.Read(bytes.data(), entry->Size))) {
            fprintf(stderr, "norpack: %s: cannot be read\n", PrintableText(key).c_str());
            return ExitFailed;
        }
        if (key == StoreConfigSysKey || key == StoreAutoexecBatKey || key == StoreSystemIniKey
            || key == StoreWinIniKey) {
            bool marked = EndsWithStartupMark(bytes.data(), bytes.size());
            if (marked)
                printf("    start-up file copy: %zu bytes and the end mark 0x%02X\n",
                       bytes.size() - 1, (unsigned)StoreStartupEndMark);
            else
                printf("    start-up file copy: %zu bytes, no end mark\n", bytes.size());
        } else if (key == StoreRegistryKey) {
            if (!DumpRegistrySection(bytes))
                result = ExitFailed;
        } else if (key == StoreFileTableKey) {
            std::string error;
            if (!ParseFileTableBytes(bytes.data(), bytes.size(), &table, &error)) {
                fprintf(stderr, "norpack: .FILES: damaged: %s\n", error.c_str());
                result = ExitFailed;
                continue;
            }
            // Set only after a full parse, so that a table that failed half-way is not listed.
            haveTable = true;
            PrintTableSummary(table, "    ");
        } else if (key == StoreVersionKey) {
            RecordReader in(bytes.data(), bytes.size());
            StoreVersionRecord version;
            if (!ReadStoreVersion(in.in, bytes.size(), &version)) {
                fprintf(stderr, "norpack: .VER: damaged: %zu bytes, not %zu\n", bytes.size(),
                        sizeof(StoreVersionRecord));
                result = ExitFailed;
                continue;
            }
            printf("    version 0x%04X, kind 0x%02X, written %s UTC\n", (unsigned)version.Version,
                   (unsigned)version.Kind,
                   FileTimeText((uint64_t)version.TimeHigh << 32 | version.TimeLow).c_str());
        }
    }
    // Comes after the loop, because the table's section can stand anywhere in the stored order.
    if (listPath != nullptr) {
        if (!haveTable) {
            fprintf(stderr, "norpack: no readable .FILES section to list %s from\n", listPath);
            return ExitFailed;
        }
        int listed = ListDirectory(table, listPath);
        if (listed != ExitDone)
            return listed;
    }
    // Still 1 when a section was damaged, even though the listing succeeded.
    return result;
}
