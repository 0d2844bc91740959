// Thin wrappers over the Win32 file, search and disk calls. None shows a message:
// failures come back as false, -1 or a Win32 error code, as each function says.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "paths.h"

// Our MoveFile is the bool wrapper below, not the Win32 macro.
#undef MoveFile

// One directory search. Time and Date form one MS-DOS date-time (date in the high half),
// local time.
struct SearchRecord {
    uint16_t Time;
    uint16_t Date;
    uint32_t Size;
    uint32_t Attributes;
    char Name[MaxPath];
    uint32_t ExcludeAttributes;
    HANDLE Handle; // INVALID_HANDLE_VALUE when no search is open
    WIN32_FIND_DATAA FindData;
};

inline uint32_t DosDateTime(const SearchRecord& record)
{
    return record.Time | (uint32_t)record.Date << 16;
}

// True when the first match of path is not a directory (so a wildcard may match).
bool FileExists(const char* path);

// Read-only and archive entries are always returned; hidden, system, volume label and
// directory entries only when asked for in `attributes`. 0 or the Win32 error code;
// FindFirst closes the search when it fails.
DWORD FindFirst(const char* pattern, DWORD attributes, SearchRecord* record);
DWORD FindNext(SearchRecord* record);
void FindClose(SearchRecord* record);

// Sets only the last-write time, from a local MS-DOS date-time (date in the high half).
DWORD SetFileDosTimeRaw(HANDLE file, uint32_t dosDateTime); // 0 or the Win32 error code
bool SetFileDosTime(HANDLE file, uint32_t dosDateTime);

// root: "C:\" and the like. DiskFree is -1 when the drive cannot be queried (not ready).
int64_t DiskFree(const char* root);
uint64_t DiskSize(const char* root); // 0 when the query fails
// drive: 1 = A, 2 = B, ...; 0 means C.
int64_t DiskFreeOfDrive(int drive);

// True when the two paths name the same file or folder however they are written: each is
// made a full path ("." and ".." resolved, "/" read as "\\") and, where it exists, its short
// form, then compared ignoring the case of a-z and a trailing backslash. False when either
// cannot be made a full path.
bool SamePath(const char* a, const char* b);

bool MoveFile(const char* oldPath, const char* newPath);
// Clears read-only, hidden and system first; true only when the file is gone. A file that
// cannot be deleted gets its attributes back.
bool DeleteFileForced(const char* path);
bool SetAttributes(const char* path, DWORD attributes);

// buffer: a MaxPath buffer holding a directory ending in a backslash, short enough for an
// 8.3 name after it. Appends an upper-case 8.3 name built from name and extension (with its
// dot) that no file has yet, adding a counter to the name as needed. Returns buffer.
char* MakeUniqueName(char* buffer, const char* name, const char* extension);
