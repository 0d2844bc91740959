// Slow, plain optima of the compressed block size, for checking the encoder's optimal parse
// (the codec tests and the fuzzer share them). They try every token form at every length the
// data allows, found by comparing against every earlier position, and take no shortcut that
// the encoder takes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

namespace reference {

// At each position, the longest match within 256 and within 8192 bytes back, no longer than
// 256 bytes nor past the end of the data.
struct LongestMatches {
    std::vector<size_t> nearLength;
    std::vector<size_t> farLength;
};

inline LongestMatches FindLongestMatches(const uint8_t* data, size_t n)
{
    LongestMatches m;
    m.nearLength.assign(n, 0);
    m.farLength.assign(n, 0);
    // run[d]: how many bytes from the position on equal those distance d before them, found
    // from the end of the data backwards; every distance is tried at every position.
    std::vector<size_t> run(std::min<size_t>(n, 8192) + 1, 0);
    for (size_t i = n; i-- > 0;) {
        size_t limit = std::min<size_t>(n - i, 256);
        for (size_t distance = 1; distance <= std::min<size_t>(i, 8192); distance++) {
            run[distance] = data[i - distance] == data[i] ? run[distance] + 1 : 0;
            size_t length = std::min(run[distance], limit);
            if (length < 2)
                continue;
            if (distance <= 256)
                m.nearLength[i] = std::max(m.nearLength[i], length);
            m.farLength[i] = std::max(m.farLength[i], length);
        }
    }
    return m;
}

struct Option {
    size_t length;
    unsigned controlBits;
    unsigned dataBytes;
};

// Every token that can start at position i: each form at each length it can encode.
inline std::vector<Option> Options(const LongestMatches& m, size_t i)
{
    std::vector<Option> options = {{1, 1, 1}};
    for (size_t length = 2; length <= std::min<size_t>(m.nearLength[i], 5); length++)
        options.push_back({length, 4, 1});
    for (size_t length = 3; length <= std::min<size_t>(m.farLength[i], 9); length++)
        options.push_back({length, 2, 2});
    for (size_t length = 2; length <= m.farLength[i]; length++)
        options.push_back({length, 2, 3});
    return options;
}

// Block size from the totals of a parse: method byte, control words (one more is always read
// after the last full one), data bytes, end code (2 control bits, 3 bytes).
inline size_t BlockSize(size_t controlBits, size_t dataBytes)
{
    return 1 + 2 * ((controlBits + 2) / 16 + 1) + dataBytes + 3;
}

// The optimum over every reachable pair of totals: for each position and each exact count of
// control bits, the fewest data bytes. Needs no reasoning about phases; for small inputs.
inline size_t OptimalSizeByTotals(const uint8_t* data, size_t n)
{
    LongestMatches m = FindLongestMatches(data, n);
    const size_t none = ~(size_t)0;
    size_t maxBits = 4 * n;
    std::vector<size_t> fewest((n + 1) * (maxBits + 1), none);
    fewest[0] = 0;
    for (size_t i = 0; i < n; i++) {
        std::vector<Option> options = Options(m, i);
        for (size_t bits = 0; bits <= maxBits; bits++) {
            size_t bytes = fewest[i * (maxBits + 1) + bits];
            if (bytes == none)
                continue;
            for (const Option& o : options) {
                size_t& to = fewest[(i + o.length) * (maxBits + 1) + bits + o.controlBits];
                to = std::min(to, bytes + o.dataBytes);
            }
        }
    }
    size_t best = none;
    for (size_t bits = 0; bits <= maxBits; bits++) {
        size_t bytes = fewest[n * (maxBits + 1) + bits];
        if (bytes != none)
            best = std::min(best, BlockSize(bits, bytes));
    }
    return best;
}

// The same optimum by a backward programme over positions and control-bit phases, trying
// every option; fast enough for inputs of some thousand bytes.
inline size_t OptimalSizeByPhases(const uint8_t* data, size_t n)
{
    LongestMatches m = FindLongestMatches(data, n);
    std::vector<size_t> rest((n + 1) * 16);
    for (unsigned phase = 0; phase < 16; phase++)
        rest[n * 16 + phase] = 2 * ((phase + 2) / 16) + 3;
    for (size_t i = n; i-- > 0;) {
        std::vector<Option> options = Options(m, i);
        for (unsigned phase = 0; phase < 16; phase++) {
            size_t best = ~(size_t)0;
            for (const Option& o : options) {
                unsigned raw = phase + o.controlBits;
                best = std::min(best, o.dataBytes + 2 * (raw / 16) +
                                          rest[(i + o.length) * 16 + raw % 16]);
            }
            rest[i * 16 + phase] = best;
        }
    }
    return 1 + 2 + rest[0];
}

} // namespace reference
