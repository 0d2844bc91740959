// Host builds only (native tests, host tools): kernel32 file, heap and process calls over POSIX.

#include "windows.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Carries Win32 file, heap and process calls out with POSIX ones. A file handle is the descriptor
// number cast to a pointer, and Descriptor casts it back for each call. A file call that fails
// leaves a Win32 code in t_lastError, mostly through SetErrorFromErrno, which must run before
// another call changes errno. Success does not clear the code, so GetLastError tells something
// only after a failure, and only on the thread that had it.
static thread_local DWORD t_lastError;

static int Descriptor(HANDLE handle)
{
    return (int)(intptr_t)handle;
}

// The Win32 error a failed POSIX call stands for; detail beyond what callers test is lost.
static void SetErrorFromErrno()
{
    switch (errno) {
    case ENOENT: t_lastError = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: t_lastError = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EISDIR: t_lastError = ERROR_ACCESS_DENIED; break;
    case EBADF: t_lastError = ERROR_INVALID_HANDLE; break;
    case EEXIST: t_lastError = ERROR_FILE_EXISTS; break;
    case ENOSPC:
    case EFBIG: t_lastError = ERROR_DISK_FULL; break;
    case EINVAL: t_lastError = ERROR_INVALID_PARAMETER; break;
    default: t_lastError = ERROR_GEN_FAILURE; break;
    }
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD, HANDLE)
{
    int flags = O_CLOEXEC;
    bool reads = (access & GENERIC_READ) != 0;
    bool writes = (access & GENERIC_WRITE) != 0;
    // With neither access bit set the file is opened for reading, as POSIX open needs one of the
    // three modes.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    // OPEN_EXISTING adds no flag, so a file that is not there fails with ENOENT and becomes
    // ERROR_FILE_NOT_FOUND.
    default: break;
    }
    int fd = open(fileName, flags, 0644);
    if (fd < 0) {
        SetErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    struct stat status;
    // A directory can be opened read-only, so the type is checked afterwards. Pipes and devices
    // are turned away too: /dev/null gives ERROR_ACCESS_DENIED.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd); // CreateFileA does not open directories as files
        t_lastError = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    return (HANDLE)(intptr_t)fd;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED)
{
    DWORD total = 0;
    // POSIX may return fewer bytes than asked for, so the loop goes on until count is reached, the
    // file ends or a call fails; a signal only repeats the call.
    while (total < count) {
        ssize_t part = ::read(Descriptor(file), (char*)buffer + total, count - total);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0) {
            SetErrorFromErrno();
            *read = total;
            return FALSE;
        }
        // The end of the file is a success with a short count: with 100 bytes left and 512 asked
        // for, *read is 100, and the next call gives 0.
        if (part == 0)
            break;
        total += (DWORD)part;
    }
    *read = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    DWORD total = 0;
    while (total < count) {
        ssize_t part = ::write(Descriptor(file), (const char*)buffer + total, count - total);
        if (part < 0 && errno == EINTR)
            continue;
        // The count of bytes already written is reported even on failure, as when the disk fills
        // midway.
        if (part <= 0) {
            SetErrorFromErrno();
            *written = total;
            return FALSE;
        }
        total += (DWORD)part;
    }
    *written = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method)
{
    // With a high half, the low one is taken as unsigned: high 0 and distance -1 mean 4294967295.
    // Without it, distance is signed and -1 is one byte back.
    int64_t offset = distanceHigh != nullptr
        ? (int64_t)((uint64_t)(uint32_t)*distanceHigh << 32 | (uint32_t)distance)
        : (int64_t)distance;
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    // Caught before lseek, whose EINVAL would come out as ERROR_INVALID_PARAMETER instead of
    // ERROR_NEGATIVE_SEEK.
    if (whence == SEEK_SET && offset < 0) {
        t_lastError = ERROR_NEGATIVE_SEEK;
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(Descriptor(file), (off_t)offset, whence);
    if (position < 0) {
        SetErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // Position 0x100000010 gives 1 here and returns 0x10; without distanceHigh the caller sees the
    // low half alone.
    if (distanceHigh != nullptr)
        *distanceHigh = (LONG)((uint64_t)position >> 32);
    return (DWORD)position;
}

BOOL SetEndOfFile(HANDLE file)
{
    // Seeking by 0 only asks for the current position, which becomes the file's size, whether that
    // cuts the file or extends it.
    off_t position = lseek(Descriptor(file), 0, SEEK_CUR);
    if (position < 0 || ftruncate(Descriptor(file), position) != 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    struct stat status;
    if (fstat(Descriptor(file), &status) != 0) {
        SetErrorFromErrno();
        return INVALID_FILE_SIZE;
    }
    // A file of 4 GB or more needs sizeHigh, since the return value holds just the low 32 bits.
    if (sizeHigh != nullptr)
        *sizeHigh = (DWORD)((uint64_t)status.st_size >> 32);
    return (DWORD)status.st_size;
}

BOOL CloseHandle(HANDLE object)
{
    if (close(Descriptor(object)) != 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

// Every heap is malloc underneath; only the handles' addresses are used.
static int g_processHeap;
static int g_privateHeap;

HANDLE GetProcessHeap()
{
    return &g_processHeap;
}

void Sleep(DWORD milliseconds)
{
    // usleep counts microseconds, so 5 milliseconds become 5000.
    usleep((useconds_t)milliseconds * 1000);
}

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T)
{
    return &g_privateHeap;
}

// Frees no blocks, as no heap keeps a list of its own; each block still needs its HeapFree.
BOOL HeapDestroy(HANDLE)
{
    return TRUE;
}

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T size)
{
    // A size of 0 becomes 1, because malloc(0) may return null, which a caller would take for lack
    // of memory.
    return (flags & HEAP_ZERO_MEMORY) != 0 ? calloc(1, size != 0 ? size : 1)
                                            : malloc(size != 0 ? size : 1);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block)
{
    free(block);
    return TRUE;
}

LPVOID HeapReAlloc(HANDLE, DWORD, LPVOID block, SIZE_T size)
{
    // A null block gives null, where realloc would allocate a new one. Size 0 becomes 1 so that
    // realloc cannot free the block instead.
    return block != nullptr ? realloc(block, size != 0 ? size : 1) : nullptr;
}

void ExitProcess(UINT exitCode)
{
    _exit((int)exitCode); // no atexit handlers, as the process simply ends
}
