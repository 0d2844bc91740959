// The product's registry key: its values, the stored settings of the wizard, and the default
// installation folder proposed when none is stored.
#pragma once

#include <windows.h>

// The product key is HKEY_LOCAL_MACHINE\Software\Ostrand\Norvo\Version 1.0, or the subkey of
// it that is named. Both functions close the key again in every case.
//
// True when the value was read into buffer (size bytes, terminated). Otherwise - the key or
// value is missing, the value does not fit, valueName is null - buffer gets defaultValue, cut
// to size - 1 characters, and the result is false.
bool ReadProductString(const char* subkey, const char* valueName, const char* defaultValue,
                       DWORD size, char* buffer);
// Sets a REG_SZ value (null is written as ""), creating the key when it does not exist yet.
// False when the key could be neither opened nor created, or the value was not set.
bool WriteProductString(const char* subkey, const char* valueName, const char* value);

// UserName, UserCompany and TargetDir (setup_state.h) from the product key, in this order; a
// missing folder becomes DefaultTargetDir. Called once before the wizard.
void ReadStoredSettings();
// UserName, UserCompany, TargetDir into the product key, in this order; failures are ignored.
void WriteStoredSettings();

// The program files folder (C:\ when the system names none) followed by string 24130,
// "Ostrand Norvo\", cut to the room left. path: MaxPath bytes. Returns path.
char* DefaultTargetDir(char* path);
