// CreateDirectoryPath: levels made one by one, one question, errors in boxes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "testbed.h"
#include "ui/createdir.h"
#include "ui_fixtures.h"

namespace {

bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Runs the tests in a scratch folder as the current directory, so that relative paths stay
// short enough to show unshortened in the boxes.
class CreateDirectoryPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(sizeof(previous_), previous_);
        ASSERT_TRUE(SetCurrentDirectoryA(scratch_.path().c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(previous_); }

    // Answers every box with the button answer; records each box's text and flags.
    int Create(const std::string& path, bool ask, bool showErrors, int answer = IDYES)
    {
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            BoxLook look = LookAtBox(box);
            texts.push_back(look.text);
            if (look.buttons.size() == 1)
                Click(box, look.buttons[0].id);
            else
                Click(box, answer);
        });
        return CreateDirectoryPath(path.c_str(), ask, showErrors);
    }

    ScratchDir scratch_;
    char previous_[MAX_PATH];
    std::vector<std::string> texts;
};

TEST_F(CreateDirectoryPathTest, ExistingPathsAndRootsNeedNothing)
{
    EXPECT_EQ(Create("C:\\", true, true), 1);
    EXPECT_EQ(Create("C:", true, true), 1);
    EXPECT_EQ(Create("\\", true, true), 1);
    EXPECT_EQ(Create(scratch_.path(), true, true), 1);
    EXPECT_EQ(Create("C:\\windows", true, true), 1);
    EXPECT_TRUE(texts.empty()) << texts[0];
}

TEST_F(CreateDirectoryPathTest, RelativePathIsMadeLevelByLevelWithoutAsking)
{
    EXPECT_EQ(Create("a\\b", false, true), 1);
    EXPECT_TRUE(IsDirectory(scratch_ / "a"));
    EXPECT_TRUE(IsDirectory(scratch_ / "a\\b"));
    EXPECT_TRUE(texts.empty());
}

TEST_F(CreateDirectoryPathTest, AsksOnceNamingTheFirstMissingLevel)
{
    ASSERT_TRUE(CreateDirectoryA("have", nullptr));
    EXPECT_EQ(Create("have\\upper\\lower\\", true, true), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Directory have\\upper does not exist. Create it?");
    EXPECT_TRUE(IsDirectory(scratch_ / "have\\upper\\lower"));
}

TEST_F(CreateDirectoryPathTest, DecliningCreatesNothing)
{
    EXPECT_EQ(Create("upper\\lower", true, true, IDNO), 7);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_FALSE(IsDirectory(scratch_ / "upper"));
}

TEST_F(CreateDirectoryPathTest, FailuresAreReportedWithTheWholePath)
{
    ASSERT_TRUE(WriteTextFile(scratch_ / "file.txt", "x"));
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"a\\\\b", "Invalid directory name a\\\\b"},
        {"file.txt\\sub", "Can''t create directory file.txt\\sub"}, // a file counts as existing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        texts.clear();
        EXPECT_EQ(Create(c.path, false, true), 2);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.message);
        texts.clear();
        EXPECT_EQ(Create(c.path, false, false), 2);
        EXPECT_TRUE(texts.empty());
    }
}

// A level beyond the 259 characters of a path is not made, and nothing is written past the
// path's buffer.
TEST_F(CreateDirectoryPathTest, TooLongPathFails)
{
    std::string path = scratch_.path();
    for (int i = 0; path.size() < 250; i++)
        path += "level" + std::to_string(i) + "\\";
    path += std::string(100, 'x') + "\\deeper";
    EXPECT_EQ(Create(path, false, true), 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].compare(0, 26, "Can''t create directory C:"), 0) << texts[0];
}

} // namespace
