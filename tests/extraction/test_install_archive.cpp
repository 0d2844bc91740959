// The archive reader on archives the builder made: opening, volume names, titles, finding
// files, and reading stored and compressed files across volumes.

#include <gtest/gtest.h>

#include <string>

#include "objects/file_stream.h"
#include "reader_testing.h"
#include "testbed.h"
#include "ui/texts.h"

namespace {

class ReaderTest : public testing::Test {
protected:
    void Open(const char* archiveName)
    {
        ASSERT_TRUE(CopyArchive(archiveName, scratch_.path()));
        ASSERT_TRUE(archive_.Init((scratch_ / "SETUP.I01").c_str()));
    }

    // Reads the entry's stored data through the reader: its header, then the file bytes
    // into a file of the scratch folder. The file's bytes, or "<failed>".
    std::string ReadEntry(const char* name)
    {
        ArchiveEntry* entry = archive_.FindFile(name, EntryKindFile);
        if (entry == nullptr)
            return "<not found>";
        uint8_t header[StoredFileHeaderSize];
        if (archive_.ReadData(entry, header, sizeof header) == nullptr)
            return "<failed>";
        std::string out = scratch_ / "out.bin";
        {
            FileStream file(out.c_str(), CreateReadWrite);
            if (archive_.ExtractTo(entry, file, StoredDataSize(entry)) == nullptr)
                return "<failed>";
        }
        return FileBytes(out);
    }

    ScratchDir scratch_;
    ScriptedArchive archive_;
};

TEST_F(ReaderTest, OpensTheFirstVolumeWithItsDirectory)
{
    Open("reader-span");
    std::vector<std::string> volumes = VolumeNames("reader-span");
    ASSERT_GE(volumes.size(), 3u) << "the span archive must have at least three volumes";

    EXPECT_NE(archive_.Stream, nullptr);
    EXPECT_EQ(archive_.MultiVolume, 1);
    EXPECT_NE(archive_.LastVolume, 0);
    EXPECT_EQ(archive_.CurrentVolume, 1);
    EXPECT_EQ(archive_.LastVolumeNumber, volumes.size());
    EXPECT_STREQ(archive_.SourceRoot, "C:");
    EXPECT_EQ(std::string(archive_.BaseName), scratch_ / "SETUP");
    EXPECT_STREQ(archive_.Extension, ".I01");
    EXPECT_EQ(archive_.BasePos, 0);
    EXPECT_FALSE(archive_.RestartNeeded);
    EXPECT_TRUE(archive_.IsReady());
    ASSERT_EQ(archive_.Directory->Count, 5);
    EXPECT_STREQ(archive_.Title(), "Norvo Span Test");

    // The title entry is given a size, which the total must leave out.
    uint32_t total = 0;
    for (int32_t i = 0; i < archive_.Directory->Count; i++) {
        ArchiveEntry* entry = archive_.Directory->Entry(i);
        if (entry->Kind == EntryKindFile)
            total += entry->Size;
        else if (entry->Kind == EntryKindTitle)
            entry->Size = 777777;
    }
    EXPECT_EQ(archive_.TotalSize(), total);
    EXPECT_GT(total, 90000u);
    EXPECT_TRUE(archive_.shown.empty());
}

// An archive whose first volume, whatever path it is given, is the copy in a folder of the
// scratch folder, and whose other volumes lie where nothing can be reached: the source roots of
// paths the test bed cannot serve, a network share among them.
class RedirectedArchive : public ScriptedArchive {
public:
    std::string firstVolume, unreachable;
    bool OpenVolume(const char* name, uint16_t mode) override
    {
        opened.push_back(name);
        const std::string& real = opened.size() == 1 ? firstVolume : unreachable;
        return InstallArchive::OpenVolume(real.c_str(), mode);
    }
};

// The root is kept while the archive is open, and the disk prompts name it: a floppy drive's
// prompt to insert the next disk, the "not ready" message of any other source.
TEST_F(ReaderTest, SourceRootOfDrivesAndShares)
{
    ASSERT_TRUE(CreateDirectoryTree(scratch_ / "set\\"));
    ASSERT_TRUE(CopyArchive("reader-span", scratch_ / "set\\"));
    struct Case {
        const char* path;
        const char* root;
        const char* base;
        const char* extension;
    } cases[] = {
        {"A:\\SETUP.I01", "A:", "A:\\SETUP", ".I01"},
        {"\\\\SERVER\\SHARE\\DISKS\\SETUP.I01", "\\\\SERVER\\SHARE", "\\\\SERVER\\SHARE\\DISKS\\SETUP", ".I01"},
        {"\\\\SERVER\\SHARE", "\\\\SERVER\\SHARE", "\\\\SERVER\\SHARE", ""},
        {"C:\\D.IR\\SETUP", "C:", "C:\\D.IR\\SETUP", ""},
        {"C:\\SETUP.LONGER", "C:", "C:\\SETUP.LONGER", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RedirectedArchive archive;
        archive.firstVolume = scratch_ / "set\\SETUP.I01";
        archive.unreachable = scratch_ / "unreachable\\SETUP.I0N";
        ASSERT_TRUE(archive.Init(c.path));
        EXPECT_STREQ(archive.SourceRoot, c.root);
        EXPECT_STREQ(archive.BaseName, c.base);
        EXPECT_STREQ(archive.Extension, c.extension);

        const ArchiveEntry* later = nullptr;
        for (int32_t i = 0; i < archive.Directory->Count && later == nullptr; i++) {
            if (archive.Directory->Entry(i)->Disk > 1)
                later = archive.Directory->Entry(i);
        }
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(archive.FindFile(later->Name, later->Kind), nullptr);
        std::string root = c.root;
        std::string prompt = root == "A:" ? "Insert disk #" + std::to_string(later->Disk) + " in drive A:."
                                          : "Drive " + root + " is not ready.\nVerify that the drive door is "
                                                              "closed and the disk is formatted and free of errors.";
        ASSERT_EQ(archive.shown.size(), 1u);
        EXPECT_EQ(archive.shown[0].text, prompt);
    }
    ScriptedArchive nothing;
    EXPECT_FALSE(nothing.Init((scratch_ / "no such folder\\SETUP.I01").c_str()));
    EXPECT_EQ(nothing.SourceRoot, nullptr) << "released on failure";
    EXPECT_STREQ(nothing.BaseName, (scratch_ / "no such folder\\SETUP").c_str()) << "but the names are derived";
}

TEST_F(ReaderTest, VolumeNamesFollowTheSet)
{
    Open("reader-span");
    std::vector<std::string> volumes = VolumeNames("reader-span");
    for (unsigned n = 1; n <= volumes.size(); n++) {
        char name[MaxPath];
        ASSERT_TRUE(archive_.VolumeName(n, name));
        EXPECT_EQ(std::string(name), scratch_ / volumes[n - 1].c_str()) << "volume " << n;
    }
    ScriptedArchive single;
    ASSERT_TRUE(CreateDirectoryTree(scratch_ / "one") && CopyArchive("reader-place", scratch_ / "one\\"));
    ASSERT_TRUE(single.Init((scratch_ / "one\\SETUP.I01").c_str()));
    EXPECT_EQ(single.MultiVolume, 0);
    EXPECT_EQ(single.LastVolumeNumber, 1);
    char name[MaxPath];
    ASSERT_TRUE(single.VolumeName(1, name));
    EXPECT_EQ(std::string(name), scratch_ / "one\\SETUP.I01");
}

TEST_F(ReaderTest, TitleFallsBackToTheDefaultProductName)
{
    StartUiKit();
    Open("reader-place");
    EXPECT_STREQ(archive_.Title(), "Norvo Placement Test");
    for (int32_t i = 0; i < archive_.Directory->Count; i++) {
        if (archive_.Directory->Entry(i)->Kind == EntryKindTitle)
            archive_.Directory->Entry(i)->Kind = 0;
    }
    EXPECT_STREQ(archive_.Title(), "Unknown");
    EXPECT_STREQ(archive_.Title(), DefaultProductName());
}

TEST_F(ReaderTest, FindFileMatchesNameAndKindExactly)
{
    Open("reader-span");
    EXPECT_EQ(archive_.FindFile("first.txt", EntryKindFile), nullptr) << "names are case-sensitive";
    EXPECT_EQ(archive_.FindFile("Norvo Span Test", EntryKindFile), nullptr);
    EXPECT_NE(archive_.FindFile("Norvo Span Test", EntryKindTitle), nullptr);
    EXPECT_EQ(archive_.FindFile("MISSING.TXT", EntryKindFile), nullptr);

    ArchiveEntry* last = archive_.FindFile("LAST.TXT", EntryKindFile);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(archive_.CurrentVolume, last->Disk);
    EXPECT_EQ(archive_.Stream->GetPos(), (int32_t)last->Offset);
    // Back to the first volume for the first file.
    ArchiveEntry* first = archive_.FindFile("FIRST.TXT", EntryKindFile);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(archive_.CurrentVolume, 1);
    EXPECT_EQ(archive_.Stream->GetPos(), (int32_t)first->Offset);
    EXPECT_TRUE(archive_.shown.empty());
}

TEST_F(ReaderTest, ReadsFilesAcrossVolumes)
{
    Open("reader-span");
    std::string note = NoteText();
    struct Case {
        const char* name;
        std::string expected;
        bool compressed;
    } cases[] = {
        {"FIRST.TXT", note, true},
        {"SPAN.DLL", FixtureBytes("VER950.DLL"), false},
        {"SPANZ.TXT", NumberedText(), true},
        {"LAST.TXT", note, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveEntry* entry = archive_.Directory->Find(c.name, EntryKindFile);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->IsCompressed(), c.compressed);
        archive_.progressed = 0;
        EXPECT_EQ(ReadEntry(c.name), c.expected);
        EXPECT_EQ(archive_.progressed, entry->Size) << "every stored byte is reported";
    }
    // Both big files crossed at least one volume boundary; the set was read to its end.
    ArchiveEntry* span = archive_.Directory->Find("SPAN.DLL", EntryKindFile);
    ArchiveEntry* last = archive_.Directory->Find("LAST.TXT", EntryKindFile);
    EXPECT_EQ(span->Disk, 1);
    EXPECT_EQ(last->Disk, archive_.LastVolumeNumber);
    EXPECT_EQ(archive_.opened.size(), (size_t)archive_.LastVolumeNumber)
        << "each volume opened once";
    EXPECT_TRUE(archive_.shown.empty());
}

// An entry may only continue in the next volume when both the set and the entry say so;
// otherwise its bytes all come from the volume it begins in, which here is too short.
TEST_F(ReaderTest, ContinuesOnlyWhenSetAndEntryAllowIt)
{
    for (int variant = 0; variant < 2; variant++) {
        SCOPED_TRACE(variant == 0 ? "entry without continuation" : "set not multi-volume");
        ScriptedArchive archive;
        ASSERT_TRUE(CopyArchive("reader-span", scratch_.path()));
        ASSERT_TRUE(archive.Init((scratch_ / "SETUP.I01").c_str()));
        ArchiveEntry* span = archive.FindFile("SPAN.DLL", EntryKindFile);
        ASSERT_NE(span, nullptr);
        ASSERT_NE(span->Flags & EntryMayContinue, 0);
        if (variant == 0)
            span->Flags &= ~EntryMayContinue;
        else
            archive.MultiVolume = 0;
        std::string buffer(span->Size, '\x55');
        EXPECT_EQ(archive.ReadData(span, &buffer[0], span->Size), nullptr);
        EXPECT_EQ(archive.opened.size(), 1u) << "no other volume was opened";
        EXPECT_EQ(archive.CurrentVolume, 1);
        EXPECT_TRUE(archive.shown.empty());
    }
}

TEST_F(ReaderTest, CancelClosesTheVolumeAndFailsTheRead)
{
    Open("reader-span");
    ArchiveEntry* entry = archive_.FindFile("SPANZ.TXT", EntryKindFile);
    ASSERT_NE(entry, nullptr);
    uint8_t header[StoredFileHeaderSize];
    ASSERT_NE(archive_.ReadData(entry, header, sizeof header), nullptr);
    archive_.cancelAt = archive_.progressed + 1;
    std::string out = scratch_ / "out.bin";
    {
        FileStream file(out.c_str(), CreateReadWrite);
        EXPECT_EQ(archive_.ExtractTo(entry, file, StoredDataSize(entry)), nullptr);
    }
    EXPECT_EQ(archive_.Stream, nullptr);
    EXPECT_EQ(FileBytes(out), "") << "the chunk read when Cancel came is not written";
    // The archive stays usable: the next lookup opens the volume again.
    archive_.cancelled = false;
    archive_.cancelAt = -1;
    EXPECT_EQ(ReadEntry("FIRST.TXT"), NoteText());
}

TEST_F(ReaderTest, DoneReleasesAnOpenArchive)
{
    ScriptedArchive* archive = new ScriptedArchive;
    ASSERT_TRUE(CopyArchive("reader-span", scratch_.path()));
    ASSERT_TRUE(archive->Init((scratch_ / "SETUP.I01").c_str()));
    archive->SetTargetDir("C:\\NORVO\\");
    archive->SetTargetDir("D:\\OTHER\\");
    EXPECT_STREQ(archive->TargetDir, "D:\\OTHER\\");
    Free(archive);
    // The volume is closed: it can be deleted now.
    EXPECT_TRUE(DeleteFileA((scratch_ / "SETUP.I01").c_str()));
}

} // namespace
