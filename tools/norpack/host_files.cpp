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

// Puts the C library's and Windows' file calls behind functions that mostly answer with a plain
// bool, so a caller learns that a call failed but not why. No state is kept between calls. The
// larger functions build on the smaller: MakeDirectoryPath on IsDirectory and MakeDirectory,
// PathInExistingCase on PathExists. On POSIX, stat is used where a link should count as its target
// and lstat where the link itself matters.
bool FileModificationDosTime(const char* path, uint32_t* dosDateTime)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return false;
    time_t modified = status.st_mtime;
    // localtime returns a buffer that the C library reuses, so the fields are converted at once
    // and the pointer is not kept.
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
    // mktime reads the fields as local time, the counterpart of localtime above, and reports a
    // time it cannot represent as -1.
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
    // Without the read-only bit the file is not touched or even looked up, and the call succeeds.
    if ((attributes & 1) == 0)
        return true;
    // The present mode is needed because chmod sets all permissions at once: 0664 becomes 0444.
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
    // EEXIST is also the answer when a file has that name, so stat decides. errno is tested first,
    // before stat can change it.
    return errno == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RemoveFile(const char* path)
{
#ifdef _WIN32
    // DeleteFileA refuses a read-only file, so the attributes are reset first; the result of the
    // deletion alone decides.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path) != 0;
#else
    return unlink(path) == 0; // remove() would take an empty folder too
#endif
}

bool IsRegularFile(const char* path)
{
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
#else
    struct stat status;
    return lstat(path, &status) == 0 && S_ISREG(status.st_mode);
#endif
}

bool RenameFile(const char* from, const char* to)
{
#ifdef _WIN32
    // MoveFileExA does not replace a read-only file, so the target's attributes are reset first,
    // and only when it is a regular file.
    if (IsRegularFile(to))
        SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from, to) == 0;
#endif
}

bool PathExists(const std::string& path)
{
#ifdef _WIN32
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
#endif
}

std::string PathInExistingCase(const std::string& path)
{
    if (PathExists(path))
        return path;
    size_t name = path.find_last_of(PathSeparator == '/' ? "/" : "\\/:");
    name = name == std::string::npos ? 0 : name + 1;
    // "Setup.i01" is tried as "setup.i01", then as "SETUP.I01". The folders before it keep their
    // case, and other mixed spellings are not searched for.
    for (int upper = 0; upper < 2; upper++) {
        std::string other = path;
        for (size_t i = name; i < other.size(); i++) {
            char c = other[i];
            if (upper == 0 && c >= 'A' && c <= 'Z')
                other[i] = (char)(c | 0x20);
            else if (upper == 1 && c >= 'a' && c <= 'z')
                other[i] = (char)(c & ~0x20);
        }
        if (PathExists(other))
            return other;
    }
    return path;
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
    // With "out/A/B" and from 4, "out/A" is made at the second slash and "out/A/B" at the end of
    // the text; "out" itself is never made. Parents come first, as a folder can only be made in an
    // existing one.
    for (size_t i = from; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            std::string part = text.substr(0, i);
            // "C:" is a drive, not a folder to make.
            if (!part.empty() && part.back() != ':' && !IsDirectory(part.c_str())
                && !MakeDirectory(part.c_str()))
                return false;
        }
    }
    // An empty path counts as success.
    return IsDirectory(path) || text.empty();
}
