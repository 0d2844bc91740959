// mkart: draws the product's original artwork and writes it in the Windows file formats the
// resource compiler takes. Everything is computed from shapes, so a build always makes the
// same bytes.
//
//   mkart launcher-icon OUT.ico    the launcher's "APPICON": 32x32 and 16x16, 16 colours

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The standard 16-colour palette (red, green, blue).
const uint8_t kPalette16[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
enum { Black = 0, DarkGreen = 2, Navy = 4, Silver = 7, Gray = 8, Blue = 12, White = 15 };
const int Transparent = -1;

struct Image {
    int width, height;
    std::vector<int> pixels; // palette index or Transparent, top row first
    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Transparent) {}
    int& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

void PutLe16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// The installation disk: a navy floppy with a silver shutter, a white label and a green tick.
// Shapes are given in a 32-unit square and sampled at the centre of each pixel.
int DiskPixel(double x, double y)
{
    const double left = 3, right = 29, top = 3, bottom = 29, corner = 4;
    bool inside = x >= left && x < right && y >= top && y < bottom
        && !(x >= right - corner && y < top + corner && (x - (right - corner)) > (y - top));
    if (!inside)
        return Transparent;
    bool edge = x < left + 1 || x >= right - 1 || y < top + 1 || y >= bottom - 1
        || (x >= right - corner - 1 && y < top + corner + 1
            && std::fabs((x - (right - corner)) - (y - top)) < 1.0);
    if (edge)
        return Black;
    if (y < 13 && x >= 9 && x < 23) { // shutter with its slot
        if (x >= 17 && x < 20 && y >= 5 && y < 11)
            return Navy;
        return y < 4.5 ? Gray : Silver;
    }
    if (y >= 16 && y < 27 && x >= 6 && x < 26) { // label with a tick
        double d1 = std::fabs((y - 21.5) - (x - 10.5)); // down stroke
        double d2 = std::fabs((y - 25.0) + (x - 14.0)); // up stroke
        bool tick = (x >= 10 && x < 15 && y >= 20 && d1 < 1.6) || (x >= 13 && x < 22 && y >= 17 && d2 < 1.6);
        return tick ? DarkGreen : White;
    }
    return (x < 6 || y > 27) ? Blue : Navy;
}

Image DrawDisk(int size)
{
    Image image(size, size);
    double scale = 32.0 / size;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            image.at(x, y) = DiskPixel((x + 0.5) * scale, (y + 0.5) * scale);
    return image;
}

// One icon image: header, palette, 4-bit colour bits and the 1-bit mask, both bottom-up.
std::vector<uint8_t> IconImage16(Image& image)
{
    std::vector<uint8_t> out;
    int xorStride = ((image.width * 4 + 31) / 32) * 4;
    int andStride = ((image.width + 31) / 32) * 4;
    PutLe32(out, 40);
    PutLe32(out, image.width);
    PutLe32(out, image.height * 2);
    PutLe16(out, 1);
    PutLe16(out, 4);
    PutLe32(out, 0);
    PutLe32(out, (xorStride + andStride) * image.height);
    for (int i = 0; i < 4; i++)
        PutLe32(out, 0);
    for (auto& c : kPalette16) {
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; y--) {
        std::vector<uint8_t> row(xorStride, 0);
        for (int x = 0; x < image.width; x++) {
            int index = image.at(x, y) == Transparent ? Black : image.at(x, y);
            row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = image.height - 1; y >= 0; y--) {
        std::vector<uint8_t> row(andStride, 0);
        for (int x = 0; x < image.width; x++)
            if (image.at(x, y) == Transparent)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> IconFile(std::vector<Image> images)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (auto& image : images)
        bodies.push_back(IconImage16(image));
    std::vector<uint8_t> out;
    PutLe16(out, 0);
    PutLe16(out, 1);
    PutLe16(out, unsigned(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        out.push_back(uint8_t(images[i].width));
        out.push_back(uint8_t(images[i].height));
        out.push_back(16); // colours
        out.push_back(0);
        PutLe16(out, 1);
        PutLe16(out, 4);
        PutLe32(out, uint32_t(bodies[i].size()));
        PutLe32(out, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (auto& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "launcher-icon") == 0) {
        if (WriteFile(argv[2], IconFile({DrawDisk(32), DrawDisk(16)})))
            return 0;
        std::fprintf(stderr, "mkart: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "usage: mkart launcher-icon OUT.ico\n");
    return 2;
}
