// Where extracted files go and how they get there: destinations, the version decision, files
// in use replaced at the next Windows start, and the free-space check.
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
// stays as far as it was written, except the new file of an in-use one: that is written
// completely before its replacement is scheduled, and removed when anything fails, so a
// failure leaves wininit.ini without a line for it. Shows no message of its own (disk
// prompts aside).
bool Extract(InstallArchive& archive, const char* name);
// Extract for every file entry in directory order, stopping at the first failure.
bool ExtractAll(InstallArchive& archive);

// True when every destination drive has room for what goes there. Asks whether to go on past
// a drive that is not ready (No: false) and reports a drive that is too small (false), both
// through the archive's Message hook.
bool CheckDiskSpace(InstallArchive& archive);

// For an existing file at path that cannot be deleted: its 8.3 form into shortPath and the
// first free name of NAME.000 ... NAME.999 beside it into candidate (both MaxPath bytes).
// False when no name is free or the file's short name cannot be had.
bool ChooseReplacementName(const char* path, char* shortPath, char* candidate);
// Adds "NUL=<shortPath>" and "<shortPath>=<candidate>" to [Rename] of wininit.ini, both in one
// rewrite: true when both are there, false when neither is. Windows deletes the old file and
// moves the new one into its place at its next start, so the new file must be complete before
// this is called.
bool ScheduleReplacement(const char* shortPath, const char* candidate);
