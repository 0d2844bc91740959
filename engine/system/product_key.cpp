// The product key's values, the default installation folder and the well-known locations.

#include "settings.h"

#include "resources/resource_ids.h"
#include "setup_dirs.h"
#include "support/strings.h"
#include "ui/messages.h"
#include "ui/texts.h"

char TargetDir[MaxPath];
char UserName[MaxUserText];
char UserCompany[MaxUserText];

static const char kProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
static const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
static const char kWindowsSetupKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
static const char kChangeMonitorSubkey[] = "ChangeMonitor";
static const char kChangeMonitorValue[] = "Dir";

// The product key's path with the subkey, if any. False when it would not fit.
static bool ProductKeyPath(const char* subkey, char* path)
{
    StrCopy(path, kProductKey);
    if (subkey == nullptr)
        return true;
    if (StrLength(path) + 1 + StrLength(subkey) > MaxPath - 1)
        return false;
    StrAppend(StrAppend(path, "\\"), subkey);
    return true;
}

// RegQueryValueEx into buffer, true only for a value that arrived whole and terminated:
// a stored string need not carry its terminator, and one that fills the buffer exactly
// would otherwise be left unterminated.
static bool QueryString(HKEY key, const char* valueName, DWORD size, char* buffer)
{
    DWORD length = size;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, (BYTE*)buffer, &length)
        != ERROR_SUCCESS)
        return false;
    if (length < size) {
        buffer[length] = 0;
        return true;
    }
    return buffer[size - 1] == 0;
}

// One value of a key under HKEY_LOCAL_MACHINE, opened for reading and closed again.
static bool ReadMachineString(const char* keyPath, const char* valueName, DWORD size,
                              char* buffer)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = QueryString(key, valueName, size, buffer);
    RegCloseKey(key);
    return found;
}

bool ReadProductString(const char* subkey, const char* valueName, const char* defaultValue,
                       DWORD size, char* buffer)
{
    if (size == 0)
        return false;
    char path[MaxPath];
    if (valueName != nullptr && ProductKeyPath(subkey, path)
        && ReadMachineString(path, valueName, size, buffer))
        return true;
    StrCopyMax(buffer, defaultValue != nullptr ? defaultValue : "", size - 1);
    return false;
}

bool WriteProductString(const char* subkey, const char* valueName, const char* value)
{
    char path[MaxPath];
    if (!ProductKeyPath(subkey, path))
        return false;
    HKEY key;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, &key);
    if (result == ERROR_FILE_NOT_FOUND) {
        DWORD disposition;
        result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, &key, &disposition);
    }
    if (result != ERROR_SUCCESS)
        return false;
    if (value == nullptr)
        value = "";
    result = RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)value,
                            (DWORD)StrLength(value) + 1);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

void ReadStoredSettings()
{
    ReadProductString(nullptr, "UserName", "", sizeof(UserName), UserName);
    ReadProductString(nullptr, "UserCompany", "", sizeof(UserCompany), UserCompany);
    if (!ReadProductString(nullptr, "HomeDir", "", sizeof(TargetDir), TargetDir))
        DefaultTargetDir(TargetDir);
}

void WriteStoredSettings()
{
    WriteProductString(nullptr, "UserName", UserName);
    WriteProductString(nullptr, "UserCompany", UserCompany);
    WriteProductString(nullptr, "HomeDir", TargetDir);
}

char* DefaultTargetDir(char* path)
{
    // A key without the value (or with one too long) is treated as a missing key.
    if (!ReadMachineString(kWindowsKey, "ProgramFilesDir", MaxPath, path))
        StrCopy(path, "C:\\");
    size_t length = StrLength(path);
    if (length < MaxPath - 1) {
        AddBackslash(path);
        length = StrLength(path);
    }
    LoadText(IDS_DEFAULT_SUBFOLDER, path + length, (int)(MaxPath - length));
    return path;
}

char BootDrive()
{
    char bootDir[MaxPath];
    if (ReadMachineString(kWindowsSetupKey, "BootDir", sizeof(bootDir), bootDir))
        return bootDir[0];
    return 'C';
}

char* StartupFilePath(int kind, char* buffer)
{
    static const char* const kNames[] = {"CONFIG.SYS", "AUTOEXEC.BAT", "SYSTEM.INI", "WIN.INI"};
    buffer[0] = 0;
    if (kind < StartupConfigSys || kind > StartupWinIni)
        return buffer;
    if (kind <= StartupAutoexecBat) {
        buffer[0] = BootDrive();
        StrCopy(buffer + 1, ":\\");
    } else {
        StrCopyMax(buffer, WindowsDir, MaxPath - 1);
    }
    return StrAppendMax(buffer, kNames[kind], MaxPath - 1);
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

bool GetChangeMonitorDir(char* path)
{
    char fallback[MaxPath];
    StrAppendMax(StrCopy(fallback, SourceDir), "CHGMON", sizeof fallback - 1);
    ReadProductString(kChangeMonitorSubkey, kChangeMonitorValue, fallback, MaxPath, path);
    size_t length = StrLength(path);
    if (length > 0 && path[length - 1] == '\\')
        return true;
    if (length + 1 >= MaxPath)
        return false;
    AddBackslash(path);
    return true;
}

bool EnsureChangeMonitorDir(char* path)
{
    char directory[MaxPath];
    if (!GetChangeMonitorDir(directory))
        return false;
    if (!DirectoryExists(directory)) {
        RemoveBackslash(directory);
        if (CreateDirectoryPath(directory, false, true) != 1)
            return false;
        WriteProductString(kChangeMonitorSubkey, kChangeMonitorValue, directory);
        AddBackslash(directory);
    }
    if (path != nullptr)
        StrCopy(path, directory);
    return true;
}
