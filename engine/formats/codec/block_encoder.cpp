// Block encoder: the optimal parse (the default level) and a greedy parse (the fast level)
// produce token lists that one writer turns into a block.
//
// The optimal parse is exact. Its costs depend only on the totals of control bits C and data
// bytes D of a block: 1 + 2 * (C / 16 + 1) + D bytes. A backward dynamic programme over the
// positions and the 16 phases C mod 16 finds the minimum, and it needs only four candidate
// tokens per position: the literal and the longest match of each match form. That suffices
// because the cheapest rest of a block never grows when the rest starts later (drop the first
// byte of the first token of any encoding of the longer rest: its C and D do not grow), and
// within one form every length costs the same. The longest matches within 256 and within
// 8192 bytes come from a binary tree of the earlier positions searched without any cut-off.

#include "block_codec.h"

#include <string.h>

#include <vector>

namespace {

enum {
    MinMatchLength = 2,
    ShortMaxLength = 5,
    LongMaxLength = 9,          // longest match a long match word alone can give
    MaxMatchLength = 256,
    ShortMaxDistance = 256,
    LongMaxDistance = 8192,
    Phases = 16                 // control bits per word
};

enum TokenKind : uint8_t { TokenLiteral, TokenShort, TokenLong, TokenLongExtended };

struct Token {
    uint16_t length;
    uint16_t distance;
    TokenKind kind;
};

struct TokenCost {
    unsigned controlBits;
    unsigned dataBytes;
};

const TokenCost KindCost[] = {{1, 1}, {4, 1}, {2, 2}, {2, 3}}; // by TokenKind
const TokenCost EndCodeCost = {2, 3};

// Size of a compressed block whose tokens take controlBits and dataBytes, end code included.
size_t CompressedSize(size_t controlBits, size_t dataBytes)
{
    controlBits += EndCodeCost.controlBits;
    return 1 + 2 * (controlBits / Phases + 1) + dataBytes + EndCodeCost.dataBytes;
}

inline void Store16(unsigned value, uint8_t* p)
{
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
}

// Places control bits as the decoder takes them: a word is reserved where the stream stands
// and, once it holds 16 bits, the next one is reserved at once, before the token's bytes.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : out_(out + 2), word_(out) {}
    void Put(unsigned bit)
    {
        bits_ |= bit << used_;
        if (++used_ == Phases) {
            Store16(bits_, word_);
            word_ = out_;
            out_ += 2;
            bits_ = 0;
            used_ = 0;
        }
    }
    void Byte(unsigned value) { *out_++ = (uint8_t)value; }
    void Word(unsigned value)
    {
        Store16(value, out_);
        out_ += 2;
    }
    uint8_t* Finish()
    {
        Store16(bits_, word_);
        return out_;
    }

private:
    uint8_t* out_;
    uint8_t* word_;
    unsigned bits_ = 0;
    unsigned used_ = 0;
};

// A long match word: the distance in bits 0-7 and 11-15, the length code in bits 8-10.
unsigned LongMatchWord(unsigned distance, unsigned lengthCode)
{
    unsigned reversed = LongMaxDistance - distance;
    return (reversed >> 8) << 11 | lengthCode << 8 | (reversed & 0xFF);
}

size_t WriteCompressedBlock(const Token* tokens, size_t count, const uint8_t* data,
                            uint8_t* block)
{
    block[0] = BlockMethodCompressed;
    BitWriter writer(block + 1);
    for (size_t i = 0; i < count; i++) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case TokenLiteral:
            writer.Put(1);
            writer.Byte(*data);
            break;
        case TokenShort:
            writer.Put(0);
            writer.Put(0);
            writer.Put((t.length - 2) >> 1);
            writer.Put((t.length - 2) & 1);
            writer.Byte(ShortMaxDistance - t.distance);
            break;
        case TokenLong:
            writer.Put(0);
            writer.Put(1);
            writer.Word(LongMatchWord(t.distance, t.length - 2));
            break;
        case TokenLongExtended:
            writer.Put(0);
            writer.Put(1);
            writer.Word(LongMatchWord(t.distance, 0));
            writer.Byte(t.length - 1);
            break;
        }
        data += t.length;
    }
    writer.Put(0);
    writer.Put(1);
    writer.Word(0);
    writer.Byte(0);
    return (size_t)(writer.Finish() - block);
}

inline size_t Min(size_t a, size_t b)
{
    return a < b ? a : b;
}

// Bytes that match and current share, up to limit, knowing that the first `length` agree.
inline size_t MatchLength(const uint8_t* match, const uint8_t* current, size_t length,
                          size_t limit)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Eight at a time: the first differing bit of two little-endian words is the first byte.
    while (length + 8 <= limit) {
        uint64_t a, b;
        memcpy(&a, match + length, 8);
        memcpy(&b, current + length, 8);
        if (a != b)
            return length + (size_t)__builtin_ctzll(a ^ b) / 8;
        length += 8;
    }
#endif
    while (length < limit && match[length] == current[length])
        length++;
    return length;
}

} // namespace

struct BlockEncoderWork {
    std::vector<Token> tokens;

    // Optimal parse. Positions are offsets in the block; -1 is none.
    std::vector<int32_t> keyHead;     // newest position of each two-byte key
    std::vector<int32_t> children;    // the binary tree of each key: 2 per position
    std::vector<uint8_t> nearLength;  // longest match within ShortMaxDistance, at most 5
    std::vector<uint16_t> nearDistance;
    std::vector<uint16_t> farLength;  // longest match within LongMaxDistance
    std::vector<uint16_t> farDistance;
    // Least bytes from a position to the end of the block, per phase, stored twice: entry
    // 16 + p is entry p plus the control word that a phase past 15 completes.
    std::vector<int32_t> rest;

    // Fast parse: newest position of each hashed three-byte prefix.
    std::vector<int32_t> hashHead;
};

namespace {

// Fills nearLength/nearDistance and farLength/farDistance for every position of the block.
//
// Each two-byte key has a binary tree of the earlier positions with that key, ordered by the
// bytes that follow (compared up to the match limit) and arranged as a heap by age: the
// newest at the root, every node younger than its subtree. Inserting a position searches
// from the root and splits the tree into the part before and the part after the new suffix.
// For any distance bound, the best match within it lies on that search path (the newest
// node between it and the new suffix in sort order is on the path, is nearer, and shares at
// least as many bytes), so the path gives both longest matches exactly. Nodes out of the
// window end the path: everything below them is older still. A node matching to the limit is
// replaced by the new position, which is nearer and compares the same from then on.
void FindMatches(BlockEncoderWork& w, const uint8_t* data, size_t n)
{
    w.keyHead.assign(65536, -1);
    w.children.resize(2 * n);
    w.nearLength.assign(n, 0);
    w.nearDistance.resize(n);
    w.farLength.assign(n, 0);
    w.farDistance.resize(n);
    for (size_t i = 0; i + MinMatchLength <= n; i++) {
        const uint8_t* current = data + i;
        size_t limit = Min(n - i, MaxMatchLength);
        unsigned key = current[0] | current[1] << 8;
        int32_t candidate = w.keyHead[key];
        w.keyHead[key] = (int32_t)i;
        // Side 0 collects the nodes that sort before the new suffix, side 1 those after it:
        // where the next one goes, and the bytes shared with the nearest one so far.
        int32_t* slot[2] = {&w.children[2 * i], &w.children[2 * i + 1]};
        size_t shared[2] = {MinMatchLength, MinMatchLength};
        size_t nearBest = 0, farBest = 0;
        for (;;) {
            if (candidate < 0 || i - (size_t)candidate > LongMaxDistance) {
                *slot[0] = -1;
                *slot[1] = -1;
                break;
            }
            const uint8_t* match = data + candidate;
            size_t length = MatchLength(match, current, Min(shared[0], shared[1]), limit);
            size_t distance = i - (size_t)candidate;
            if (length > farBest) {
                farBest = length;
                w.farLength[i] = (uint16_t)length;
                w.farDistance[i] = (uint16_t)distance;
            }
            // The path gets older as it descends, so the first node that reaches a length
            // within the short distances is the nearest one.
            if (distance <= ShortMaxDistance && nearBest < ShortMaxLength && length > nearBest) {
                nearBest = Min(length, ShortMaxLength);
                w.nearLength[i] = (uint8_t)nearBest;
                w.nearDistance[i] = (uint16_t)distance;
            }
            if (length == limit) {
                *slot[0] = w.children[2 * candidate];
                *slot[1] = w.children[2 * candidate + 1];
                break;
            }
            // The node and its subtree on the far side join the side it sorts on; the search
            // goes on in its subtree towards the new suffix.
            if (match[length] < current[length]) {
                *slot[0] = candidate;
                slot[0] = &w.children[2 * candidate + 1];
                shared[0] = length;
                candidate = *slot[0];
            } else {
                *slot[1] = candidate;
                slot[1] = &w.children[2 * candidate];
                shared[1] = length;
                candidate = *slot[1];
            }
        }
    }
}

// One candidate token of the optimal parse at some position.
struct Choice {
    TokenKind kind;
    size_t length;
    size_t distance;
};

// The candidates worth trying at position i (see the top of the file); returns their count.
size_t Candidates(const BlockEncoderWork& w, size_t i, Choice* choices)
{
    size_t count = 0;
    choices[count++] = {TokenLiteral, 1, 0};
    size_t nearLength = w.nearLength[i];
    if (nearLength >= MinMatchLength)
        choices[count++] = {TokenShort, nearLength, w.nearDistance[i]};
    size_t farLength = w.farLength[i];
    if (farLength > MinMatchLength)
        choices[count++] = {TokenLong, Min(farLength, LongMaxLength), w.farDistance[i]};
    // Up to 9 bytes the long match word alone is cheaper than with the length byte.
    if (farLength == MinMatchLength || farLength > LongMaxLength)
        choices[count++] = {TokenLongExtended, farLength, w.farDistance[i]};
    return count;
}

// Bytes of the block from position i on, entered in phase `phase`, when the token is taken.
inline int32_t CostWith(const BlockEncoderWork& w, size_t i, unsigned phase,
                         const Choice& choice)
{
    const TokenCost& cost = KindCost[choice.kind];
    return (int32_t)cost.dataBytes +
           w.rest[(i + choice.length) * 2 * Phases + phase + cost.controlBits];
}

// Finds the optimal parse of the block into w.tokens; returns the compressed block's size.
size_t OptimalParse(BlockEncoderWork& w, const uint8_t* data, size_t n)
{
    FindMatches(w, data, n);
    w.rest.resize((n + 1) * 2 * Phases);
    int32_t* end = &w.rest[n * 2 * Phases];
    for (unsigned phase = 0; phase < 2 * Phases; phase++) {
        unsigned raw = phase % Phases + EndCodeCost.controlBits;
        end[phase] = (int32_t)(2 * (phase / Phases) + 2 * (raw / Phases) + EndCodeCost.dataBytes);
    }
    Choice choices[4];
    for (size_t i = n; i-- > 0;) {
        size_t count = Candidates(w, i, choices);
        // A token in all 16 phases is one slice of the row where it ends; the literal's
        // comes first.
        int32_t* row = &w.rest[i * 2 * Phases];
        const int32_t* literal = row + 2 * Phases + KindCost[TokenLiteral].controlBits;
        int32_t best[Phases];
        for (unsigned phase = 0; phase < Phases; phase++)
            best[phase] = literal[phase] + (int32_t)KindCost[TokenLiteral].dataBytes;
        for (size_t c = 1; c < count; c++) {
            const TokenCost& cost = KindCost[choices[c].kind];
            const int32_t* after =
                &w.rest[(i + choices[c].length) * 2 * Phases + cost.controlBits];
            int32_t bytes = (int32_t)cost.dataBytes;
            for (unsigned phase = 0; phase < Phases; phase++) {
                int32_t total = after[phase] + bytes;
                best[phase] = total < best[phase] ? total : best[phase];
            }
        }
        for (unsigned phase = 0; phase < Phases; phase++) {
            row[phase] = best[phase];
            row[Phases + phase] = best[phase] + 2;
        }
    }

    w.tokens.clear();
    unsigned phase = 0;
    for (size_t i = 0; i < n;) {
        size_t count = Candidates(w, i, choices);
        int32_t target = w.rest[i * 2 * Phases + phase];
        size_t c = 0;
        while (c + 1 < count && CostWith(w, i, phase, choices[c]) != target)
            c++;
        const Choice& choice = choices[c];
        w.tokens.push_back({(uint16_t)choice.length, (uint16_t)choice.distance, choice.kind});
        phase = (phase + KindCost[choice.kind].controlBits) % Phases;
        i += choice.length;
    }
    return 1 + 2 + (size_t)w.rest[0];
}

enum { HashBits = 14 };

inline unsigned HashPrefix(const uint8_t* p)
{
    uint32_t prefix = p[0] | p[1] << 8 | (uint32_t)p[2] << 16;
    return (prefix * 2654435761u) >> (32 - HashBits);
}

// Greedy parse: at each position the one earlier position with the same hashed three-byte
// prefix, taken when it matches. Returns the compressed block's size.
size_t FastParse(BlockEncoderWork& w, const uint8_t* data, size_t n)
{
    w.hashHead.assign((size_t)1 << HashBits, -1);
    w.tokens.clear();
    size_t controlBits = 0, dataBytes = 0;
    size_t i = 0;
    while (i < n) {
        Token token = {1, 0, TokenLiteral};
        if (n - i >= 3) {
            unsigned hash = HashPrefix(data + i);
            int32_t candidate = w.hashHead[hash];
            w.hashHead[hash] = (int32_t)i;
            size_t distance = i - (size_t)candidate;
            if (candidate >= 0 && distance <= LongMaxDistance &&
                memcmp(data + candidate, data + i, 3) == 0) {
                size_t limit = Min(n - i, MaxMatchLength);
                size_t length = 3;
                while (length < limit && data[candidate + length] == data[i + length])
                    length++;
                TokenKind kind = length <= ShortMaxLength && distance <= ShortMaxDistance
                                     ? TokenShort
                                 : length <= LongMaxLength ? TokenLong
                                                           : TokenLongExtended;
                token = {(uint16_t)length, (uint16_t)distance, kind};
                // Later data may match inside this one.
                for (size_t j = i + 1; j < i + length && n - j >= 3; j++)
                    w.hashHead[HashPrefix(data + j)] = (int32_t)j;
            }
        }
        w.tokens.push_back(token);
        controlBits += KindCost[token.kind].controlBits;
        dataBytes += KindCost[token.kind].dataBytes;
        i += token.length;
    }
    return CompressedSize(controlBits, dataBytes);
}

} // namespace

BlockEncoder::BlockEncoder(EncodeLevel level) : level_(level), work_(new BlockEncoderWork)
{
}

BlockEncoder::~BlockEncoder()
{
    delete work_;
}

size_t BlockEncoder::Encode(const uint8_t* data, size_t available, uint8_t* block,
                            size_t* consumed)
{
    size_t n = Min(available, MaxBlockOutput);
    size_t size = level_ == EncodeFast ? FastParse(*work_, data, n)
                                       : OptimalParse(*work_, data, n);
    if (size < n + 1) {
        *consumed = n;
        return WriteCompressedBlock(work_->tokens.data(), work_->tokens.size(), data, block);
    }
    n = Min(n, MaxBlockSize - 1);
    block[0] = BlockMethodStored;
    if (n != 0) // data may be null then
        memcpy(block + 1, data, n);
    *consumed = n;
    return n + 1;
}
