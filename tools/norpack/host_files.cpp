// File-system calls over the C library, which both hosts have; the few that differ are
// chosen here and nowhere else.

#include "host_files.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <string>

#include "dos_time.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <unistd.h>
#include <utime.h>
#endif

bool FileModificationDosTime(const char* path, uint32_t* dosDateTime)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return false;
    time_t modified = status.st_mtime;
    const struct tm* local = localtime(&modified);
    if (local == nullptr)
        return false;
    *dosDateTime = DosDateTimeFromTm(*local);
    return true;
}

bool SetFileModificationDosTime(const char* path, uint32_t dosDateTime)
{
    struct tm local;
    if (!TmFromDosDateTime(dosDateTime, &local))
        return false;
    time_t when = mktime(&local);
    if (when == (time_t)-1)
        return false;
#ifdef _WIN32
    struct _utimbuf times = {when, when};
    return _utime(path, &times) == 0;
#else
    struct utimbuf times = {when, when};
    return utime(path, &times) == 0;
#endif
}

bool ApplyFileAttributes(const char* path, uint16_t attributes)
{
#ifdef _WIN32
    return SetFileAttributesA(path, attributes) != 0;
#else
    if ((attributes & 1) == 0)
        return true;
    struct stat status;
    return stat(path, &status) == 0
        && chmod(path, status.st_mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

bool MakeDirectory(const char* path)
{
#ifdef _WIN32
    int made = _mkdir(path);
#else
    int made = mkdir(path, 0777);
#endif
    if (made == 0)
        return true;
    struct stat status;
    return errno == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RemoveFile(const char* path)
{
#ifdef _WIN32
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
#endif
    return remove(path) == 0;
}

bool IsTerminal(FILE* file)
{
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

bool IsAbsolutePath(const char* path)
{
#ifdef _WIN32
    return path[0] == '\\' || path[0] == '/' || (path[0] != 0 && path[1] == ':');
#else
    return path[0] == '/';
#endif
}

bool IsDirectory(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeDirectoryPath(const char* path, size_t from)
{
    std::string text = path;
    for (size_t i = from; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            std::string part = text.substr(0, i);
            // "C:" is a drive, not a folder to make.
            if (!part.empty() && part.back() != ':' && !IsDirectory(part.c_str())
                && !MakeDirectory(part.c_str()))
                return false;
        }
    }
    return IsDirectory(path) || text.empty();
}
