// Installing from the CD-ROM drive E: of the test bed: later volumes are opened beside the
// first without a prompt; a missing one is reported in a real box. The default hooks drive
// the real progress window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "extraction/placement.h"
#include "reader_testing.h"
#include "resources/resource_ids.h"
#include "testbed.h"
#include "ui/controls.h"
#include "ui/progress.h"
#include "ui_fixtures.h"

namespace {

const char kCdrom[] = "E:\\";

class CdromSource : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureKitClasses();
        ASSERT_EQ(GetDriveTypeA(kCdrom), (UINT)DRIVE_CDROM) << "the test bed maps E: as a CD-ROM";
        volumes_ = VolumeNames("reader-span");
        RemoveFilesIn(kCdrom);
        ASSERT_TRUE(CopyArchive("reader-span", kCdrom));
        target_ = scratch_ / "T\\";
        CreateDirectoryTree(target_);
    }
    void TearDown() override { RemoveFilesIn(kCdrom); }

    ScratchDir scratch_;
    std::string target_;
    std::vector<std::string> volumes_;
};

TEST_F(CdromSource, OpensTheNextVolumesDirectly)
{
    ScriptedArchive archive;
    archive.realBoxes = true;
    ASSERT_TRUE(archive.Init("E:\\SETUP.I01"));
    archive.SetTargetDir(target_.c_str());
    DialogDriver driver([&](HWND box, int) { Click(box, IDCANCEL); });
    EXPECT_TRUE(ExtractAll(archive));
    EXPECT_EQ(driver.dialogsSeen(), 0);
    std::vector<std::string> expected;
    for (const std::string& name : volumes_)
        expected.push_back(kCdrom + name);
    EXPECT_EQ(archive.opened, expected);
    EXPECT_EQ(expected.back(), "E:\\SETUP.IRF");
    EXPECT_EQ(FileBytes(target_ + "SPAN.DLL"), FixtureBytes("VER950.DLL"));
    EXPECT_EQ(FileBytes(target_ + "SPANZ.TXT"), NumberedText());
}

TEST_F(CdromSource, MissingVolumeOffersRetryAndCancel)
{
    std::string kept = scratch_ / "SETUP.I02";
    ASSERT_TRUE(MoveFileA("E:\\SETUP.I02", kept.c_str()));
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "put back, Retry" : "Cancel");
        ScriptedArchive archive;
        archive.realBoxes = true;
        ASSERT_TRUE(archive.Init("E:\\SETUP.I01"));
        archive.SetTargetDir(target_.c_str());
        std::vector<std::string> texts;
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            BoxLook look = LookAtBox(box);
            texts.push_back(look.text);
            ASSERT_EQ(look.buttons.size(), 2u);
            EXPECT_EQ(look.buttons[0].id, IDRETRY);
            EXPECT_EQ(look.buttons[1].id, IDCANCEL);
            if (retry)
                EXPECT_TRUE(CopyFileA(kept.c_str(), "E:\\SETUP.I02", FALSE));
            Click(box, retry ? IDRETRY : IDCANCEL);
        });
        EXPECT_EQ(ExtractAll(archive), retry);
        EXPECT_EQ(texts, (std::vector<std::string>{"File E:\\SETUP.I02 not found."}));
        ASSERT_EQ(archive.shown.size(), 1u);
        EXPECT_EQ(archive.shown[0].id, (UINT)IDS_FILE_NOT_FOUND);
        archive.CloseVolume();
        EXPECT_TRUE(!retry || DeleteFileA("E:\\SETUP.I02"));
        // An installed SPAN.DLL of the same version would stay, and volume 2 not be needed.
        RemoveFilesIn(target_);
    }
}

// The hooks as the engine has them: progress to the progress window's bar, the file being
// written on its text line, Cancel from CancelRequested.
TEST_F(CdromSource, DefaultHooksDriveTheProgressWindow)
{
    StandInBackground background;
    EngineArchive archive;
    ASSERT_TRUE(archive.Init("E:\\SETUP.I01"));
    archive.SetTargetDir(target_.c_str());
    ASSERT_TRUE(OpenProgress(nullptr, "Installing Norvo Span Test ..."));
    SetProgressRange(0, (int32_t)archive.TotalSize());
    size_t before = background.values.size();
    DWORD start = GetTickCount();
    EXPECT_TRUE(ExtractAll(archive));
    DWORD elapsed = GetTickCount() - start;
    // Paced: the bar and the slide panel hear of the work once at its start, then at most
    // once a pace interval and once more at its end, not at every piece read.
    EXPECT_LE(background.values.size() - before, (size_t)(elapsed / ProgressPaceMs + 2))
        << elapsed << " ms";
    HWND bar = GetDlgItem(ProgressWindow, IDC_PROGRESS_BAR);
    EXPECT_EQ(SendMessageA(bar, UM_GETVALUE, 0, 0), 100);
    std::string line = ItemText(ProgressWindow, IDC_PROGRESS_TEXT);
    EXPECT_EQ(line.substr(line.size() - 9), "\\LAST.TXT") << line;
    // The percentages went on to the background window's slide panel, rising to 100.
    ASSERT_FALSE(background.values.empty());
    EXPECT_EQ((int)background.values.back().first, 100);
    for (size_t i = 1; i < background.values.size(); i++)
        EXPECT_GE((int)background.values[i].first, (int)background.values[i - 1].first);

    // A confirmed Cancel stops the next extraction before it reads anything.
    CancelRequested = true;
    EXPECT_FALSE(Extract(archive, "FIRST.TXT"));
    CloseProgress();
    CancelRequested = false;
}

} // namespace
