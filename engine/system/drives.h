// The boot drive, the kind of drive a path lies on, and whether a directory exists.
#pragma once

#include <windows.h>

// The boot drive's letter from the system's setup key; 'C' when it cannot be read.
char BootDrive();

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
