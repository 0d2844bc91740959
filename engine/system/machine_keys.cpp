// Reading string values of keys under HKEY_LOCAL_MACHINE.

#include "machine_keys.h"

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

bool ReadMachineString(const char* keyPath, const char* valueName, DWORD size, char* buffer)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = QueryString(key, valueName, size, buffer);
    RegCloseKey(key);
    return found;
}
