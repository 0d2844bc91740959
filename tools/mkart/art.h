// Shared pieces of the artwork generator: images, file writers and the drawing canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

void PutLe16(Bytes& out, unsigned value);
void PutLe32(Bytes& out, uint32_t value);
bool WriteBytes(const std::string& path, const Bytes& bytes);

// Even-odd test of a point against a polygon given as x0, y0, x1, y1, ...
bool InPolygon(const std::vector<double>& xy, double x, double y);

// ---- Icons: 16-colour images drawn pixel by pixel ------------------------------------------

enum { Transparent = -1 };

// Palette indices into the standard 16-colour palette, or Transparent; top row first.
struct IconImage {
    int width, height;
    std::vector<int> pixels;
    IconImage(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Transparent) {}
    int& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

// An .ico file with the images in the given order (16 colours each, with their masks).
Bytes IconFile(std::vector<IconImage> images);

Bytes LauncherIcon();
// name: appicon, question, exclamation, information or stop.
bool EngineIcon(const std::string& name, Bytes* out);

// ---- Pictures: drawn in true colour, then stored as device-independent bitmaps -------------

struct Rgb {
    double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t); // t = 0 gives a, 1 gives b

// A true-colour drawing surface sampled several times per pixel, so that edges come out
// smooth once the samples are averaged. Co-ordinates are in pixels, y downwards.
class Canvas {
public:
    Canvas(int width, int height, int samples = 4);
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints every sample inside the shape with colour(x, y), blended by alpha.
    template <class Inside, class Colour>
    void Fill(double left, double top, double right, double bottom, Inside inside,
              Colour colour, double alpha = 1.0);
    template <class Inside>
    void Fill(double left, double top, double right, double bottom, Inside inside, Rgb colour,
              double alpha = 1.0)
    {
        Fill(left, top, right, bottom, inside, [colour](double, double) { return colour; }, alpha);
    }

    void Rect(double left, double top, double right, double bottom, Rgb colour, double alpha = 1.0);
    void RoundRect(double left, double top, double right, double bottom, double radius, Rgb colour,
                   double alpha = 1.0);
    void Circle(double cx, double cy, double radius, Rgb colour, double alpha = 1.0);
    void Ring(double cx, double cy, double inner, double outer, Rgb colour, double alpha = 1.0);
    // A line of the given width with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, Rgb colour,
              double alpha = 1.0);
    // A convex or concave polygon, even-odd rule.
    void Polygon(const std::vector<double>& xy, Rgb colour, double alpha = 1.0);
    void VerticalGradient(Rgb top, Rgb bottom);

    // The averaged pixels, top row first.
    std::vector<Rgb> Pixels() const;
    // The share of each pixel's samples whose red channel is above one half, top row first.
    std::vector<double> Coverage() const;

private:
    int width_, height_, samples_;
    std::vector<Rgb> data_;
};

template <class Inside, class Colour>
void Canvas::Fill(double left, double top, double right, double bottom, Inside inside,
                  Colour colour, double alpha)
{
    int x0 = int(left * samples_) - 1, x1 = int(right * samples_) + 1;
    int y0 = int(top * samples_) - 1, y1 = int(bottom * samples_) + 1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width_ * samples_) x1 = width_ * samples_;
    if (y1 > height_ * samples_) y1 = height_ * samples_;
    for (int sy = y0; sy < y1; sy++) {
        double y = (sy + 0.5) / samples_;
        for (int sx = x0; sx < x1; sx++) {
            double x = (sx + 0.5) / samples_;
            if (!inside(x, y))
                continue;
            Rgb& sample = data_[size_t(sy) * width_ * samples_ + sx];
            sample = Mix(sample, colour(x, y), alpha);
        }
    }
}

// ---- Bitmap files ---------------------------------------------------------------------------

struct IndexedPicture {
    int width, height;
    std::vector<uint8_t> indices; // top row first
    std::vector<uint8_t> palette; // 256 entries of red, green, blue
};

// Reduces a true-colour picture to at most 256 colours (median cut, no dithering, so that
// rows keep their runs for the run-length encoding).
IndexedPicture Quantize(int width, int height, const std::vector<Rgb>& pixels);

// Run-length encoding of 8-bit rows (BI_RLE8), bottom row first as a bitmap stores them.
Bytes EncodeRle8(const IndexedPicture& picture);

// Headers of a .bmp file for the given pixel bytes and colour-table entries.
void PutBitmapHeaders(Bytes& out, int width, int height, int bits, uint32_t compression,
                      uint32_t colours, uint32_t imageSize);

// .bmp files: 8-bit with a 256-colour table, run-length encoded or plain; 1-bit plain.
Bytes Bitmap8File(const IndexedPicture& picture, bool runLength);
Bytes Bitmap1File(int width, int height, const std::vector<bool>& bits); // top row first

// Bitmaps outside what the engine ships, for the tests of its bitmap code: a 24-bit one
// without colour table, and an 8-bit one whose table claims more than 256 entries.
Bytes DeepTestBitmap();
Bytes LongTableTestBitmap();

// ---- The engine's pictures -------------------------------------------------------------------

IndexedPicture SidePicture();       // 122 x 180, the wizard's side picture
std::vector<bool> TitlePicture();   // 530 x 100, the product's name, set bits drawn
IndexedPicture BackgroundPicture(); // 640 x 480
IndexedPicture CopyingSlide();      // 504 x 173
IndexedPicture SnapshotSlide();     // 504 x 173
