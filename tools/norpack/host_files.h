// The few file-system calls norpack makes beyond the kit's streams, for the host (POSIX) and
// for Windows: modification times as MS-DOS date-times, attributes, folders, the terminal.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef _WIN32
const char PathSeparator = '\\';
#else
const char PathSeparator = '/';
#endif

// The file's last modification as a local MS-DOS date-time (dos_time.h for the range).
bool FileModificationDosTime(const char* path, uint32_t* dosDateTime);
// Sets the file's last modification from a local MS-DOS date-time.
bool SetFileModificationDosTime(const char* path, uint32_t dosDateTime);
// Windows: the Win32 attributes as they are. Host: read-only (1) clears the write
// permissions; the others have no host meaning and are left out.
bool ApplyFileAttributes(const char* path, uint16_t attributes);
// True when the folder exists afterwards (it may have been there before).
bool MakeDirectory(const char* path);
// Makes every missing folder of path from its character `from` on (the folders before it
// are taken as given); true when path is a folder afterwards.
bool MakeDirectoryPath(const char* path, size_t from);
bool RemoveFile(const char* path);
bool IsTerminal(FILE* file);
// Absolute on this host: "/x" here; "\x", "/x", "C:..." on Windows.
bool IsAbsolutePath(const char* path);
bool IsDirectory(const char* path);
