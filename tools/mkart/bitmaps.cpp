// Colour reduction, the BI_RLE8 encoder and the .bmp file writers.

#include <algorithm>
#include <cstdio>

#include "art.h"

// Turns drawn pictures into the bytes of .bmp files and writes byte buffers to disk. Quantize
// reduces true-colour pixels to palette indices; Bitmap8File stores those plain or through
// EncodeRle8, behind the headers and the colour table. Bitmap8File and Bitmap1File build the pixel
// bytes first, because the headers state their size. Pictures are held top row first and written
// bottom row first. Multi-byte fields are put out low byte first, whatever the byte order of the
// machine, and no state is kept between calls.
void PutLe16(Bytes& out, unsigned value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutLe32(Bytes& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a failed write, and the result of closing counts too: buffered
    // data may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

namespace {

struct Colour {
    uint8_t c[3];
    // Packs the channels as 0xRRGGBB, so equal colours have equal keys and Quantize can unpack
    // them again by shifting.
    uint32_t key() const { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }
};

struct Counted {
    Colour colour;
    uint32_t count;
};

uint8_t Channel(double v)
{
    // Limits the value before the conversion, which could not hold anything outside 0 to 255; 0.5
    // becomes 128.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint8_t(v * 255 + 0.5);
}

// A box of the median cut: a range of the colour list and the spread of each channel in it.
struct Box {
    // Half-open range. The boxes split the colour list without gaps or overlaps, so sorting inside
    // one leaves the others intact.
    size_t begin, end;
    int range[3];
};

Box MakeBox(const std::vector<Counted>& colours, size_t begin, size_t end)
{
    Box box = {begin, end, {0, 0, 0}};
    for (int channel = 0; channel < 3; channel++) {
        int low = 255, high = 0;
        for (size_t i = begin; i < end; i++) {
            low = std::min<int>(low, colours[i].colour.c[channel]);
            high = std::max<int>(high, colours[i].colour.c[channel]);
        }
        box.range[channel] = high - low;
    }
    return box;
}

} // namespace

IndexedPicture Quantize(int width, int height, const std::vector<Rgb>& pixels)
{
    std::vector<uint32_t> keys(pixels.size());
    for (size_t i = 0; i < pixels.size(); i++)
        keys[i] = Colour{{Channel(pixels[i].r), Channel(pixels[i].g), Channel(pixels[i].b)}}.key();

    // A sorted copy brings equal colours together for counting; keys keeps the pixel order for the
    // last step.
    std::vector<uint32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Counted> colours;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            j++;
        colours.push_back({{{uint8_t(sorted[i] >> 16), uint8_t(sorted[i] >> 8), uint8_t(sorted[i])}},
                           uint32_t(j - i)});
        i = j;
    }

    // Split the box with the widest channel at its pixel-weighted median until there are 256.
    std::vector<Box> boxes = {MakeBox(colours, 0, colours.size())};
    while (boxes.size() < 256) {
        size_t best = boxes.size();
        int bestRange = 0, bestChannel = 0;
        for (size_t b = 0; b < boxes.size(); b++) {
            // A box with a single colour cannot be split.
            if (boxes[b].end - boxes[b].begin < 2)
                continue;
            for (int channel = 0; channel < 3; channel++) {
                int range = boxes[b].range[channel];
                // The strict comparison lets the earliest box and channel win a tie. Colours in
                // the list are distinct, so a box with two or more has a range above 0 and can be
                // chosen.
                if (range > bestRange) {
                    best = b;
                    bestRange = range;
                    bestChannel = channel;
                }
            }
        }
        if (best == boxes.size())
            break; // every colour has an entry of its own
        // A copy, because boxes[best] is overwritten before the second half is made from box.end.
        Box box = boxes[best];
        int channel = bestChannel;
        // The tie-break on the whole key leaves no two colours equal in order, so the result does
        // not depend on the sort's implementation.
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [channel](const Counted& a, const Counted& b) {
                      if (a.colour.c[channel] != b.colour.c[channel])
                          return a.colour.c[channel] < b.colour.c[channel];
                      return a.colour.key() < b.colour.key();
                  });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; i++)
            total += colours[i].count;
        uint64_t half = 0;
        size_t split = box.begin + 1;
        // Stopping one short of the end leaves at least one colour for each half. Counts 5, 1, 1
        // split after the first, as 10 >= 7; counts 1, 1, 5 never reach half and split before the
        // last.
        for (size_t i = box.begin; i < box.end - 1; i++) {
            half += colours[i].count;
            split = i + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[best] = MakeBox(colours, box.begin, split);
        boxes.push_back(MakeBox(colours, split, box.end));
    }

    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    // The table always has 256 entries; those without a box stay black.
    picture.palette.assign(256 * 3, 0);
    for (size_t b = 0; b < boxes.size(); b++) {
        // The average is weighted by pixels: three pixels of 10 and one of 20 give 12.5, stored as
        // 13.
        double sum[3] = {0, 0, 0}, count = 0;
        for (size_t i = boxes[b].begin; i < boxes[b].end; i++) {
            for (int c = 0; c < 3; c++)
                sum[c] += double(colours[i].colour.c[c]) * colours[i].count;
            count += colours[i].count;
        }
        for (int c = 0; c < 3; c++)
            picture.palette[b * 3 + c] = uint8_t(sum[c] / count + 0.5);
    }

    // Every distinct colour to its nearest entry, then every pixel through that table.
    std::vector<std::pair<uint32_t, uint8_t>> nearest;
    for (const Counted& colour : colours) {
        // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075. All
        // entries are compared, since a colour may lie closer to another box's average than to its
        // own.
        int bestIndex = 0, bestDistance = 1 << 30;
        for (size_t b = 0; b < boxes.size(); b++) {
            int d = 0;
            for (int c = 0; c < 3; c++) {
                int diff = int(colour.colour.c[c]) - picture.palette[b * 3 + c];
                d += diff * diff;
            }
            if (d < bestDistance) {
                bestDistance = d;
                bestIndex = int(b);
            }
        }
        nearest.push_back({colour.colour.key(), uint8_t(bestIndex)});
    }
    std::sort(nearest.begin(), nearest.end());
    picture.indices.resize(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        // Index 0 is the lowest second member, so the search lands on the pair with this key. Each
        // pixel's key was put in the table above, so there is always a match.
        auto found = std::lower_bound(nearest.begin(), nearest.end(),
                                      std::make_pair(keys[i], uint8_t(0)));
        picture.indices[i] = found->second;
    }
    return picture;
}

// Per row: runs of two or more equal bytes as (count, value); stretches without such runs in
// absolute mode (0, count, bytes, padded to an even length) when they are at least three
// bytes long, as single runs otherwise. Rows end with (0, 0), the picture with (0, 1).
Bytes EncodeRle8(const IndexedPicture& picture)
{
    Bytes out;
    for (int y = picture.height - 1; y >= 0; y--) {
        const uint8_t* row = &picture.indices[size_t(y) * picture.width];
        int n = picture.width;
        int x = 0;
        while (x < n) {
            int run = 1;
            // The count has to fit in one byte: 300 equal pixels become runs of 255 and 45.
            while (x + run < n && run < 255 && row[x + run] == row[x])
                run++;
            if (run >= 2) {
                out.push_back(uint8_t(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            // A stretch of bytes up to the next pair of equal ones.
            int literal = 1;
            // Stops before a pair so that the pair starts a run of its own. The row 1 2 3 4 4
            // gives a stretch of three, written 0 3 1 2 3 0, then the run 2 4.
            while (x + literal < n && literal < 255
                   && !(x + literal + 1 < n && row[x + literal] == row[x + literal + 1]))
                literal++;
            // After a zero byte, the values 0, 1 and 2 are escape codes in this format, so
            // absolute mode cannot express a shorter stretch.
            if (literal < 3) {
                for (int i = 0; i < literal; i++) {
                    out.push_back(1);
                    out.push_back(row[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(uint8_t(literal));
                out.insert(out.end(), row + x, row + x + literal);
                if (literal % 2 != 0)
                    out.push_back(0);
            }
            x += literal;
        }
        out.push_back(0);
        // Row 0 is written last and ends with the picture's end mark in place of a row end.
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

void PutBitmapHeaders(Bytes& out, int width, int height, int bits, uint32_t compression,
                             uint32_t colours, uint32_t imageSize)
{
    // The pixels start after the 14-byte file header, the 40-byte info header and four bytes for
    // each table entry.
    uint32_t offset = 14 + 40 + colours * 4;
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, offset + imageSize);
    PutLe32(out, 0);
    PutLe32(out, offset);
    PutLe32(out, 40);
    PutLe32(out, uint32_t(width));
    PutLe32(out, uint32_t(height)); // positive: bottom row first
    PutLe16(out, 1);
    PutLe16(out, unsigned(bits));
    PutLe32(out, compression);
    PutLe32(out, imageSize);
    PutLe32(out, 2835); // 72 dpi
    PutLe32(out, 2835);
    PutLe32(out, colours);
    PutLe32(out, 0);
}

Bytes Bitmap8File(const IndexedPicture& picture, bool runLength)
{
    Bytes pixels;
    if (runLength) {
        pixels = EncodeRle8(picture);
    } else {
        int stride = (picture.width + 3) / 4 * 4;
        for (int y = picture.height - 1; y >= 0; y--) {
            const uint8_t* row = &picture.indices[size_t(y) * picture.width];
            pixels.insert(pixels.end(), row, row + picture.width);
            pixels.insert(pixels.end(), size_t(stride - picture.width), 0);
        }
    }
    Bytes out;
    PutBitmapHeaders(out, picture.width, picture.height, 8, runLength ? 1 : 0, 256,
                     uint32_t(pixels.size()));
    for (int i = 0; i < 256; i++) {
        // The picture's palette holds red, green, blue; the file wants blue, green, red and a zero
        // byte.
        out.push_back(picture.palette[i * 3 + 2]);
        out.push_back(picture.palette[i * 3 + 1]);
        out.push_back(picture.palette[i * 3]);
        out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes Bitmap1File(int width, int height, const std::vector<bool>& bits)
{
    // Rows are padded to whole 32-bit units: width 33 takes 8 bytes.
    int stride = (width + 31) / 32 * 4;
    Bytes pixels;
    for (int y = height - 1; y >= 0; y--) {
        Bytes row(size_t(stride), 0);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < width; x++)
            if (bits[size_t(y) * width + x])
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes out;
    PutBitmapHeaders(out, width, height, 1, 0, 2, uint32_t(pixels.size()));
    PutLe32(out, 0x000000);  // 0: black
    PutLe32(out, 0xFFFFFF);  // 1: white
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes DeepTestBitmap()
{
    // 3 x 2, bottom row first: blue, green, red / white, black, grey.
    const uint8_t rows[2][12] = {
        {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0},
        {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0},
    };
    Bytes out;
    // A colour count of 0 means no table. Each row is 9 bytes of pixels and 3 of padding.
    PutBitmapHeaders(out, 3, 2, 24, 0, 0, sizeof(rows));
    out.insert(out.end(), &rows[0][0], &rows[0][0] + sizeof(rows));
    return out;
}

Bytes LongTableTestBitmap()
{
    const uint32_t entries = 300;
    Bytes out;
    PutBitmapHeaders(out, 2, 2, 8, 0, entries, 8);
    // Entries up to 255 are greys of their own number; beyond that the mask keeps the fourth byte
    // zero, so entry 256 is 0x010100.
    for (uint32_t i = 0; i < entries; i++)
        PutLe32(out, i * 0x010101u & 0xFFFFFF);
    // Two rows of two pixels and two padding bytes: the bottom row shows indices 0 and 1, the top
    // row 4 and 5.
    for (int i = 0; i < 8; i++)
        out.push_back(uint8_t(i));
    return out;
}
