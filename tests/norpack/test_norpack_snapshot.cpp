// norpack dump on the system snapshot's files: a small NORVO.FIT and a CHMSYSST.DAT made
// here byte by byte from their layouts, their summaries and listings, and damaged copies
// refused with a message and without a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_snapshot.h"
#include "norpack_testing.h"
#include "objects/file_stream.h"
#include "objects/resource_file.h"
#include "testbed.h"

namespace {

// ---- Stored forms ----------------------------------------------------------------------------

std::string U8(int value) { return std::string(1, (char)value); }
// Low byte first, as in the other stored numbers here: 0x0100 becomes the bytes 00 01. Bits above
// the low sixteen are dropped, so a caller has to stay within 0xFFFF.
std::string U16(int value) { return U8(value & 0xFF) + U8(value >> 8 & 0xFF); }
std::string U32(uint32_t value) { return U16((int)(value & 0xFFFF)) + U16((int)(value >> 16)); }
std::string U64(uint64_t value) { return U32((uint32_t)value) + U32((uint32_t)(value >> 32)); }
// A 16-bit length and then the characters, without a terminating zero: Str("v") gives 01 00 76. An
// empty string is still two bytes, which is how a file without a short name is stored.
std::string Str(const std::string& text) { return U16((int)text.size()) + text; }

std::string Header(int version = 0x0100, int kind = 0x84)
{
    // Fifteen bytes: the mark, the version, the kind and eight zeros. The number of roots is not
    // part of them, so each caller appends it as one byte. The defaults are the accepted form;
    // tests pass another version or kind to have the table refused or taken for something else.
    return "Gnom" + U16(version) + U8(kind) + std::string(8, '\0');
}
// count, limit, delta, the objects, duplicates byte 0.
std::string List(int count, const std::string& objects)
{
    // The count is stored twice because the limit is given the same value, and 32 is the delta. An
    // empty list is therefore seven bytes: three numbers of two bytes and the closing zero.
    return U16(count) + U16(count) + U16(32) + objects + U8(0);
}
std::string File(const std::string& name, const std::string& shortName, int flags, uint64_t time,
                 uint32_t size)
{
    // The number 201 tells the reader which object follows. The record is 20 bytes plus the two
    // strings, so "a.txt" without a short name takes 25. The cuts in the damage tests rely on this
    // arithmetic.
    return U16(201) + Str(name) + Str(shortName) + U8(flags) + U64(time) + U32(size) + U8(0);
}
std::string FileEx(const std::string& name, uint32_t size)
{
    // The same fields as a plain file up to the size, then 9 where File writes 0, and two counted
    // lists of names: the first holds "one" and "two", the second is empty. The 9 is there to be
    // seen in the listing, and the zero time shows how an unset time is printed.
    return U16(202) + Str(name) + Str("") + U8(1) + U64(0) + U32(size) + U8(9) + U16(2)
        + Str("one") + Str("two") + U16(0);
}
std::string Dir(const std::string& name, const std::string& list)
{
    // The list has to be complete before the directory can be made, because its bytes are embedded
    // here. Trees are therefore built from the innermost directory outwards.
    return U16(200) + Str(name) + Str("") + list;
}

// Counted in steps of 100 nanoseconds from the start of 1601, so a stored time of 0 is listed as
// 1601-01-01 00:00:00. This constant and kTimeText are one instant in two forms and must be
// changed together.
const uint64_t kTime = 134418846010000000ull; // 2026-12-16 08:50:01 UTC
const char kTimeText[] = "2026-12-16 08:50:01";

// C: with three files (one with name lists) and sub\deep\c.dat; a share with one file.
std::string SmallTable(int version = 0x0100)
{
    // One file three levels down, which makes totals depend on walking the whole tree: its 300
    // bytes count for the drive but do not show in the listing of the drive's own entries.
    std::string deep = Dir("deep", List(1, File("c.dat", "", 1, kTime, 300)));
    std::string drive = U16(205)
        + List(5, File("a.txt", "", 1, kTime, 10) + File("Another Long Name.text", "ANOTHE~1.TEX", 0, kTime, 12)
                      + FileEx("names.dat", 7) + Dir("empty", List(0, "")) + Dir("sub", List(1, deep)))
        + U8(2);
    // A drive ends in one byte, here 2 for C:, while a share ends in its name; in both the list
    // comes first. The file's size is above 2147483647, so it would turn negative if it were held
    // in a signed 32-bit number.
    std::string share = U16(206) + List(1, File("s.txt", "", 1, kTime, 4000000000u)) + Str("\\\\SERVER\\SHARE");
    // The 2 is the number of roots that follow. It has to agree with them: fewer roots than stated
    // is a table cut short, and more leaves bytes after the last root.
    return Header(version) + U8(2) + drive + share;
}

std::string Registry()
{
    // A value is its name, a zero byte, a type, a size and then that many bytes. The final zero is
    // added as a string of length one because a literal such as "ab\0" would end at the zero when
    // joined, leaving two bytes where the size says three.
    std::string value = Str("v") + U8(0) + U32(1) + U32(3) + "ab" + std::string(1, '\0');
    std::string empty = Str("") + U8(0) + U32(3) + U32(0);
    std::string leaf = Str("leaf") + U8(0) + U32(0) + U32(1) + value;
    // A key holds its name, a zero byte, the number of subkeys, the subkeys, the number of values
    // and the values. Software has one subkey and two values, one of them unnamed and of size 0,
    // so that empty names and empty data are read too.
    std::string software = Str("Software") + U8(0) + U32(1) + leaf + U32(2) + value + empty;
    std::string machine = Str("HKEY_LOCAL_MACHINE") + U8(0) + U32(1) + software + U32(1) + value;
    std::string user = Str("HKEY_CURRENT_USER") + U8(0) + U32(0) + U32(0);
    // The leading 2 counts the top-level keys. The last key has neither subkeys nor values, so the
    // section ends in eight zero bytes; the test that cuts two bytes off cuts into its value
    // count.
    return U32(2) + machine + user;
}

class NorpackSnapshot : public testing::Test {
protected:
    // Must stay above dir_, whose initializer asks it for the path: members are initialized in the
    // order they are declared.
    ScratchDir scratch_;
    // Names are appended to this without a separator, so the path has to end in one.
    std::string dir_ = scratch_.path();

    void Write(const std::string& name, const std::string& bytes)
    {
        // Copied by length and not up to a zero byte, since the stored forms are full of zeros.
        WriteBytes(dir_ + name, Bytes(bytes.begin(), bytes.end()));
    }

    // A store with the sections in the order the engine writes them.
    void WriteStore(const std::string& name, const std::string& registry, const std::string& table)
    {
        std::string path = dir_ + name;
        // The file keeps a pointer to the stream, so it is declared second and destroyed first.
        // Both are gone when this method returns, before a test runs the tool on the path.
        FileStream stream(path.c_str(), CreateReadWrite);
        ResourceFile file(&stream);
        // The three start-up copies end in 0x1A, which the dump reports apart from the length:
        // "DEVICE=HIMEM.SYS" and its line end are 18 bytes, and the lone mark of .SYSI makes 0.
        // The .VER section is a version, a kind and a time.
        const std::pair<const char*, std::string> sections[] = {
            {".CONF", "DEVICE=HIMEM.SYS\r\n\x1A"}, {".SYSI", "\x1A"}, {".WINI", "[windows]\r\n\x1A"},
            {".REG", registry}, {".FILES", table}, {".VER", U16(0x0100) + U8(0x84) + U64(kTime)}};
        for (const auto& section : sections) {
            ResourceEntry* entry = file.BeginPut(section.first);
            // The section's bytes go straight to the stream between BeginPut and EndPut, so
            // nothing else may write to it in between.
            stream.Write(section.second.data(), (uint32_t)section.second.size());
            file.EndPut(entry);
        }
    }

    ToolRun Run(const std::vector<std::string>& arguments) { return RunNorpack(arguments, dir_); }
};

// Whether the output holds text, runs of blanks in either counting as one.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    // Only blanks are merged. Line ends are kept, so an expected line cannot match text spread
    // over two lines, and a leading run becomes one blank instead of vanishing.
    for (char c : text)
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ')
            squeezed += c;
    return squeezed;
}
bool Has(const ToolRun& run, const std::string& text)
{
    // Both sides are squeezed, which leaves the tests independent of column widths while the order
    // and the text of the columns still count.
    return Squeezed(run.Output).find(Squeezed(text)) != std::string::npos;
}

// The listing line of an entry: what stands before its name, split at blanks, then the name.
std::vector<std::string> Listed(const std::string& output, const std::string& name)
{
    // The name must end its line and have two blanks before it. That keeps a search for
    // "Name.text" from matching the end of "Another Long Name.text", where one blank comes before
    // it.
    size_t at = output.find("  " + name + "\n");
    if (at == std::string::npos)
        return {};
    // On the first line rfind finds nothing and returns npos; adding 1 wraps it to 0, the start of
    // the output.
    size_t start = output.rfind('\n', at) + 1;
    std::vector<std::string> fields;
    std::string head = output.substr(start, at - start);
    for (size_t pos = 0; pos < head.size();) {
        size_t end = head.find(' ', pos);
        if (end == std::string::npos)
            end = head.size();
        // Two blanks in a row give an empty piece, which is skipped, so padded columns yield one
        // field each.
        if (end > pos)
            fields.push_back(head.substr(pos, end - pos));
        pos = end + 1;
    }
    // The name is added whole and not split with the rest, because it may contain blanks itself.
    // An entry that is not found gives an empty vector instead, which the tests use as the sign of
    // absence.
    fields.push_back(name);
    return fields;
}

TEST_F(NorpackSnapshot, TableSummaryCountsEveryRootAndTheWhole)
{
    // Both the current version and a lower one have to be read. A higher one, 0x0101, is refused
    // as newer in the damage test.
    for (int version : {0x0100, 0x00FF}) {
        SCOPED_TRACE(version);
        Write("NORVO.FIT", SmallTable(version));
        ToolRun run = Run({"dump", "NORVO.FIT"});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_TRUE(Has(run, "file information table, version 0x" + std::string(version == 0x0100 ? "0100" : "00FF")
                                 + ", kind 0x84, 2 roots"))
            << run.Output;
        // Directories: empty, sub, deep; files: four; bytes: 10 + 12 + 7 + 300.
        EXPECT_TRUE(Has(run, "C:\\                         3 directories          4 files             329 bytes"))
            << run.Output;
        EXPECT_TRUE(Has(run, "\\\\SERVER\\SHARE\\            0 directories          1 files      4000000000 bytes"))
            << run.Output;
        // The sum over both roots: 3 + 0 directories, 4 + 1 files and 329 + 4000000000 bytes.
        EXPECT_TRUE(Has(run, "total                       3 directories          5 files      4000000329 bytes"))
            << run.Output;
    }
}

TEST_F(NorpackSnapshot, ListingShowsADirectorysEntriesAsStored)
{
    Write("NORVO.FIT", SmallTable());
    ToolRun run = Run({"dump", "NORVO.FIT", "C:\\"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // Only the drive's own entries are counted here, so three files and not the four of the
    // summary, which includes the one in deep.
    EXPECT_TRUE(Has(run, "C:\\: 3 files, 2 directories")) << run.Output;
    std::string date = kTimeText;
    // The text is cut at its one blank, at position 10, because Listed splits the line there as
    // well.
    std::string day = date.substr(0, 10), clock = date.substr(11);
    EXPECT_EQ(Listed(run.Output, "a.txt"),
              (std::vector<std::string>{"file", "10", day, clock, "0x01", "0", "-", "a.txt"}));
    EXPECT_EQ(Listed(run.Output, "Another Long Name.text"),
              (std::vector<std::string>{"file", "12", day, clock, "0x00", "0", "ANOTHE~1.TEX", "Another Long Name.text"}));
    // A file with name lists is marked "file+". Its 9 appears in the column where plain files show
    // 0, and "-" stands for the empty short name.
    EXPECT_EQ(Listed(run.Output, "names.dat"),
              (std::vector<std::string>{"file+", "7", "1601-01-01", "00:00:00", "0x01", "9", "-", "names.dat"}));
    EXPECT_EQ(Listed(run.Output, "sub\\"), (std::vector<std::string>{"dir", "-", "-", "-", "-", "-", "sub\\"}));
    // Files before directories, as stored.
    EXPECT_LT(run.Output.find("names.dat"), run.Output.find("empty\\"));

    // Letters compare without case, a missing backslash is added; a share is a root too.
    struct Case {
        const char* path;
        const char* entry;
    };
    // The paths differ from the stored ones in case, in the closing backslash or in both. Each
    // case names an entry that lies directly in the directory asked for, so a listing of the wrong
    // directory fails.
    const Case cases[] = {{"c:\\SUB\\Deep", "c.dat"}, {"C:\\sub\\", "deep\\"}, {"\\\\server\\share\\", "s.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ToolRun listed = Run({"dump", "NORVO.FIT", c.path});
        ASSERT_EQ(listed.ExitCode, 0) << listed.Errors;
        EXPECT_FALSE(Listed(listed.Output, c.entry).empty()) << listed.Output;
    }
    // A well-formed path that leads nowhere is a failure with exit code 1, not a usage error,
    // which is 2.
    ToolRun missing = Run({"dump", "NORVO.FIT", "C:\\nowhere\\"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("no such directory"), std::string::npos) << missing.Errors;
}

TEST_F(NorpackSnapshot, DamagedTablesAreNamedAndNeverReadPastTheirEnd)
{
    std::string good = SmallTable();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Each table is wrong in one respect, and the expected words belong to that fault alone, so a
    // refusal for another reason does not pass. The count case puts 0xFFFF in the count field with
    // only eight bytes behind it.
    std::vector<Case> cases = {
        {"a newer version", SmallTable(0x0101), "newer"},
        {"an unknown object in a list", Header() + U8(1) + U16(205) + List(1, U16(999)) + U8(2), "type 999"},
        {"a file where a root belongs", Header() + U8(1) + File("x", "", 0, 0, 0), "where a root belongs"},
        {"a count beyond the file", Header() + U8(1) + U16(205) + U16(0xFFFF) + U32(0x7FFFFFF) + U16(0) + U16(32), "counts more"},
        {"bytes after the last root", good + "x", "after the last root"},
    };
    // Directories nested deeper than a path can reach.
    std::string nested = List(0, "");
    // Each turn wraps the tree so far in one more directory. The result is complete and well
    // formed with 200 levels, so depth is the one thing left to refuse.
    for (int i = 0; i < 200; i++)
        nested = List(1, Dir("d", nested));
    cases.push_back({"nesting", Header() + U8(1) + U16(205) + nested + U8(2), "deeper"});
    // Thirty bytes reach into the first file's name: 15 of header, 1 for the root count, 2 for the
    // drive's type, 6 of list numbers, 2 for the file's type and 2 for the name's length leave
    // room for "a." of "a.txt".
    cases.push_back({"a cut in a name", good.substr(0, 30), "cut short"});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        Write("NORVO.FIT", c.bytes);
        ToolRun run = Run({"dump", "NORVO.FIT"});
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        EXPECT_NE(run.Errors.find("damaged"), std::string::npos) << run.Errors;
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
    }

    // Another kind is no table: the resource file's reading names it.
    Write("NORVO.FIT", Header(0x0100, 0x81) + U8(0));
    ToolRun other = Run({"dump", "NORVO.FIT"});
    EXPECT_EQ(other.ExitCode, 1);
    EXPECT_EQ(other.Output.find("file information table"), std::string::npos) << other.Output;
}

TEST_F(NorpackSnapshot, StoreShowsItsSectionsRegistryCountsAndTime)
{
    WriteStore("CHMSYSST.DAT", Registry(), SmallTable());
    ToolRun run = Run({"dump", "CHMSYSST.DAT"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // The blanks around each name keep it from matching inside other text of the dump.
    const char* order[] = {"  .CONF ", "  .SYSI ", "  .WINI ", "  .REG ", "  .FILES ", "  .VER "};
    size_t last = 0;
    for (const char* section : order) {
        // Each search starts where the previous section was found, so a section printed earlier
        // than its turn is not seen and the assertion stops the test.
        size_t at = run.Output.find(section, last);
        ASSERT_NE(at, std::string::npos) << section << " in stored order:\n" << run.Output;
        last = at;
    }
    EXPECT_TRUE(Has(run, "start-up file copy: 18 bytes and the end mark 0x1A")) << run.Output;
    EXPECT_TRUE(Has(run, "start-up file copy: 0 bytes and the end mark 0x1A")) << run.Output;
    EXPECT_TRUE(Has(run, "registry snapshot: 2 top-level keys")) << run.Output;
    // Below HKEY_LOCAL_MACHINE: Software and leaf; values: its own, Software's two, leaf's.
    EXPECT_TRUE(Has(run, "HKEY_LOCAL_MACHINE                2 keys          4 values")) << run.Output;
    EXPECT_TRUE(Has(run, "HKEY_CURRENT_USER                 0 keys          0 values")) << run.Output;
    EXPECT_TRUE(Has(run, "total                             2 keys          4 values")) << run.Output;
    // The table's totals are the same as when it is dumped from its own file, now indented under
    // its section. The leading blanks squeeze to one, so some indentation is required but not its
    // depth.
    EXPECT_TRUE(Has(run, "    total                       3 directories          5 files      4000000329 bytes"))
        << run.Output;
    EXPECT_TRUE(Has(run, std::string("version 0x0100, kind 0x84, written ") + kTimeText + " UTC")) << run.Output;

    // A directory can be asked of the store as well; it is looked up in the table held in the
    // .FILES section.
    ToolRun listed = Run({"dump", "CHMSYSST.DAT", "C:\\sub\\deep\\"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Errors;
    EXPECT_FALSE(Listed(listed.Output, "c.dat").empty()) << listed.Output;
}

TEST_F(NorpackSnapshot, DamagedStoreSectionsFailTheDump)
{
    struct Case {
        const char* what;
        std::string registry;
        std::string table;
        const char* message;
    };
    std::string registry = Registry();
    // The negative size is 0xFFFFFFF0, which is -16 as a signed number. The key count claims
    // 0x10000000 subkeys with no bytes left. The cut table ends after 40 bytes, four bytes into
    // the first file's time. The messages with a section name also check that the dump says which
    // section is at fault.
    const Case cases[] = {
        {"a value of negative size", U32(1) + Str("K") + U8(0) + U32(0) + U32(1) + Str("v") + U8(0) + U32(3) + U32(0xFFFFFFF0), SmallTable(), "negative size"},
        {"a registry cut short", registry.substr(0, registry.size() - 2), SmallTable(), ".REG: damaged"},
        {"a key count beyond the section", U32(1) + Str("K") + U8(0) + U32(0x10000000), SmallTable(), "more subkeys"},
        {"a table cut short", registry, SmallTable().substr(0, 40), ".FILES: damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore("CHMSYSST.DAT", c.registry, c.table);
        ToolRun run = Run({"dump", "CHMSYSST.DAT"});
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        EXPECT_NE(run.Errors.find(c.message), std::string::npos) << run.Errors;
    }
}

TEST_F(NorpackSnapshot, OnlySnapshotFilesTakeADirectoryToList)
{
    std::string path = dir_ + "other.dat";
    {
        // The inner block closes the file before the tool opens it by its path.
        FileStream stream(path.c_str(), CreateReadWrite);
        ResourceFile file(&stream);
        ResourceEntry* entry = file.BeginPut("Tree");
        stream.Write("abc", 3);
        file.EndPut(entry);
    }
    ToolRun plain = Run({"dump", "other.dat"});
    EXPECT_EQ(plain.ExitCode, 0) << plain.Errors;
    EXPECT_EQ(plain.Output.find("system state store"), std::string::npos) << plain.Output;
    // Asking a file that holds no snapshot for a directory is a mistake in the command, so the
    // code is 2, though the same file dumps without error when no directory is given.
    ToolRun listed = Run({"dump", "other.dat", "C:\\"});
    EXPECT_EQ(listed.ExitCode, 2);
    ToolRun tooMany = Run({"dump", "other.dat", "C:\\", "D:\\"});
    EXPECT_EQ(tooMany.ExitCode, 2);
}

// Every cut of the table, and every byte of it damaged, read in process under the
// sanitizers: refused or read, never read beyond the bytes.
TEST(FileTableParser, EveryCutIsRefusedAndNoDamagedByteReadsOutside)
{
    std::string good = SmallTable();
    // Starts at zero bytes, where data() may be a null pointer, and stops one short of the whole
    // table, which would be accepted.
    for (size_t length = 0; length < good.size(); length++) {
        // A new vector of just these bytes, so that a read past the cut leaves the allocation and
        // the sanitizer can report it. Cutting by passing a smaller length for the whole table
        // would hide such a read.
        std::vector<uint8_t> cut(good.begin(), good.begin() + (long)length);
        ParsedFileTable table;
        std::string error;
        EXPECT_FALSE(ParseFileTableBytes(cut.data(), cut.size(), &table, &error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
    for (size_t at = 0; at < good.size(); at++) {
        // Zero, the largest positive signed byte and all bits set: they turn counts, lengths and
        // types into very small, very large or negative numbers.
        for (uint8_t value : {0x00, 0x7F, 0xFF}) {
            std::vector<uint8_t> damaged(good.begin(), good.end());
            damaged[at] = value;
            ParsedFileTable table;
            std::string error;
            // The result is not checked, because some changes, such as another letter in a name,
            // leave a valid table. The test passes if the call returns without a sanitizer report.
            ParseFileTableBytes(damaged.data(), damaged.size(), &table, &error);
        }
    }
}

// The parser behind the inspector, on the same fixture.
TEST(FileTableParser, TotalsAndRootsOfTheSmallTable)
{
    std::string bytes = SmallTable();
    ParsedFileTable table;
    std::string error;
    ASSERT_TRUE(ParseFileTableBytes((const uint8_t*)bytes.data(), bytes.size(), &table, &error)) << error;
    ASSERT_EQ(table.Roots.size(), 2u);
    EXPECT_EQ(RootPath(table.Roots[0]), "C:\\");
    EXPECT_EQ(RootPath(table.Roots[1]), "\\\\SERVER\\SHARE\\");
    // The root itself is not counted: the three directories are empty, sub and deep.
    TreeTotals totals = TotalsBelow(table.Roots[0]);
    EXPECT_EQ(totals.Directories, 3u);
    EXPECT_EQ(totals.Files, 4u);
    EXPECT_EQ(totals.Bytes, 329u);
    // Children keep the stored order, so index 2 is names.dat, and the 2 counts "one" and "two" of
    // its first list.
    EXPECT_EQ(table.Roots[0].Children[2].FirstNames, 2);
}

} // namespace
