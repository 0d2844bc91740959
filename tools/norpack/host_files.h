// The few file-system calls norpack makes beyond the kit's streams, for the host (POSIX) and
// for Windows: modification times as MS-DOS date-times, attributes, folders, the terminal.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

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
// Removes a file; never a folder.
bool RemoveFile(const char* path);
// A regular file, not a folder nor (on the host) a symbolic link or a device.
bool IsRegularFile(const char* path);
// Gives the file at from the name to, replacing a file there.
bool RenameFile(const char* from, const char* to);
// path when something has that name; otherwise path with its last component in lower case,
// then in upper case, when that exists (files copied from a floppy to a case-sensitive file
// system); otherwise path as given.
std::string PathInExistingCase(const std::string& path);
bool IsTerminal(FILE* file);
// Absolute on this host: "/x" here; "\x", "/x", "C:..." on Windows.
bool IsAbsolutePath(const char* path);
bool IsDirectory(const char* path);
// Anything by that name: a file, a folder, a link (even a dangling one).
bool PathExists(const std::string& path);
