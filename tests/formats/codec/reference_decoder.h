// The block format decoded the plain way: one bit, one byte, one copied byte at a time, every
// read checked. The codec tests and the fuzzer compare DecodeBlock's fast paths with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace reference {

// The bytes the block decodes to, or -1 when it is damaged (as DecodeBlock defines it).
inline int DecodeBlock(const uint8_t* block, size_t size, std::vector<uint8_t>* out)
{
    const size_t maxOutput = 65535;
    out->clear();
    if (size == 0 || size > 65535)
        return -1;
    if (block[0] != 0) {
        out->assign(block + 1, block + size);
        return (int)out->size();
    }
    size_t position = 1;
    auto byte = [&](unsigned* value) {
        if (position >= size)
            return false;
        *value = block[position++];
        return true;
    };
    auto word = [&](unsigned* value) {
        unsigned low, high;
        if (!byte(&low) || !byte(&high))
            return false;
        *value = low | high << 8;
        return true;
    };
    unsigned control, left = 16;
    if (!word(&control))
        return -1;
    // The next word is read as soon as the sixteenth bit of this one is taken.
    auto bit = [&](unsigned* value) {
        *value = control & 1;
        control >>= 1;
        if (--left == 0) {
            if (!word(&control))
                return false;
            left = 16;
        }
        return true;
    };
    for (;;) {
        unsigned b;
        if (!bit(&b))
            return -1;
        if (b) {
            unsigned value;
            if (!byte(&value) || out->size() >= maxOutput)
                return -1;
            out->push_back((uint8_t)value);
            continue;
        }
        if (!bit(&b))
            return -1;
        size_t length, distance;
        if (!b) {
            unsigned high, low, offset;
            if (!bit(&high) || !bit(&low) || !byte(&offset))
                return -1;
            length = 2 + 2 * high + low;
            distance = 256 - offset;
        } else {
            unsigned w;
            if (!word(&w))
                return -1;
            distance = 8192 - ((w >> 11) << 8 | (w & 0xFF));
            unsigned code = (w >> 8) & 7;
            if (code != 0) {
                length = code + 2;
            } else {
                unsigned extra;
                if (!byte(&extra))
                    return -1;
                if (extra == 0)
                    return (int)out->size();
                length = extra + 1;
            }
        }
        if (distance > out->size() || out->size() + length > maxOutput)
            return -1;
        for (size_t i = 0; i < length; i++)
            out->push_back((*out)[out->size() - distance]);
    }
}

} // namespace reference
