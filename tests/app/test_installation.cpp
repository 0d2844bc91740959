// The steps of the installation sequence that stand on their own: the ReadMe copied from the
// disk, the product's registry entries, and the shortcuts, read back through the shell.

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/installation.h"
#include "app/settings.h"
#include "app/setup_dirs.h"
#include "product_checks.h"
#include "testbed.h"

namespace {

std::vector<std::string> FileNames(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

class Installation : public testing::Test {
protected:
    void SetUp() override
    {
        savedSource_ = SourceDir;
        disk_ = scratch_.path() + "disk\\";
        target_ = scratch_.path() + "Norvo Files\\";
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        ASSERT_TRUE(CreateDirectoryTree(target_));
        lstrcpyA(SourceDir, disk_.c_str());
        lstrcpyA(TargetDir, target_.c_str());
    }
    void TearDown() override
    {
        lstrcpyA(SourceDir, savedSource_.c_str());
        TargetDir[0] = 0;
    }

    ScratchDir scratch_;
    std::string savedSource_, disk_, target_;
};

// Only README.TXT comes from the disk, in any case, keeping the name it has there.
TEST_F(Installation, ReadMeCopiedFromTheDiskUnderItsOwnName)
{
    struct Case {
        const char* name;
        std::vector<std::string> onDisk;
        std::vector<std::string> copied;
    };
    const Case cases[] = {
        {"lower case", {"readme.txt", "SETUP.I01", "KOVRIN.BIN"}, {"readme.txt"}},
        {"upper case", {"README.TXT", "readme.doc"}, {"README.TXT"}},
        {"none", {"SETUP.I01"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(disk_);
        RemoveTree(target_);
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        ASSERT_TRUE(CreateDirectoryTree(target_));
        for (const std::string& name : c.onDisk)
            ASSERT_TRUE(WriteTextFile(disk_ + name, "text of " + name + "\r\n"));
        ASSERT_TRUE(CreateDirectoryTree(disk_ + "README.TXT.dir"));

        CopyLooseFiles();
        EXPECT_EQ(FileNames(target_), c.copied);
        for (const std::string& name : c.copied)
            EXPECT_EQ(ReadTextFile(target_ + name), "text of " + name + "\r\n");
    }
}

TEST_F(Installation, ReadMeReplacesAnOlderCopy)
{
    ASSERT_TRUE(WriteTextFile(disk_ + "README.TXT", "new"));
    ASSERT_TRUE(WriteTextFile(target_ + "README.TXT", "an older and longer text"));
    CopyLooseFiles();
    EXPECT_EQ(ReadTextFile(target_ + "README.TXT"), "new");
}

// The App Paths folder loses its trailing backslash, except at a drive root.
TEST_F(Installation, ProductRegisteredWithWindows)
{
    struct Case {
        const char* targetDir;
        const char* path;
    };
    const Case cases[] = {
        {"D:\\", "D:\\"},
        {"D:\\TOOLS\\", "D:\\TOOLS"},
        {"C:\\Program Files\\Ostrand Norvo\\", "C:\\Program Files\\Ostrand Norvo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetDir);
        RemoveProductRegistration();
        lstrcpyA(TargetDir, c.targetDir);
        RegisterProduct();
        ExpectProductRegistered(c.targetDir, c.path);
    }
    RemoveProductRegistration();
}

TEST_F(Installation, SevenShortcutsInTheProductFolderAndTwoInStartup)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string programs = SpecialFolder(CSIDL_PROGRAMS) + "Ostrand Norvo\\";
    const std::string startup = SpecialFolder(CSIDL_STARTUP);
    ASSERT_NE(startup, "");
    RemoveTree(programs);
    std::vector<std::string> startupBefore = FileNames(startup);
    // The installed files, as the shortcuts find them after the extraction.
    for (const char* file : {"norvo.exe", "nrvoagnt.exe", "hkeeper.exe", "rsckit.exe",
                             "hdlist.hlp", "norvo.hlp", "readme.txt"})
        ASSERT_TRUE(WriteTextFile(target_ + file, "x"));

    CreateProductShortcuts();

    ExpectProductShortcuts(target_);
    EXPECT_EQ(FileNames(startup).size(), startupBefore.size() + 2);

    RemoveProductShortcuts();
    CoUninitialize();
}

} // namespace
