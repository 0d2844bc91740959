// Shell links and special folders under Wine: shortcuts written through the engine and read
// back through the shell's own link object, folders resolved, the folder browser driven
// through its window.

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "app/shell_links.h"
#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "system/setup_state.h"
#include "testbed.h"

namespace {

// What a link file holds, as the shell reads it.
struct LinkFields {
    std::string target, workingDir, arguments, description, iconPath;
    int iconIndex = -1;
    WORD hotkey = 0xFFFF;
    int showCommand = -1;
};

bool ReadLink(const std::string& linkPath, LinkFields* fields)
{
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IShellLinkA, (void**)&link)))
        return false;
    IPersistFile* file = nullptr;
    bool loaded = false;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
        loaded = SUCCEEDED(file->Load(wide, STGM_READ));
        file->Release();
    }
    if (loaded) {
        char text[MAX_PATH];
        text[0] = 0;
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields->target = text;
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields->workingDir = text;
        text[0] = 0;
        link->GetArguments(text, MAX_PATH);
        fields->arguments = text;
        text[0] = 0;
        link->GetDescription(text, MAX_PATH);
        fields->description = text;
        text[0] = 0;
        link->GetIconLocation(text, MAX_PATH, &fields->iconIndex);
        fields->iconPath = text;
        link->GetHotkey(&fields->hotkey);
        link->GetShowCmd(&fields->showCommand);
    }
    link->Release();
    return loaded;
}

bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class ShellLinks : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // The installed product's folder, where the shortcuts point.
        target_ = scratch_.path() + "Norvo Files\\";
        ASSERT_TRUE(CreateDirectoryTree(target_));
        lstrcpyA(TargetDir, target_.c_str());
        for (const char* name : {"norvo.exe", "readme.txt"})
            ASSERT_TRUE(WriteTextFile(target_ + name, "x"));
    }

    void TearDown() override
    {
        TargetDir[0] = 0;
        CoUninitialize();
    }

    ScratchDir scratch_;
    std::string target_;
};

TEST_F(ShellLinks, SpecialFoldersOfTheStartMenu)
{
    struct Case {
        int id;
        const char* lastName;
    };
    for (Case c : {Case{CSIDL_PROGRAMS, "\\Programs"}, Case{CSIDL_STARTUP, "\\Startup"}}) {
        SCOPED_TRACE(c.lastName);
        char path[MAX_PATH] = "junk";
        ASSERT_TRUE(GetSpecialFolderPath(c.id, path));
        std::string found = path;
        ASSERT_GE(found.size(), strlen(c.lastName));
        EXPECT_EQ(lstrcmpiA(found.c_str() + found.size() - strlen(c.lastName), c.lastName), 0)
            << found;
        EXPECT_EQ(found.compare(0, 3, "C:\\"), 0) << found;
    }

    char path[MAX_PATH] = "junk";
    EXPECT_FALSE(GetSpecialFolderPath(0x7F, path)) << "no such folder id";
    EXPECT_STREQ(path, "");
}

// Title and file each as a string-table id or a text; the folder several levels deep and
// missing, so CreateShortcut has to make it without asking.
TEST_F(ShellLinks, ShortcutPointsIntoTheInstallationFolder)
{
    struct Case {
        MessageRef title, file;
        const char* linkName;
        const char* fileName;
    };
    const Case cases[] = {
        {TextId(IDS_LINK_NORVO), TextId(IDS_FILE_NORVO), "Ostrand Norvo.lnk", "norvo.exe"},
        {"Read Me First", "readme.txt", "Read Me First.lnk", "readme.txt"},
    };
    std::string folder = scratch_.path() + "Start Menu\\Programs\\Ostrand Norvo\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkName);
        ASSERT_TRUE(CreateShortcut(folder.c_str(), c.title, c.file));
        LinkFields link;
        ASSERT_TRUE(ReadLink(folder + c.linkName, &link));
        EXPECT_EQ(link.target, target_ + c.fileName);
        EXPECT_EQ(link.workingDir, target_);
        EXPECT_EQ(link.arguments, "");
        EXPECT_EQ(link.description, "");
        EXPECT_EQ(link.iconPath, "");
        EXPECT_EQ(link.iconIndex, 0);
        EXPECT_EQ(link.hotkey, 0);
        std::string bytes = ReadTextFile(folder + c.linkName);
        ASSERT_GE(bytes.size(), 64u);
        EXPECT_EQ(bytes.substr(60, 4), std::string(4, '\0')) << "the show command field";
    }
}

TEST_F(ShellLinks, ShortcutReplacesAReadOnlyLinkOfTheSameName)
{
    std::string folder = scratch_.path();
    std::string linkPath = folder + "ReadMe.lnk";
    ASSERT_TRUE(WriteTextFile(linkPath, "not a link"));
    ASSERT_TRUE(SetFileAttributesA(linkPath.c_str(), FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(CreateShortcut(folder.c_str(), TextId(IDS_LINK_README), "readme.txt"));
    LinkFields link;
    ASSERT_TRUE(ReadLink(linkPath, &link));
    EXPECT_EQ(link.target, target_ + "readme.txt");
}

TEST_F(ShellLinks, ShortcutFailsWhereItsFolderCannotBeMade)
{
    // A folder level that is a file cannot be created.
    ASSERT_TRUE(WriteTextFile(scratch_ / "blocker", "x"));
    std::string folder = scratch_.path() + "blocker\\sub\\";
    EXPECT_FALSE(CreateShortcut(folder.c_str(), "Norvo", "norvo.exe"));
    EXPECT_FALSE(IsDirectory(folder));
}

TEST_F(ShellLinks, LinkKeepsEveryFieldItIsGiven)
{
    std::string linkPath = scratch_ / "Everything.lnk";
    std::string icon = target_ + "norvo.exe";
    ASSERT_TRUE(CreateShellLink(linkPath.c_str(), (target_ + "norvo.exe").c_str(), "What it is",
                                "/quiet 1", MAKEWORD('N', HOTKEYF_CONTROL | HOTKEYF_ALT),
                                icon.c_str(), 2, SW_SHOWMAXIMIZED, target_.c_str()));
    LinkFields link;
    ASSERT_TRUE(ReadLink(linkPath, &link));
    EXPECT_EQ(link.target, target_ + "norvo.exe");
    EXPECT_EQ(link.description, "What it is");
    EXPECT_EQ(link.arguments, "/quiet 1");
    EXPECT_EQ(link.hotkey, MAKEWORD('N', HOTKEYF_CONTROL | HOTKEYF_ALT));
    EXPECT_EQ(link.iconPath, icon);
    EXPECT_EQ(link.iconIndex, 2);
    // The shell reads the show command back as SW_SHOWNORMAL under Wine; the file holds it.
    std::string bytes = ReadTextFile(linkPath);
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(60, 4), std::string("\x03\0\0\0", 4)) << "the show command field";
    EXPECT_EQ(link.workingDir, target_);
}

TEST_F(ShellLinks, LinkInAMissingFolderIsNotSaved)
{
    std::string linkPath = scratch_.path() + "missing\\Norvo.lnk";
    EXPECT_FALSE(CreateShellLink(linkPath.c_str(), (target_ + "norvo.exe").c_str(), nullptr,
                                 nullptr, 0, nullptr, 0, 0, target_.c_str()));
    EXPECT_EQ(GetFileAttributesA(linkPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The browser driven through its window: it must open on the folder typed so far (OK at once
// returns it), and a chosen folder comes back with one trailing backslash, cut to the buffer.
struct BrowseCase {
    const char* name;
    std::string start;    // the buffer's text on entry
    std::string select;   // selected by the test before OK; empty: keep what the browser shows
    bool cancel;
    int size;
    bool chosen;
    std::string expected; // the buffer's text afterwards
};

class Browser : public ShellLinks {
protected:
    void Run(const BrowseCase& c)
    {
        SCOPED_TRACE(c.name);
        std::string buffer = c.start;
        buffer.resize(MAX_PATH, '\0');
        bool sawBrowser = false;
        DialogDriver driver([&](HWND browser, int tick) {
            if (tick == 0) {
                sawBrowser = true;
                if (!c.select.empty())
                    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, (LPARAM)c.select.c_str());
                return;
            }
            if (tick == 10)
                Click(browser, c.cancel ? IDCANCEL : IDOK);
        });
        bool chosen = BrowseForFolder(nullptr, "Select Folder to Install", &buffer[0], c.size);
        EXPECT_TRUE(sawBrowser);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(std::string(buffer.c_str()), c.expected);
    }
};

// Folders a fresh system has: the shell's browser does not always list a folder made a
// moment before it opens.
TEST_F(Browser, OpensOnTheTypedFolderAndReturnsTheChoice)
{
    const std::string common = "C:\\Program Files\\Common Files";
    const BrowseCase cases[] = {
        {"drive root", "C:\\", "", false, MAX_PATH, true, "C:\\"},
        {"typed with backslash", "C:\\windows\\", "", false, MAX_PATH, true, "C:\\windows\\"},
        {"typed without backslash", "C:\\windows\\system32", "", false, MAX_PATH, true,
         "C:\\windows\\system32\\"},
        {"another folder chosen", "C:\\", common, false, MAX_PATH, true, common + "\\"},
        {"cut to the buffer", "C:\\", common, false, 12, true, "C:\\Program\\"},
        {"cancelled", "C:\\windows\\", "", true, MAX_PATH, false, "C:\\windows"},
    };
    for (const BrowseCase& c : cases)
        Run(c);
}

} // namespace
