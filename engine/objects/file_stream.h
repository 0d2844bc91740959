// A stream over a Win32 file handle, unbuffered.
#pragma once

#include <windows.h>

#include "stream.h"

// The 16-bit open mode: access and disposition in bits 0-1, sharing in bits 4-7.
enum FileStreamMode {
    OpenRead = 0,         // GENERIC_READ, existing file
    OpenWrite = 1,        // GENERIC_WRITE, existing file
    OpenReadWrite = 2,    // both, existing file
    CreateReadWrite = 3,  // both, created anew (an existing file is truncated)
    ShareNone = 0x10,     // 0x00 too
    ShareRead = 0x20,
    ShareWrite = 0x30,
    ShareReadWrite = 0x40,
};

class FileStream : public Stream {
public:
    HANDLE Handle; // INVALID_HANDLE_VALUE when the open failed

    // On failure StreamInitError with the Win32 error; the object must still be destroyed.
    FileStream(const char* fileName, uint16_t mode);
    ~FileStream() override; // closes Handle

    void Flush() override;
    int32_t GetPos() override;
    int32_t GetSize() override;
    bool Read(void* buffer, uint32_t count) override;
    bool Seek(int32_t position) override;
    void Truncate() override;
    bool Write(const void* buffer, uint32_t count) override;

protected:
    // What the file gives at its position, up to count bytes (a short read is no error);
    // -1 after a failed call (StreamReadError).
    int32_t ReadSome(void* buffer, uint32_t count);
};
