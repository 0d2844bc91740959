// Values of keys under HKEY_LOCAL_MACHINE, as the system layer reads them: the product key,
// Windows' own keys. For the layer's own files.
#pragma once

#include <windows.h>

// One REG_SZ value of the key at keyPath, opened for reading and closed again. True only
// for a value that arrived whole and terminated in buffer (size bytes); a missing key or
// value, or one that does not fit, gives false and leaves buffer undefined.
bool ReadMachineString(const char* keyPath, const char* valueName, DWORD size, char* buffer);
