// The steps of the installation sequence that stand on their own: the ReadMe copied from the
// disk, the product's registry entries, and the shortcuts, read back through the shell; and the
// whole sequence over an archive with nothing in it, for what it shows.

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <string.h>
#include <string>
#include <vector>

#include "app/engine_main.h"
#include "app/installation.h"
#include "app/shell_links.h"
#include "dialog_driver.h"
#include "app/engine_archive.h"
#include "objects/file_stream.h"
#include "product_checks.h"
#include "resources/resource_ids.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "testbed.h"
#include "ui/progress.h"
#include "ui/texts.h"
#include "ui_fixtures.h"

namespace {

// A disk whose ReadMe cannot be read past its first 100000 bytes, as when the disk is taken
// out or has a bad sector there.
class FailingSource final : public FileStream {
public:
    using FileStream::FileStream;
    bool Read(void* buffer, uint32_t count) override
    {
        if (Status == StreamOk && GetPos() + (int64_t)count > 100000) {
            Error(StreamReadError, ERROR_NOT_READY);
            memset(buffer, 0, count);
            return false;
        }
        return FileStream::Read(buffer, count);
    }
};

class DiskTakenOut : public EngineArchive {
public:
    FileStream* OpenSource(const char* path) override
    {
        return new FailingSource(path, OpenRead | ShareRead);
    }
};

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

// Only README.TXT comes from the disk, in any case and whatever its attributes there,
// keeping the name it has there.
TEST_F(Installation, ReadMeCopiedFromTheDiskUnderItsOwnName)
{
    struct Case {
        const char* name;
        std::vector<std::string> onDisk;
        std::vector<std::string> copied;
        DWORD attributes; // of the files on the disk
    };
    const Case cases[] = {
        {"lower case", {"readme.txt", "SETUP.I01", "KOVRIN.BIN"}, {"readme.txt"},
         FILE_ATTRIBUTE_ARCHIVE},
        {"upper case", {"README.TXT", "readme.doc"}, {"README.TXT"}, FILE_ATTRIBUTE_ARCHIVE},
        {"none", {"SETUP.I01"}, {}, FILE_ATTRIBUTE_ARCHIVE},
        {"hidden", {"README.TXT"}, {"README.TXT"}, FILE_ATTRIBUTE_HIDDEN},
        {"system", {"README.TXT"}, {"README.TXT"}, FILE_ATTRIBUTE_SYSTEM},
        {"read-only, hidden and system", {"README.TXT"}, {"README.TXT"},
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(disk_);
        RemoveTree(target_);
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        ASSERT_TRUE(CreateDirectoryTree(target_));
        for (const std::string& name : c.onDisk) {
            ASSERT_TRUE(WriteTextFile(disk_ + name, "text of " + name + "\r\n"));
            ASSERT_TRUE(SetFileAttributesA((disk_ + name).c_str(), c.attributes));
        }

        EngineArchive archive;
        EXPECT_TRUE(CopyLooseFiles(archive));
        EXPECT_EQ(FilesIn(target_), c.copied);
        for (const std::string& name : c.copied)
            EXPECT_EQ(ReadTextFile(target_ + name), "text of " + name + "\r\n");
    }
}

// A folder named like the ReadMe on the disk is no ReadMe: the older copy stays as it was.
TEST_F(Installation, ReadMeReplacesAnOlderCopyAndAFolderOfItsNameDoesNot)
{
    struct Case {
        const char* name;
        bool folder; // README.TXT on the disk is a folder
        const char* copy;
    };
    const Case cases[] = {
        {"a newer ReadMe", false, "new"},
        {"a folder of that name", true, "an older and longer text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(disk_);
        ASSERT_TRUE(CreateDirectoryTree(disk_));
        if (c.folder)
            ASSERT_TRUE(CreateDirectoryTree(disk_ + "README.TXT"));
        else
            ASSERT_TRUE(WriteTextFile(disk_ + "README.TXT", "new"));
        ASSERT_TRUE(WriteTextFile(target_ + "README.TXT", "an older and longer text"));
        EngineArchive archive;
        EXPECT_TRUE(CopyLooseFiles(archive));
        EXPECT_EQ(ReadTextFile(target_ + "README.TXT"), c.copy);
        EXPECT_EQ(FilesIn(target_), std::vector<std::string>{"README.TXT"});
    }
}

// A ReadMe whose read fails half-way (a removed disk, a bad sector) is a failed copy: nothing of it is kept, an older copy stays as it was, and the result
// says so, for the installation to report it.
TEST_F(Installation, AReadMeThatCannotBeReadWholeKeepsNothing)
{
    const std::string text(200000, 'r');
    struct Case {
        const char* name;
        const char* older; // the copy already in the folder, or null
    } cases[] = {{"no older copy", nullptr}, {"an older copy", "the older ReadMe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        ASSERT_TRUE(CreateDirectoryTree(target_));
        ASSERT_TRUE(WriteTextFile(disk_ + "README.TXT", text));
        if (c.older != nullptr)
            ASSERT_TRUE(WriteTextFile(target_ + "README.TXT", c.older));

        DiskTakenOut archive;
        EXPECT_FALSE(CopyLooseFiles(archive));
        if (c.older != nullptr) {
            EXPECT_EQ(ReadTextFile(target_ + "README.TXT"), c.older);
            EXPECT_EQ(FilesIn(target_), std::vector<std::string>{"README.TXT"});
        } else {
            EXPECT_TRUE(FilesIn(target_).empty()) << "no part of the file, under any name";
        }
    }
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
    std::vector<std::string> startupBefore = FilesIn(startup);
    // The installed files, as the shortcuts find them after the extraction.
    for (const char* file : {"norvo.exe", "nrvoagnt.exe", "hkeeper.exe", "rsckit.exe",
                             "hdlist.hlp", "norvo.hlp", "readme.txt"})
        ASSERT_TRUE(WriteTextFile(target_ + file, "x"));

    CreateProductShortcuts();

    ExpectProductShortcuts(target_);
    EXPECT_EQ(FilesIn(startup).size(), startupBefore.size() + 2);

    RemoveProductShortcuts();
    CoUninitialize();
}

// Points one of the user's shell folders (a value of "User Shell Folders") somewhere else
// for the test's duration.
class ShellFolderMoved {
public:
    ShellFolderMoved(const char* value, const std::string& path) : value_(value)
    {
        RegOpenKeyExA(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &key_);
        char saved[MAX_PATH] = "";
        DWORD size = sizeof(saved);
        had_ = RegQueryValueExA(key_, value, nullptr, &type_, (BYTE*)saved, &size) == ERROR_SUCCESS;
        saved_ = saved;
        RegSetValueExA(key_, value, 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
    }
    ~ShellFolderMoved()
    {
        if (had_)
            RegSetValueExA(key_, value_, 0, type_, (const BYTE*)saved_.c_str(),
                           (DWORD)saved_.size() + 1);
        else
            RegDeleteValueA(key_, value_);
        RegCloseKey(key_);
    }
    ShellFolderMoved(const ShellFolderMoved&) = delete;
    ShellFolderMoved& operator=(const ShellFolderMoved&) = delete;

private:
    static constexpr const char* kUserShellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    const char* value_;
    HKEY key_ = nullptr;
    DWORD type_ = REG_SZ;
    bool had_ = false;
    std::string saved_;
};

// A Programs or Startup folder whose path has 259 characters leaves no room for the
// backslash: no shortcut folder, and not one byte written past the path's buffer. The same
// at the edge of the product's subfolder.
TEST_F(Installation, ShortcutFolderThatWouldNotFitIsRefused)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::string root = scratch_.path() + "Start\\";
    struct Case {
        const char* name;
        int folderId;
        const char* value; // under User Shell Folders
        size_t length;     // of the folder's path
        UINT subfolder;
        bool fits;
    };
    const Case cases[] = {
        {"Programs of 259 characters", CSIDL_PROGRAMS, "Programs", 259, 0, false},
        {"Startup of 259 characters", CSIDL_STARTUP, "StartUp", 259, 0, false},
        {"Startup of 258 characters", CSIDL_STARTUP, "StartUp", 258, 0, true},
        // "Ostrand Norvo\\" has 14 characters.
        {"Programs of 245, product subfolder", CSIDL_PROGRAMS, "Programs", 245,
         IDS_PROGRAMS_SUBFOLDER, false},
        {"Programs of 244, product subfolder", CSIDL_PROGRAMS, "Programs", 244,
         IDS_PROGRAMS_SUBFOLDER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(root.size(), c.length);
        const std::string folder = root + std::string(c.length - root.size(), 'p');
        ASSERT_TRUE(CreateDirectoryTree(folder)) << folder;
        ShellFolderMoved moved(c.value, folder);
        char found[MAX_PATH] = "";
        ASSERT_TRUE(GetSpecialFolderPath(c.folderId, found));
        ASSERT_EQ(std::string(found), folder) << "the shell reports the moved folder";

        char guarded[MAX_PATH + 16];
        memset(guarded, '#', sizeof(guarded));
        EXPECT_EQ(ShortcutFolder(c.folderId, c.subfolder, guarded), c.fits);
        EXPECT_EQ(std::string(guarded + MAX_PATH, 16), std::string(16, '#'))
            << "written past the path's buffer";
        if (c.fits)
            EXPECT_EQ(std::string(guarded),
                      folder + "\\" + (c.subfolder != 0 ? "Ostrand Norvo\\" : ""));
        RemoveTree(root);
    }
    CoUninitialize();
}

// A link whose file name or target would be cut short by the path's length is not made: a
// cut name would be another file.
TEST_F(Installation, ShortcutThatWouldNotFitIsNotMade)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Folder and link name together one character more than a path holds.
    const size_t link = strlen("Norvo Agent.lnk");
    std::string folder = scratch_.path() + "Links\\";
    folder += std::string(MAX_PATH - link - folder.size() - 1, 'f') + "\\";
    ASSERT_EQ(folder.size() + link, (size_t)MAX_PATH);
    EXPECT_FALSE(CreateShortcut(folder.c_str(), "Norvo Agent", "nrvoagnt.exe"));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";

    // The same for the target: the installation folder and the program's name.
    const size_t program = strlen("nrvoagnt.exe");
    std::string target = target_ + std::string(MAX_PATH - program - target_.size() - 1, 't') + "\\";
    ASSERT_EQ(target.size() + program, (size_t)MAX_PATH);
    lstrcpyA(TargetDir, target.c_str());
    EXPECT_FALSE(CreateShortcut(scratch_.path().c_str(), "Norvo Agent", "nrvoagnt.exe"));
    EXPECT_EQ(GetFileAttributesA((scratch_.path() + "Norvo Agent.lnk").c_str()),
              INVALID_FILE_ATTRIBUTES);
    CoUninitialize();
}

// The progress window's title lines, as they are set.
std::vector<std::string> g_titles;
HHOOK g_titleHook = nullptr;

LRESULT CALLBACK RecordProgressTitle(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
    if (code == HC_ACTION && call->message == WM_SETTEXT
        && GetDlgCtrlID(call->hwnd) == IDC_PROGRESS_TITLE)
        g_titles.push_back((const char*)call->lParam);
    return CallNextHookEx(g_titleHook, code, wParam, lParam);
}

// RunInstallation with every box but the progress window answered OK: its result, the boxes'
// texts in boxes and the progress window's titles in g_titles.
bool RunInstallationAnsweringBoxes(std::vector<std::string>* boxes)
{
    g_titles.clear();
    g_titleHook = SetWindowsHookExA(WH_CALLWNDPROC, RecordProgressTitle, nullptr, GetCurrentThreadId());
    bool installed;
    {
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0 || box == ProgressWindow)
                return;
            boxes->push_back(LookAtBox(box).text);
            Click(box, IDOK);
        });
        installed = RunInstallation();
    }
    UnhookWindowsHookEx(g_titleHook);
    return installed;
}

// The whole sequence over an archive without a title entry and without files, where the
// change monitor's folder would have to be made below a file: the progress window names the
// product "Unknown", the snapshot's failure is told after the folder's own message, and the
// installation still counts as done.
TEST_F(Installation, UntitledArchiveAndAFailedSnapshot)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    StartUiKit();
    EnsureKitClasses();
    InstallArchive* archive = new EngineArchive();
    archive->Directory = new ArchiveDirectory(4, 4);
    SetupArchive = archive;
    ASSERT_TRUE(WriteTextFile(scratch_.path() + "blocked", "a file"));
    ASSERT_TRUE(WriteProductString("ChangeMonitor", "Dir", (scratch_.path() + "blocked\\CHGMON").c_str()));

    std::vector<std::string> boxes;
    bool installed = RunInstallationAnsweringBoxes(&boxes);
    SetupArchive = nullptr;
    Free(archive);
    RemoveProductShortcuts();
    RemoveProductRegistration();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(ProductKey) + "\\ChangeMonitor").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ProductKey);
    CoUninitialize();

    EXPECT_TRUE(installed);
    EXPECT_EQ(g_titles, std::vector<std::string>{"Installing Unknown ..."});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Can''t create directory ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "Error(s) occured while creating snapshot of your system.");
}

// A ReadMe that cannot be read whole stops the installation before its files, with the
// message of a failed installation: nothing is registered, no progress window comes up.
TEST_F(Installation, AFailedReadMeStopsTheInstallationWithItsMessage)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    StartUiKit();
    EnsureKitClasses();
    InstallArchive* archive = new DiskTakenOut();
    archive->Directory = new ArchiveDirectory(4, 4);
    SetupArchive = archive;
    ASSERT_TRUE(WriteTextFile(disk_ + "README.TXT", std::string(200000, 'r')));

    std::vector<std::string> boxes;
    bool installed = RunInstallationAnsweringBoxes(&boxes);
    SetupArchive = nullptr;
    Free(archive);
    std::string uninstall = ReadValue(UninstallKey, "DisplayName");
    RemoveProductShortcuts();
    RemoveProductRegistration();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(ProductKey) + "\\ChangeMonitor").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ProductKey);
    CoUninitialize();

    EXPECT_FALSE(installed);
    EXPECT_EQ(boxes, std::vector<std::string>{"Errors occurs. Installation aborted."});
    EXPECT_TRUE(g_titles.empty()) << "no progress window";
    EXPECT_EQ(uninstall, "<no key>");
    EXPECT_TRUE(FilesIn(target_).empty());
}

} // namespace
