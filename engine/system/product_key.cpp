// The product key's values, the stored settings and the default installation folder.

#include "product_key.h"

#include "machine_keys.h"
#include "resources/resource_ids.h"
#include "setup_state.h"
#include "support/strings.h"

static const char kProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
static const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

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
    // The program's own string table, as the kit reads it; there is always room for the
    // terminator, and a missing string leaves the folder as it is.
    char* rest = path + length;
    rest[0] = 0;
    LoadStringA(GetModuleHandleA(nullptr), IDS_DEFAULT_SUBFOLDER, rest, (int)(MaxPath - length));
    return path;
}
