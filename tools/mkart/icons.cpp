// The programs' icons: 32x32 and 16x16 images in the standard 16 colours, drawn from shapes
// given in a 32-unit square and sampled at the centre of each pixel.

#include <cmath>

#include "art.h"

namespace {

// The standard 16-colour palette (red, green, blue).
const uint8_t kPalette16[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// These values are positions in kPalette16 and go unchanged into the 4-bit pixel data, so they
// must follow the order of that table.
enum {
    Black = 0, Maroon = 1, DarkGreen = 2, Navy = 4, Teal = 6, Silver = 7, Gray = 8, Red = 9,
    Yellow = 11, Blue = 12, White = 15
};

// Takes a point in the 32-unit square and returns a palette index or Transparent. One function
// serves both icon sizes.
typedef int (*Shape)(double x, double y);

IconImage Draw(Shape shape, int size)
{
    IconImage image(size, size);
    // At size 16 the scale is 2, so pixels 0 and 15 sample at 1 and 31; at size 32 they lie half a
    // unit inside the square. One sample decides a pixel, so no blended colours arise outside the
    // palette.
    double scale = 32.0 / size;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            image.at(x, y) = shape((x + 0.5) * scale, (y + 0.5) * scale);
    return image;
}

// Left squared, so callers compare it with a squared radius and save the root.
double Distance2(double x, double y, double cx, double cy)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

// Distance from (x, y) to the segment (x0, y0)-(x1, y1).
double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    // There is no guard for a segment of zero length, so the end points must differ. Clamping t
    // rounds the ends of strokes.
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::sqrt(Distance2(x, y, x0 + t * dx, y0 + t * dy));
}

// The installation disk: a navy floppy with a silver shutter, a white label and a green tick.
int DiskPixel(double x, double y)
{
    const double left = 3, right = 29, top = 3, bottom = 29, corner = 4;
    // The last condition cuts the top right corner along a diagonal from (25, 3). The point (28,
    // 4) is 3 across and 1 down and is cut; (26, 5) is 1 across and 2 down and stays.
    bool inside = x >= left && x < right && y >= top && y < bottom
        && !(x >= right - corner && y < top + corner && (x - (right - corner)) > (y - top));
    if (!inside)
        return Transparent;
    // Besides the four one-unit sides, the rim follows the diagonal cut, where across and down
    // differ by less than 1.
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
        // The strokes lie on y = x + 11 and y = 39 - x, which meet at (14, 25), the foot of the
        // tick. d1 and d2 are vertical distances, so the strokes are thinner across than 2 * 1.6.
        double d1 = std::fabs((y - 21.5) - (x - 10.5)); // down stroke
        double d2 = std::fabs((y - 25.0) + (x - 14.0)); // up stroke
        bool tick = (x >= 10 && x < 15 && y >= 20 && d1 < 1.6) || (x >= 13 && x < 22 && y >= 17 && d2 < 1.6);
        return tick ? DarkGreen : White;
    }
    return (x < 6 || y > 27) ? Blue : Navy;
}

// The setup engine: a monitor whose teal screen shows a green tick, on a silver stand.
int MonitorPixel(double x, double y)
{
    if (x >= 3 && x < 29 && y >= 3 && y < 23) {
        // The rectangles are tested from the outside in: rim, then screen, and what remains is the
        // case.
        if (x < 4 || x >= 28 || y < 4 || y >= 22)
            return Black;
        if (x >= 6 && x < 26 && y >= 6 && y < 20) {
            // Both segments share the point (14, 17), so their round ends join without a gap.
            bool tick = SegmentDistance(x, y, 10, 13, 14, 17) < 1.6
                || SegmentDistance(x, y, 14, 17, 22, 8) < 1.6;
            return tick ? Yellow : Teal;
        }
        return y >= 20 ? Gray : Silver;
    }
    if (x >= 13 && x < 19 && y >= 23 && y < 26)
        return Gray;
    if (x >= 8 && x < 24 && y >= 26 && y < 29)
        return (y >= 28 || x < 9 || x >= 23) ? Black : Silver;
    return Transparent;
}

// A round balloon with a black rim, the common ground of the question and information icons.
int Balloon(double x, double y)
{
    // The disc is tested before the tail, so the tail shows only where it leaves the disc.
    double d = Distance2(x, y, 16, 14.5);
    // The tail is a slanted band 3.2 units high: at x = 10 the slope gives 5.5, so y runs from
    // 24.3 to 27.5.
    bool tail = y >= 22 && y < 30 && x >= 8 && x < 15 && (y - 22) < (15 - x) * 1.1
        && (y - 22) > (15 - x) * 1.1 - 3.2;
    if (d < 11.5 * 11.5)
        return d < 10.5 * 10.5 ? White : Black;
    if (tail)
        return (y - 22) > (15 - x) * 1.1 - 2.0 ? White : Black;
    return Transparent;
}

int QuestionPixel(double x, double y)
{
    int base = Balloon(x, y);
    // The sign is drawn on white ground alone, which leaves the rim and the transparent
    // surroundings as Balloon gave them.
    if (base != White)
        return base;
    double d = std::sqrt(Distance2(x, y, 16, 10.5));
    // A ring between radii 2.4 and 5.6, kept in its upper half and a little further down on the
    // right; the neck leads from there to the stem.
    bool hook = d >= 2.4 && d < 5.6 && (y < 10.5 || (x >= 16 && y < 13.5));
    bool neck = SegmentDistance(x, y, 19.5, 12.5, 16, 15.5) < 1.6;
    bool stem = x >= 14.4 && x < 17.6 && y >= 15 && y < 19;
    bool dot = Distance2(x, y, 16, 22) < 1.8 * 1.8;
    return hook || neck || stem || dot ? Blue : White;
}

int InformationPixel(double x, double y)
{
    // As in QuestionPixel, the letter replaces only white ground.
    int base = Balloon(x, y);
    if (base != White)
        return base;
    bool dot = Distance2(x, y, 16, 8) < 2.0 * 2.0;
    bool stem = x >= 14.2 && x < 17.8 && y >= 11.5 && y < 21.5;
    bool serif = (x >= 12.5 && x < 17.8 && y >= 11.5 && y < 13) || (x >= 12.5 && x < 19.5 && y >= 20 && y < 21.5);
    return dot || stem || serif ? Blue : White;
}

// A yellow warning triangle with a black rim and exclamation mark.
int ExclamationPixel(double x, double y)
{
    // Apex (16, 2), base from (1, 29) to (31, 29).
    double half = (y - 2) * 15.0 / 27.0;
    if (y < 2 || y >= 29.5 || std::fabs(x - 16) > half)
        return Transparent;
    // The side rim is measured horizontally: at y = 20 half is 10, so it starts 8.2 from the
    // middle.
    if (y >= 28 || std::fabs(x - 16) > half - 1.8 || y < 4.5)
        return Black;
    // Clamping y to 10 to 20 gives the nearest point on an upright segment, hence a bar with
    // rounded ends. Cutting it at 21.5 keeps it clear of the dot, which starts at 22.7.
    bool bar = Distance2(x, y, 16, std::fmin(std::fmax(y, 10), 20)) < 1.7 * 1.7 && y < 21.5;
    bool dot = Distance2(x, y, 16, 24.5) < 1.8 * 1.8;
    return bar || dot ? Black : Yellow;
}

// A red disc with a dark rim and a white cross.
int StopPixel(double x, double y)
{
    double d = Distance2(x, y, 16, 16);
    if (d >= 14.5 * 14.5)
        return Transparent;
    if (d >= 13.3 * 13.3)
        return Maroon;
    bool cross = SegmentDistance(x, y, 10.5, 10.5, 21.5, 21.5) < 2.1
        || SegmentDistance(x, y, 21.5, 10.5, 10.5, 21.5) < 2.1;
    return cross ? White : Red;
}

// One icon image: header, palette, 4-bit colour bits and the 1-bit mask, both bottom-up.
Bytes IconImage16(IconImage& image)
{
    Bytes out;
    // Rows are padded to whole 32-bit units. A width of 16 takes 8 bytes of colour and 4 of mask;
    // a width of 32 takes 16 and 4.
    int xorStride = ((image.width * 4 + 31) / 32) * 4;
    int andStride = ((image.width + 31) / 32) * 4;
    PutLe32(out, 40);
    PutLe32(out, image.width);
    // The icon format counts the colour rows and the mask rows together, hence twice the height.
    PutLe32(out, image.height * 2);
    PutLe16(out, 1);
    PutLe16(out, 4);
    PutLe32(out, 0);
    PutLe32(out, (xorStride + andStride) * image.height);
    for (int i = 0; i < 4; i++)
        PutLe32(out, 0);
    // Palette entries are stored blue first, with a zero fourth byte.
    for (auto& c : kPalette16) {
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; y--) {
        Bytes row(xorStride, 0);
        for (int x = 0; x < image.width; x++) {
            // Transparent pixels must be black here: the mask keeps the background and the colour
            // is then XORed onto it, so another value would tint it.
            int index = image.at(x, y) == Transparent ? Black : image.at(x, y);
            // The left pixel of a pair takes the high half: indexes 4 and 9 make 0x49.
            row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = image.height - 1; y >= 0; y--) {
        // A set bit lets the background through, with the leftmost pixel in the high bit: x = 10
        // sets 0x20 in byte 1.
        Bytes row(andStride, 0);
        for (int x = 0; x < image.width; x++)
            if (image.at(x, y) == Transparent)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes IconOfShape(Shape shape)
{
    return IconFile({Draw(shape, 32), Draw(shape, 16)});
}

} // namespace

Bytes IconFile(std::vector<IconImage> images)
{
    // The bodies are built first because the directory ahead of them states their sizes and
    // offsets.
    std::vector<Bytes> bodies;
    for (auto& image : images)
        bodies.push_back(IconImage16(image));
    Bytes out;
    PutLe16(out, 0);
    PutLe16(out, 1);
    PutLe16(out, unsigned(images.size()));
    // Two images put the first body at 6 + 32 = 38. A 32x32 body takes 40 + 64 + 512 + 128 = 744
    // bytes, so the second starts at 782.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        // The field is one byte; a width of 256 wraps to 0, which is how the format writes it.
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

Bytes LauncherIcon()
{
    return IconOfShape(DiskPixel);
}

// Leaves *out untouched and returns false when the name is not in the table.
bool EngineIcon(const std::string& name, Bytes* out)
{
    static const struct {
        const char* name;
        Shape shape;
    } kIcons[] = {
        {"appicon", MonitorPixel},         {"question", QuestionPixel},
        {"exclamation", ExclamationPixel}, {"information", InformationPixel},
        {"stop", StopPixel},
    };
    for (const auto& icon : kIcons) {
        if (name == icon.name) {
            *out = IconOfShape(icon.shape);
            return true;
        }
    }
    return false;
}
