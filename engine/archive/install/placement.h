// Where extracted files go and how they get there: destinations, the version decision, files
// in use replaced at the next Windows start, the free-space check, and the change monitor's
// data directory.
#pragma once

#include "install_archive.h"

// The entry's destination path into buffer (MaxPath bytes): the folder of its destination
// kind (TargetDir, WindowsDir, SystemDir) followed by its Name, or the Name alone for a full
// path. Returns buffer, or null when the path does not fit, a relative Name would leave its
// folder (a drive, a leading backslash, a ".." part) or a full-path Name is not "X:\..." or
// "\\SERVER\...".
char* ResolveDestination(InstallArchive& archive, const ArchiveEntry* entry, char* buffer);

// Extracts the file entry called name. True on success, and when an installed file with a
// version that is not older stays; false after Cancel, a damaged or unreadable entry, a
// destination that cannot be written, or no free name for a file in use. A failed file
// stays as far as it was written. Shows no message of its own (disk prompts aside).
bool Extract(InstallArchive& archive, const char* name);
// Extract for every file entry in directory order, stopping at the first failure.
bool ExtractAll(InstallArchive& archive);

// True when every destination drive has room for what goes there. Asks whether to go on past
// a drive that is not ready (No: false) and reports a drive that is too small (false), both
// through the archive's Message hook.
bool CheckDiskSpace(InstallArchive& archive);

// For an existing file that cannot be deleted: picks NAME.000 ... NAME.999 beside it (8.3
// form), adds "NUL=<file>" and "<file>=<new name>" to [Rename] of wininit.ini, and rewrites
// path (MaxPath bytes) to the new name. False, with nothing written, when no name is free or
// the file's short name cannot be had.
bool ScheduleReplacement(char* path);

// The change monitor's data directory, with a trailing backslash, into path (MaxPath bytes):
// the product key's ChangeMonitor\Dir, or SourceDir + "CHGMON". False when it has no room
// for the backslash.
bool GetChangeMonitorDir(char* path);
// The same directory, created with its parents when missing (and then recorded in the
// product key); errors are shown. path may be null. False when it cannot be created.
bool EnsureChangeMonitorDir(char* path);
