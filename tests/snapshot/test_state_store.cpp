// The state store CHMSYSST.DAT written after a real scan of C: and a capture of the real
// registry: its sections, the start-up files' cases and the errors with their messages; and
// the change monitor's folder the snapshot makes sure of first.

#include <gtest/gtest.h>

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "dialog_driver.h"
#include "kit_helpers.h"
#include "objects/buffered_stream.h"
#include "objects/resource_file_reader.h"
#include "scan_fixture.h"
#include "snapshot/file_table.h"
#include "snapshot/registry_copy.h"
#include "snapshot/scanner.h"
#include "snapshot/snapshot_worker.h"
#include "snapshot/state_store.h"
#include "snapshot_testing.h"
#include "system/change_monitor.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "system/startup_files.h"
#include "testbed.h"
#include "ui_fixtures.h"

namespace {

// One entry of a resource file, holding copies of its key and bytes so that it outlives the reader
// it came from. The tests pick entries by place once sorted (4 is .REG, 5 is .FILES, 6 is .VER),
// which works only after they have checked that all seven are there.
struct Section {
    std::string key;
    uint32_t pos;
    std::string data;
};

// The entries of a resource file in the order of their data.
std::vector<Section> ReadSections(const std::string& path)
{
    std::vector<Section> sections;
    std::string bytes = ReadFileBytes(path);
    MemoryStream stream(bytes);
    ResourceFileReader reader(&stream);
    // A file that does not open is a recorded failure and an empty list, not an exception. The
    // callers compare the keys or assert the count before they index.
    if (reader.Open() != ResourceOpened) {
        ADD_FAILURE() << "not a resource file: " << path;
        return sections;
    }
    for (int32_t i = 0; i < reader.Index.Count; i++) {
        ResourceEntry* entry = static_cast<ResourceEntry*>(reader.Index.Items[i]);
        // Pos counts from the start of the file, so the data is cut from the whole file's bytes,
        // not from what follows the index.
        sections.push_back({entry->Key(), entry->Pos, bytes.substr(entry->Pos, entry->Size)});
    }
    // The index's own order says nothing about where the data lies. Sorting by position is what
    // lets a test check the order in which the sections were laid down.
    std::sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) { return a.pos < b.pos; });
    return sections;
}

std::vector<std::string> KeysOf(const std::vector<Section>& sections)
{
    std::vector<std::string> keys;
    for (const Section& section : sections)
        keys.push_back(section.key);
    return keys;
}

// The pointer leads into the caller's vector and is good only as long as that vector is unchanged.
// A missing key gives nullptr, an expected answer when a start-up file does not exist.
const Section* Find(const std::vector<Section>& sections, const char* key)
{
    for (const Section& section : sections) {
        if (section.key == key)
            return &section;
    }
    return nullptr;
}

// The list is a ring whose head is key->Subkeys itself: the walk ends when it comes back to the
// head, and an empty list ends it at once. Names compare without regard to case, as registry key
// names do. The key passed in must not be null.
RegKeyCopy* Child(RegKeyCopy* key, const std::string& name)
{
    for (ListNode* node = key->Subkeys->Next; node != key->Subkeys; node = node->Next) {
        RegKeyCopy* subkey = static_cast<RegKeyCopy*>(node);
        if (subkey->Name != nullptr && lstrcmpiA(subkey->Name, name.c_str()) == 0)
            return subkey;
    }
    return nullptr;
}

// The system time as one 64-bit count of 100-nanosecond units in UTC, the same form as the stamp
// in .VER, so the two compare as plain numbers.
uint64_t Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime;
}

// Runs the test folder's NORPACK.EXE; its exit code and output (~0u when it did not end).
CapturedRun RunNorpack(const ScratchDir& dir, const std::string& arguments)
{
    return RunCapturingOutput(dir, "NORPACK.EXE", arguments);
}

// Runs of blanks as one, and no carriage returns: the inspector's columns are for the eye.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (char c : text) {
        if (c != '\r' && (c != ' ' || squeezed.empty() || squeezed.back() != ' '))
            squeezed += c;
    }
    return squeezed;
}

// The inspector's listing of one directory as sorted lines "D path\" and "F path size", the
// form ListLive gives. The name starts at a fixed column, after the kind, size, time, flags,
// extra byte and short name.
std::vector<std::string> InspectorListing(const std::string& output, const std::string& dir)
{
    const size_t kNameColumn = 65;
    std::vector<std::string> lines;
    // Whatever the inspector prints above the column titles is passed over; the rows begin on the
    // line after them.
    size_t header = output.find("Kind ");
    if (header == std::string::npos)
        return {"(no listing)"};
    size_t start = output.find('\n', header) + 1;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The next start is settled before any row is skipped, so the continue below cannot loop
        // forever. A last line without a line feed moves it to the end of the output.
        start = end == std::string::npos ? output.size() : end + 1;
        // Blank lines and lines too short to reach the name column hold no entry.
        if (line.size() <= kNameColumn)
            continue;
        std::string kind = line.substr(0, line.find(' '));
        std::string name = line.substr(kNameColumn);
        // A directory's row gives no size here, and its name must already end in a backslash to
        // match the "D path\" form.
        if (kind == "dir") {
            lines.push_back("D " + dir + name);
        } else {
            // The size is the second field, however wide the gap. In "file   300 ..." the search
            // starts at 4, finds the digits at 7 and the next blank at 10, which gives "300".
            size_t sizeStart = line.find_first_not_of(' ', kind.size());
            std::string size = line.substr(sizeStart, line.find(' ', sizeStart) - sizeStart);
            lines.push_back("F " + dir + name + " " + size);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Only the entries of dir's own level (lines below dir).
std::vector<std::string> OneLevel(const std::vector<std::string>& lines, const std::string& dir)
{
    std::vector<std::string> level;
    for (const std::string& line : lines) {
        // The 2 steps over "D " or "F ". A line no longer than the prefix and dir is dir's own
        // line and is left out.
        if (line.size() <= 2 + dir.size() || line.compare(2, dir.size(), dir) != 0)
            continue;
        std::string rest = line.substr(2 + dir.size());
        size_t slash = rest.find('\\');
        // A backslash inside the rest means a deeper level; one at its very end only marks a
        // directory. For dir "C:\t\", "D C:\t\sub\" leaves "sub\" and is kept, while "F
        // C:\t\sub\b.dat 300" leaves "sub\b.dat 300" and is dropped.
        if (slash == std::string::npos || slash == rest.size() - 1)
            level.push_back(line);
    }
    return level;
}

// Adds to the caller's counters without clearing them, so they must start at zero. The entry
// passed in is not counted itself, only what lies below it, so a drive's root is not one of its
// directories.
void CountTree(const ParsedEntry& list, uint64_t* directories, uint64_t* files, uint64_t* bytes)
{
    for (const ParsedEntry& entry : list.children) {
        if (entry.typeId == 200) {
            ++*directories;
            CountTree(entry, directories, files, bytes);
        } else {
            ++*files;
            *bytes += entry.size;
        }
    }
}

// Adds to the caller's counters, as CountTree does. The key passed in counts its own values but
// not itself: a root with one subkey and two values in each gives 1 key and 4 values.
void CountKeys(RegKeyCopy* key, uint64_t* keys, uint64_t* values)
{
    *values += (uint64_t)LinkedList::Count(key->Values);
    for (ListNode* node = key->Subkeys->Next; node != key->Subkeys; node = node->Next) {
        ++*keys;
        CountKeys(static_cast<RegKeyCopy*>(node), keys, values);
    }
}

// The fixture for storing directly with StoreSystemState, without a worker or a progress window.
// Tests that store several times scan once and then call it in a loop; the others use
// ScanAndStore.
class StateStore : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        RegisterSnapshotTypes();
        // StoreSystemState does not make the folder of its store: StoreThatCannotBeCreated relies
        // on a missing one being an error. It has to exist before the tests store here.
        CreateDirectoryTree(MonitorDir());
        // Each file gets different contents, so a section filled from the wrong file shows up in
        // the comparison.
        MakeStartupFiles("DEVICE=C:\\WINDOWS\\HIMEM.SYS\r\n", "@ECHO OFF\r\nPATH C:\\WINDOWS\r\n",
                         "[boot]\r\nshell=Explorer.exe\r\n", "[windows]\r\nload=\r\n");
    }
    std::string StorePath() const { return MonitorDir() + "CHMSYSST.DAT"; }

    // Scans, then stores; the store's result.
    int ScanAndStore()
    {
        // The scan comes first because the store writes the table as it stands in memory. A failed
        // scan is recorded but does not keep the store from running.
        EXPECT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
        return StoreSystemState(StorePath().c_str(), nullptr);
    }
};

TEST_F(StateStore, SectionsInOrderWithTheirContents)
{
    ScratchKey key;
    // The length of 7 takes in the terminating zero, which a plain literal would lose.
    SetRegistryValue(key.handle(), "text", REG_SZ, std::string("stored\0", 7));
    SetRegistryValue(key.handle(), "number", REG_DWORD, Bytes({7, 0, 0, 0}));
    SetRegistryValue(key.handle(), "type zero", REG_NONE, "none");

    // The times on either side of the call bracket the stamp, so the test needs no tolerance.
    uint64_t before = Now();
    ASSERT_EQ(ScanAndStore(), StoreOk);
    uint64_t after = Now();
    // Saved with no scan in between, so NORVO.FIT and the .FILES section come from the same table
    // and can be compared byte for byte.
    SaveFileInfoTable();

    std::vector<Section> sections = ReadSections(StorePath());
    EXPECT_EQ(KeysOf(sections), (std::vector<std::string>{".CONF", ".AUTOEX", ".SYSI", ".WINI", ".REG", ".FILES", ".VER"}));
    ASSERT_EQ(sections.size(), 7u);
    // The kinds double as places in the sorted sections, which holds because all four start-up
    // files exist here. Each section is the file's bytes with one 1A added.
    for (int kind = StartupConfigSys; kind <= StartupWinIni; kind++)
        EXPECT_EQ(Hex(sections[kind].data), Hex(ReadFileBytes(StartupPath(kind)) + "\x1A")) << StartupPath(kind);

    // .VER: the table's version and kind, then the time of the store.
    const std::string& version = sections[6].data;
    ASSERT_EQ(version.size(), 11u);
    EXPECT_EQ(Hex(version.substr(0, 3)), "00 01 84");
    // The stamp is stored lowest byte first: byte 3 of the section gives bits 0 to 7 and byte 10
    // gives bits 56 to 63. The cast to uint8_t keeps a byte of 80 or more from spreading its sign
    // over the higher bits.
    uint64_t stamp = 0;
    for (int i = 0; i < 8; i++)
        stamp |= (uint64_t)(uint8_t)version[3 + i] << (8 * i);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    // .FILES: the bytes of NORVO.FIT, which a reader of the layout finds equal to the tree.
    const std::string& table = sections[5].data;
    EXPECT_EQ(Hex(table), Hex(ReadFileBytes(scratch_ / "NORVO.FIT")));
    ParsedTable parsed = ParseFileTable(table);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.roots.size(), 1u);
    EXPECT_EQ(parsed.roots[0].drive, 2);
    std::vector<std::string> stored;
    // Only what lies below the scratch folder is compared, as the rest of C: can change between
    // the scan and this listing.
    for (const std::string& line : ListParsed(parsed.roots[0], "C:\\")) {
        if (line.compare(2, scratch_.path().size(), scratch_.path()) == 0 && line.size() > 2 + scratch_.path().size())
            stored.push_back(line);
    }
    std::vector<std::string> live = ListLive(scratch_.path());
    // Both files were written after the scan, so the live folder has them and the table cannot.
    live.erase(std::remove_if(live.begin(), live.end(),
                              [](const std::string& line) { return line.find("CHMSYSST.DAT") != std::string::npos
                                                                || line.find("NORVO.FIT") != std::string::npos; }),
               live.end());
    EXPECT_EQ(stored, live) << ListingDifference(stored, live);

    // .REG: the two roots; the test's key with its values of types 1 to 12.
    MemoryStream registry(sections[4].data);
    RegKeyList snapshot;
    snapshot.Read(registry);
    EXPECT_EQ(registry.Status, StreamOk);
    // Ending exactly at the section's length shows that nothing is left over behind the last key.
    EXPECT_EQ(registry.GetPos(), (int32_t)sections[4].data.size());
    ASSERT_EQ(LinkedList::Count(&snapshot), 2);
    RegKeyCopy* machine = static_cast<RegKeyCopy*>(snapshot.Next);
    RegKeyCopy* user = static_cast<RegKeyCopy*>(snapshot.Prev);
    EXPECT_STREQ(machine->Name, "HKEY_LOCAL_MACHINE");
    EXPECT_STREQ(user->Name, "HKEY_CURRENT_USER");
    EXPECT_NE(Child(Child(machine, "Software"), "Microsoft"), nullptr);
    // Walks down from the user's root one name at a time. For "Software\Test" the first end is 8
    // and the next start 9; the last name has no backslash, so end becomes the path's length and
    // start passes it, which ends the loop. A name not found stops the walk with nullptr.
    RegKeyCopy* copy = user;
    size_t start = 0;
    while (copy != nullptr && start < key.path().size()) {
        size_t end = key.path().find('\\', start);
        if (end == std::string::npos)
            end = key.path().size();
        copy = Child(copy, key.path().substr(start, end - start));
        start = end + 1;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(LinkedList::Count(copy->Values), 2) << "type 0 is not taken";
    EXPECT_EQ(LinkedList::Count(copy->Subkeys), 0);
}

// A missing file has no section at all, while an empty one still has a section holding just the
// 1A. With "x" in CONFIG.SYS the section is 78 1A.
TEST_F(StateStore, StartupFilesThatAreMissingOrEmpty)
{
    struct Case {
        const char* what;
        const char* config;
        const char* autoexec;
        std::vector<std::string> keys;
        std::string conf;
    };
    const Case cases[] = {
        {"no AUTOEXEC.BAT", "x", nullptr, {".CONF", ".SYSI", ".WINI", ".REG", ".FILES", ".VER"}, "78 1A"},
        {"an empty CONFIG.SYS", "", "y", {".CONF", ".AUTOEX", ".SYSI", ".WINI", ".REG", ".FILES", ".VER"}, "1A"},
        {"neither", nullptr, nullptr, {".SYSI", ".WINI", ".REG", ".FILES", ".VER"}, ""},
    };
    // One scan serves all the cases, since the start-up files are read when the store is written.
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeStartupFiles(c.config, c.autoexec, "s", "w");
        ASSERT_EQ(StoreSystemState(StorePath().c_str(), nullptr), StoreOk);
        std::vector<Section> sections = ReadSections(StorePath());
        EXPECT_EQ(KeysOf(sections), c.keys);
        const Section* conf = Find(sections, ".CONF");
        // An absent section and an empty one would both read as "" here; the comparison of the
        // keys above tells them apart.
        EXPECT_EQ(conf != nullptr ? Hex(conf->data) : "", c.conf);
    }
}

TEST_F(StateStore, UnreadableStartupFileEndsTheStoreWithItsCode)
{
    struct Case {
        int kind;
        int code;
    };
    const Case cases[] = {
        {StartupConfigSys, StoreConfigError},
        {StartupAutoexecBat, StoreAutoexecError},
        {StartupSystemIni, StoreSystemIniError},
        {StartupWinIni, StoreWinIniError},
    };
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    for (const Case& c : cases) {
        SCOPED_TRACE(StartupPath(c.kind));
        ASSERT_TRUE(WriteTextFile(StorePath(), "an older store"));
        // Share mode 0 refuses every other open while the handle lives, so the file exists but
        // cannot be read. That is an error, unlike a missing file.
        HANDLE locked = CreateFileA(StartupPath(c.kind).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(locked, INVALID_HANDLE_VALUE);
        EXPECT_EQ(StoreSystemState(StorePath().c_str(), nullptr), c.code);
        // Released before the next case, so that just one file is locked at a time and the code
        // returned can come from no other.
        CloseHandle(locked);
        EXPECT_FALSE(FileIsThere(StorePath())) << "no store, not even the older one";
    }
}

TEST_F(StateStore, StoreThatCannotBeCreated)
{
    ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
    std::string path = scratch_ / "no such folder\\CHMSYSST.DAT";
    EXPECT_EQ(StoreSystemState(path.c_str(), nullptr), StoreCreateError);
    EXPECT_FALSE(FileIsThere(path));
}

// What the engine stored, read back by norpack's inspector (NORPACK.EXE) and by the tests' own
// reader of the layout: both agree with each other and with the live folders.
TEST_F(StateStore, InspectorAndAnIndependentReaderSeeTheLiveTree)
{
    ASSERT_TRUE(CopyFixture("NORPACK.EXE", scratch_ / "NORPACK.EXE"));
    const std::string tree = scratch_ / "tree\\";
    const std::vector<std::string> dirs = {tree, tree + "sub\\", tree + "sub\\deeper\\"};
    for (const std::string& dir : dirs)
        ASSERT_TRUE(CreateDirectoryTree(dir)) << dir;
    ASSERT_TRUE(WriteTextFile(tree + "a.txt", "abc"));
    // Blanks in the name check that the listing is cut at a fixed column and not at blanks.
    ASSERT_TRUE(WriteTextFile(tree + "A long name with blanks.text", std::string(1234, 'x')));
    ASSERT_TRUE(WriteTextFile(tree + "sub\\b.dat", std::string(300, 'y')));

    ASSERT_EQ(ScanAndStore(), StoreOk);
    SaveFileInfoTable();
    std::string table = ReadFileBytes(scratch_ / "NORVO.FIT");
    ParsedTable parsed = ParseFileTable(table);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.roots.size(), 1u);
    std::vector<std::string> live = ListLive(tree);
    std::vector<std::string> stored;
    for (const std::string& line : ListParsed(parsed.roots[0], "C:\\")) {
        if (line.compare(2, tree.size(), tree) == 0 && line.size() > 2 + tree.size())
            stored.push_back(line);
    }
    EXPECT_EQ(stored, live) << ListingDifference(stored, live);

    // The inspector's totals are the independent reader's, and its listing of each folder is
    // that folder.
    uint64_t directories = 0, files = 0, bytes = 0;
    // These totals cover the whole of C:, not just the test's tree, because the inspector's
    // summary is for the drive.
    CountTree(parsed.roots[0], &directories, &files, &bytes);
    std::string totals = "C:\\ " + std::to_string(directories) + " directories " + std::to_string(files) + " files "
        + std::to_string(bytes) + " bytes";
    CapturedRun summary = RunNorpack(scratch_, "dump NORVO.FIT");
    ASSERT_EQ(summary.ExitCode, 0u) << summary.Output;
    EXPECT_NE(Squeezed(summary.Output).find(totals), std::string::npos) << totals << "\n" << summary.Output;
    for (const std::string& dir : dirs) {
        SCOPED_TRACE(dir);
        // Without its last backslash, which would escape the closing quote.
        CapturedRun listing = RunNorpack(scratch_, "dump NORVO.FIT \"" + dir.substr(0, dir.size() - 1) + "\"");
        ASSERT_EQ(listing.ExitCode, 0u) << listing.Output;
        EXPECT_EQ(InspectorListing(listing.Output, dir), OneLevel(live, dir)) << listing.Output;
    }

    // The store: the same table in .FILES, the registry's counts as a reader of .REG counts
    // them, the time of .VER.
    std::vector<Section> sections = ReadSections(StorePath());
    ASSERT_EQ(sections.size(), 7u);
    MemoryStream registry(sections[4].data);
    RegKeyList snapshot;
    snapshot.Read(registry);
    ASSERT_EQ(LinkedList::Count(&snapshot), 2);
    CapturedRun store = RunNorpack(scratch_, "dump \"" + StorePath() + "\"");
    ASSERT_EQ(store.ExitCode, 0u) << store.Output;
    std::string shown = Squeezed(store.Output);
    // Here the list object is itself the ring's head, so its own address ends the walk.
    for (ListNode* node = snapshot.Next; node != &snapshot; node = node->Next) {
        RegKeyCopy* root = static_cast<RegKeyCopy*>(node);
        uint64_t keys = 0, values = 0;
        CountKeys(root, &keys, &values);
        std::string line = std::string(root->Name) + " " + std::to_string(keys) + " keys " + std::to_string(values) + " values";
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << store.Output;
    }
    EXPECT_NE(shown.find(" " + totals), std::string::npos) << store.Output;
    FILETIME stamp;
    // The stamp starts at byte 3, after the version and kind, where it need not be aligned for a
    // FILETIME; copying it avoids reading through a cast pointer.
    memcpy(&stamp, sections[6].data.data() + 3, sizeof stamp);
    SYSTEMTIME time;
    ASSERT_TRUE(FileTimeToSystemTime(&stamp, &time));
    char text[64];
    // The conversion stays in UTC, and the parts below a second are dropped. The text takes 31
    // characters and its zero, well within the buffer.
    wsprintfA(text, "written %04u-%02u-%02u %02u:%02u:%02u UTC", time.wYear, time.wMonth, time.wDay, time.wHour,
              time.wMinute, time.wSecond);
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << store.Output;
}

// The store's messages, through the driver's store with a scan that has already ended.
class StoreMessages : public StateStore {
protected:
    // Runs a scan on the worker to its end, then WriteStateStore; the boxes it showed.
    std::vector<BoxLook> Store(const std::string& monitorDir, bool* result)
    {
        SnapshotWorker worker;
        EXPECT_TRUE(worker.Start());
        // The scan has to be over before the store starts, or WriteStateStore would have to wait
        // for it. Messages of this thread are dispatched meanwhile.
        PumpUntil([](void* w) { return !static_cast<SnapshotWorker*>(w)->IsRunning(); }, &worker, 60000);
        // Set up only after the scan, so the boxes returned are those of WriteStateStore alone.
        BoxRecorder recorder;
        *result = WriteStateStore(worker, nullptr, monitorDir.c_str());
        return recorder.looks;
    }
};

TEST_F(StoreMessages, UnreadableStartupFileIsNamed)
{
    HANDLE locked = CreateFileA(StartupPath(StartupAutoexecBat).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    // Starts as the opposite of what is expected, so a result that was never set fails the test.
    bool result = true;
    std::vector<BoxLook> boxes = Store(MonitorDir(), &result);
    // Closed before the checks, since a failed ASSERT returns from the test and would leave the
    // file locked.
    CloseHandle(locked);
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error reading AUTOEXEC.BAT file");
    EXPECT_EQ(boxes[0].caption, "Norvo Setup Program");
    EXPECT_FALSE(FileIsThere(StorePath()));
}

TEST_F(StoreMessages, StoreThatCannotBeCreatedIsNamedByItsPath)
{
    bool result = true;
    std::vector<BoxLook> boxes = Store("C:\\nf\\", &result);
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error creating C:\\nf\\CHMSYSST.DAT file");
}

// A disk that fills up under the store: the write error, named by the store's path.
TEST_F(StoreMessages, StoreThatCannotBeWrittenIsNamedByItsPath)
{
    EXPECT_EQ(StoreSystemState((FullDiskDir() + "CHMSYSST.DAT").c_str(), nullptr), StoreWriteError);
    bool result = true;
    std::vector<BoxLook> boxes = Store(FullDiskDir(), &result);
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    // The store's full path: its folder, not the name alone.
    EXPECT_EQ(ShownWithPath(boxes[0].text, "Error writing ", FullDiskDir() + "CHMSYSST.DAT", " file"), "");
}

TEST_F(StoreMessages, SuccessShowsNothing)
{
    bool result = false;
    EXPECT_TRUE(Store(MonitorDir(), &result).empty());
    EXPECT_TRUE(result);
    EXPECT_TRUE(FileIsThere(StorePath()));
}

} // namespace

// The change monitor's folder the snapshot makes sure of before it scans.
namespace {

const char kChangeMonitorKey[] = "Software\\Ostrand\\Norvo\\Version 1.0\\ChangeMonitor";

std::string StoredChangeMonitorDir()
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kChangeMonitorKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG result = RegQueryValueExA(key, "Dir", nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : "<no value>";
}

TEST(ChangeMonitorDir, DefaultsBelowTheSourceAndIsCreatedWithItsParents)
{
    ScratchDir scratch;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
    char savedSource[MaxPath];
    lstrcpyA(savedSource, SourceDir);
    std::string home = scratch / "NORVO\\";
    lstrcpyA(SourceDir, home.c_str());

    char path[MaxPath] = "";
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), home + "CHGMON\\");
    EXPECT_EQ(GetFileAttributesA(home.c_str()), INVALID_FILE_ATTRIBUTES);

    char ensured[MaxPath] = "";
    EXPECT_TRUE(EnsureChangeMonitorDir(ensured));
    EXPECT_EQ(std::string(ensured), home + "CHGMON\\");
    DWORD attributes = GetFileAttributesA((home + "CHGMON").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        << "the folder was made";
    EXPECT_EQ(StoredChangeMonitorDir(), home + "CHGMON") << "recorded without the backslash";

    // The recorded folder wins over the default from now on, and exists: nothing is written.
    lstrcpyA(SourceDir, "C:\\ELSEWHERE\\");
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), home + "CHGMON\\");
    EXPECT_TRUE(EnsureChangeMonitorDir(nullptr));

    // A folder that cannot be made fails.
    ASSERT_TRUE(WriteProductString("ChangeMonitor", "Dir", "Q:\\NO\\SUCH\\DRIVE"));
    EXPECT_TRUE(GetChangeMonitorDir(path));
    EXPECT_EQ(std::string(path), "Q:\\NO\\SUCH\\DRIVE\\");
    EnsureKitClasses();
    DialogDriver driver([](HWND box, int tick) {
        if (tick == 0)
            Click(box, IDOK);
    });
    EXPECT_FALSE(EnsureChangeMonitorDir(path));
    EXPECT_EQ(driver.dialogsSeen(), 1) << "the creation error is shown";

    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kChangeMonitorKey);
    lstrcpyA(SourceDir, savedSource);
}

} // namespace
