// Installing from the floppy drive A: of the test bed: the reader asks for every next disk in
// a real message box, and the test changes the disk (what A: holds) while the box is up,
// then answers through the box's buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "extraction/placement.h"
#include "reader_testing.h"
#include "testbed.h"
#include "ui_fixtures.h"

namespace {

const char kFloppy[] = "A:\\";

std::string InsertPrompt(unsigned disk)
{
    return "Insert disk #" + std::to_string(disk) + " in drive A:.";
}

class FloppySource : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureKitClasses();
        ASSERT_EQ(GetDriveTypeA(kFloppy), (UINT)DRIVE_REMOVABLE) << "the test bed maps A: as a floppy";
        volumes_ = VolumeNames("reader-span");
        ASSERT_GE(volumes_.size(), 3u);
        RemoveFilesIn(kFloppy);
        ASSERT_TRUE(PutVolume("reader-span", "SETUP.I01", "A:\\SETUP.I01"));
        target_ = scratch_ / "T\\";
        CreateDirectoryTree(target_);
        ASSERT_TRUE(archive_.Init("A:\\SETUP.I01"));
        archive_.SetTargetDir(target_.c_str());
        archive_.realBoxes = true;
    }
    void TearDown() override
    {
        archive_.CloseVolume();
        RemoveFilesIn(kFloppy);
        CreateDirectoryA(DriveFolder("floppy").c_str(), nullptr);
    }

    // Changes the disk: A: then holds volume number `disk` of the set under its own name,
    // or under the name of volume `as`.
    void InsertDisk(unsigned disk, unsigned as = 0)
    {
        RemoveFilesIn(kFloppy);
        std::string name = volumes_[(as != 0 ? as : disk) - 1];
        EXPECT_TRUE(PutVolume("reader-span", volumes_[disk - 1].c_str(), kFloppy + name));
    }

    // Runs ExtractAll while `step` answers each box (given its text and how many boxes came
    // before it); returns ExtractAll's result. The texts of all boxes land in texts_.
    bool ExtractAnswering(std::function<void(HWND box, const std::string& text, size_t seen)> step)
    {
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            BoxLook look = LookAtBox(box);
            texts_.push_back(look.text);
            buttons_.push_back({});
            for (const BoxButtonLook& button : look.buttons)
                buttons_.back().push_back(button.id);
            step(box, look.text, texts_.size() - 1);
        });
        return ExtractAll(archive_);
    }

    ScratchDir scratch_;
    std::string target_;
    std::vector<std::string> volumes_;
    ScriptedArchive archive_;
    std::vector<std::string> texts_;
    std::vector<std::vector<int>> buttons_;
};

TEST_F(FloppySource, AsksForEachDiskInTurn)
{
    bool ok = ExtractAnswering([&](HWND box, const std::string& text, size_t seen) {
        unsigned disk = (unsigned)seen + 2;
        if (text == InsertPrompt(disk))
            InsertDisk(disk);
        Click(box, text == InsertPrompt(disk) ? IDOK : IDCANCEL);
    });
    EXPECT_TRUE(ok);
    std::vector<std::string> expected;
    for (unsigned disk = 2; disk <= volumes_.size(); disk++)
        expected.push_back(InsertPrompt(disk));
    EXPECT_EQ(texts_, expected);
    for (const std::vector<int>& ids : buttons_)
        EXPECT_EQ(ids, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_EQ(FileBytes(target_ + "FIRST.TXT"), NoteText());
    EXPECT_EQ(FileBytes(target_ + "SPAN.DLL"), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(FileBytes(target_ + "LAST.TXT"), NoteText());
    EXPECT_EQ(FileBytes(target_ + "SPANZ.TXT"), NumberedText());
}

TEST_F(FloppySource, WrongDiskIsRefusedUntilTheRightOneIsIn)
{
    bool ok = ExtractAnswering([&](HWND box, const std::string& text, size_t seen) {
        switch (seen) {
        case 0: InsertDisk(3, 2); Click(box, IDOK); break;       // disk 3 where 2 belongs
        case 1: InsertDisk(2); Click(box, IDRETRY); break;       // "Wrong disk number."
        case 2: Click(box, IDOK); break;                         // asked for disk 2 again
        default: Click(box, IDCANCEL); break;                    // disk 3: give up
        }
        (void)text;
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(texts_.size(), 4u);
    EXPECT_EQ(texts_[0], InsertPrompt(2));
    EXPECT_EQ(texts_[1], "Wrong disk number.");
    EXPECT_EQ(buttons_[1], (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(texts_[2], InsertPrompt(2));
    EXPECT_EQ(texts_[3], InsertPrompt(3));
    EXPECT_EQ(archive_.Stream, nullptr);
    EXPECT_EQ(archive_.CurrentVolume, 2);
}

TEST_F(FloppySource, EmptyDriveAsksToRetry)
{
    std::string folder = DriveFolder("floppy");
    bool ok = ExtractAnswering([&](HWND box, const std::string&, size_t seen) {
        switch (seen) {
        case 0: RemoveFilesIn(kFloppy); Click(box, IDOK); break; // no disk file
        case 1: Click(box, IDRETRY); break;                        // not found
        case 2: EXPECT_TRUE(RemoveDirectoryA(folder.c_str())); Click(box, IDOK); break;
        case 3: // Wine reports a drive whose folder is gone as a missing file
            EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
            Click(box, IDRETRY);
            break;
        case 4: InsertDisk(2); Click(box, IDOK); break;
        case 5: Click(box, IDOK); break; // disk 3 prompt: nothing inserted
        default: Click(box, IDCANCEL); break;
        }
    });
    EXPECT_FALSE(ok);
    std::string notFound2 = "File A:\\SETUP.I02 not found.";
    EXPECT_EQ(texts_, (std::vector<std::string>{InsertPrompt(2), notFound2, InsertPrompt(2),
                                                notFound2, InsertPrompt(2), InsertPrompt(3),
                                                "File A:\\" + volumes_[2] + " not found."}));
    EXPECT_EQ(buttons_[1], (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(FileBytes(target_ + "FIRST.TXT"), NoteText());
}

// The set lies in a folder of the disk; a disk without that folder leaves the path unknown,
// which the reader reports as a drive that is not ready.
TEST_F(FloppySource, DiskWithoutTheSetsFolderIsNotReady)
{
    archive_.CloseVolume();
    RemoveFilesIn(kFloppy);
    ASSERT_TRUE(CreateDirectoryA("A:\\NORVO", nullptr));
    ASSERT_TRUE(PutVolume("reader-span", "SETUP.I01", "A:\\NORVO\\SETUP.I01"));
    ScriptedArchive archive;
    archive.realBoxes = true;
    ASSERT_TRUE(archive.Init("A:\\NORVO\\SETUP.I01"));
    archive.SetTargetDir(target_.c_str());
    std::vector<std::string> texts;
    DialogDriver driver([&](HWND box, int tick) {
        if (tick != 0)
            return;
        texts.push_back(LookAtBox(box).text);
        switch (texts.size()) {
        case 1: RemoveTree("A:\\NORVO"); Click(box, IDOK); break;
        case 2:
            EXPECT_TRUE(CreateDirectoryA("A:\\NORVO", nullptr));
            EXPECT_TRUE(PutVolume("reader-span", "SETUP.I02", "A:\\NORVO\\SETUP.I02"));
            Click(box, IDRETRY);
            break;
        case 3: Click(box, IDOK); break;
        default: Click(box, IDCANCEL); break;
        }
    });
    EXPECT_FALSE(ExtractAll(archive));
    archive.CloseVolume();
    RemoveTree("A:\\NORVO");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], InsertPrompt(2));
    EXPECT_EQ(texts[1], "Drive A: is not ready.\nVerify that the drive door is closed and the "
                        "disk is formatted and free of errors.");
    EXPECT_EQ(texts[2], InsertPrompt(2));
    EXPECT_EQ(texts[3], InsertPrompt(3));
    EXPECT_EQ(archive.CurrentVolume, 2) << "volume 2 was read once its folder was there";
}

TEST_F(FloppySource, DamagedTrailerEndsTheSwitch)
{
    bool ok = ExtractAnswering([&](HWND box, const std::string& text, size_t seen) {
        if (seen == 0) {
            InsertDisk(2);
            EXPECT_TRUE(WriteBytes("A:\\SETUP.I02", FileBytes("A:\\SETUP.I02") + "x"));
        }
        Click(box, IDOK);
        (void)text;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(texts_, (std::vector<std::string>{InsertPrompt(2), "Installation file corrupted."}));
    EXPECT_EQ(buttons_[1], (std::vector<int>{IDOK}));
    EXPECT_EQ(archive_.Stream, nullptr);
}

} // namespace
