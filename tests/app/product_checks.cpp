// Reading back what an installation of the product left.

#include "product_checks.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include "testbed.h"

// Compares what the registry, the shell's folders and the .lnk files hold with two tables,
// kAppPathPrograms and kShortcuts. The Expect and Remove functions walk the same tables, so an
// entry added there is both checked and cleaned up. The readers report failure as marker texts
// such as "<no key>", which lets a check expect absence with a plain string comparison and shows
// the reason when it fails. RemoveProductRegistration leaves ProductKey in place.
const char ProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo 1.0";

namespace {

const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char* const kAppPathPrograms[] = {"norvo.exe", "hkeeper.exe", "nrvoagnt.exe"};
const char kProgramsSubfolder[] = "Ostrand Norvo\\";

struct Shortcut {
    int folder; // CSIDL_PROGRAMS: in the product's subfolder of it
    const char* title;
    const char* file;
};
// The number of CSIDL_PROGRAMS entries must agree with the file count at the end of
// ExpectProductShortcuts.
const Shortcut kShortcuts[] = {
    {CSIDL_PROGRAMS, "Ostrand Norvo", "norvo.exe"},  {CSIDL_PROGRAMS, "Norvo Agent", "nrvoagnt.exe"},
    {CSIDL_PROGRAMS, "Halt Keeper", "hkeeper.exe"},  {CSIDL_PROGRAMS, "Rescue Kit", "rsckit.exe"},
    {CSIDL_PROGRAMS, "Helpdesk List", "hdlist.hlp"}, {CSIDL_PROGRAMS, "Help", "norvo.hlp"},
    {CSIDL_PROGRAMS, "ReadMe", "readme.txt"},        {CSIDL_STARTUP, "Norvo Agent", "nrvoagnt.exe"},
    {CSIDL_STARTUP, "Halt Keeper", "hkeeper.exe"},
};

std::string ShortcutFolder(int folder)
{
    return SpecialFolder(folder) + (folder == CSIDL_PROGRAMS ? kProgramsSubfolder : "");
}

// Expects dir to end in a backslash, since the pattern is appended directly; a folder that cannot
// be searched counts as 0.
int CountFiles(const std::string& dir)
{
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // This also leaves out the "." and ".." entries.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            count++;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return count;
}

} // namespace

std::string ReadValue(const std::string& keyPath, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return "<no key>";
    // Zero-filled because a REG_SZ value may be stored without its terminator. Data longer than
    // MAX_PATH bytes makes the query fail and reads as "<no value>".
    char value[MAX_PATH] = "";
    DWORD size = sizeof(value);
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "<no value>";
    return type == REG_SZ ? std::string(value) : "<not text>";
}

std::string SpecialFolder(int id)
{
    char path[MAX_PATH] = "";
    // FALSE keeps the shell from creating a missing folder, so looking does not change what is
    // checked.
    if (!SHGetSpecialFolderPathA(nullptr, path, id, FALSE))
        return "";
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string LinkTarget(const std::string& linkPath, std::string* workingDir)
{
    // Stays the result until Load succeeds; on such a failure workingDir is left untouched.
    std::string target = "<unreadable>";
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IShellLinkA, (void**)&link)))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        // IPersistFile takes only wide paths, even beside the ANSI IShellLinkA.
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = "";
            // SLGP_RAWPATH gives the path as stored, with environment variables unexpanded.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            target = text;
            // Cleared so that a failed GetWorkingDirectory yields "" and not the target again.
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH);
            *workingDir = text;
        }
        file->Release();
    }
    link->Release();
    return target;
}

void ExpectProductRegistered(const std::string& targetDir, const std::string& appPath)
{
    EXPECT_EQ(ReadValue(UninstallKey, "DisplayName"), "Ostrand Norvo 1.0");
    EXPECT_EQ(ReadValue(UninstallKey, "UninstallString"), targetDir + "delnorvo.exe");
    for (const char* program : kAppPathPrograms) {
        SCOPED_TRACE(program);
        std::string key = std::string(kAppPaths) + program;
        EXPECT_EQ(ReadValue(key, "Path"), appPath);
        EXPECT_EQ(ReadValue(key, nullptr), targetDir + program);
    }
}

void ExpectNothingRecorded(const std::string& storedHome)
{
    if (storedHome.empty()) {
        EXPECT_EQ(ReadValue(ProductKey, "HomeDir"), "<no key>");
    } else {
        EXPECT_EQ(ReadValue(ProductKey, "HomeDir"), storedHome);
        // "<no value>" rather than "<no key>": the earlier key must still exist, but without a
        // user name written by this run.
        EXPECT_EQ(ReadValue(ProductKey, "UserName"), "<no value>");
    }
    EXPECT_EQ(ReadValue(UninstallKey, "DisplayName"), "<no key>");
    for (const char* program : kAppPathPrograms)
        EXPECT_EQ(ReadValue(std::string(kAppPaths) + program, "Path"), "<no key>") << program;
    EXPECT_EQ(GetFileAttributesA(ShortcutFolder(CSIDL_PROGRAMS).c_str()), INVALID_FILE_ATTRIBUTES);
    // Only Startup links are looked up one by one; the absent Programs subfolder already rules out
    // the others.
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.folder == CSIDL_STARTUP) {
            std::string path = ShortcutFolder(CSIDL_STARTUP) + shortcut.title + ".lnk";
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
        }
}

void RemoveProductRegistration()
{
    // Results are ignored, so keys that are already gone do no harm.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKey);
    for (const char* program : kAppPathPrograms)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kAppPaths) + program).c_str());
}

void ExpectProductShortcuts(const std::string& targetDir)
{
    for (const Shortcut& shortcut : kShortcuts) {
        std::string path = ShortcutFolder(shortcut.folder) + shortcut.title + ".lnk";
        SCOPED_TRACE(path);
        std::string workingDir;
        EXPECT_EQ(LinkTarget(path, &workingDir), targetDir + shortcut.file);
        EXPECT_EQ(workingDir, targetDir);
    }
    // The loop proves that each listed link is there; the count proves that no other file is.
    EXPECT_EQ(CountFiles(ShortcutFolder(CSIDL_PROGRAMS)), 7);
}

void RemoveProductShortcuts()
{
    // The subfolder can go whole, but Startup is shared with other programs, so only the product's
    // links are deleted there by name.
    RemoveTree(ShortcutFolder(CSIDL_PROGRAMS));
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.folder == CSIDL_STARTUP)
            DeleteFileA((ShortcutFolder(CSIDL_STARTUP) + shortcut.title + ".lnk").c_str());
}
