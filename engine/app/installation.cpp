// The installation sequence: one pass, on the main thread, with the wizard hidden.

#include "installation.h"

#include <windows.h>

#include <shlobj.h>

#include "engine_main.h"
#include "extraction/install_archive.h"
#include "extraction/placement.h"
#include "objects/file_stream.h"
#include "resources/resource_ids.h"
#include "shell_links.h"
#include "snapshot/state_store.h"
#include "support/files.h"
#include "support/strings.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/texts.h"

// Runs the installation from stored settings to first snapshot. RunInstallation calls
// InstallProduct, which saves the wizard's values, copies the loose file and extracts the archive
// under the progress window; the registry entries and shortcuts follow only after a complete
// extraction. SetupArchive is shared with the main block, which opens it before the wizard and
// frees it afterwards, so it must be set before RunInstallation is called. Target paths are made
// by plain joining, which relies on TargetDir ending in a backslash.
InstallArchive* SetupArchive = nullptr;

namespace {

enum { ProgressTitleSize = 301 };

// Copied from the disk itself rather than from the archive.
const char kLooseFiles[] = "README.TXT\0";

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo 1.0";
// Ends in a backslash because RegisterProduct appends the program's file name directly to it.
const char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Both members are string-table ids: title becomes the name of the .lnk file, and file is the name
// appended to TargetDir to form the link's target.
struct Shortcut {
    UINT title;
    UINT file;
};
const Shortcut kProgramShortcuts[] = {
    {IDS_LINK_NORVO, IDS_FILE_NORVO},         {IDS_LINK_AGENT, IDS_FILE_AGENT},
    {IDS_LINK_HALT_KEEPER, IDS_FILE_HALT_KEEPER}, {IDS_LINK_RESCUE_KIT, IDS_FILE_RESCUE_KIT},
    {IDS_LINK_HELPDESK, IDS_FILE_HELPDESK},   {IDS_LINK_HELP, IDS_FILE_HELP},
    {IDS_LINK_README, IDS_FILE_README},
};
const Shortcut kStartupShortcuts[] = {
    {IDS_LINK_AGENT, IDS_FILE_AGENT},
    {IDS_LINK_HALT_KEEPER, IDS_FILE_HALT_KEEPER},
};
// The programs with an App Paths key, in the order they are registered.
const UINT kRegisteredPrograms[] = {IDS_FILE_NORVO, IDS_FILE_HALT_KEEPER, IDS_FILE_AGENT};

// The disk's file into TargetDir through a pending file (placement.h): a read that fails (a
// removed disk, a bad sector) keeps nothing, and an older copy stays as it was. True when the
// copy is in place, or when the file cannot be opened (it is skipped).
bool CopyLooseFile(InstallArchive& archive, const char* name)
{
    char source[MaxPath], target[MaxPath];
    StrCopy(source, SourceDir);
    StrAppendMax(source, name, MaxPath - 1);
    StrCopy(target, TargetDir);
    StrAppendMax(target, name, MaxPath - 1);
    FileStream* input = archive.OpenSource(source);
    bool done = true;
    if (input->Status == StreamOk) {
        int32_t size = input->GetSize();
        PendingFile pending;
        done = size >= 0 && BeginPendingFile(target, &pending);
        if (done) {
            FileStream* output = archive.CreateDestination(pending.Scratch);
            done = output->Status == StreamOk
                && output->CopyFrom(*input, (uint32_t)size) == (uint32_t)size
                && input->Status == StreamOk && output->Status == StreamOk;
            Free(output);
            if (done)
                done = PlacePendingFile(archive, pending);
            else
                DiscardPendingFile(pending);
        }
    }
    Free(input);
    return done;
}

// A REG_SZ value; the length counts the terminating zero.
void SetStringValue(HKEY key, const char* name, const char* value)
{
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)StrLength(value) + 1);
}

// RegCreateKeyEx also opens a key that already exists, so installing again overwrites the values
// in place. The caller owns the key, and must close it, only when the result is true.
bool CreateKey(const char* path, HKEY* key)
{
    DWORD disposition;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE, nullptr, key, &disposition)
        == ERROR_SUCCESS;
}

// TargetDir followed by the text of string id (cut to a path).
void InTargetDir(UINT id, char* path)
{
    StrCopy(path, TargetDir);
    // The text is loaded straight behind the folder, into what is left of the buffer: with
    // "C:\Norvo\" the length is 9, so 251 of the 260 bytes remain for the name and its terminator.
    size_t length = StrLength(path);
    LoadText(id, path + length, (int)(MaxPath - length));
}

bool InstallProduct()
{
    WriteStoredSettings();
    if (!CopyLooseFiles(*SetupArchive)) {
        ShowError(TextId(IDS_INSTALL_FAILED), nullptr);
        return false;
    }

    char title[ProgressTitleSize];
    MessageArg name = (MessageArg)SetupArchive->Title();
    FormatMessageText(title, sizeof(title), TextId(IDS_INSTALLING), &name);
    OpenProgress(nullptr, title);
    // The slide panel shows the copying picture from the first percentage on.
    SendMessageA(BackgroundWindow, UM_SETVALUE, 0, MAKELPARAM(IDB_SLIDE_COPYING, 1));
    SetProgressRange(0, (int32_t)SetupArchive->TotalSize());
    bool done = ExtractAll(*SetupArchive) && !CancelRequested;
    SendMessageA(BackgroundWindow, UM_SETVALUE, 0, (LPARAM)-1);
    CloseProgress();
    SetupArchive->CloseVolume();

    if (!done) {
        ShowError(TextId(CancelRequested ? IDS_INSTALL_CANCELLED : IDS_INSTALL_FAILED), nullptr);
        return false;
    }
    RegisterProduct();
    CreateProductShortcuts();
    return true;
}

} // namespace

bool ShortcutFolder(int folderId, UINT subfolder, char* path)
{
    char folder[MaxPath], name[MaxPath] = "";
    if (!GetSpecialFolderPath(folderId, folder))
        return false;
    if (subfolder != 0)
        LoadText(subfolder, name, sizeof(name));
    size_t length = StrLength(folder);
    // The test for length 0 comes first so that folder[length - 1] never reads in front of the
    // buffer.
    bool slash = length == 0 || folder[length - 1] != '\\';
    // The sum is checked before path is written. A folder of 250 characters without a backslash
    // leaves room for a name of 8 (250 + 1 + 8 = 259); a name of 9 is refused.
    if (length + (slash ? 1 : 0) + StrLength(name) > MaxPath - 1)
        return false;
    StrCopy(path, folder);
    if (slash)
        AddBackslash(path);
    StrAppend(path, name);
    return true;
}

bool CopyLooseFiles(InstallArchive& archive)
{
    bool copied = true;
    char pattern[MaxPath];
    StrCopy(pattern, SourceDir);
    StrAppendMax(pattern, "*.*", MaxPath - 1);
    SearchRecord record;
    // A ReadMe that is hidden or system on the disk is copied all the same: its shortcut
    // points at the copy.
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (DWORD error = FindFirst(pattern, attributes, &record); error == 0;
         error = FindNext(&record)) {
        if (!(record.Attributes & FILE_ATTRIBUTE_DIRECTORY)
            && InStringList(record.Name, kLooseFiles))
            copied = CopyLooseFile(archive, record.Name) && copied;
    }
    FindClose(&record);
    return copied;
}

void RegisterProduct()
{
    HKEY key;
    if (CreateKey(kUninstallKey, &key)) {
        char text[MaxPath];
        SetStringValue(key, "DisplayName", LoadText(IDS_UNINSTALL_NAME, text, sizeof(text)));
        // text is used again here, which is possible because the display name has already been
        // written to the registry.
        InTargetDir(IDS_UNINSTALL_PROGRAM, text);
        SetStringValue(key, "UninstallString", text);
        RegCloseKey(key);
    }

    for (UINT program : kRegisteredPrograms) {
        char keyPath[MaxPath];
        StrCopy(keyPath, kAppPathsKey);
        size_t length = StrLength(keyPath);
        LoadText(program, keyPath + length, (int)(MaxPath - length));
        // A key that cannot be created costs only its own program; the loop goes on with the next
        // one.
        if (!CreateKey(keyPath, &key))
            continue;
        char folder[MaxPath];
        StrCopy(folder, TargetDir);
        // folder serves twice: first as the directory without its trailing backslash for "Path",
        // then as the program's full path for the key's default value, which a null name selects.
        // Windows starts the program from that default value.
        SetStringValue(key, "Path", RemoveBackslash(folder));
        InTargetDir(program, folder);
        SetStringValue(key, nullptr, folder);
        RegCloseKey(key);
    }
}

void CreateProductShortcuts()
{
    char folder[MaxPath];
    if (ShortcutFolder(CSIDL_PROGRAMS, IDS_PROGRAMS_SUBFOLDER, folder)) {
        for (const Shortcut& shortcut : kProgramShortcuts)
            CreateShortcut(folder, TextId(shortcut.title), TextId(shortcut.file));
    }
    // Subfolder 0 puts these links directly into Startup, where the shell runs them at logon.
    if (ShortcutFolder(CSIDL_STARTUP, 0, folder)) {
        for (const Shortcut& shortcut : kStartupShortcuts)
            CreateShortcut(folder, TextId(shortcut.title), TextId(shortcut.file));
    }
}

bool RunInstallation()
{
    bool installed = InstallProduct();
    if (installed && !TakeSnapshot(TargetDir))
        ShowError(TextId(IDS_SNAPSHOT_FAILED), nullptr);
    return installed;
}
