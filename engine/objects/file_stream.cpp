// The unbuffered file stream: one Win32 call per operation.

#include "file_stream.h"

#include <string.h>

static void ZeroFill(void* buffer, uint32_t count)
{
    if (count != 0)
        memset(buffer, 0, count);
}

FileStream::FileStream(const char* fileName, uint16_t mode) : Handle(INVALID_HANDLE_VALUE)
{
    static const DWORD access[4] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE,
                                    GENERIC_READ | GENERIC_WRITE};
    static const DWORD disposition[4] = {OPEN_EXISTING, OPEN_EXISTING, OPEN_EXISTING,
                                         CREATE_ALWAYS};
    DWORD sharing = 0;
    switch (mode >> 4 & 15) {
    case 2: sharing = FILE_SHARE_READ; break;
    case 3: sharing = FILE_SHARE_WRITE; break;
    case 4: sharing = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
    }
    // A file created anew is made as a new one first: CREATE_ALWAYS truncates even the file it
    // has just made, and under Wine on Linux a truncated file is written out to the disk when
    // it is closed, while the installation waits. Only a file that is there (or a failure,
    // which then reports as it always did) takes the truncating way.
    if ((mode & 3) == CreateReadWrite)
        Handle = CreateFileA(fileName, access[mode & 3], sharing, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE)
        Handle = CreateFileA(fileName, access[mode & 3], sharing, nullptr, disposition[mode & 3],
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE)
        Error(StreamInitError, (int32_t)GetLastError());
}

FileStream::~FileStream()
{
    if (Handle != INVALID_HANDLE_VALUE)
        CloseHandle(Handle);
}

void FileStream::Flush()
{
}

int32_t FileStream::GetPos()
{
    if (Status != StreamOk)
        return 0;
    return (int32_t)SetFilePointer(Handle, 0, nullptr, FILE_CURRENT);
}

int32_t FileStream::GetSize()
{
    if (Status != StreamOk)
        return -1;
    return (int32_t)GetFileSize(Handle, nullptr);
}

int32_t FileStream::ReadSome(void* buffer, uint32_t count)
{
    DWORD arrived = 0;
    if (!ReadFile(Handle, buffer, count, &arrived, nullptr)) {
        Error(StreamReadError, (int32_t)GetLastError());
        return -1;
    }
    return (int32_t)arrived;
}

bool FileStream::Read(void* buffer, uint32_t count)
{
    if (Status == StreamOk) {
        int32_t arrived = ReadSome(buffer, count);
        if ((uint32_t)arrived == count)
            return true;
        // ReadFile reports no error for a short read: name it end of data.
        if (arrived >= 0)
            Error(StreamReadError, StreamInfoEndOfData);
    }
    ZeroFill(buffer, count);
    return false;
}

bool FileStream::Seek(int32_t position)
{
    if (Status != StreamOk)
        return false;
    if (SetFilePointer(Handle, position, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        Error(StreamSeekError, (int32_t)GetLastError());
        return false;
    }
    return true;
}

void FileStream::Truncate()
{
    if (Status == StreamOk && !SetEndOfFile(Handle))
        Error(StreamSeekError, (int32_t)GetLastError());
}

bool FileStream::Write(const void* buffer, uint32_t count)
{
    if (Status != StreamOk)
        return false;
    DWORD written = 0;
    if (!WriteFile(Handle, buffer, count, &written, nullptr))
        Error(StreamWriteError, (int32_t)GetLastError());
    else if (written != count)
        Error(StreamWriteError, ERROR_DISK_FULL); // a full disk may take only part of it
    return Status == StreamOk;
}
