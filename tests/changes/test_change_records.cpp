// Change records: their stored forms byte by byte, the texts of value data, Kinds and Purge,
// and Update then Apply on a real registry key, real files with backup copies and real INI
// files, with the error boxes answered as a user would.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "changes/change_records.h"
#include "dialog_driver.h"
#include "formats/inifile/text_file_model.h"
#include "kit_helpers.h"
#include "objects/stream.h"
#include "objects/text_reader.h"
#include "snapshot_testing.h"
#include "support/memory.h"
#include "testbed.h"

namespace {

// Works only for texts of up to 254 bytes, whose length fits the one-byte count. The byte 0xFF
// announces a longer count, so the 255-character row of the stored forms spells its count out as
// FF FF 00 instead of calling this.
std::string CompactStr(const std::string& text)
{
    return U8((int)text.size()) + text;
}

// Copies the bytes into a GeneralAllocate block, the form in which the tests hand value data to a
// ValueData or a record. The tests never release such a block themselves.
uint8_t* Owned(const std::string& data)
{
    // Empty data becomes a null pointer, matching the size 0 and nullptr the tests pass for a
    // value that is not set.
    if (data.empty())
        return nullptr;
    uint8_t* copy = (uint8_t*)GeneralAllocate(data.size());
    memcpy(copy, data.data(), data.size());
    return copy;
}

ValueData Data(uint32_t type, const std::string& bytes)
{
    // Zeroed before Take, so that Take starts from an empty value and not from indeterminate
    // members.
    ValueData data = {};
    data.Take(type, (uint32_t)bytes.size(), Owned(bytes));
    return data;
}

// Gives the bytes 00, 01, 02 and so on, one for each step up to count - 1. The first byte is a
// zero, so the result has to be handled by its size, never as a C string.
std::string Counting(int count)
{
    std::string bytes;
    for (int i = 0; i < count; i++)
        bytes += (char)i;
    return bytes;
}

// Returns the composite with its own type, so whole trees can be written as one nested expression.
// The children go in from left to right, and the expected bytes and descriptions rely on that
// order.
template <class T>
T* With(T* composite, std::initializer_list<ChangeRecord*> children)
{
    for (ChangeRecord* child : children)
        composite->Children.Add(child);
    return composite;
}

// Writes the record the way a parent writes a child, with its type id in front, and returns the
// raw bytes.
std::string Stored(const ChangeRecord* record)
{
    MemoryStream stream;
    stream.Put(record);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so compile only
    // in void functions.
    EXPECT_EQ(stream.Status, StreamOk);
    return stream.Data;
}

// "name:state" of a record, its children in brackets; 222 and 226 records are marked with *.
std::string Describe(ChangeRecord* record);

// Calls Describe for each child, and Describe calls back here for composites, so a tree of any
// shape comes out on one line, as in "c:1 d:2[d2:0]". Siblings are separated by one space.
std::string DescribeChildren(ChangeList& children)
{
    std::string text;
    for (ChangeRecord* child = children.First(); child != nullptr; child = children.After(child))
        text += (text.empty() ? "" : " ") + Describe(child);
    return text;
}

// The state is printed as a number: 0 is ChangeMissing, 1 ChangeExtra, 2 ChangeChanged and 3
// ChangeDone, as the stored forms below confirm. A record without a name prints nothing before the
// colon, so a default value in state 3 reads ":3".
std::string Describe(ChangeRecord* record)
{
    // Sample objects that serve only for comparing classes with ClassOf. Being static, they are
    // built once and not again at each level of the recursion.
    static ChangedFileRecord changedFile("", 0, WIN32_FIND_DATAA(), WIN32_FIND_DATAA());
    static ChangedRegValueRecord changedValue("", 0, ValueData(), ValueData());
    bool changed = ClassOf(record) == ClassOf(&changedFile) || ClassOf(record) == ClassOf(&changedValue);
    std::string text = std::string(record->Name != nullptr ? record->Name : "") + (changed ? "*" : "")
                       + ":" + std::to_string(record->State);
    static DirectoryRecord directory("", 0);
    static RegKeyRecord key("", 0);
    static IniSectionRecord section("", 0);
    const void* kind = ClassOf(record);
    // The cast to CompositeRecord is valid only for these three classes, so the class is checked
    // first. A composite without children still prints "[]", which tells it apart from a leaf.
    if (kind == ClassOf(&directory) || kind == ClassOf(&key) || kind == ClassOf(&section))
        text += "[" + DescribeChildren(static_cast<CompositeRecord*>(record)->Children) + "]";
    return text;
}

// The default level of -1 takes the reports of every level in the order they were made. A level of
// 0 or more keeps only the reports of exactly that level.
std::vector<std::string> Texts(ChangeReportList& reports, int level = -1)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < reports.Count; i++) {
        ChangeReport* report = reports.Report(i);
        if (level < 0 || report->Level == level)
            texts.push_back(report->Text);
    }
    return texts;
}

// The static texts of a box: its message.
std::string BoxMessage(HWND box)
{
    std::string text;
    // The lambda captures nothing, since only then does it convert to the plain callback Windows
    // expects. The string it fills travels through the LPARAM instead.
    EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            // A longer class name is cut to 15 characters, which cannot turn it into "Static", so
            // the small buffer gives no false match.
            char name[16];
            GetClassNameA(child, name, sizeof(name));
            if (lstrcmpiA(name, "Static") == 0) {
                std::string part = WindowText(child);
                // Static controls without text, such as the one that holds an icon, add nothing to
                // the message.
                if (!part.empty())
                    *(std::string*)param += part;
            }
            // TRUE keeps the enumeration going; FALSE would stop it at this child and lose the
            // texts after it.
            return TRUE;
        },
        (LPARAM)&text);
    return text;
}

// Answers every box with OK, keeping "caption|message" of each.
struct BoxAnswerer {
    // Declared before the driver, so the list exists before the driver can call the lambda and is
    // destroyed only after the driver is gone. The lambda holds this object's address, so an
    // answerer must stay where it was built.
    std::vector<std::string> boxes;
    DialogDriver driver{[this](HWND box, int tick) {
        // Only the first tick of a box counts. Later ticks for a box still closing would otherwise
        // enter it twice and break the exact lists the tests compare.
        if (tick != 0)
            return;
        boxes.push_back(WindowText(box) + "|" + BoxMessage(box));
        Click(box, IDOK);
    }};
};

class ChangeRecords : public testing::Test {
protected:
    // googletest calls this once for each suite, and the fixtures derived from this one inherit
    // it. A run of the whole program therefore registers the same types several times, and
    // registration has to put up with that.
    static void SetUpTestSuite()
    {
        RegisterKitTestTypes();
        RegisterChangeRecordTypes();
    }
};

// ---- Stored forms ---------------------------------------------------------------------------

struct StoredCase {
    const char* what;
    // A factory and not a finished record, so each record is created when its row runs and is
    // freed in the same pass.
    std::function<ChangeRecord*()> make;
    std::string bytes;
};

// Fills in just the size and last-write time, the only parts of the find data that show up in the
// stored form of a changed file. The rest stays zero.
WIN32_FIND_DATAA Found(uint32_t sizeHigh, uint32_t sizeLow, uint32_t timeLow, uint32_t timeHigh)
{
    WIN32_FIND_DATAA data = {};
    data.nFileSizeHigh = sizeHigh;
    data.nFileSizeLow = sizeLow;
    data.ftLastWriteTime = {timeLow, timeHigh};
    return data;
}

// Each row is checked in three steps: the record is written and compared with the expected bytes,
// those bytes are read back, and the loaded object is written again. The last step shows that
// reading lost nothing, without comparing fields one by one.
TEST_F(ChangeRecords, EveryKindIsStoredByteForByteAndReadBackToTheSameBytes)
{
    const std::string name255(255, 'n');
    // A stored record is its 16-bit type id, the compact name, one state byte and then what its
    // kind adds. A null name is stored as length 0. Compact counts below 255 take one byte; larger
    // ones take FF and 16 bits, so 300 (0x012C) becomes FF 2C 01.
    const StoredCase cases[] = {
        {"file", [] { return new FileRecord("A.TXT", ChangeExtra); },
         U16(220) + CompactStr("A.TXT") + U8(1)},
        {"file without a name", [] { return new FileRecord(nullptr, ChangeDone); },
         U16(220) + U8(0) + U8(3)},
        {"a 255-character name takes the long compact count",
         [&] { return new FileRecord(name255.c_str(), ChangeMissing); },
         U16(220) + Bytes({0xFF, 0xFF, 0x00}) + name255 + U8(0)},
        {"changed file: sizes (all ones from 4 GiB) and times",
         [] {
             // Both sizes come first, then both times, each time with its low half before its high
             // half. The first size has a high half of 0 and is stored as 0x1234; the second has a
             // high half of 1, does not fit 32 bits and is stored as 0xFFFFFFFF.
             return new ChangedFileRecord("F", ChangeChanged, Found(0, 0x1234, 0x11223344, 0x01D5AABB),
                                          Found(1, 5, 0x55667788, 0x01D40000));
         },
         U16(222) + CompactStr("F") + U8(2) + U32(0x1234) + U32(0xFFFFFFFF) + U32(0x11223344)
             + U32(0x01D5AABB) + U32(0x55667788) + U32(0x01D40000)},
        {"INI line with an index of 300", [] { return new IniLineRecord("x=1", ChangeMissing, 300); },
         U16(223) + CompactStr("x=1") + U8(0) + Bytes({0xFF, 0x2C, 0x01})},
        {"default value of 20 binary bytes",
         [] { return new RegValueRecord(nullptr, ChangeChanged, REG_BINARY, 20, Owned(Counting(20))); },
         U16(225) + U8(0) + U8(2) + U32(3) + U8(20) + Counting(20)},
        {"value not set", [] { return new RegValueRecord("v", ChangeExtra, REG_SZ, 0, nullptr); },
         U16(225) + CompactStr("v") + U8(1) + U32(1) + U8(0)},
        {"changed value: data to write, then the other data",
         [] {
             // The length 2 is given explicitly because the terminating zero belongs to the
             // registry data. Built from the literal alone, the string would stop before it and
             // hold one byte.
             return new ChangedRegValueRecord("V", ChangeChanged, Data(REG_SZ, std::string("a\0", 2)),
                                              Data(REG_DWORD, U32(1)));
         },
         U16(226) + CompactStr("V") + U8(2) + U32(1) + U8(2) + std::string("a\0", 2) + U32(4) + U8(4)
             + U32(1)},
        {"registry tree",
         [] {
             // A composite adds a 32-bit child count after its state and then the children, each
             // in its full form with its own type id. The root counts 2, its direct children only;
             // the value inside "Sub" belongs to the count of "Sub".
             return With(new RegKeyRecord("HKEY_CURRENT_USER", ChangeChanged),
                         {With(new RegKeyRecord("Sub", ChangeMissing),
                               {new RegValueRecord("v", ChangeMissing, REG_DWORD, 4, Owned(U32(7)))}),
                          new RegValueRecord(nullptr, ChangeExtra, REG_SZ, 0, nullptr)});
         },
         U16(227) + CompactStr("HKEY_CURRENT_USER") + U8(2) + U32(2)
             + (U16(227) + CompactStr("Sub") + U8(0) + U32(1)
                + (U16(225) + CompactStr("v") + U8(0) + U32(4) + U8(4) + U32(7)))
             + (U16(225) + U8(0) + U8(1) + U32(1) + U8(0))},
        {"directory tree",
         [] {
             // The directory without children still stores its count of 0, which tells the reader
             // that the next bytes belong to something else.
             return With(new DirectoryRecord("C:\\D", ChangeChanged),
                         {new FileRecord("a", ChangeExtra), new DirectoryRecord("s", ChangeMissing)});
         },
         U16(221) + CompactStr("C:\\D") + U8(2) + U32(2) + (U16(220) + CompactStr("a") + U8(1))
             + (U16(221) + CompactStr("s") + U8(0) + U32(0))},
        {"INI section",
         [] {
             return With(new IniSectionRecord("boot", ChangeMissing),
                         {new IniLineRecord("a=1", ChangeExtra, 0), new IniLineRecord("b=2", ChangeExtra, 1)});
         },
         U16(224) + CompactStr("boot") + U8(0) + U32(2) + (U16(223) + CompactStr("a=1") + U8(1) + U8(0))
             + (U16(223) + CompactStr("b=2") + U8(1) + U8(1))},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeRecord* record = c.make();
        // Compared as hex, so zero and other unprintable bytes can be read in a failure message.
        EXPECT_EQ(Hex(Stored(record)), Hex(c.bytes));

        MemoryStream in(c.bytes);
        Object* loaded = in.Get();
        EXPECT_EQ(in.Status, StreamOk);
        // The reader must stop exactly at the end. A form that is read short would make the next
        // object in a real stream start at the wrong byte.
        EXPECT_EQ(in.Position, c.bytes.size());
        // ASSERT, because the class comparison and the second write below need an object.
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(ClassOf(loaded), ClassOf(record));
        EXPECT_EQ(Hex(Stored(static_cast<ChangeRecord*>(loaded))), Hex(c.bytes));
        Free(loaded);
        Free(record);
    }
}

// Reading damaged bytes still yields a record holding what was read up to the damage, while the
// stream's status and error info tell what went wrong. The caller therefore has to look at the
// status, not at the pointer, and still has to free the record.
TEST_F(ChangeRecords, DamagedStoredFormsPutTheStreamInErrorWithoutReadingPastThem)
{
    // In the first row the count runs through FF and FF FF to the 32-bit form and claims
    // 0x7FFFFFFF bytes where 3 follow. In the second, reading ends at the foreign child, so the
    // intact file after it is not kept either. In the third, one child of five is there; it is
    // kept and the next read meets the end of the data.
    struct Damaged {
        const char* what;
        std::string bytes;
        int32_t info;
        const char* left; // what the reader kept
    } cases[] = {
        {"a value size far beyond the stream",
         U16(225) + CompactStr("v") + U8(2) + U32(3) + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc",
         StreamInfoBadData, "v:2"},
        {"an object of another registered kind among the children",
         U16(221) + CompactStr("d") + U8(2) + U32(2) + U16(Item::TypeId) + U32(7)
             + (U16(220) + CompactStr("f") + U8(1)),
         StreamInfoBadData, "d:2[]"},
        {"a child count above the children stored",
         U16(227) + CompactStr("k") + U8(1) + U32(5) + (U16(227) + CompactStr("s") + U8(1) + U32(0)),
         StreamInfoEndOfData, "k:1[s:1[]]"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream in(c.bytes);
        ChangeRecord* record = static_cast<ChangeRecord*>(in.Get());
        EXPECT_EQ(in.Status, StreamReadError);
        EXPECT_EQ(in.ErrorInfo, c.info);
        // The record exists even though the stream is in error, and Describe needs it.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Describe(record), c.left);
        Free(record);
        // The foreign child was created before it could be refused, so it must have been destroyed
        // again and not just left out of the list.
        EXPECT_EQ(Item::Alive, 0);
    }
}

// Keys one inside the other: as deep as a registry nests them below the tree's root, the
// tree loads whole; one level more, or a damaged file's tens of thousands, and the reading
// stops past the limit with the stream in error instead of running out of stack.
TEST_F(ChangeRecords, TreesNestedDeeperThanARegistryAreRefusedNotFollowed)
{
    struct Case {
        int depth;
        bool whole;
    } cases[] = {{MaxChangeDepth, true}, {MaxChangeDepth + 1, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // One key "k" in state 1 that announces a single child. Repeating these bytes nests the
        // keys, because each copy is read as the child of the one before.
        std::string level = U16(227) + CompactStr("k") + U8(1) + U32(1);
        std::string bytes;
        // Starts at 1 because the innermost key, with a child count of 0, is added after the loop.
        // A depth of 3 gives two of these levels and the closing key.
        for (int i = 1; i < c.depth; i++)
            bytes += level;
        bytes += U16(227) + CompactStr("k") + U8(1) + U32(0);
        MemoryStream in(bytes);
        ChangeRecord* record = static_cast<ChangeRecord*>(in.Get());
        ASSERT_NE(record, nullptr);
        int depth = 0;
        // Counts the records along the first children in a loop. The cast holds because the bytes
        // contain nothing but keys, which are composites.
        for (ChangeRecord* at = record; at != nullptr;
             at = static_cast<CompositeRecord*>(at)->Children.First())
            depth++;
        if (c.whole) {
            EXPECT_EQ(in.Status, StreamOk);
            EXPECT_EQ(in.Position, bytes.size());
            EXPECT_EQ(depth, c.depth);
        } else {
            // The row one level too deep and the one with 100000 levels must end the same way, so
            // the refusal depends on the limit and not on how much data follows.
            EXPECT_EQ(in.Status, StreamReadError);
            EXPECT_EQ(in.ErrorInfo, StreamInfoBadData);
            EXPECT_EQ(depth, MaxChangeDepth + 1); // the record past the limit, without children
        }
        Free(record);
    }
}

// ---- Value texts, Kinds, Purge --------------------------------------------------------------

TEST_F(ChangeRecords, ValueTextShowsNameAndDataAsTheReportsDo)
{
    // Longer than the text may become: of the 600 characters 511 remain, and the equals sign and
    // the data fall away entirely.
    const std::string longName(600, 'L');
    struct {
        const char* name;
        uint32_t type;
        std::string data;
        std::string text;
    } cases[] = {
        {nullptr, REG_SZ, "", "(Default) = (value not set)"},
        {"Path", REG_EXPAND_SZ, std::string("%windir%\0", 9), "Path = \"%windir%\""},
        {"List", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "List = \"a\""},
        {"Raw", REG_SZ, "abc", "Raw = \"abc\""}, // stored without a terminator
        {"n", REG_DWORD, U32(0xAB01), "n = 01 AB 00 00"},
        {"bin16", REG_BINARY, Counting(16), "bin16 = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
        {"bin20", REG_BINARY, Counting(20),
         "bin20 = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ..."},
        {longName.c_str(), REG_DWORD, U32(1), std::string(511, 'L')},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        RegValueRecord record(c.name, ChangeChanged, c.type, (uint32_t)c.data.size(), Owned(c.data));
        // The caller supplies the buffer, one byte larger than MaxValueText for the terminating
        // zero.
        char text[MaxValueText + 1];
        EXPECT_EQ(std::string(record.ValueText(text)), c.text);
    }
}

// A record that is missing or extra answers for itself, and its children are not asked. A
// composite in state 2 combines the answers of its children, and a changed leaf adds neither kind.
// Thus a directory over an extra, a missing and a changed file gives 3, which is both flags
// together.
TEST_F(ChangeRecords, KindsCombinesChildrenOnlyWhenTheRecordItselfNeedsNothing)
{
    auto file = [](uint8_t state) { return new FileRecord("f", state); };
    struct {
        const char* what;
        std::function<ChangeRecord*()> make;
        int kinds;
    } cases[] = {
        {"missing file", [&] { return file(0); }, ChangeCreates},
        {"extra file", [&] { return file(1); }, ChangeRemoves},
        {"changed file", [&] { return file(2); }, 0},
        {"empty changed directory", [] { return new DirectoryRecord("d", 2); }, 0},
        {"child to create", [&] { return With(new DirectoryRecord("d", 2), {file(2), file(0)}); }, ChangeCreates},
        {"both kinds below", [&] { return With(new DirectoryRecord("d", 2), {file(1), file(0), file(2)}); }, 3},
        {"extra directory hides its children",
         [&] { return With(new DirectoryRecord("d", 1), {file(0)}); }, ChangeRemoves},
        {"two levels down",
         [&] {
             return With(new RegKeyRecord("k", 2),
                         {With(new RegKeyRecord("s", 2),
                               {new RegValueRecord("v", 1, REG_SZ, 0, nullptr)})});
         },
         ChangeRemoves},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeRecord* record = c.make();
        EXPECT_EQ(record->Kinds(), c.kinds);
        Free(record);
    }
}

TEST_F(ChangeRecords, PurgeDropsWhatIsDoneWithEverythingBelowIt)
{
    // Covers the cases side by side: a done leaf, a done directory whose child is still open, a
    // leaf that stays, and a directory that stays but loses one child. "b1" must vanish with "b",
    // although its own state is 0.
    DirectoryRecord* root = With(
        new DirectoryRecord("C:\\R", ChangeChanged),
        {new FileRecord("a", ChangeDone),
         With(new DirectoryRecord("b", ChangeDone), {new FileRecord("b1", ChangeMissing)}),
         new FileRecord("c", ChangeExtra),
         With(new DirectoryRecord("d", ChangeChanged), {new FileRecord("d1", ChangeDone), new FileRecord("d2", 0)})});
    root->Purge();
    EXPECT_EQ(Describe(root), "C:\\R:2[c:1 d:2[d2:0]]");
    Free(root);

    // A root that is done goes itself, out of whatever list holds it.
    LinkedList list;
    list.Add(With(new IniSectionRecord("s", ChangeDone), {new IniLineRecord("x", 0, 0)}));
    // The list's Next is the record just added. After the call the pointer must not be used again,
    // so the test looks only at the list and frees nothing.
    static_cast<ChangeRecord*>(list.Next)->Purge();
    EXPECT_TRUE(LinkedList::IsEmpty(&list));
}

// ---- Registry trees -------------------------------------------------------------------------

class ChangeRecordsOnRegistry : public ChangeRecords {
protected:
    // HKEY_CURRENT_USER\<the scratch key's path> as a chain of keys in state 2 ending in the
    // scratch key, which gets the children.
    RegKeyRecord* Tree(std::initializer_list<ChangeRecord*> children)
    {
        // Apply and Update walk down from a root key named in full, so the scratch key can be
        // reached only through a chain with one record for each part of its path. State 2 makes
        // the walk pass through these keys without creating or deleting them.
        RegKeyRecord* root = new RegKeyRecord("HKEY_CURRENT_USER", ChangeChanged);
        RegKeyRecord* parent = root;
        std::string path = key_.path();
        // For the path "a\b" the first pass takes "a" and moves start to 2. The second finds no
        // further backslash, takes "b" and moves start to 4, past the size of 3, which ends the
        // loop.
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find('\\', start);
            // Without this, end + 1 would wrap from npos to 0 and the loop would begin again at
            // the first part forever.
            if (end == std::string::npos)
                end = path.size();
            RegKeyRecord* key = new RegKeyRecord(path.substr(start, end - start).c_str(), ChangeChanged);
            parent->Children.Add(key);
            parent = key;
            start = end + 1;
        }
        for (ChangeRecord* child : children)
            parent->Children.Add(child);
        // Belongs to the tree, so it is valid only until the test frees the root.
        scratch_ = parent;
        return root;
    }

    // The same path that Apply builds while it walks down the tree, so the tests can compare whole
    // report texts.
    std::string Path() const { return "HKEY_CURRENT_USER\\" + key_.path(); }

    // Also creates keys missing along the way and opens one that already exists. The caller closes
    // the returned handle; it stays null if the call fails.
    HKEY Subkey(const char* path)
    {
        HKEY key = nullptr;
        RegCreateKeyExA(key_.handle(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }

    ScratchKey key_;
    RegKeyRecord* scratch_ = nullptr;
};

TEST_F(ChangeRecordsOnRegistry, UpdateThenApplyPutsTheStoredStateBackAndReportsEachStep)
{
    // The stored state: A="one", B=2, X with x="ex"; C and Y were not there.
    RegKeyRecord* root = Tree({
        new RegValueRecord("A", ChangeChanged, REG_SZ, 4, Owned(std::string("one\0", 4))),
        new RegValueRecord("B", ChangeChanged, REG_DWORD, 4, Owned(U32(2))),
        new RegValueRecord("C", ChangeMissing, REG_SZ, 0, nullptr),
        With(new RegKeyRecord("X", ChangeChanged),
             {new RegValueRecord("x", ChangeChanged, REG_SZ, 3, Owned(std::string("ex\0", 3)))}),
        new RegKeyRecord("Y", ChangeMissing),
        new RegValueRecord("D", ChangeChanged, REG_DWORD, 4, Owned(U32(4))),
    });
    // The system since: A changed, B deleted, C added, X deleted, Y added with a subkey, D as
    // it was.
    ASSERT_TRUE(SetRegistryValue(key_.handle(), "A", REG_SZ, std::string("nine\0", 5)));
    // The record for "C" carries no data, so the report on its deletion later reads "(value not
    // set)" although the registry holds "new" here.
    ASSERT_TRUE(SetRegistryValue(key_.handle(), "C", REG_SZ, std::string("new\0", 4)));
    ASSERT_TRUE(SetRegistryValue(key_.handle(), "D", REG_DWORD, U32(4)));
    HKEY y = Subkey("Y");
    ASSERT_TRUE(SetRegistryValue(y, "y", REG_DWORD, U32(9)));
    RegCloseKey(y);
    RegCloseKey(Subkey("Y\\Z"));

    // Registry records find everything they need by their key path, so no update context is
    // passed.
    root->Update(nullptr);
    EXPECT_EQ(root->State, ChangeChanged);
    // "A" has become a changed-value record, marked by the star. "X" is gone, so it and its value
    // are to be created. "Y" has been filled with what the registry now holds under it, so Apply
    // can report each part it removes. "D" matches and is done.
    EXPECT_EQ(DescribeChildren(scratch_->Children), "A*:2 B:0 C:1 X:0[x:0] Y:1[y:1 Z:1[]] D:3");
    // Both flags: "B" and "X" are to be created, "C" and "Y" to be removed. "A" adds neither,
    // because a changed value is overwritten in place.
    EXPECT_EQ(root->Kinds(), 3);

    ChangeReportList reports;
    ChangeContext context = {};
    context.Reports = &reports;
    root->Apply(context);

    const std::string p = Path();
    // The order matters as much as the texts: a key is created before its values, and deleted
    // after its values and subkeys. "D" leaves no line.
    EXPECT_EQ(Texts(reports), (std::vector<std::string>{
                                  "Restored  Registry Value: " + p + "\\A = \"one\"",
                                  "Created  Registry Value: " + p + "\\B = 02 00 00 00",
                                  "Deleted  Registry Value: " + p + "\\C = (value not set)",
                                  "Created  Registry Key: " + p + "\\X",
                                  "Created  Registry Value: " + p + "\\X\\x = \"ex\"",
                                  "Deleted  Registry Value: " + p + "\\Y\\y = 09 00 00 00",
                                  "Deleted  Registry Key: " + p + "\\Y\\Z",
                                  "Deleted  Registry Key: " + p + "\\Y",
                              }));
    // Each record takes its own name off the shared path again after its step, so the path ends as
    // empty as it began. A record that failed to do so would spoil the paths of its later
    // siblings.
    EXPECT_EQ(context.Path[0], 0);
    // The number before the colon is the registry type: 1 is REG_SZ and 4 is REG_DWORD.
    EXPECT_EQ(RegistryValue(key_.handle(), "A"), "1:" + Hex(std::string("one\0", 4)));
    EXPECT_EQ(RegistryValue(key_.handle(), "B"), "4:" + Hex(U32(2)));
    EXPECT_EQ(RegistryValue(key_.handle(), "C"), "absent");
    EXPECT_EQ(RegistryValue(key_.handle(), "D"), "4:" + Hex(U32(4))) << "a done record touches nothing";
    HKEY x = nullptr;
    ASSERT_EQ(RegOpenKeyExA(key_.handle(), "X", 0, KEY_READ, &x), ERROR_SUCCESS);
    EXPECT_EQ(RegistryValue(x, "x"), "1:" + Hex(std::string("ex\0", 3)));
    RegCloseKey(x);
    EXPECT_FALSE(KeyExists(key_.handle(), "Y"));

    // Applied steps keep their states, so a second Update sees what Apply changed.
    root->Purge();
    EXPECT_EQ(DescribeChildren(scratch_->Children), "A*:2 B:0 C:1 X:0[x:0] Y:1[y:1 Z:1[]]");
    Free(root);
}

TEST_F(ChangeRecordsOnRegistry, UpdateFollowsChangedValuesBothWays)
{
    ASSERT_TRUE(SetRegistryValue(key_.handle(), "V", REG_DWORD, U32(5)));
    RegKeyRecord* root = Tree({new ChangedRegValueRecord("V", ChangeChanged, Data(REG_DWORD, U32(1)),
                                                         Data(REG_DWORD, U32(5)))});
    // Stays valid as long as Update changes this record in place. Once the value is deleted,
    // Update puts another record in its place, and the pointer must not be used after that.
    ChangedRegValueRecord* value = static_cast<ChangedRegValueRecord*>(scratch_->Children.First());

    root->Update(nullptr); // still as it was when recorded
    EXPECT_EQ(Describe(value), "V*:3");

    // The Update before this one left the record done, so it is put back to 2 to be followed
    // again.
    value->State = ChangeChanged;
    ASSERT_TRUE(SetRegistryValue(key_.handle(), "V", REG_DWORD, U32(6)));
    root->Update(nullptr); // changed again: write what it was, remember what it is
    EXPECT_EQ(Describe(value), "V*:2");
    // The data is a bare DWORD without a terminator, so its length of 4 has to be given. What was
    // the other data, 5, is now what Apply would write, and the new registry content 6 has taken
    // its place.
    EXPECT_EQ(std::string((char*)value->Value.Data, 4), U32(5));
    EXPECT_EQ(std::string((char*)value->Other.Data, 4), U32(6));

    RegDeleteValueA(key_.handle(), "V");
    root->Update(nullptr); // gone: a plain value to create with the data it last had
    EXPECT_EQ(DescribeChildren(scratch_->Children), "V:0");
    // Fetched again from the list, since the missing star shows that a plain value record now
    // stands here.
    RegValueRecord* created = static_cast<RegValueRecord*>(scratch_->Children.First());
    EXPECT_EQ(std::string((char*)created->Value.Data, 4), U32(6));
    Free(root);
}

TEST_F(ChangeRecordsOnRegistry, FailedStepsShowABoxReportAnErrorAndTheTreeGoesOn)
{
    // One key that cannot be opened, two values that cannot be deleted because they are not there,
    // and last a step that must still succeed. Update is left out, as it would correct these
    // states before Apply could fail on them.
    RegKeyRecord* root = Tree({
        With(new RegKeyRecord("Missing", ChangeChanged), {new RegValueRecord("m", ChangeChanged, REG_SZ, 0, nullptr)}),
        new RegValueRecord("gone", ChangeExtra, REG_SZ, 0, nullptr),
        new RegValueRecord(nullptr, ChangeExtra, REG_SZ, 0, nullptr),
        new RegValueRecord("ok", ChangeMissing, REG_SZ, 3, Owned(std::string("ok\0", 3))),
    });
    ChangeReportList reports;
    ChangeContext context = {};
    context.Reports = &reports;
    {
        // Apply waits inside each box until it is answered, so the answerer has to exist before
        // the call. The block ends its life once the boxes are done.
        BoxAnswerer answerer;
        root->Apply(context);
        const std::string p = Path();
        // The default value is called "(Default)" in the box, while its error report ends right
        // after the backslash with an empty name.
        EXPECT_EQ(answerer.boxes, (std::vector<std::string>{
                                      "Setup|Error opening Registry Key:\n" + p + "\\Missing",
                                      "Setup|Error deleting Registry Value \"gone\"\nof the Key " + p,
                                      "Setup|Error deleting Registry Value \"(Default)\"\nof the Key " + p,
                                  }));
        EXPECT_EQ(Texts(reports, ChangeReportError), (std::vector<std::string>{
                                                        "Error opening Registry Key: " + p + "\\Missing",
                                                        "Error deleting Registry Value: " + p + "\\gone",
                                                        "Error deleting Registry Value: " + p + "\\",
                                                    }));
        EXPECT_EQ(Texts(reports, ChangeReportStep),
                  (std::vector<std::string>{"Created  Registry Value: " + p + "\\ok = \"ok\""}));
    }
    // A step that failed is marked done, so it is not tried again. The value "m" keeps its 2
    // because its key was never opened, and the step that worked keeps its 0.
    EXPECT_EQ(DescribeChildren(scratch_->Children), "Missing:3[m:2] gone:3 :3 ok:0");
    EXPECT_NE(RegistryValue(key_.handle(), "ok"), "absent");
    Free(root);
}

TEST_F(ChangeRecordsOnRegistry, AKeyWhosePathWouldBeTooLongIsLeftAlone)
{
    // 255 characters is the longest name the registry allows for a key, so the name alone is
    // valid. Only together with the path above it does it become too long.
    const std::string longName(255, 'K');
    RegKeyRecord* root = Tree({With(new RegKeyRecord(longName.c_str(), ChangeMissing),
                                    {new RegValueRecord("v", ChangeMissing, REG_SZ, 0, nullptr)}),
                               new RegValueRecord("after", ChangeMissing, REG_DWORD, 4, Owned(U32(1)))});
    ChangeReportList reports;
    ChangeContext context = {};
    context.Reports = &reports;
    // No BoxAnswerer is set up here, because skipping the key is expected to show no box. It makes
    // no report either; the expected list holds only the line for "after".
    root->Apply(context);
    // The key is marked done without a step, its child is not visited and keeps its 0, and the
    // next sibling is still applied.
    EXPECT_EQ(DescribeChildren(scratch_->Children), longName + ":3[v:0] after:0");
    EXPECT_FALSE(KeyExists(key_.handle(), longName));
    EXPECT_EQ(Texts(reports), (std::vector<std::string>{"Created  Registry Value: " + Path() + "\\after = 01 00 00 00"}));
    Free(root);
}

// ---- File trees -----------------------------------------------------------------------------

class ChangeRecordsOnFiles : public ChangeRecords {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryTree(tree_));
        ASSERT_TRUE(CreateDirectoryTree(backups_));
    }

    // A backup copy of tree\name with the given contents, entered in the index.
    void Backup(const std::string& name, const std::string& contents)
    {
        // The running number gives each copy a name of its own, even where two files in different
        // folders share one.
        std::string copy = backups_ + std::to_string(count_++) + ".BAK";
        ASSERT_TRUE(WriteTextFile(copy, contents));
        // The index is keyed by the full path in the tree. The file itself need not exist there,
        // which is how the tests set up a deleted file.
        ASSERT_TRUE(index_.Add((tree_ + name).c_str(), copy.c_str()));
    }

    // The last-write time moved a day back, so that it differs from a fresh copy's.
    static void Age(const std::string& path)
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME time;
        GetFileTime(file, nullptr, nullptr, &time);
        // A FILETIME is a 64-bit count of 100-nanosecond units split into two halves. Joining them
        // lets the subtraction borrow from the high half. A day is 86400 seconds of 10000000 units
        // each, which gives 864000000000.
        ULARGE_INTEGER value = {{time.dwLowDateTime, time.dwHighDateTime}};
        value.QuadPart -= 864000000000ull;
        time = {value.LowPart, value.HighPart};
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }

    // Without the trailing backslash, since the name of the root record is a plain directory path.
    // Reports on its children still come out as tree_ followed by the name.
    std::string Root() const { return tree_.substr(0, tree_.size() - 1); }

    void Update(ChangeRecord* root)
    {
        // The context only points to the path buffer, so it lives here for the whole walk. It
        // starts empty and must be empty again afterwards, which shows that each record took its
        // part off.
        char path[MaxPath] = "";
        ChangeUpdateContext context = {};
        context.Path = path;
        context.Backups = &index_;
        root->Update(&context);
        EXPECT_EQ(path[0], 0);
    }

    void Apply(ChangeRecord* root)
    {
        ChangeContext context = {};
        // The reports collect in the fixture, so a test that called this twice would find the
        // lines of both runs in one list.
        context.Reports = &reports_;
        context.Backups = &index_;
        root->Apply(context);
        EXPECT_EQ(context.Path[0], 0);
    }

    // Must stay ahead of tree_ and backups_, because members are initialised in the order of their
    // declaration and both paths are built from this one.
    ScratchDir scratch_;
    std::string tree_ = scratch_ / "tree\\";
    std::string backups_ = scratch_ / "backups\\";
    BackupIndex index_;
    ChangeReportList reports_;
    int count_ = 0;
};

TEST_F(ChangeRecordsOnFiles, UpdateThenApplyRestoresFromBackupsAndRemovesWhatIsNew)
{
    // Too long once the tree's path is put in front, so this record should end as done with no
    // step and no report.
    const std::string longName(255, 'L');
    Backup("deleted.txt", "deleted before");
    Backup("changed.txt", "changed before");
    ASSERT_TRUE(WriteTextFile(tree_ + "changed.txt", "changed since"));
    ASSERT_TRUE(WriteTextFile(tree_ + "same.txt", "same"));
    // CopyFileA carries the last-write time over to the copy, so the file and its backup agree in
    // size and time and Update finds nothing to do. A copy written afresh by Backup would get a
    // time of its own.
    ASSERT_TRUE(CopyFileA((tree_ + "same.txt").c_str(), (backups_ + "same.BAK").c_str(), FALSE));
    index_.Add((tree_ + "same.txt").c_str(), (backups_ + "same.BAK").c_str());
    ASSERT_TRUE(WriteTextFile(tree_ + "extra.txt", "new"));
    ASSERT_TRUE(CreateDirectoryTree(tree_ + "newdir\\"));
    ASSERT_TRUE(WriteTextFile(tree_ + "newdir\\n1.txt", "new"));
    // Only the backup exists, not the folder, so both the folder and the file have to be created
    // again.
    Backup("gone\\g.txt", "in a deleted folder");

    DirectoryRecord* root = With(new DirectoryRecord(Root().c_str(), ChangeChanged),
                                 {
                                     new FileRecord("deleted.txt", ChangeChanged),
                                     new FileRecord("changed.txt", ChangeChanged),
                                     new FileRecord("same.txt", ChangeChanged),
                                     new FileRecord("extra.txt", ChangeMissing),
                                     new DirectoryRecord("newdir", ChangeMissing),
                                     With(new DirectoryRecord("gone", ChangeChanged),
                                          {new FileRecord("g.txt", ChangeChanged)}),
                                     new FileRecord(longName.c_str(), ChangeChanged),
                                 });
    Update(root);
    // A file is judged by whether it is there and whether it has a backup. A backup without a file
    // gives 0, a file without a backup gives 1, and both together give 2 if they differ or 3 if
    // they match. "newdir" has also been filled with the file found in it.
    EXPECT_EQ(DescribeChildren(root->Children),
              "deleted.txt:0 changed.txt*:2 same.txt:3 extra.txt:1 newdir:1[n1.txt:1] gone:0[g.txt:0] "
                  + longName + ":3");

    Apply(root);
    // The content of "newdir" goes before the directory, and "gone" is created before its file.
    // The records for "same.txt" and the long name are done and leave no line.
    EXPECT_EQ(Texts(reports_), (std::vector<std::string>{
                                   "Restored file " + tree_ + "deleted.txt",
                                   "Restored file " + tree_ + "changed.txt",
                                   "Deleted file " + tree_ + "extra.txt",
                                   "Deleted file " + tree_ + "newdir\\n1.txt",
                                   "Deleted directory " + tree_ + "newdir",
                                   "Created directory " + tree_ + "gone",
                                   "Restored file " + tree_ + "gone\\g.txt",
                               }));
    EXPECT_EQ(ReadTextFile(tree_ + "deleted.txt"), "deleted before");
    EXPECT_EQ(ReadTextFile(tree_ + "changed.txt"), "changed before");
    EXPECT_EQ(ReadTextFile(tree_ + "same.txt"), "same");
    EXPECT_EQ(ReadTextFile(tree_ + "gone\\g.txt"), "in a deleted folder");
    EXPECT_FALSE(FileIsThere(tree_ + "extra.txt"));
    EXPECT_EQ(GetFileAttributesA((tree_ + "newdir").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ListLive(tree_), (std::vector<std::string>{
                                   "D " + tree_ + "gone\\", "F " + tree_ + "changed.txt 14",
                                   "F " + tree_ + "deleted.txt 14", "F " + tree_ + "gone\\g.txt 19",
                                   "F " + tree_ + "same.txt 4"}))
        << "no temporary copy is left behind";
    Free(root);
}

TEST_F(ChangeRecordsOnFiles, UpdateOfAChangedFileFollowsTheFile)
{
    Backup("f.txt", "backup");
    ASSERT_TRUE(WriteTextFile(tree_ + "f.txt", "first"));
    DirectoryRecord* root = With(new DirectoryRecord(Root().c_str(), ChangeChanged), {new FileRecord("f.txt", 2)});
    Update(root);
    // Fetched only after Update, which has replaced the plain file record with a changed-file
    // record. The cast would be wrong before that.
    ChangedFileRecord* changed = static_cast<ChangedFileRecord*>(root->Children.First());
    EXPECT_EQ(Describe(changed), "f.txt*:2");
    // "first" has 5 characters and "backup" has 6, so mixing up the two files would show here.
    EXPECT_EQ(changed->CurrentSize, 5u);
    EXPECT_EQ(changed->BackupSize, 6u);

    Update(root); // the file as recorded: nothing to do
    EXPECT_EQ(Describe(changed), "f.txt*:3");

    // Reopened by hand, since the last Update marked the record done.
    changed->State = ChangeChanged;
    ASSERT_TRUE(WriteTextFile(tree_ + "f.txt", "second!"));
    // The new text already differs in size, 7 characters against 5. The older time makes sure the
    // file also differs from the recorded one in its last-write time.
    Age(tree_ + "f.txt");
    Update(root);
    EXPECT_EQ(Describe(changed), "f.txt*:2");
    EXPECT_EQ(changed->CurrentSize, 7u);

    DeleteFileA((tree_ + "f.txt").c_str());
    Update(root); // gone: a plain file record to restore
    // No star: the changed-file record has been replaced, so the pointer taken above must not be
    // used any more.
    EXPECT_EQ(DescribeChildren(root->Children), "f.txt:0");
    Free(root);
}

TEST_F(ChangeRecordsOnFiles, FailedStepsShowABoxReportAnErrorAndTheTreeGoesOn)
{
    ASSERT_TRUE(CreateDirectoryTree(tree_ + "held\\"));
    ASSERT_TRUE(WriteTextFile(tree_ + "held\\locked.txt", "in use"));
    ASSERT_TRUE(WriteTextFile(tree_ + "blocker", "a file where a folder should go"));
    ASSERT_TRUE(WriteTextFile(tree_ + "busy.txt", "in use"));
    Backup("busy.txt", "backup");
    // Sharing is limited to reading, so while these handles are open the files can still be read
    // but neither written nor deleted. That is what makes the steps on them fail.
    HANDLE locked = CreateFileA((tree_ + "held\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    HANDLE busy = CreateFileA((tree_ + "busy.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Without both handles the steps below would succeed and no error would appear, so the test
    // stops here.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);

    // Empty find data is enough, because Apply is called without a preceding Update and the
    // record's state alone leads to the step.
    WIN32_FIND_DATAA none = {};
    DirectoryRecord* root = With(new DirectoryRecord(Root().c_str(), ChangeChanged),
                                 {
                                     new FileRecord("nobackup.txt", ChangeMissing),
                                     With(new DirectoryRecord("held", ChangeExtra), {new FileRecord("locked.txt", 1)}),
                                     new DirectoryRecord("blocker", ChangeMissing),
                                     new ChangedFileRecord("busy.txt", ChangeChanged, none, none),
                                     new FileRecord("after.txt", ChangeMissing),
                                 });
    // Added after the records were built but before Apply, which looks the backup up only when it
    // comes to the file.
    Backup("after.txt", "restored after the errors");
    {
        BoxAnswerer answerer;
        Apply(root);
        // The paths in the boxes are fitted to the box's width.
        std::vector<std::string> shown;
        // Cuts out what lies between the bar and the first quotation mark, leaving for example
        // "Error restoring file " without the path, whose shortened form depends on the box.
        for (const std::string& box : answerer.boxes)
            shown.push_back(box.substr(box.find('|') + 1, box.find('"') - box.find('|') - 1));
        EXPECT_EQ(shown, (std::vector<std::string>{"Error restoring file ", "Error deleting file ",
                                                   "Error creating directory ", "Error deleting file "}));
    }
    // Released before the checks that follow and before the scratch directory is cleaned up, which
    // has to delete these files.
    CloseHandle(locked);
    CloseHandle(busy);

    // The folder that still holds a file it could not delete reports nothing of its own.
    EXPECT_EQ(Texts(reports_, ChangeReportError), (std::vector<std::string>{
                                                     "Error restoring file \"" + tree_ + "nobackup.txt\"",
                                                     "Error deleting file \"" + tree_ + "held\\locked.txt\"",
                                                     "Error creating directory \"" + tree_ + "blocker\"",
                                                     "Error deleting file \"" + tree_ + "busy.txt\"",
                                                 }));
    EXPECT_EQ(Texts(reports_, ChangeReportStep),
              (std::vector<std::string>{"Restored file " + tree_ + "after.txt"}));
    // Failed steps end in 3, including "held", which could not be emptied. The step that succeeded
    // keeps its 0.
    EXPECT_EQ(DescribeChildren(root->Children),
              "nobackup.txt:3 held:3[locked.txt:3] blocker:3[] busy.txt*:3 after.txt:0");
    EXPECT_EQ(ReadTextFile(tree_ + "busy.txt"), "in use");
    EXPECT_EQ(ListLive(tree_), (std::vector<std::string>{"D " + tree_ + "held\\", "F " + tree_ + "after.txt 25",
                                                         "F " + tree_ + "blocker 31", "F " + tree_ + "busy.txt 6",
                                                         "F " + tree_ + "held\\locked.txt 6"}))
        << "the temporary copy of busy.txt is gone";
    Free(root);
}

// ---- INI trees ------------------------------------------------------------------------------

class ChangeRecordsOnIni : public ChangeRecords {
protected:
    // Reads the file into a model, runs the step on it, writes the model back to the file.
    std::string OnFile(const std::string& text, const std::function<void(TextFileModel&)>& step)
    {
        // Both the model's input and its output go through this one file, so each test sees
        // exactly what would be left on disk.
        std::string path = scratch_ / "test.ini";
        EXPECT_TRUE(WriteTextFile(path, text));
        {
            // The inner block destroys the reader, and with it the open file, before the result is
            // read back below.
            TextReader reader(path.c_str(), 34, 2048);
            TextFileModel model(200, 100);
            EXPECT_EQ(ReadTextFileModel(reader, model), 0);
            step(model);
            // Reading has left the position at the end, so writing without this would append the
            // new text to the old.
            reader.Seek(0);
            WriteTextFileModel(reader, model);
            // Cuts off what remains of the old text when the new one is shorter, as after the
            // deletion of a section.
            reader.Truncate();
            EXPECT_EQ(reader.Status, StreamOk);
        }
        return ReadTextFile(path);
    }

    // Hides the function of the same name for single records, so that one has to be called with
    // the leading "::". The top-level INI records stand in no list, which is why they are walked
    // here as a vector.
    std::string Describe(std::vector<ChangeRecord*>& records)
    {
        std::string text;
        for (ChangeRecord* record : records)
            text += (text.empty() ? "" : " ") + ::Describe(record);
        return text;
    }

    // Frees the trees here and not at the end of each test, so they are released even when an
    // ASSERT leaves a test early.
    void TearDown() override
    {
        for (ChangeRecord* record : records_)
            Free(record);
    }

    ScratchDir scratch_;
    std::vector<ChangeRecord*> records_;
};

// Begins with a line that stands before the first header, which belongs to the section without a
// name. "[boot]" closes with two blank lines, so an insertion at its end has to choose a place
// before or after them.
const char kSystemIni[] = "top=1\r\n"
                          "[boot]\r\n"
                          "shell=Explorer.exe\r\n"
                          "\r\n"
                          "\r\n"
                          "[drivers]\r\n"
                          "wave=a.drv\r\n"
                          "timer=t.drv\r\n"
                          "\r\n"
                          "[386Enh]\r\n"
                          "x=1\r\n";

TEST_F(ChangeRecordsOnIni, ApplyInsertsDeletesAndAddsSectionsAndLines)
{
    // Each record tests one rule. "TOP=1" has to find "top=1" whatever its case, the index 99 lies
    // far beyond the section's end, "386enh" asks for a line that is already there, and "gone"
    // asks to delete a section that does not exist.
    records_ = {
        With(new IniSectionRecord(nullptr, ChangeChanged),
             {new IniLineRecord("TOP=1", ChangeChanged, 0), new IniLineRecord("first=0", ChangeMissing, 0)}),
        With(new IniSectionRecord("boot", ChangeChanged), {new IniLineRecord("mouse=m.drv", ChangeMissing, 99)}),
        new IniSectionRecord("drivers", ChangeExtra),
        With(new IniSectionRecord("sound", ChangeMissing), {new IniLineRecord("on=1", ChangeMissing, 0)}),
        With(new IniSectionRecord("386enh", ChangeChanged), {new IniLineRecord("X=1", ChangeMissing, 0)}),
        new IniSectionRecord("gone", ChangeExtra),
    };
    ChangeReportList reports;
    std::string written = OnFile(kSystemIni, [&](TextFileModel& model) {
        ChangeContext context = {};
        context.Model = &model;
        context.Reports = &reports;
        for (ChangeRecord* record : records_)
            record->Apply(context);
    });
    // The blank lines are settled in the writing: each section ends with exactly one, so the two
    // after "[boot]" become one and the last section gains one. The new section "[sound]" goes to
    // the end.
    EXPECT_EQ(written, "first=0\r\n"
                       "\r\n"
                       "[boot]\r\n"
                       "shell=Explorer.exe\r\n"
                       "mouse=m.drv\r\n"
                       "\r\n"
                       "[386Enh]\r\n"
                       "x=1\r\n"
                       "\r\n"
                       "[sound]\r\n"
                       "on=1\r\n"
                       "\r\n");
    // Lines of the section without a name are reported without a header and without indentation.
    // Deleting "[drivers]" also lists its blank line, with nothing after the colon. "[386enh]"
    // gets its header although no line changes, while "gone" leaves no report at all.
    EXPECT_EQ(Texts(reports), (std::vector<std::string>{
                                  "Deleted line: TOP=1",
                                  "Inserted line: first=0",
                                  "Section [boot]",
                                  "Inserted     line: mouse=m.drv",
                                  "Deleted section [drivers]",
                                  "Deleted     line: wave=a.drv",
                                  "Deleted     line: timer=t.drv",
                                  "Deleted     line: ",
                                  "Created section [sound]",
                                  "Inserted     line: on=1",
                                  "Section [386enh]",
                              }));
    // Only records that found nothing to do end in 3: the line already present together with its
    // section, and the section that was not there to delete.
    EXPECT_EQ(Describe(records_), ":2[TOP=1:2 first=0:0] boot:2[mouse=m.drv:0] drivers:1[] sound:0[on=1:0] "
                                  "386enh:3[X=1:3] gone:3[]");
    EXPECT_EQ(static_cast<IniLineRecord*>(static_cast<CompositeRecord*>(records_[1])->Children.First())->LineIndex,
              1u)
        << "placed before the blank lines that close the section";
}

TEST_F(ChangeRecordsOnIni, UpdateFindsWhatThePresentFileHolds)
{
    // Each record's state is held against the file. One recorded as missing that is present now
    // becomes 1, one recorded otherwise that is absent becomes 0, and one that already agrees
    // becomes 3.
    records_ = {
        new IniSectionRecord("boot", ChangeMissing),
        With(new IniSectionRecord("drivers", ChangeChanged),
             {new IniLineRecord("wave=a.drv", ChangeChanged, 0), new IniLineRecord("midi=m.drv", ChangeChanged, 1),
              new IniLineRecord("TIMER=t.drv", ChangeMissing, 7)}),
        With(new IniSectionRecord("sound", ChangeExtra), {new IniLineRecord("on=1", ChangeExtra, 0)}),
        new IniSectionRecord("none", ChangeMissing),
    };
    std::string written = OnFile(kSystemIni, [&](TextFileModel& model) {
        ChangeUpdateContext context = {};
        context.Model = &model;
        for (ChangeRecord* record : records_)
            record->Update(&context);
    });
    // "boot" has taken in the section's lines as extra, including its two blank ones, so Apply
    // could remove them one by one. "drivers" itself stays at 2 because it exists and only its
    // lines differ.
    EXPECT_EQ(Describe(records_), "boot:1[shell=Explorer.exe:1 :1 :1] drivers:2[wave=a.drv:3 midi=m.drv:0 "
                                  "TIMER=t.drv:1] sound:0[on=1:0] none:3[]");
    ChangeList& boot = static_cast<CompositeRecord*>(records_[0])->Children;
    EXPECT_EQ(static_cast<IniLineRecord*>(boot.After(boot.First()))->LineIndex, 1u);
    ChangeList& drivers = static_cast<CompositeRecord*>(records_[1])->Children;
    // The stored index 7 has been replaced by the line's real place: in "[drivers]" the wave line
    // is at 0 and the timer line at 1.
    EXPECT_EQ(static_cast<IniLineRecord*>(drivers.After(drivers.After(drivers.First())))->LineIndex, 1u);
    EXPECT_NE(written.find("[drivers]"), std::string::npos) << "Update changes nothing in the file";
}

} // namespace
