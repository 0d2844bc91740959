// How extracted files get to their destinations (ResolveDestination, install_archive.h): the
// version decision, files in use replaced at the next Windows start, and the free-space check.
#pragma once

#include "install_archive.h"

// Extracts the file entry called name. True on success, and when an installed file with a
// version that is not older stays; false after Cancel, a damaged or unreadable entry, a
// destination that cannot be written, no free scratch name, or a file in use that cannot be
// scheduled. The file is written as a pending file (below): whatever fails, the file at the
// destination stays as it was and no scratch file is left. Shows no message of its own but
// the disk prompts and IDS_REPLACEMENT_PATH_TOO_LONG.
bool Extract(InstallArchive& archive, const char* name);
// Extract for every file entry in directory order, stopping at the first failure.
bool ExtractAll(InstallArchive& archive);

// True when every destination drive has room for what goes there. Asks whether to go on past
// a drive that is not ready (No: false) and reports a drive that is too small (false), both
// through the archive's Message hook.
bool CheckDiskSpace(InstallArchive& archive);

// A file the setup writes where the system or the user reads it never stands there half
// written: its bytes go to a scratch name beside it, and only the whole file, closed, dated
// and with its attributes, takes the destination's name. Until then the old file stays as it
// was (bytes, attributes, time).
struct PendingFile {
    char Path[MaxPath];      // the destination
    char Installed[MaxPath]; // the 8.3 form of the file there; empty when there was none
    char Scratch[MaxPath];   // where the bytes go: NAME.000 ... NAME.999 beside Path
};
// Chooses the scratch name: the first of NAME.000 ... NAME.999 that nothing has, NAME being
// the installed file's 8.3 name without its extension (so that wininit.ini can name it), or
// the destination's own name when nothing is there. False when no name is free, the path
// does not fit, or a folder stands at the destination.
bool BeginPendingFile(const char* path, PendingFile* file);
// The whole scratch file takes the destination's name: the old file is deleted (its
// attributes cleared first) and the scratch file renamed. When the old file cannot be deleted
// (in use), the two [Rename] lines have Windows do it at its next start and RestartNeeded is
// set; a line that would not fit whole is refused with IDS_REPLACEMENT_PATH_TOO_LONG through
// the archive's MessageWithFile. False when the file could not be placed nor scheduled: the
// scratch file is then removed and the old file is as it was.
bool PlacePendingFile(InstallArchive& archive, const PendingFile& file);
// Removes the scratch file of a copy that failed.
void DiscardPendingFile(const PendingFile& file);

// For an existing file at path: its 8.3 form into shortPath and the first free name of
// NAME.000 ... NAME.999 beside it into candidate (both MaxPath bytes). False when no name is
// free or the file's short name cannot be had.
bool ChooseReplacementName(const char* path, char* shortPath, char* candidate);
// Adds "NUL=<shortPath>" and "<shortPath>=<candidate>" to [Rename] of wininit.ini, both in one
// rewrite: true when both are there, false when neither is. Windows deletes the old file and
// moves the new one into its place at its next start, so the new file must be complete before
// this is called.
bool ScheduleReplacement(const char* shortPath, const char* candidate);
