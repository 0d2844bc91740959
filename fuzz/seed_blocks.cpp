// The fuzzers' first corpora: blocks of the encoder's making, valid blocks of every token
// form for the decoder fuzzer to damage, and the data they came from for the round trips.
//
//   seed_blocks DECODE_DIR ROUND_TRIP_DIR

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/block_codec.h"

static bool Write(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    bool ok = file != nullptr && fwrite(bytes, 1, size, file) == size;
    if (file != nullptr && fclose(file) != 0)
        ok = false;
    if (!ok)
        fprintf(stderr, "seed_blocks: cannot write %s\n", path.c_str());
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: seed_blocks DECODE_DIR ROUND_TRIP_DIR\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> samples;
    std::string text;
    for (int i = 0; text.size() < 20000; i++)
        text += "line " + std::to_string(i % 97) + ": the setup program copies files\r\n";
    samples.emplace_back(text.begin(), text.end());
    samples.emplace_back(3000, 0);
    std::vector<uint8_t> mixed;
    uint32_t state = 1;
    for (int i = 0; i < 9000; i++) {
        state = state * 1103515245 + 12345;
        mixed.push_back(i % 3 == 0 ? (uint8_t)(state >> 16) : (uint8_t)(i % 7));
    }
    samples.push_back(mixed);
    samples.emplace_back(text.begin(), text.begin() + 40);

    int written = 0;
    for (EncodeLevel level : {EncodeFast, EncodeBest}) {
        BlockEncoder encoder(level);
        for (const std::vector<uint8_t>& sample : samples) {
            std::vector<uint8_t> block(MaxBlockSize);
            size_t consumed;
            size_t size = encoder.Encode(sample.data(), sample.size(), block.data(), &consumed);
            if (!Write(std::string(argv[1]) + "/seed-" + std::to_string(written++),
                       block.data(), size))
                return 1;
        }
    }
    // Round-trip inputs: a shape byte (0: as is, 1: repeated) and up to 2000 bytes.
    written = 0;
    for (const std::vector<uint8_t>& sample : samples) {
        for (uint8_t shape : {0, 1}) {
            std::vector<uint8_t> input(1, shape);
            input.insert(input.end(), sample.begin(),
                         sample.begin() + std::min<size_t>(sample.size(), shape ? 100 : 2000));
            if (!Write(std::string(argv[2]) + "/seed-" + std::to_string(written++),
                       input.data(), input.size()))
                return 1;
        }
    }
    return 0;
}
