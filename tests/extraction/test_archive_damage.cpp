// Damaged archives: refused first volumes, damaged or missing later volumes with their
// messages, damaged blocks, and byte flips anywhere, which must never crash the reader nor
// put a file outside the destination folders.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "extraction/placement.h"
#include "reader_testing.h"
#include "resources/resource_ids.h"
#include "system/setup_state.h"
#include "testbed.h"

namespace {

const int64_t kLastVolumeOffset = 8;
const int64_t kVersionOffset = 5;
const int64_t kTrailerPosOffset = 15;
const int64_t kIndexPosOffset = 19;

// A u32 of the header at `at` set to value.
bool SetU32(const std::string& path, int64_t at, uint32_t value)
{
    std::string bytes = FileBytes(path);
    if (at + 4 > (int64_t)bytes.size())
        return false;
    memcpy(&bytes[(size_t)at], &value, 4);
    return WriteBytes(path, bytes);
}

// The header's positions set to disagree with the file: TrailerPos off the trailer by one
// byte either way, IndexPos inside the trailer or inside the header.
bool TrailerPosLate(const std::string& p)
{
    return SetU32(p, kTrailerPosOffset, (uint32_t)FileBytes(p).size() - 7);
}
bool TrailerPosEarly(const std::string& p)
{
    return SetU32(p, kTrailerPosOffset, (uint32_t)FileBytes(p).size() - 9);
}
bool IndexPosInTrailer(const std::string& p)
{
    return SetU32(p, kIndexPosOffset, (uint32_t)FileBytes(p).size() - 7);
}
bool IndexPosInHeader(const std::string& p)
{
    return SetU32(p, kIndexPosOffset, 22);
}

// Where the directory of a first volume begins.
int64_t IndexPosOf(const std::string& volume)
{
    std::string bytes = FileBytes(volume);
    int32_t indexPos = 0;
    if (bytes.size() >= 23)
        memcpy(&indexPos, bytes.data() + kIndexPosOffset, 4);
    return indexPos;
}

// Points the destinations at folders of the scratch folder.
struct Destinations {
    explicit Destinations(const ScratchDir& scratch)
        : target(scratch / "T\\"), windows(scratch / "W\\"), system(scratch / "S\\")
    {
        CreateDirectoryTree(target);
        CreateDirectoryTree(windows);
        CreateDirectoryTree(system);
        lstrcpyA(WindowsDir, windows.c_str());
        lstrcpyA(SystemDir, system.c_str());
    }
    std::string target, windows, system;
};

TEST(ArchiveDamage, FirstVolumeThatIsNotWholeDoesNotOpen)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> damage;
    } cases[] = {
        {"missing", [](const std::string& p) { return DeleteFileA(p.c_str()) != 0; }},
        {"LastVolume 0", [](const std::string& p) { return SetByte(p, kLastVolumeOffset, 0); }},
        {"magic", [](const std::string& p) { return FlipByte(p, 1); }},
        {"version", [](const std::string& p) { return FlipByte(p, kVersionOffset, 0x01); }},
        {"trailer magic", [](const std::string& p) { return FlipByte(p, -8); }},
        {"one byte too many", [](const std::string& p) { return WriteBytes(p, FileBytes(p) + "x"); }},
        {"one byte short", [](const std::string& p) { return TruncateFile(p, (int64_t)FileBytes(p).size() - 1); }},
        {"23 bytes", [](const std::string& p) { return TruncateFile(p, 23); }},
        {"trailer size", [](const std::string& p) { return FlipByte(p, -4, 0x01); }},
        // The directory loads only in part: its count is more than the bytes left.
        {"directory count", [](const std::string& p) { return FlipByte(p, IndexPosOf(p)); }},
        // NOTE.TXT, the second entry, no longer begins where the title entry ends.
        {"directory offset", [](const std::string& p) { return FlipByte(p, IndexPosOf(p) + 55); }},
        {"a byte between directory and trailer", [](const std::string& p) {
             std::string bytes = FileBytes(p);
             bytes.insert(bytes.size() - 8, 1, '\0');
             uint32_t size = (uint32_t)bytes.size();
             memcpy(&bytes[bytes.size() - 4], &size, 4);
             return WriteBytes(p, bytes);
         }},
        {"TrailerPos one byte late", TrailerPosLate},
        {"TrailerPos one byte early", TrailerPosEarly},
        {"IndexPos inside the trailer", IndexPosInTrailer},
        {"IndexPos inside the header", IndexPosInHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        ASSERT_TRUE(CopyArchive("reader-small", scratch.path()));
        ASSERT_TRUE(c.damage(scratch / "SETUP.I01"));
        ScriptedArchive archive;
        EXPECT_FALSE(archive.Init((scratch / "SETUP.I01").c_str()));
        EXPECT_EQ(archive.Stream, nullptr);
        EXPECT_EQ(archive.Directory, nullptr);
        EXPECT_TRUE(archive.shown.empty()) << "opening shows no message";
    }
}

// A broken second volume, met while a file crosses into it on a fixed drive (no prompt):
// the message, and whether Retry asks again.
TEST(ArchiveDamage, BrokenNextVolumeEndsTheSwitchWithItsMessage)
{
    const UINT retryBox = MB_RETRYCANCEL | MB_ICONHAND;
    struct Case {
        const char* name;
        std::function<bool(const std::string& dir)> damage;
        UINT id;
        UINT flags;
        bool retries; // Retry repeats the attempt
    } cases[] = {
        {"missing", [](const std::string& d) { return DeleteFileA((d + "SETUP.I02").c_str()) != 0; },
         IDS_FILE_NOT_FOUND, retryBox, true},
        {"not a volume", [](const std::string& d) { return FlipByte(d + "SETUP.I02", 0); },
         IDS_INVALID_INSTALL_FILE, retryBox, true},
        {"too short for a volume", [](const std::string& d) { return TruncateFile(d + "SETUP.I02", 20); },
         IDS_INVALID_INSTALL_FILE, retryBox, true},
        {"version", [](const std::string& d) { return FlipByte(d + "SETUP.I02", kVersionOffset, 0x01); },
         IDS_WRONG_FILE_VERSION, retryBox, true},
        {"another disk", [](const std::string& d) {
             return CopyFileA((d + "SETUP.IRF").c_str(), (d + "SETUP.I02").c_str(), FALSE) != 0; },
         IDS_WRONG_DISK_NUMBER, retryBox, true},
        {"trailer one byte off", [](const std::string& d) {
             return WriteBytes(d + "SETUP.I02", FileBytes(d + "SETUP.I02") + "x"); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
        {"truncated", [](const std::string& d) {
             return TruncateFile(d + "SETUP.I02", (int64_t)FileBytes(d + "SETUP.I02").size() - 100); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
        {"TrailerPos one byte late", [](const std::string& d) { return TrailerPosLate(d + "SETUP.I02"); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
        {"TrailerPos one byte early", [](const std::string& d) { return TrailerPosEarly(d + "SETUP.I02"); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
        {"IndexPos inside the trailer", [](const std::string& d) { return IndexPosInTrailer(d + "SETUP.I02"); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
        {"IndexPos inside the header", [](const std::string& d) { return IndexPosInHeader(d + "SETUP.I02"); },
         IDS_INSTALL_FILE_CORRUPTED, MB_OK | MB_ICONHAND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        Destinations destinations(scratch);
        std::string dir = scratch / "disk\\";
        ASSERT_TRUE(CreateDirectoryTree(dir) && CopyArchive("reader-small", dir));
        ASSERT_TRUE(c.damage(dir));
        ScriptedArchive archive;
        ASSERT_TRUE(archive.Init((dir + "SETUP.I01").c_str()));
        archive.SetTargetDir(destinations.target.c_str());
        int answers = 0;
        archive.answer = [&](const ShownMessage&) { return answers++ == 0 ? IDRETRY : IDCANCEL; };

        EXPECT_FALSE(ExtractAll(archive));
        ASSERT_FALSE(archive.shown.empty());
        EXPECT_EQ(archive.shown.size(), c.retries ? 2u : 1u);
        for (const ShownMessage& shown : archive.shown) {
            EXPECT_EQ(shown.id, c.id);
            EXPECT_EQ(shown.flags, c.flags);
        }
        if (c.id == IDS_FILE_NOT_FOUND)
            EXPECT_EQ(archive.shown[0].text, dir + "SETUP.I02") << "the volume's file is named";
        EXPECT_EQ(archive.Stream, nullptr) << "no volume stays open after a failed switch";
    }
}

// The reader alone, without the engine's windows: a missing volume is not waited for. Its
// message is answered Cancel, and the extraction fails instead of asking again.
TEST(ArchiveDamage, TheReaderAloneGivesUpAtAMissingVolume)
{
    ScratchDir scratch;
    Destinations destinations(scratch);
    std::string dir = scratch / "disk\\";
    ASSERT_TRUE(CreateDirectoryTree(dir) && CopyArchive("reader-small", dir));
    ASSERT_TRUE(DeleteFileA((dir + "SETUP.I02").c_str()));
    InstallArchive archive;
    ASSERT_TRUE(archive.Init((dir + "SETUP.I01").c_str()));
    archive.SetTargetDir(destinations.target.c_str());
    EXPECT_FALSE(ExtractAll(archive));
    EXPECT_EQ(archive.Stream, nullptr);
}

TEST(ArchiveDamage, RetryFindsTheVolumeOnceItIsThere)
{
    for (bool folderGone : {false, true}) {
        SCOPED_TRACE(folderGone ? "folder gone: drive not ready" : "volume missing");
        ScratchDir scratch;
        Destinations destinations(scratch);
        std::string dir = scratch / "disk\\";
        ASSERT_TRUE(CreateDirectoryTree(dir) && CopyArchive("reader-small", dir));
        ScriptedArchive archive;
        ASSERT_TRUE(archive.Init((dir + "SETUP.I01").c_str()));
        archive.SetTargetDir(destinations.target.c_str());
        std::string elsewhere = scratch / "elsewhere";
        if (folderGone) {
            // The first volume stays open; the folder moves away under it.
            ASSERT_TRUE(MoveFileA(dir.substr(0, dir.size() - 1).c_str(), elsewhere.c_str()));
        } else {
            ASSERT_TRUE(MoveFileA((dir + "SETUP.I02").c_str(), elsewhere.c_str()));
        }
        archive.answer = [&](const ShownMessage&) {
            if (folderGone)
                MoveFileA(elsewhere.c_str(), dir.substr(0, dir.size() - 1).c_str());
            else
                MoveFileA(elsewhere.c_str(), (dir + "SETUP.I02").c_str());
            return IDRETRY;
        };
        EXPECT_TRUE(ExtractAll(archive));
        ASSERT_EQ(archive.shown.size(), 1u);
        if (folderGone) {
            EXPECT_EQ(archive.shown[0].id, (UINT)IDS_DRIVE_NOT_READY);
            EXPECT_EQ(archive.shown[0].text, "Drive C: is not ready.\nVerify that the drive door is "
                                             "closed and the disk is formatted and free of errors.");
        } else {
            EXPECT_EQ(archive.shown[0].id, (UINT)IDS_FILE_NOT_FOUND);
        }
        EXPECT_EQ(FileBytes(destinations.target + "LIB.DLL"), FixtureBytes("VER950.DLL"));
    }
}

TEST(ArchiveDamage, DamagedBlockFailsThatFileOnly)
{
    ScratchDir scratch;
    Destinations destinations(scratch);
    ASSERT_TRUE(CopyArchive("reader-place", scratch.path()));
    uint32_t offset = 0, size = 0;
    {
        ScriptedArchive archive;
        ASSERT_TRUE(archive.Init((scratch / "SETUP.I01").c_str()));
        ArchiveEntry* entry = archive.Directory->Find("README.TXT", EntryKindFile);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->IsCompressed());
        offset = entry->Offset;
        size = entry->Size;
    }
    // Zero bytes: a compressed block whose first token reaches back before its start.
    std::string bytes = FileBytes(scratch / "SETUP.I01");
    bytes.replace(offset + StoredFileHeaderSize, size - StoredFileHeaderSize,
                  size - StoredFileHeaderSize, '\0');
    ASSERT_TRUE(WriteBytes(scratch / "SETUP.I01", bytes));

    ScriptedArchive archive;
    ASSERT_TRUE(archive.Init((scratch / "SETUP.I01").c_str()));
    archive.SetTargetDir(destinations.target.c_str());
    EXPECT_FALSE(Extract(archive, "README.TXT"));
    EXPECT_TRUE(Extract(archive, "NVSYS.TXT")) << "the archive goes on working";
    EXPECT_EQ(FileBytes(destinations.system + "NVSYS.TXT"), NoteText());
    EXPECT_TRUE(archive.shown.empty());
}

// Names every file below dir, relative to it.
void ListFiles(const std::string& dir, const std::string& prefix, std::set<std::string>* names)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(dir + name + "\\", prefix + name + "\\", names);
        else
            names->insert(prefix + name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

// The files under the three destination folders (names relative to root) with their bytes.
std::map<std::string, std::string> InstalledFiles(const std::string& root)
{
    std::set<std::string> names;
    ListFiles(root, "", &names);
    std::map<std::string, std::string> files;
    for (const std::string& name : names)
        if (name.compare(0, 2, "T\\") == 0 || name.compare(0, 2, "W\\") == 0
            || name.compare(0, 2, "S\\") == 0)
            files[name] = FileBytes(root + name);
    return files;
}

// Where an entry's fields lie in a first volume.
struct EntryPlace {
    int64_t disk, offset, size;
};

// The directory of a first volume walked field by field: where each entry's Disk, Offset and
// Size lie, and the bytes that hold a choice rather than a structure: each entry's Kind,
// Flags and name. The format has no check on those (nor on the stored files' headers and
// bytes): a flip there makes another archive that is just as sound.
struct DirectoryLayout {
    std::vector<EntryPlace> entries;
    std::set<int64_t> free;
};

DirectoryLayout WalkDirectory(const std::string& volume, int64_t indexPos)
{
    auto byte = [&](int64_t at) { return (uint8_t)volume[(size_t)at]; };
    auto u32 = [&](int64_t at) {
        uint32_t value;
        memcpy(&value, volume.data() + at, 4);
        return value;
    };
    DirectoryLayout layout;
    uint16_t count = (uint16_t)(byte(indexPos) | byte(indexPos + 1) << 8);
    int64_t at = indexPos + 6; // Count, Limit, Delta
    for (uint16_t i = 0; i < count; i++) {
        EntryPlace place;
        place.disk = at++;
        if (byte(at++) != 0)
            at += 8 + 4 * (int64_t)u32(at); // block count, original size, block sizes
        for (int k = 0; k < 4; k++)
            layout.free.insert(at++); // Kind, Flags
        place.offset = at;
        place.size = at + 4;
        at += 8;
        layout.entries.push_back(place);
        uint8_t nameLength = byte(at++);
        for (uint8_t k = 0; k < nameLength; k++)
            layout.free.insert(at++);
    }
    return layout;
}

uint32_t U32At(const std::string& bytes, int64_t at)
{
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetU32At(std::string& bytes, int64_t at, uint32_t value)
{
    memcpy(&bytes[(size_t)at], &value, 4);
}

// Places and sizes that are off by one, or volumes out of order: the disk is refused when it
// opens where the directory shows it (the first entry's data not at the start of the data
// area, volumes going down, neighbours in one volume that do not follow each other), and
// otherwise the extraction fails when an entry's data do not end exactly where its data area
// does. A wrong size never installs a file a byte short or long, stored files included.
TEST(ArchiveDamage, PlacesAndSizesOffByOneAreRefused)
{
    const std::string pristine = FixtureBytes("reader-small\\SETUP.I01");
    const int64_t indexPos = IndexPosOf(TestProgramDir() + "reader-small\\SETUP.I01");
    const DirectoryLayout layout = WalkDirectory(pristine, indexPos);
    ASSERT_EQ(layout.entries.size(), 5u); // the title, then the four files
    const EntryPlace& title = layout.entries[0];
    const EntryPlace& first = layout.entries[1];
    const EntryPlace& last = layout.entries.back();
    ASSERT_EQ(U32At(pristine, title.offset), (uint32_t)VolumeHeaderSize);
    ASSERT_EQ(U32At(pristine, title.size), 0u);
    ASSERT_GT((uint8_t)pristine[(size_t)last.disk], 2) << "the last file's volume can go down";

    enum Stage { AtOpen, AtExtraction };
    struct Case {
        std::string what;
        std::function<void(std::string& bytes)> damage;
        Stage refused;
    };
    std::vector<Case> cases;
    const char* const names[] = {"the title", "NOTE.TXT", "LIB.DLL", "NVSYS.DLL", "NVWIN.TXT"};
    for (size_t i = 0; i < layout.entries.size(); i++) {
        int64_t size = layout.entries[i].size;
        // An entry followed by another in its volume is caught when the disk opens; the last
        // of a volume when its data are read.
        Stage stage = i + 1 < layout.entries.size()
                && pristine[(size_t)layout.entries[i + 1].disk] == pristine[(size_t)layout.entries[i].disk]
            ? AtOpen : AtExtraction;
        for (int delta : {1, -1})
            cases.push_back({std::string(names[i]) + (delta > 0 ? " one byte longer" : " one byte shorter"),
                             [size, delta](std::string& b) { SetU32At(b, size, U32At(b, size) + delta); },
                             stage});
    }
    cases.push_back({"the first entries a byte late, the first file a byte shorter",
                     [&](std::string& b) {
                         SetU32At(b, title.offset, VolumeHeaderSize + 1);
                         SetU32At(b, first.offset, VolumeHeaderSize + 1);
                         SetU32At(b, first.size, U32At(b, first.size) - 1);
                     },
                     AtOpen});
    cases.push_back({"the last file's volume going down to the first",
                     [&](std::string& b) { b[(size_t)last.disk] = 1; }, AtOpen});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        Destinations destinations(scratch);
        std::string disk = scratch / "disk\\";
        ASSERT_TRUE(CreateDirectoryTree(disk) && CopyArchive("reader-small", disk));
        std::string bytes = pristine;
        c.damage(bytes);
        ASSERT_TRUE(WriteBytes(disk + "SETUP.I01", bytes));
        ScriptedArchive archive;
        bool opened = archive.Init((disk + "SETUP.I01").c_str());
        EXPECT_EQ(opened, c.refused == AtExtraction);
        if (!opened)
            continue;
        archive.SetTargetDir(destinations.target.c_str());
        EXPECT_FALSE(ExtractAll(archive)) << "a file a byte off is not installed";
        archive.CloseVolume();
    }
}

// Every byte of the volumes' frames and of the directory, and bytes of the data at a stride,
// flipped one at a time. Opening refuses the disk or extracting everything fails (the engine
// and the installation sequence then show their messages), or every file is installed with
// its bytes; a flip in a byte the format cannot check changes at most the one file it
// belongs to. Nothing is written outside the three destination folders, and no message but
// the reader's own is shown.
TEST(ArchiveDamage, FlippedBytesAnywhereEndInARefusalOrInEveryFile)
{
    ScratchDir scratch;
    Destinations destinations(scratch);
    std::string disk = scratch / "disk\\";
    std::string cwd = scratch / "cwd\\";
    ASSERT_TRUE(CreateDirectoryTree(disk) && CreateDirectoryTree(cwd));
    ASSERT_TRUE(CopyArchive("reader-small", disk));
    char previousDir[MAX_PATH];
    GetCurrentDirectoryA(sizeof previousDir, previousDir);
    ASSERT_TRUE(SetCurrentDirectoryA(cwd.c_str()));

    std::vector<std::string> volumes = VolumeNames("reader-small");
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> pristine;
    for (const std::string& name : volumes)
        pristine.push_back(FixtureBytes(("reader-small\\" + name).c_str()));
    int32_t indexPos = 0;
    memcpy(&indexPos, pristine[0].data() + 19, 4);
    const std::set<int64_t> freeBytes = WalkDirectory(pristine[0], indexPos).free;
    std::map<std::string, std::string> whole;
    {
        ScriptedArchive archive;
        ASSERT_TRUE(archive.Init((disk + "SETUP.I01").c_str()));
        archive.SetTargetDir(destinations.target.c_str());
        ASSERT_TRUE(ExtractAll(archive));
        whole = InstalledFiles(scratch.path());
        ASSERT_EQ(whole.size(), 4u);
    }

    const std::set<UINT> readerMessages = {IDS_INVALID_INSTALL_FILE, IDS_WRONG_FILE_VERSION,
        IDS_INSTALL_FILE_CORRUPTED, IDS_FILE_NOT_FOUND, IDS_WRONG_DISK_NUMBER, IDS_DRIVE_NOT_READY};
    int opened = 0, completed = 0, runs = 0;
    for (size_t v = 0; v < volumes.size(); v++) {
        int64_t size = (int64_t)pristine[v].size();
        std::vector<int64_t> positions;
        for (int64_t p = 0; p < size; p++) {
            bool frame = p < 23 || p >= size - 8;
            bool directory = v == 0 && p >= indexPos && p < size - 8;
            if (frame || directory || p % 997 == 0)
                positions.push_back(p);
        }
        for (int64_t p : positions) {
            SCOPED_TRACE(volumes[v] + " byte " + std::to_string(p));
            runs++;
            std::string damaged = pristine[v];
            damaged[(size_t)p] = (char)~damaged[(size_t)p];
            ASSERT_TRUE(WriteBytes(disk + volumes[v], damaged));
            for (const std::string* dir : {&destinations.target, &destinations.windows, &destinations.system})
                RemoveFilesIn(*dir);

            ScriptedArchive archive;
            if (!archive.Init((disk + "SETUP.I01").c_str())) {
                ASSERT_TRUE(WriteBytes(disk + volumes[v], pristine[v]));
                continue;
            }
            opened++;
            archive.SetTargetDir(destinations.target.c_str());
            if (ExtractAll(archive)) {
                completed++;
                std::map<std::string, std::string> installed = InstalledFiles(scratch.path());
                bool structure = (p < 23 || p >= size - 8 || (v == 0 && p >= indexPos))
                    && !(v == 0 && freeBytes.count(p));
                if (structure) {
                    EXPECT_TRUE(installed == whole) << "a completed run installs every file";
                } else {
                    int changed = 0;
                    for (const auto& file : whole)
                        changed += installed.count(file.first) == 0
                            || installed[file.first] != file.second;
                    EXPECT_LE(changed, 1);
                    EXPECT_LE(installed.size(), whole.size());
                }
            }
            for (const ShownMessage& shown : archive.shown)
                EXPECT_TRUE(readerMessages.count(shown.id)) << shown.id << " " << shown.text;
            std::set<std::string> everything, expected;
            ListFiles(scratch.path(), "", &everything);
            for (const std::string& name : volumes)
                expected.insert("disk\\" + name);
            for (const std::string& name : everything) {
                bool inside = name.compare(0, 2, "T\\") == 0 || name.compare(0, 2, "W\\") == 0
                    || name.compare(0, 2, "S\\") == 0 || expected.count(name);
                EXPECT_TRUE(inside) << name;
            }
            archive.CloseVolume();
            ASSERT_TRUE(WriteBytes(disk + volumes[v], pristine[v]));
        }
    }
    SetCurrentDirectoryA(previousDir);
    // The flips must have reached both the refusals and whole extractions.
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, runs);
    EXPECT_GT(completed, 0);
}

} // namespace
