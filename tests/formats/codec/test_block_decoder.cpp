// Block decoder: hand-made blocks of every token form, and damaged blocks, which must be
// rejected without a read or write past either buffer (both end at an inaccessible page).

#include <gtest/gtest.h>

#include <string>

#include "codec_testing.h"
#include "reference_decoder.h"

static std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

static std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; i++)
        result += text;
    return result;
}

TEST(BlockDecoder, DecodesEachTokenForm)
{
    struct Case {
        const char* name;
        Bytes block;
        std::string expected;
    } cases[] = {
        {"stored", {1, 'a', 'b', 'c'}, "abc"},
        {"stored, any nonzero method", {0x80, 'x'}, "x"},
        {"stored, empty", {1}, ""},
        // Control bits 1, 0 1; the end code's word has length code 0, then the byte 0.
        {"one literal", {0, 0x05, 0x00, 'x', 0x00, 0x00, 0x00}, "x"},
        // 1, 0 0 1 1 (short, length 5), 0 1; offset byte 255 is distance 1.
        {"short match repeats", {0, 0x59, 0x00, 'z', 0xFF, 0x00, 0x00, 0x00}, "zzzzzz"},
        // 1 1 1, 0 1 (long), 0 1; word 0xFFFD: distance 3, length code 7 = 9 bytes.
        {"long match", {0, 0x57, 0x00, 'a', 'b', 'c', 0xFD, 0xFF, 0x00, 0x00, 0x00},
         "abcabcabcabc"},
        {"long match, length byte",
         BlockBuilder().Literal('a').Literal('b').LongExtended(200, 2).End().Take(),
         Repeat("ab", 101)},
        {"empty compressed", BlockBuilder().End().Take(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(DecodeFenced(c.block, &out), (int)c.expected.size());
        EXPECT_EQ(Text(out), c.expected);
    }
}

TEST(BlockDecoder, ControlWordsComeBeforeTheBytesOfTheTokenThatNeedsThem)
{
    // Sixteen literals: the sixteenth bit used up the first word, so the second word lies
    // before the sixteenth literal's byte.
    Bytes block = {0, 0xFF, 0xFF};
    for (char c = 'a'; c < 'a' + 15; c++)
        block.push_back((uint8_t)c);
    block.insert(block.end(), {0x02, 0x00, 'p', 0x00, 0x00, 0x00}); // bits 0 1, 'p', end
    Bytes out;
    ASSERT_EQ(DecodeFenced(block, &out), 16);
    EXPECT_EQ(Text(out), "abcdefghijklmnop");
    BlockBuilder sixteen;
    for (char c = 'a'; c < 'a' + 16; c++)
        sixteen.Literal((uint8_t)c);
    EXPECT_EQ(sixteen.End().Take(), block); // the builder of the other cases agrees

    // Fourteen literals and the end code fill a word exactly: the decoder reads the next
    // word before the end code's word, so a block without it is short by two bytes.
    BlockBuilder builder;
    for (char c = 'a'; c < 'a' + 14; c++)
        builder.Literal((uint8_t)c);
    Bytes full = builder.End().Take();
    ASSERT_EQ(full.size(), 1 + 2 + 14 + 2 + 2 + 1u);
    ASSERT_EQ(DecodeFenced(full, &out), 14);
    EXPECT_EQ(Text(out), "abcdefghijklmn");
    Bytes withoutWord(full.begin(), full.begin() + 17);
    withoutWord.insert(withoutWord.end(), {0x00, 0x00, 0x00});
    EXPECT_EQ(DecodeFenced(withoutWord), BlockDamaged);
}

TEST(BlockDecoder, MatchesOverlapAndReachTheWindowEdges)
{
    // A distance below the length repeats what was just written, byte by byte.
    Bytes out;
    ASSERT_EQ(DecodeFenced(BlockBuilder().Literal('a').Literal('b').Literal('c')
                               .LongExtended(256, 3).End().Take(), &out), 259);
    for (size_t i = 0; i < out.size(); i++)
        ASSERT_EQ(out[i], "abc"[i % 3]) << i;

    // The farthest distances of both forms.
    Bytes prefix = RandomBytes(8192, 7);
    BlockBuilder builder;
    for (uint8_t b : prefix)
        builder.Literal(b);
    Bytes block = builder.Short(5, 256).Long(9, 8192).End().Take();
    ASSERT_EQ(DecodeFenced(block, &out), 8192 + 5 + 9);
    EXPECT_EQ(Bytes(out.begin() + 8192, out.begin() + 8197),
              Bytes(prefix.begin() + 8192 - 256, prefix.begin() + 8192 - 251));
    EXPECT_EQ(Bytes(out.begin() + 8197, out.end()), Bytes(out.begin() + 5, out.begin() + 14));
}

// One literal, then matches of 256 bytes at distance 1 and a last one of `last` bytes.
static Bytes LongBlock(unsigned last)
{
    BlockBuilder builder;
    builder.Literal('q');
    for (int i = 0; i < 255; i++)
        builder.LongExtended(256, 1);
    return builder.LongExtended(last, 1).End().Take();
}

TEST(BlockDecoder, FillsTheWholeOutputAndNotOneByteMore)
{
    Bytes out;
    ASSERT_EQ(DecodeFenced(LongBlock(254), &out), MaxBlockOutput);
    EXPECT_EQ(out, Repeated(MaxBlockOutput, 'q'));
    EXPECT_EQ(DecodeFenced(LongBlock(255)), BlockDamaged);

    BlockBuilder builder;
    for (unsigned i = 0; i < MaxBlockOutput; i++)
        builder.Literal((uint8_t)i);
    // 65535 literals take more than 65535 bytes: too large a block, however it decodes.
    EXPECT_EQ(DecodeFenced(builder.End().Take()), BlockDamaged);

    Bytes stored(MaxBlockSize, 's');
    stored[0] = BlockMethodStored;
    EXPECT_EQ(DecodeFenced(stored), MaxBlockSize - 1);
    stored.push_back('s');
    EXPECT_EQ(DecodeFenced(stored), BlockDamaged);
}

TEST(BlockDecoder, RejectsDamagedBlocks)
{
    struct Case {
        const char* name;
        Bytes block;
    } cases[] = {
        {"empty", {}},
        {"method byte only", {0}},
        {"half a control word", {0, 0x05}},
        {"literal without its byte", {0, 0x01, 0x00}},
        {"short match without its offset", {0, 0x00, 0x00}},
        {"long match with half its word", {0, 0x02, 0x00, 0xFD}},
        {"long match without its length byte", {0, 0x02, 0x00, 0x00, 0x00}},
        {"stops after a literal", {0, 0x01, 0x00, 'a'}},
        // Sixteen literal bits and fifteen bytes: the next word is missing.
        {"next control word missing",
         {0, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"match before any output", BlockBuilder().Short(2, 1).End().Take()},
        {"distance past the start",
         BlockBuilder().Literal('a').Literal('b').Long(3, 3).End().Take()},
        {"long distance past the start",
         BlockBuilder().Literal('a').LongExtended(40, 8192).End().Take()},
        {"short distance past the start",
         BlockBuilder().Literal('a').Literal('b').Short(2, 256).End().Take()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeFenced(c.block), BlockDamaged);
    }
}

TEST(BlockDecoder, RejectsEveryTruncationOfARealBlock)
{
    // The encoder's blocks end with the end code's byte, so every shorter prefix lacks it.
    for (const Bytes& data : {TextLike(3000, 1), SystemFiles(8000), Repeated(1000, 0)}) {
        std::vector<Bytes> blocks = EncodeAll(data, EncodeDefault);
        ASSERT_EQ(blocks.size(), 1u);
        const Bytes& block = blocks[0];
        ASSERT_EQ(block[0], BlockMethodCompressed);
        for (size_t size = 0; size < block.size(); size++)
            ASSERT_EQ(DecodeFenced(Bytes(block.begin(), block.begin() + size)), BlockDamaged)
                << size << " of " << block.size();
    }
}

TEST(BlockDecoder, SurvivesCorruptedBlocks)
{
    // Damage in the middle of a real block may still decode to something: then to what the
    // plain decoder makes of it, and never past either buffer.
    Bytes data = SystemFiles(60000);
    std::vector<Bytes> blocks = EncodeAll(data, EncodeFast);
    ASSERT_EQ(blocks[0][0], BlockMethodCompressed);
    uint32_t state = 12345;
    for (int trial = 0; trial < 300; trial++) {
        Bytes block = blocks[0];
        for (int flips = 1 + trial % 4; flips > 0; flips--) {
            state = state * 1103515245 + 12345;
            size_t at = 1 + (state >> 8) % (block.size() - 1);
            block[at] ^= (uint8_t)(1 << ((state >> 4) & 7));
        }
        Bytes out, expected;
        int result = DecodeFenced(block, &out);
        ASSERT_EQ(result, reference::DecodeBlock(block.data(), block.size(), &expected))
            << trial;
        if (result >= 0)
            ASSERT_TRUE(out == expected) << trial;
    }
}
