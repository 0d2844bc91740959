// Special folder paths, shortcut files and the folder browser, over the shell's COM and
// item-list interfaces.

#include "shell_links.h"

#include <objbase.h>
#include <shlobj.h>

#include "support/files.h"
#include "support/paths.h"
#include "support/strings.h"
#include "system/drives.h"
#include "system/setup_state.h"
#include "ui/createdir.h"
#include "ui/texts.h"

namespace {

enum {
    // Return only file-system folders, stay out of network domains, and accept the
    // file-system ancestors of a selection (drives under My Computer).
    BrowseFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_RETURNFSANCESTORS,
};

// Item lists come from the shell's task allocator and go back to it.
void FreeItemList(LPITEMIDLIST list)
{
    if (list == nullptr)
        return;
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(CoGetMalloc(MEMCTX_TASK, &allocator)) && allocator != nullptr) {
        allocator->Free(list);
        allocator->Release();
    }
}

// Appends a string-table text or a text to path (MaxPath bytes). False, with path as it
// was, when the whole would not fit: a name cut short would be another file.
bool AppendMessage(char* path, MessageRef text)
{
    char loaded[MaxPath];
    if (IsTextId(text))
        text = LoadText(IdOfText(text), loaded, sizeof(loaded));
    if (StrLength(path) + StrLength(text) > MaxPath - 1)
        return false;
    StrAppend(path, text);
    return true;
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data)
{
    // Open the browser on the folder the user has already typed.
    if (message == BFFM_INITIALIZED)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

} // namespace

bool GetSpecialFolderPath(int folderId, char* buffer)
{
    buffer[0] = 0;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folderId, &list)) || list == nullptr)
        return false;
    bool found = SHGetPathFromIDListA(list, buffer) != FALSE;
    FreeItemList(list);
    return found;
}

bool CreateShellLink(const char* linkPath, const char* target, const char* description,
                     const char* arguments, WORD hotkey, const char* iconPath, int iconIndex,
                     int showCommand, const char* workingDir)
{
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IShellLinkA, (void**)&link)))
        return false;
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        link->Release();
        return false;
    }

    WCHAR widePath[MaxPath];
    if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MaxPath) == 0)
        widePath[0] = 0;

    link->SetPath(target != nullptr ? target : "");
    link->SetDescription(description != nullptr ? description : "");
    link->SetArguments(arguments != nullptr ? arguments : "");
    link->SetHotkey(hotkey);
    link->SetIconLocation(iconPath != nullptr ? iconPath : "", iconIndex);
    link->SetShowCmd(showCommand);
    link->SetWorkingDirectory(workingDir != nullptr ? workingDir : "");

    bool saved = widePath[0] != 0 && SUCCEEDED(file->Save(widePath, TRUE));
    file->Release();
    link->Release();
    return saved;
}

bool CreateShortcut(const char* folder, MessageRef title, MessageRef file)
{
    char linkPath[MaxPath], target[MaxPath];
    StrCopyMax(linkPath, folder, MaxPath - 1);
    StrCopyMax(target, TargetDir, MaxPath - 1);
    if (!AppendMessage(linkPath, title) || !AppendMessage(linkPath, ".lnk")
        || !AppendMessage(target, file))
        return false;
    if (!DirectoryExists(folder) && CreateDirectoryPath(folder, false, false) != 1)
        return false;

    // DeleteFileForced clears read-only first, so an old read-only link is replaced too.
    if (FileExists(linkPath))
        DeleteFileForced(linkPath);

    return CreateShellLink(linkPath, target, nullptr, nullptr, 0, nullptr, 0, 0, TargetDir);
}

bool BrowseForFolder(HWND owner, const char* title, char* buffer, int size)
{
    if (size < 3) // room for at least one character and the backslash
        return false;
    RemoveBackslash(buffer);

    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root)))
        root = nullptr;

    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.lpszTitle = title;
    info.ulFlags = BrowseFlags;
    info.lpfn = BrowseCallback;
    info.lParam = (LPARAM)buffer;
    LPITEMIDLIST chosenList = SHBrowseForFolderA(&info);

    char path[MaxPath];
    bool chosen = chosenList != nullptr && SHGetPathFromIDListA(chosenList, path);
    if (chosen) {
        StrCopyMax(buffer, path, (size_t)size - 2);
        AddBackslash(buffer);
    }
    FreeItemList(chosenList);
    FreeItemList(root);
    return chosen;
}
