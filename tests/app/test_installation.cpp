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
#include "testbed.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo 1.0";
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const kPrograms[] = {"norvo.exe", "hkeeper.exe", "nrvoagnt.exe"};

std::string ReadValue(const std::string& keyPath, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return "<no key>";
    char value[MAX_PATH] = "";
    DWORD size = sizeof(value);
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "<no value>";
    return type == REG_SZ ? std::string(value) : "<not text>";
}

void RemoveProductKeys()
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    for (const char* program : kPrograms)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kAppPaths) + program).c_str());
}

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

std::string SpecialFolder(int id)
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, id, FALSE);
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string LinkTarget(const std::string& linkPath, std::string* workingDir)
{
    std::string target = "<unreadable>";
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IShellLinkA, (void**)&link)))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = "";
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            target = text;
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH);
            *workingDir = text;
        }
        file->Release();
    }
    link->Release();
    return target;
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
        RemoveProductKeys();
        lstrcpyA(TargetDir, c.targetDir);
        RegisterProduct();
        EXPECT_EQ(ReadValue(kUninstallKey, "DisplayName"), "Ostrand Norvo 1.0");
        EXPECT_EQ(ReadValue(kUninstallKey, "UninstallString"),
                  std::string(c.targetDir) + "delnorvo.exe");
        for (const char* program : kPrograms) {
            SCOPED_TRACE(program);
            std::string key = std::string(kAppPaths) + program;
            EXPECT_EQ(ReadValue(key, "Path"), c.path);
            EXPECT_EQ(ReadValue(key, nullptr), std::string(c.targetDir) + program);
        }
    }
    RemoveProductKeys();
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

    struct Link {
        std::string folder;
        const char* title;
        const char* file;
    };
    const Link links[] = {
        {programs, "Ostrand Norvo", "norvo.exe"}, {programs, "Norvo Agent", "nrvoagnt.exe"},
        {programs, "Halt Keeper", "hkeeper.exe"}, {programs, "Rescue Kit", "rsckit.exe"},
        {programs, "Helpdesk List", "hdlist.hlp"}, {programs, "Help", "norvo.hlp"},
        {programs, "ReadMe", "readme.txt"},        {startup, "Norvo Agent", "nrvoagnt.exe"},
        {startup, "Halt Keeper", "hkeeper.exe"},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.folder + link.title);
        std::string workingDir;
        EXPECT_EQ(LinkTarget(link.folder + link.title + ".lnk", &workingDir),
                  target_ + link.file);
        EXPECT_EQ(workingDir, target_);
    }
    EXPECT_EQ(FileNames(programs).size(), 7u);
    EXPECT_EQ(FileNames(startup).size(), startupBefore.size() + 2);

    RemoveTree(programs);
    DeleteFileA((startup + "Norvo Agent.lnk").c_str());
    DeleteFileA((startup + "Halt Keeper.lnk").c_str());
    CoUninitialize();
}

} // namespace
