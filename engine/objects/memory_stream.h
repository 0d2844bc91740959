// A stream over bytes in memory, for the programs that build a stored form to measure it, to
// compare it byte for byte or to read it back within bounds (norpack, the tests, the fuzz
// targets). It keeps a file stream's conventions: sticky status, zeros and end of data for a
// read past the end, a position past the end that a later write fills up to with zeros.
// No engine program calls it, so the linker leaves it out of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>

#include "stream.h"

class MemoryStream : public Stream {
public:
    // Positions and sizes are 32-bit: a stream holds at most this many bytes.
    static constexpr size_t MaxSize = 0x7FFFFFFF;

    std::string Data;     // the stream's bytes
    size_t Position = 0;  // may lie past the end of Data after a Seek
    // A write that would make the stream larger than this (or than MaxSize) fails as on a full
    // disk: StreamWriteError with ERROR_DISK_FULL, nothing of it written.
    size_t SizeLimit = MaxSize;

    explicit MemoryStream(std::string data = std::string()) : Data(std::move(data)) {}

    void Flush() override {}
    int32_t GetPos() override;
    int32_t GetSize() override;
    bool Read(void* buffer, uint32_t count) override;
    // A negative position is StreamSeekError with ERROR_NEGATIVE_SEEK.
    bool Seek(int32_t position) override;
    // Cuts (or, past the end, lengthens with zeros) at the position.
    void Truncate() override;
    bool Write(const void* buffer, uint32_t count) override;
};
