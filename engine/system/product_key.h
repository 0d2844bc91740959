// The product's settings in its registry key, the default installation folder, the change
// monitor's data directory, and the small helpers that tell the rest of the engine the boot
// drive, the start-up files, the kind of drive a path lies on and whether a directory exists.
#pragma once

#include <stddef.h>
#include <windows.h>

#include "support/paths.h"

enum {
    MaxUserText = 53, // buffer of UserName and UserCompany: at most 52 characters
};

// The wizard's values; ReadStoredSettings fills them, WriteStoredSettings stores them.
extern char TargetDir[MaxPath]; // the installation folder, with a trailing backslash
extern char UserName[MaxUserText];
extern char UserCompany[MaxUserText];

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

// UserName, UserCompany and TargetDir from the product key, in this order; a missing folder
// becomes DefaultTargetDir. Called once before the wizard.
void ReadStoredSettings();
// UserName, UserCompany, TargetDir into the product key, in this order; failures are ignored.
void WriteStoredSettings();

// The program files folder (C:\ when the system names none) followed by string 24130,
// "Ostrand Norvo\". path: MaxPath bytes. Returns path.
char* DefaultTargetDir(char* path);

// The boot drive's letter from the system's setup key; 'C' when it cannot be read.
char BootDrive();

// The start-up files the snapshot copies.
enum StartupFileKind {
    StartupConfigSys = 0,   // CONFIG.SYS in the boot drive's root
    StartupAutoexecBat = 1, // AUTOEXEC.BAT in the boot drive's root
    StartupSystemIni = 2,   // SYSTEM.INI in the Windows directory
    StartupWinIni = 3,      // WIN.INI in the Windows directory
};
// The file's full path into buffer (MaxPath bytes); an unknown kind gives "". Returns buffer.
char* StartupFilePath(int kind, char* buffer);

enum { MaxDriveRoot = 128 }; // the part of a path DriveTypeOfPath looks at, terminator included
// The root DriveTypeOfPath asks about: '\\SERVER\SHARE' for '\\SERVER\SHARE\DIR' (the whole
// text when the share's or the server's closing backslash is missing), else the first three
// characters. root: MaxDriveRoot bytes. Returns root.
char* DriveRootOfPath(const char* path, char* root);
// GetDriveType of the path's root (DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR, DRIVE_REMOVABLE ...).
UINT DriveTypeOfPath(const char* path);

// A drive root ("C:\", three characters or fewer) exists when its drive type is above
// DRIVE_NO_ROOT_DIR; a longer path, with or without its trailing backslash, when it names a
// directory. A path longer than 259 characters names none.
bool DirectoryExists(const char* path);

// The change monitor's data directory, with a trailing backslash, into path (MaxPath bytes):
// the product key's ChangeMonitor\Dir, or SourceDir + "CHGMON". False when it has no room
// for the backslash.
bool GetChangeMonitorDir(char* path);
// The same directory, created with its parents when missing (and then recorded in the
// product key); errors are shown. path may be null. False when it cannot be created.
bool EnsureChangeMonitorDir(char* path);
