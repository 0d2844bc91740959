// The supersampled true-colour canvas the pictures are drawn on.

#include <cmath>

#include "art.h"

// Each shape is reduced to a bounding box and an inside test, and both go to Fill in output-pixel
// units. The samples lie in data_, samples_ by samples_ to a pixel, one sample row after another.
// Pixels and Coverage read that grid back once the drawing is done: the first averages a pixel's
// block of samples into a smooth colour, the second turns it into the share of samples that are
// set.
Rgb Mix(Rgb a, Rgb b, double t)
{
    // t is not clamped, so callers keep it within 0 to 1; from 0.2 to 0.6, t = 0.25 gives 0.3.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The size is multiplied as size_t from the first factor on, so a large canvas does not overflow
// int. The samples start black, which Coverage counts as not set.
Canvas::Canvas(int width, int height, int samples)
    : width_(width), height_(height), samples_(samples),
      data_(size_t(width) * samples * height * samples, Rgb{0, 0, 0})
{
}

void Canvas::Rect(double left, double top, double right, double bottom, Rgb colour, double alpha)
{
    // Right and bottom are exclusive: of two rectangles meeting at x = 2, only the right one takes
    // a sample there, so translucent neighbours do not blend twice.
    Fill(left, top, right, bottom,
         [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; },
         colour, alpha);
}

void Canvas::RoundRect(double left, double top, double right, double bottom, double radius,
                       Rgb colour, double alpha)
{
    Fill(left, top, right, bottom,
         [=](double x, double y) {
             if (x < left || x >= right || y < top || y >= bottom)
                 return false;
             // (cx, cy) is the nearest point of the rectangle shrunk by the radius; beside the
             // straight edges a difference is zero. With left = top = 0 and radius 4, the point
             // (1, 1) gives 9 + 9 = 18 > 16 and is cut off.
             double cx = x < left + radius ? left + radius : x > right - radius ? right - radius : x;
             double cy = y < top + radius ? top + radius : y > bottom - radius ? bottom - radius : y;
             return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
         },
         colour, alpha);
}

void Canvas::Circle(double cx, double cy, double radius, Rgb colour, double alpha)
{
    Ring(cx, cy, -1, radius, colour, alpha);
}

void Canvas::Ring(double cx, double cy, double inner, double outer, Rgb colour, double alpha)
{
    Fill(cx - outer, cy - outer, cx + outer, cy + outer,
         [=](double x, double y) {
             double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
             // The sign of inner is tested before it is squared: Circle passes -1, whose square
             // would otherwise cut a hole of radius 1.
             return d <= outer * outer && (inner < 0 || d >= inner * inner);
         },
         colour, alpha);
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, Rgb colour,
                  double alpha)
{
    double half = width / 2;
    double dx = x1 - x0, dy = y1 - y0;
    double length2 = dx * dx + dy * dy;
    Fill(std::fmin(x0, x1) - half, std::fmin(y0, y1) - half, std::fmax(x0, x1) + half,
         std::fmax(y0, y1) + half,
         [=](double x, double y) {
             // t is the point's projection onto the line, as a fraction of its length. Clamping it
             // gives round ends, and the zero-length case avoids 0 / 0 and draws a dot.
             double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
             t = t < 0 ? 0 : t > 1 ? 1 : t;
             double px = x0 + t * dx - x, py = y0 + t * dy - y;
             return px * px + py * py <= half * half;
         },
         colour, alpha);
}

void Canvas::Polygon(const std::vector<double>& xy, Rgb colour, double alpha)
{
    // xy holds x and y in turn, so it needs an even count and at least one pair.
    double left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
    for (size_t i = 0; i < xy.size(); i += 2) {
        left = std::fmin(left, xy[i]);
        right = std::fmax(right, xy[i]);
        top = std::fmin(top, xy[i + 1]);
        bottom = std::fmax(bottom, xy[i + 1]);
    }
    Fill(left, top, right, bottom, [&xy](double x, double y) { return InPolygon(xy, x, y); },
         colour, alpha);
}

bool InPolygon(const std::vector<double>& xy, double x, double y)
{
    size_t n = xy.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // An edge counts when it crosses the point's height to the right of it, and an odd number
        // of crossings means inside. The uneven comparison counts a shared corner once and skips
        // level edges, so yj - yi is not zero here.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

void Canvas::VerticalGradient(Rgb top, Rgb bottom)
{
    double h = height_;
    Fill(0, 0, width_, height_, [](double, double) { return true; },
         [=](double, double y) { return Mix(top, bottom, y / h); });
}

std::vector<Rgb> Canvas::Pixels() const
{
    std::vector<Rgb> pixels(size_t(width_) * height_);
    double count = double(samples_) * samples_;
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            Rgb sum = {0, 0, 0};
            for (int sy = 0; sy < samples_; sy++) {
                // With width_ 10 and samples_ 4, y = 2 and sy = 1 mean sample row 9, which starts
                // at index 360.
                const Rgb* row = &data_[(size_t(y) * samples_ + sy) * width_ * samples_];
                for (int sx = 0; sx < samples_; sx++) {
                    const Rgb& s = row[x * samples_ + sx];
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                }
            }
            pixels[size_t(y) * width_ + x] = {sum.r / count, sum.g / count, sum.b / count};
        }
    }
    return pixels;
}

// Looks at red alone, so it suits a canvas drawn in white on black. With 4 of 16 samples set, the
// coverage is 0.25.
std::vector<double> Canvas::Coverage() const
{
    std::vector<double> coverage(size_t(width_) * height_);
    double count = double(samples_) * samples_;
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            int set = 0;
            for (int sy = 0; sy < samples_; sy++)
                for (int sx = 0; sx < samples_; sx++)
                    set += data_[(size_t(y) * samples_ + sy) * width_ * samples_ + x * samples_ + sx].r > 0.5;
            coverage[size_t(y) * width_ + x] = set / count;
        }
    }
    return coverage;
}
