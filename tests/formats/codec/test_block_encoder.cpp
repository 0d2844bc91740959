// Block encoder: round trips of every size class at both levels, stored blocks where
// compressing does not pay, and the default level against the optimum found by trying every
// token form at every length (reference_parse.h).

#include <gtest/gtest.h>

#include <string.h>

#include "codec_testing.h"
#include "reference_parse.h"

namespace {

struct Sample {
    const char* name;
    Bytes data;
};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Mostly one byte, with a random byte here and there: runs of every length.
Bytes SparseNoise(size_t size, unsigned seed)
{
    Bytes bytes = Repeated(size, 0);
    Bytes noise = RandomBytes(size, seed);
    for (size_t i = 0; i < size; i += 1 + noise[i] % 23)
        bytes[i] = noise[(i * 7) % size];
    return bytes;
}

// A random unit of `period` bytes over and over.
Bytes Periodic(size_t size, size_t period, unsigned seed)
{
    Bytes unit = RandomBytes(period, seed);
    Bytes bytes;
    while (bytes.size() < size)
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    bytes.resize(size);
    return bytes;
}

// Decodes blocks one by one (each into a fenced output) and joins what they give.
Bytes DecodeAll(const std::vector<Bytes>& blocks)
{
    Bytes joined;
    for (const Bytes& block : blocks) {
        EXPECT_GT(block.size(), 0u);
        EXPECT_LE(block.size(), (size_t)MaxBlockSize);
        Bytes out;
        int result = DecodeFenced(block, &out);
        EXPECT_GE(result, 0);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    return joined;
}

} // namespace

TEST(BlockEncoder, RoundTripsEverySizeClass)
{
    Bytes system = SystemFiles(200000);
    Sample samples[] = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"two bytes", {'x', 'x'}},
        {"text, 255 bytes", TextLike(255, 1)},
        {"text past the long window", TextLike(8193, 2)},
        {"system files, one block less a byte", Bytes(system.begin(), system.begin() + 65534)},
        {"run, one full block", Repeated(65535, 0)},
        {"text, one block and a byte", TextLike(65536, 3)},
        {"random, one block and a byte", RandomBytes(65536, 4)},
        {"system files, several blocks", system},
        {"runs, several blocks", SparseNoise(150000, 5)},
        {"zeros, several blocks", Repeated(300000, 0)},
    };
    for (const Sample& sample : samples) {
        for (EncodeLevel level : {EncodeFast, EncodeBest}) {
            SCOPED_TRACE(std::string(sample.name) + (level == EncodeFast ? ", fast" : ", best"));
            std::vector<Bytes> blocks = EncodeAll(sample.data, level);
            Bytes decoded = DecodeAll(blocks);
            ASSERT_EQ(decoded.size(), sample.data.size());
            EXPECT_TRUE(decoded == sample.data);
        }
    }
}

TEST(BlockEncoder, CompressesWhatRepeats)
{
    for (const Bytes& data : {Repeated(65535, 0), TextLike(65535, 6), SystemFiles(65535)}) {
        for (EncodeLevel level : {EncodeFast, EncodeBest}) {
            std::vector<Bytes> blocks = EncodeAll(data, level);
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0][0], BlockMethodCompressed);
            EXPECT_LT(blocks[0].size(), data.size());
        }
    }
}

TEST(BlockEncoder, StoresWhatDoesNotCompress)
{
    for (EncodeLevel level : {EncodeFast, EncodeBest}) {
        SCOPED_TRACE(level == EncodeFast ? "fast" : "best");
        BlockEncoder encoder(level);
        Bytes block(MaxBlockSize);
        size_t consumed = 99;

        // Nothing to encode: a stored block of no bytes.
        ASSERT_EQ(encoder.Encode(nullptr, 0, block.data(), &consumed), 1u);
        EXPECT_EQ(consumed, 0u);
        EXPECT_NE(block[0], BlockMethodCompressed);

        // Two equal bytes: the shortest compressed block (eight bytes) does not pay.
        Bytes pair = {'x', 'x'};
        ASSERT_EQ(encoder.Encode(pair.data(), 2, block.data(), &consumed), 3u);
        EXPECT_EQ(consumed, 2u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 3), (Bytes{BlockMethodStored, 'x', 'x'}));

        // A full block of random bytes: a stored block holds one byte less than the largest
        // output, so the last byte starts the next block.
        Bytes random = RandomBytes(MaxBlockOutput + 10, 8);
        std::vector<Bytes> blocks = EncodeAll(random, level);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].size(), (size_t)MaxBlockSize);
        EXPECT_EQ(blocks[1].size(), 12u);
        for (const Bytes& b : blocks)
            EXPECT_NE(b[0], BlockMethodCompressed);
        EXPECT_TRUE(DecodeAll(blocks) == random);
    }
}

TEST(BlockEncoder, GivesTheSameBlocksWhenReused)
{
    // Work memory kept from block to block must not leak into the next one.
    Bytes first = TextLike(30000, 9);
    Bytes other = SparseNoise(65535, 10);
    for (EncodeLevel level : {EncodeFast, EncodeBest}) {
        BlockEncoder encoder(level);
        Bytes block(MaxBlockSize);
        size_t consumed;
        size_t size = encoder.Encode(first.data(), first.size(), block.data(), &consumed);
        Bytes fresh(block.begin(), block.begin() + size);
        encoder.Encode(other.data(), other.size(), block.data(), &consumed);
        size = encoder.Encode(first.data(), first.size(), block.data(), &consumed);
        EXPECT_TRUE(Bytes(block.begin(), block.begin() + size) == fresh);
    }
}

TEST(BlockEncoder, ReferenceOptimaAgree)
{
    // The optimum over every pair of totals, which needs no reasoning about control-word
    // phases, confirms the faster phase programme that the next test relies on.
    for (unsigned seed = 0; seed < 40; seed++) {
        for (unsigned alphabet : {2u, 3u, 5u}) {
            Bytes data = RandomBytes(seed * 3, seed * 10 + alphabet, alphabet);
            SCOPED_TRACE(std::string(data.begin(), data.end()));
            ASSERT_EQ(reference::OptimalSizeByPhases(data.data(), data.size()),
                      reference::OptimalSizeByTotals(data.data(), data.size()));
        }
    }
    for (const Bytes& data : {Repeated(150, 'a'), TextLike(150, 11), SparseNoise(150, 12)})
        ASSERT_EQ(reference::OptimalSizeByPhases(data.data(), data.size()),
                  reference::OptimalSizeByTotals(data.data(), data.size()));
}

TEST(BlockEncoder, DefaultLevelFindsTheOptimalParse)
{
    Bytes longRepeat = RandomBytes(300, 13);
    Bytes shortRepeat = RandomBytes(5, 14);
    Sample samples[] = {
        {"two letters", RandomBytes(700, 15, 2)},
        {"three letters", RandomBytes(1500, 16, 3)},
        {"four letters", RandomBytes(3000, 17, 4)},
        {"text", TextLike(2500, 18)},
        {"runs", SparseNoise(3000, 19)},
        {"one byte", Repeated(2000, 'r')},
        {"period 7", Periodic(2000, 7, 20)},
        {"system files", SystemFiles(4000)},
        // The same 300 bytes 8192 and 8193 bytes apart: only the first pair may match.
        {"long window edge",
         Join({longRepeat, RandomBytes(7892, 21, 16), longRepeat, RandomBytes(7893, 22, 16),
               longRepeat})},
        // Five bytes 256 and 257 bytes apart: only the first pair fits a short match.
        {"short window edge",
         Join({shortRepeat, RandomBytes(251, 23, 16), shortRepeat, RandomBytes(252, 24, 16),
               shortRepeat})},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const Bytes& data = sample.data;
        size_t optimum = reference::OptimalSizeByPhases(data.data(), data.size());
        ASSERT_LT(optimum, data.size() + 1) << "a sample that compresses";
        std::vector<Bytes> best = EncodeAll(data, EncodeBest);
        ASSERT_EQ(best.size(), 1u);
        EXPECT_EQ(best[0].size(), optimum);
        std::vector<Bytes> fast = EncodeAll(data, EncodeFast);
        ASSERT_EQ(fast.size(), 1u);
        EXPECT_GE(fast[0].size(), optimum);
        EXPECT_TRUE(DecodeAll(best) == data);
    }
}
