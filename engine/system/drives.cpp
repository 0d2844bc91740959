// The boot drive, drive types and the existence of directories.

#include "drives.h"

#include "machine_keys.h"
#include "support/paths.h"
#include "support/strings.h"

static const char kWindowsSetupKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";

char BootDrive()
{
    char bootDir[MaxPath];
    if (ReadMachineString(kWindowsSetupKey, "BootDir", sizeof(bootDir), bootDir))
        return bootDir[0];
    return 'C';
}

char* DriveRootOfPath(const char* path, char* root)
{
    StrCopyMax(root, path, MaxDriveRoot - 1);
    if (root[0] == '\\' && root[1] == '\\') {
        char* afterServer = StrFindChar(root + 2, '\\');
        char* afterShare = afterServer != nullptr ? StrFindChar(afterServer + 1, '\\') : nullptr;
        if (afterShare != nullptr)
            *afterShare = 0;
    } else if (StrLength(root) > 3) {
        root[3] = 0;
    }
    return root;
}

UINT DriveTypeOfPath(const char* path)
{
    char root[MaxDriveRoot];
    return GetDriveTypeA(DriveRootOfPath(path, root));
}

bool DirectoryExists(const char* path)
{
    size_t length = StrLength(path);
    if (length <= 3)
        return DriveTypeOfPath(path) > DRIVE_NO_ROOT_DIR;
    if (length > MaxPath - 1)
        return false; // a cut copy could name another, existing folder
    char dir[MaxPath];
    StrCopy(dir, path);
    RemoveBackslash(dir);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(dir, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
