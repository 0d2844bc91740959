// Helpers of the codec tests: buffers that fault on the first byte past their end, a writer
// for hand-made blocks, and whole-buffer encoding and decoding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "formats/codec/block_codec.h"

typedef std::vector<uint8_t> Bytes;

// size bytes that end right before an inaccessible page: reading or writing one byte past
// the end faults, so an overrun fails the test instead of passing unnoticed.
class FencedBuffer {
public:
    explicit FencedBuffer(size_t size);
    FencedBuffer(const Bytes& bytes);
    ~FencedBuffer();
    FencedBuffer(const FencedBuffer&) = delete;
    FencedBuffer& operator=(const FencedBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void* region_;
    uint8_t* data_;
    size_t size_;
};

// DecodeBlock with the block and a MaxBlockOutput output both fenced; *out gets the bytes
// produced when it succeeds.
int DecodeFenced(const Bytes& block, Bytes* out = nullptr);

// Writes tokens in the order the decoder takes them (control words before the bytes of the
// token that starts them), for blocks the encoder would never make.
class BlockBuilder {
public:
    BlockBuilder() : block_{BlockMethodCompressed, 0, 0} {}
    BlockBuilder& Literal(uint8_t value);
    BlockBuilder& Short(unsigned length, unsigned distance);             // 2-5, 1-256
    BlockBuilder& Long(unsigned length, unsigned distance);              // 3-9, 1-8192
    BlockBuilder& LongExtended(unsigned length, unsigned distance);      // 2-256, 1-8192
    BlockBuilder& End();
    Bytes Take();                                                        // the block so far

private:
    void Put(unsigned bit);
    void Word(unsigned value);
    Bytes block_;
    size_t word_ = 1;
    unsigned bits_ = 0;
    unsigned used_ = 0;
};

// All of data cut into blocks by one encoder.
std::vector<Bytes> EncodeAll(const Bytes& data, EncodeLevel level);

// Sample data of the kinds the codec meets.
Bytes RandomBytes(size_t size, unsigned seed, unsigned alphabet = 256);
Bytes TextLike(size_t size, unsigned seed);
Bytes Repeated(size_t size, uint8_t value);
// Executables of the Wine prefix's system directory joined, cut to size bytes.
Bytes SystemFiles(size_t size);
