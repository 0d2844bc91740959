// The archive's block codec. A block is a method byte followed either by the file bytes as
// they are (method nonzero) or by a compressed stream (method 0); either way it decodes to at
// most 65535 bytes, and each block stands alone. Portable: no system calls, so the engine,
// the host tools, the benchmark and the fuzzer build these same files.
//
// Compressed stream, numbers little-endian:
//   Control bits come from 16-bit words, least significant bit first. The first word follows
//   the method byte; the next one is read as soon as the sixteenth bit of a word is taken, so
//   a control word lies before the bytes of the token whose bit used up the old word.
//   1          literal: one byte follows
//   0 0 h l    short match: length 2 + 2h + l (2-5); a byte o: distance 256 - o (1-256)
//   0 1        long match: a word w; distance 8192 - ((w >> 11) << 8 | (w & 0xFF)) (1-8192);
//              c = (w >> 8) & 7: length c + 2 (3-9) when c > 0, otherwise a byte e:
//              e = 0 ends the block, else length e + 1 (2-256)
//   A match copies byte by byte from distance bytes back in this block's output, so a
//   distance below the length repeats the bytes just written.
//
// Costs in bits, which the default encoder level minimises exactly: literal 9, short match
// 12, long match 18, long match with its length byte 26, end code 26; control bits are paid
// in whole words, and one word more is always read after the last full one.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    MaxBlockOutput = 65535,   // bytes one block decodes to, at most
    MaxBlockSize = 65535,     // bytes of one block, method byte included
    BlockMethodCompressed = 0,
    BlockMethodStored = 1     // the encoder's stored marker; any nonzero method means stored
};

enum { BlockDamaged = -1 };

// Decodes the block of `size` bytes into out, which holds MaxBlockOutput bytes. Returns the
// number of bytes produced (0 to MaxBlockOutput), or BlockDamaged for a block that is empty,
// larger than MaxBlockSize, ends before its end code, refers back before the start of its
// output or would produce more than MaxBlockOutput bytes. Reads nothing outside the block and
// writes nothing outside out; the bytes of out past the result are unspecified.
// Bytes after the end code are not looked at.
int DecodeBlock(const uint8_t* block, size_t size, uint8_t* out);

enum EncodeLevel {
    EncodeFast = 1,           // greedy parse, one candidate per position: fast, larger blocks
    EncodeBest = 2,           // optimal parse: no block of this format holding the data is smaller
    EncodeDefault = EncodeBest
};

struct BlockEncoderWork;

// Cuts data into blocks. Keeps its work memory (several megabytes for EncodeBest) from one
// block to the next, so one encoder serves a whole archive.
class BlockEncoder {
public:
    explicit BlockEncoder(EncodeLevel level = EncodeDefault);
    ~BlockEncoder();
    BlockEncoder(const BlockEncoder&) = delete;
    BlockEncoder& operator=(const BlockEncoder&) = delete;

    // Encodes the next block from the first `available` bytes of data into block, which
    // holds MaxBlockSize bytes; returns the block's size and sets *consumed to the number of
    // data bytes it holds: min(available, MaxBlockOutput), except that a stored block holds
    // at most MaxBlockSize - 1. The block is stored when compressing does not make it
    // smaller. Encoding no bytes gives a stored block of one byte.
    size_t Encode(const uint8_t* data, size_t available, uint8_t* block, size_t* consumed);

private:
    EncodeLevel level_;
    BlockEncoderWork* work_;
};
