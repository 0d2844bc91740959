// Block decoder. Every read and write is bounds-checked, so a damaged block is reported
// instead of trusted. The checks cost one comparison per token while the block is far from
// both ends: there no token can run past them, and only its distance needs testing.

#include "block_codec.h"

#include <string.h>

namespace {

enum {
    // Most one pass of the fast loop reads: a run of 16 literals, a control word, and a long
    // match word with its length byte.
    PassMaxInput = 16 + 2 + 3,
    // Most it writes: 16 literals at once, then a match copied in groups of up to 16 bytes.
    PassMaxOutput = 16 + 256
};

enum Step { StepNext, StepEnd, StepDamaged };

struct Decoder {
    const uint8_t* in;
    const uint8_t* inEnd;
    uint8_t* out;
    uint8_t* outStart;
    uint8_t* outEnd;
    uint32_t bits;        // control bits still to take, below a marker bit
};

inline unsigned Load16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

inline unsigned TrailingOnes(uint32_t value)
{
#if defined(__GNUC__)
    return (unsigned)__builtin_ctz(~value);
#else
    unsigned count = 0;
    for (; value & 1; value >>= 1)
        count++;
    return count;
#endif
}

// Reads the next control word; the marker above its 16 bits tells when it is used up.
inline void NextWord(Decoder& d)
{
    d.bits = 0x10000u | Load16(d.in);
    d.in += 2;
}

// Takes the next control bit into *bit, and the next word as soon as this one is used up.
// Guarded: false when that word is missing.
template <bool Guarded>
inline bool TakeBit(Decoder& d, unsigned* bit)
{
    *bit = d.bits & 1;
    d.bits >>= 1;
    if (d.bits == 1) {
        if (Guarded && d.inEnd - d.in < 2)
            return false;
        NextWord(d);
    }
    return true;
}

// Copies length bytes from distance back. Wide: out has PassMaxOutput bytes of room, so
// whole groups of bytes may be written past the match; they are overwritten later or lie
// past the result.
template <bool Wide>
inline void CopyMatch(uint8_t* out, size_t distance, size_t length)
{
    const uint8_t* from = out - distance;
    if (distance == 1) {
        memset(out, from[0], length);
    } else if (Wide && distance >= 16) {
        // Each group reads only bytes written before it.
        for (size_t done = 0; done < length; done += 16)
            memcpy(out + done, from + done, 16);
    } else if (Wide && distance >= 8) {
        for (size_t done = 0; done < length; done += 8)
            memcpy(out + done, from + done, 8);
    } else if (distance >= length) {
        memcpy(out, from, length);
    } else {
        for (size_t i = 0; i < length; i++)
            out[i] = from[i];
    }
}

// Decodes a match whose first control bit, 0, has been taken. Guarded checks every byte
// against both ends; unguarded relies on the room the fast loop makes sure of.
template <bool Guarded>
inline Step DecodeMatch(Decoder& d)
{
    unsigned bit;
    if (!TakeBit<Guarded>(d, &bit))
        return StepDamaged;
    size_t length, distance;
    if (!bit) {
        unsigned high, low;
        if (!TakeBit<Guarded>(d, &high) || !TakeBit<Guarded>(d, &low))
            return StepDamaged;
        if (Guarded && d.in == d.inEnd)
            return StepDamaged;
        length = 2 + 2 * high + low;
        distance = 256 - *d.in++;
    } else {
        if (Guarded && d.inEnd - d.in < 2)
            return StepDamaged;
        unsigned word = Load16(d.in);
        d.in += 2;
        distance = 8192 - ((word >> 11) << 8 | (word & 0xFF));
        unsigned code = (word >> 8) & 7;
        if (code != 0) {
            length = code + 2;
        } else {
            if (Guarded && d.in == d.inEnd)
                return StepDamaged;
            unsigned extra = *d.in++;
            if (extra == 0)
                return StepEnd;
            length = extra + 1;
        }
    }
    if (distance > (size_t)(d.out - d.outStart))
        return StepDamaged;
    if (Guarded && length > (size_t)(d.outEnd - d.out))
        return StepDamaged;
    CopyMatch<!Guarded>(d.out, distance, length);
    d.out += length;
    return StepNext;
}

// One token with every byte checked, for the last bytes of the block and of the output.
Step DecodeGuardedToken(Decoder& d)
{
    unsigned bit;
    if (!TakeBit<true>(d, &bit))
        return StepDamaged;
    if (!bit)
        return DecodeMatch<true>(d);
    if (d.in == d.inEnd || d.out == d.outEnd)
        return StepDamaged;
    *d.out++ = *d.in++;
    return StepNext;
}

// Copies the literals that the next control bits of this word announce, all at once, then
// takes the 0 bit that ends them. True when a match follows; false when the word ran out
// first (the next one has been read).
inline bool LiteralRun(Decoder& d)
{
    unsigned ones = TrailingOnes(d.bits);
    memcpy(d.out, d.in, 16);
    if ((d.bits >> ones) == 0) {
        // Every bit left announced a literal (the marker counted as one more); the next word
        // comes before the byte of the last one.
        d.out += ones - 2;
        d.in += ones - 2;
        NextWord(d);
        *d.out++ = *d.in++;
        return false;
    }
    d.out += ones;
    d.in += ones;
    d.bits >>= ones + 1;
    if (d.bits == 1)
        NextWord(d);
    return true;
}

Step DecodeTokens(Decoder& d)
{
    for (;;) {
        while (d.inEnd - d.in >= PassMaxInput && d.outEnd - d.out >= PassMaxOutput) {
            if (LiteralRun(d)) {
                Step step = DecodeMatch<false>(d);
                if (step != StepNext)
                    return step;
            }
        }
        Step step = DecodeGuardedToken(d);
        if (step != StepNext)
            return step;
    }
}

} // namespace

int DecodeBlock(const uint8_t* block, size_t size, uint8_t* out)
{
    if (size == 0 || size > MaxBlockSize)
        return BlockDamaged;
    if (block[0] != BlockMethodCompressed) {
        memcpy(out, block + 1, size - 1);
        return (int)(size - 1);
    }
    if (size < 3)
        return BlockDamaged;
    Decoder d;
    d.in = block + 3;
    d.inEnd = block + size;
    d.out = out;
    d.outStart = out;
    d.outEnd = out + MaxBlockOutput;
    d.bits = 0x10000u | Load16(block + 1);
    if (DecodeTokens(d) != StepEnd)
        return BlockDamaged;
    return (int)(d.out - out);
}
