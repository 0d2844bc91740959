// A stream over bytes in memory, with the kit's conventions (sticky status, zero-filled short
// reads): the directory is built and measured in one before it goes into a volume, and read
// from one so that it cannot run into the volume's trailer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "objects/stream.h"

class ByteStream : public Stream {
public:
    std::vector<uint8_t> Data;
    size_t Position = 0;

    ByteStream() = default;
    explicit ByteStream(std::vector<uint8_t> data) : Data(static_cast<std::vector<uint8_t>&&>(data)) {}

    void Flush() override {}
    int32_t GetPos() override;
    int32_t GetSize() override;
    bool Read(void* buffer, uint32_t count) override;
    bool Seek(int32_t position) override;
    void Truncate() override;
    bool Write(const void* buffer, uint32_t count) override;
};
