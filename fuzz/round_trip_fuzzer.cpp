// Both encoder levels on arbitrary data: every block must decode to the bytes it took, fit
// the format's limits, and at the default level be as small as the reference optimum (on
// inputs small enough for the slow reference) and never larger than the fast level's.
//
// The first input byte chooses the shape: bit 0 repeats the rest, with small changes, to
// some 10000 bytes, so that long matches and both windows come into play; with bit 1 as
// well, to some 66000 bytes, past the end of a block.

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "formats/codec/block_codec.h"
#include "tests/formats/codec/reference_parse.h"

typedef std::vector<uint8_t> Bytes;

static Bytes Shape(const uint8_t* data, size_t size)
{
    if (size == 0)
        return Bytes();
    Bytes payload(data + 1, data + size);
    if ((data[0] & 1) == 0 || payload.empty())
        return payload;
    size_t target = (data[0] & 2) != 0 ? 66000 : 10000;
    Bytes tiled;
    for (unsigned round = 0; tiled.size() < target; round++) {
        tiled.insert(tiled.end(), payload.begin(), payload.end());
        tiled[tiled.size() - 1 - round % payload.size()] ^= (uint8_t)round;
    }
    return tiled;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes input = Shape(data, size);
    static BlockEncoder fast(EncodeFast), best(EncodeBest);
    Bytes fastBlock(MaxBlockSize), bestBlock(MaxBlockSize);
    Bytes decoded(MaxBlockOutput);
    size_t position = 0;
    do {
        const uint8_t* rest = input.data() + position;
        size_t available = input.size() - position;
        size_t fastTaken, bestTaken;
        size_t fastSize = fast.Encode(rest, available, fastBlock.data(), &fastTaken);
        size_t bestSize = best.Encode(rest, available, bestBlock.data(), &bestTaken);
        if (fastSize > MaxBlockSize || bestSize > MaxBlockSize)
            abort();
        if (fastTaken == bestTaken && bestSize > fastSize)
            abort();
        if (available <= 2048 && bestTaken == available) {
            size_t optimum = reference::OptimalSizeByPhases(rest, available);
            if (bestSize != (optimum < available + 1 ? optimum : available + 1))
                abort();
        }
        for (int level = 0; level < 2; level++) {
            const Bytes& block = level == 0 ? fastBlock : bestBlock;
            size_t blockSize = level == 0 ? fastSize : bestSize;
            size_t taken = level == 0 ? fastTaken : bestTaken;
            int result = DecodeBlock(block.data(), blockSize, decoded.data());
            if (result != (int)taken || (taken != 0 && memcmp(decoded.data(), rest, taken) != 0))
                abort();
        }
        position += bestTaken;
    } while (position < input.size());
    return 0;
}
