// The block decoder without any bounds check, kept only to measure what the checks of
// DecodeBlock cost. It trusts its input completely: never use it on real archives.

#include "unchecked_decoder.h"

#include <string.h>

namespace {

inline unsigned Load16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

inline void CopyMatch(uint8_t* out, size_t distance, size_t length)
{
    const uint8_t* from = out - distance;
    if (distance == 1) {
        memset(out, from[0], length);
    } else if (distance >= 16) {
        // At this distance a 16-byte chunk never overlaps its source. Length 18 writes 32 bytes;
        // later output overwrites the excess.
        for (size_t done = 0; done < length; done += 16)
            memcpy(out + done, from + done, 16);
    } else if (distance >= 8) {
        for (size_t done = 0; done < length; done += 8)
            memcpy(out + done, from + done, 8);
    } else {
        // Source and output lie under 8 bytes apart, so each byte must be written before a later
        // step reads it back.
        for (size_t i = 0; i < length; i++)
            out[i] = from[i];
    }
}

} // namespace

// Only a stored block uses size; a compressed one runs until its end mark.
int DecodeBlockUnchecked(const uint8_t* block, size_t size, uint8_t* out)
{
    if (block[0] != 0) {
        memcpy(out, block + 1, size - 1);
        return (int)(size - 1);
    }
    const uint8_t* in = block + 3;
    uint8_t* start = out;
    // The bit above the 16 flags is a sentinel: bits == 1 means all are used, and the next word is
    // loaded at once, ahead of the operand bytes of the flag just taken.
    uint32_t bits = 0x10000u | Load16(block + 1);
    for (;;) {
        // A run of literals, as in DecodeBlock's fast loop.
        unsigned ones = (unsigned)__builtin_ctz(~bits);
        memcpy(out, in, 16);
        if ((bits >> ones) == 0) {
            // The ones include the sentinel, so there are ones - 1 literals, and the next flag
            // word sits before the last. With bits at binary 1111, two literals are kept, the word
            // is read, then the third is copied.
            out += ones - 2;
            in += ones - 2;
            bits = 0x10000u | Load16(in);
            in += 2;
            *out++ = *in++;
            continue;
        }
        out += ones;
        in += ones;
        bits >>= ones + 1;
        if (bits == 1) {
            bits = 0x10000u | Load16(in);
            in += 2;
        }

        unsigned type = bits & 1;
        bits >>= 1;
        if (bits == 1) {
            bits = 0x10000u | Load16(in);
            in += 2;
        }
        size_t length, distance;
        if (type == 0) {
            unsigned high = bits & 1;
            bits >>= 1;
            if (bits == 1) {
                bits = 0x10000u | Load16(in);
                in += 2;
            }
            unsigned low = bits & 1;
            bits >>= 1;
            if (bits == 1) {
                bits = 0x10000u | Load16(in);
                in += 2;
            }
            length = 2 + 2 * high + low;
            distance = 256 - *in++;
        } else {
            unsigned word = Load16(in);
            in += 2;
            // The 13-bit field counts up towards the output: word 0xFFFF gives 8192 - 8191 = 1.
            distance = 8192 - ((word >> 11) << 8 | (word & 0xFF));
            unsigned code = (word >> 8) & 7;
            if (code != 0) {
                length = code + 2;
            } else {
                unsigned extra = *in++;
                // Zero marks the end of the block; other values give lengths 2 to 256.
                if (extra == 0)
                    return (int)(out - start);
                length = extra + 1;
            }
        }
        CopyMatch(out, distance, length);
        out += length;
    }
}
