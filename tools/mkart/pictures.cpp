// The engine's pictures: the full-screen background, the title, the wizard's side picture and
// the two slides. Only shapes and arithmetic, so every build draws the same pixels.

#include <cmath>

#include "art.h"

namespace {

// Most pictures here are painted back to front on a Canvas, so a later shape covers an earlier one
// and shadows come before what casts them. The helpers add a disk, sheets, folders or a monitor at
// a given place, and the averaged pixels then go to Quantize. The title takes another path: an ink
// test fills the canvas with white, and the coverage is cut at one half to give one bit per pixel.
// Colour components run from 0 to 1.
const Rgb kNavyDeep = {0.04, 0.08, 0.26};
const Rgb kNavy = {0.10, 0.20, 0.50};
const Rgb kDiskBlue = {0.14, 0.28, 0.62};
const Rgb kTealDark = {0.05, 0.36, 0.50};
const Rgb kTeal = {0.06, 0.52, 0.60};
const Rgb kSky = {0.62, 0.80, 0.93};
const Rgb kPaleSky = {0.90, 0.95, 0.99};
const Rgb kWhite = {1, 1, 1};
const Rgb kSilver = {0.78, 0.79, 0.82};
const Rgb kGrey = {0.48, 0.50, 0.54};
const Rgb kDark = {0.16, 0.17, 0.21};
const Rgb kBlack = {0, 0, 0};
const Rgb kGreen = {0.16, 0.66, 0.36};
const Rgb kAmber = {0.98, 0.76, 0.22};
const Rgb kFolder = {0.98, 0.83, 0.38};
const Rgb kFolderShade = {0.86, 0.64, 0.20};

// The installation disk, `size` pixels square, centred on (cx, cy), with a soft shadow.
void Disk(Canvas& canvas, double cx, double cy, double size)
{
    // One unit of a 32-unit square, so the offsets below hold at any size; a size of 68 makes s
    // 2.125.
    double s = size / 32.0;
    double left = cx - 16 * s, top = cy - 16 * s, right = cx + 16 * s, bottom = cy + 16 * s;
    double corner = 5 * s;
    // Shadow and body share this outline, with the top right corner cut off; only the shift
    // differs.
    auto body = [=](double dx, double dy) {
        return std::vector<double>{left + dx, top + dy, right - corner + dx, top + dy,
                                   right + dx, top + corner + dy, right + dx, bottom + dy,
                                   left + dx, bottom + dy};
    };
    // Drawn before the body, so just the strip that sticks out to the right and below remains
    // visible.
    canvas.Polygon(body(3 * s, 3 * s), kBlack, 0.35);
    canvas.Polygon(body(0, 0), kDark);
    // One unit smaller than the dark outline, which leaves a rim; the fractions at the corner keep
    // some of it along the cut.
    canvas.Polygon({left + s, top + s, right - corner + 0.6 * s, top + s, right - s,
                    top + corner + 0.4 * s, right - s, bottom - s, left + s, bottom - s},
                   kDiskBlue);
    canvas.Rect(left + 9 * s, top + s, left + 23 * s, top + 12 * s, kSilver);
    canvas.Rect(left + 9 * s, top + s, left + 23 * s, top + 2.5 * s, kGrey);
    canvas.Rect(left + 17 * s, top + 3.5 * s, left + 20 * s, top + 10 * s, kNavy);
    canvas.RoundRect(left + 5.5 * s, top + 15.5 * s, left + 26.5 * s, top + 29 * s, 1.2 * s, kWhite);
    for (int line = 0; line < 2; line++)
        canvas.Rect(left + 8 * s, top + (18.5 + line * 2.2) * s, left + 15 * s,
                    top + (19.3 + line * 2.2) * s, kSky);
    // Both strokes use the point (18.5, 25.5), where their round ends join.
    canvas.Line(left + 15.5 * s, top + 22.5 * s, left + 18.5 * s, top + 25.5 * s, 1.8 * s, kGreen);
    canvas.Line(left + 18.5 * s, top + 25.5 * s, left + 24 * s, top + 18 * s, 1.8 * s, kGreen);
}

// A sheet of paper with a folded corner and a few lines of text.
void Sheet(Canvas& canvas, double left, double top, double width, double height, double alpha)
{
    double fold = width * 0.3;
    // The shadow's strength is multiplied by alpha, so it fades together with the sheet.
    canvas.Polygon({left + 2, top + 2, left + width - fold + 2, top + 2, left + width + 2,
                    top + fold + 2, left + width + 2, top + height + 2, left + 2, top + height + 2},
                   kBlack, 0.18 * alpha);
    canvas.Polygon({left, top, left + width - fold, top, left + width, top + fold, left + width,
                    top + height, left, top + height},
                   kGrey, alpha);
    // The white lies one pixel inside the grey outline, which remains as a thin border.
    canvas.Polygon({left + 1, top + 1, left + width - fold - 0.4, top + 1, left + width - 1,
                    top + fold + 0.4, left + width - 1, top + height - 1, left + 1, top + height - 1},
                   kWhite, alpha);
    // The flap covers the white just below the cut corner, so it must come after the sheet itself.
    canvas.Polygon({left + width - fold, top, left + width - fold, top + fold, left + width, top + fold},
                   kSilver, alpha);
    for (int line = 0; line < 4; line++) {
        // The space below the fold is shared among four lines. A sheet of 28 by 34 has a fold of
        // 8.4, so lines start at top + 12.4 and follow every 4.4; the last one is cut short like
        // the end of a paragraph.
        double y = top + fold + 4 + line * (height - fold - 8) / 4.0;
        double end = line == 3 ? left + width * 0.55 : left + width - 5;
        canvas.Rect(left + 5, y, end, y + 1.6, kSky, alpha);
    }
}

// Tab and back have the same shade and merge into one shape. The lighter front starts 3 pixels
// below the back, so a darker strip stays visible above it.
void Folder(Canvas& canvas, double left, double top)
{
    canvas.RoundRect(left + 2, top + 2, left + 36, top + 28, 2, kBlack, 0.2);
    canvas.RoundRect(left, top, left + 14, top + 8, 2, kFolderShade);
    canvas.RoundRect(left, top + 4, left + 34, top + 26, 2, kFolderShade);
    canvas.RoundRect(left + 1, top + 7, left + 33, top + 25, 1.5, kFolder);
}

// A light panel with a navy frame: the common ground of both slides.
void SlidePanel(Canvas& canvas)
{
    // The gradient covers the whole canvas, so the panel has to be drawn before anything else on a
    // slide.
    canvas.VerticalGradient(kPaleSky, kSky);
    double w = canvas.width(), h = canvas.height();
    // The centre lies far below the panel, so the rings show as flat arcs. At a height of 173 the
    // outer edge peaks at 0.28 * 173, about y = 48.
    canvas.Ring(w * 0.5, h * 2.4, h * 2.05, h * 2.12, kWhite, 0.5);
    canvas.Ring(w * 0.5, h * 2.4, h * 1.85, h * 1.9, kWhite, 0.35);
    // The frame comes after the arcs so that they do not run over it.
    canvas.Rect(0, 0, w, 2, kNavy);
    canvas.Rect(0, h - 2, w, h, kNavy);
    canvas.Rect(0, 0, 2, h, kNavy);
    canvas.Rect(w - 2, 0, w, h, kNavy);
}

// Width and height are those of the case alone: the stand reaches 18 pixels below it, and the
// shadow 4 to the right.
void Monitor(Canvas& canvas, double left, double top, double width, double height)
{
    canvas.RoundRect(left + 4, top + 4, left + width + 4, top + height + 4, 6, kBlack, 0.25);
    canvas.Rect(left + width * 0.4, top + height, left + width * 0.6, top + height + 12, kGrey);
    canvas.RoundRect(left + width * 0.22, top + height + 10, left + width * 0.78,
                     top + height + 18, 3, kSilver);
    canvas.RoundRect(left, top, left + width, top + height, 6, kSilver);
    canvas.RoundRect(left + 8, top + 8, left + width - 8, top + height - 12, 3, kDark);
    // The picture area is inset in the dark screen. Its gradient is measured over the whole case,
    // so at a height of 96 it runs from about 0.10 to 0.85 and does not reach either end colour.
    canvas.Fill(left + 10, top + 10, left + width - 10, top + height - 14,
                [=](double x, double y) {
                    return x >= left + 10 && x < left + width - 10 && y >= top + 10
                        && y < top + height - 14;
                },
                [=](double, double y) { return Mix(kTeal, kTealDark, (y - top) / height); });
    canvas.Circle(left + width - 14, top + height - 6, 2, kGreen);
}

// The product's name in heavy slanted letters, as ink in a 530 x 100 area.
bool TitleInk(double px, double py)
{
    const double baseline = 90, capTop = 10, xTop = 34, stroke = 13;
    // The slant is taken out of the point rather than put into the letters: at y = 10 x moves back
    // by 80 * 0.18 = 14.4, and at the baseline by nothing.
    double x = px - (baseline - py) * 0.18; // upright co-ordinates of the slanted letters
    double y = py;
    if (y < capTop || y >= baseline)
        return false;
    auto inPolygon = [&](std::initializer_list<double> list) {
        return InPolygon(std::vector<double>(list), x, y);
    };
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
    };
    auto letterO = [&](double left) {
        double cx = left + 30, cy = (xTop + baseline) / 2;
        // A ring: the inner ellipse is smaller by the stroke both ways. The centre is at y = 62,
        // so a half height of 28 fills 34 to 90 exactly.
        return ellipse(cx, cy, 30, 28) && !ellipse(cx, cy, 30 - stroke, 28 - stroke);
    };

    double n = 98; // N
    if ((x >= n && x < n + stroke) || (x >= n + 52 && x < n + 52 + stroke)
        || inPolygon({n, capTop, n + 17, capTop, n + 65, baseline, n + 48, baseline}))
        return true;
    // Each letter starts where the one before it ends, plus a gap: 98 + 65 + 12 = 175 here, then
    // 246, 300 and 365. Changing a width moves the letters after it.
    double o1 = n + 65 + 12;
    if (y >= xTop && letterO(o1))
        return true;
    double r = o1 + 60 + 11;
    if (y >= xTop && x >= r && x < r + stroke)
        return true;
    // The arm is a piece of an elliptical ring whose top touches xTop; the limits on x and y cut
    // away the rest of the ring.
    if (y >= xTop && y < 60 && x >= r + 6 && x < r + 50 && ellipse(r + 40, 66, 34, 32)
        && !ellipse(r + 40, 66, 34 - stroke, 32 - stroke + 1))
        return true;
    double v = r + 50 + 4;
    // Two slanted bars that overlap at the baseline, from v + 21 to v + 34, and so form a closed
    // point.
    if (y >= xTop
        && (inPolygon({v, xTop, v + 15, xTop, v + 34, baseline, v + 20, baseline})
            || inPolygon({v + 55, xTop, v + 40, xTop, v + 21, baseline, v + 35, baseline})))
        return true;
    double o2 = v + 55 + 10;
    return y >= xTop && letterO(o2);
}

} // namespace

IndexedPicture SidePicture()
{
    Canvas canvas(122, 180);
    canvas.VerticalGradient(kNavy, kTeal);
    for (int i = 0; i < 6; i++) {
        double radius = 22 + i * 15;
        // Strength falls from 0.10 to 0.04 over the six rings. From a tenth ring on it would be
        // negative.
        canvas.Ring(61, 62, radius, radius + 3, kWhite, 0.10 - i * 0.012);
    }
    canvas.Circle(61, 62, 16, kWhite, 0.12);
    Disk(canvas, 61, 118, 68);
    canvas.Circle(24, 30, 2.2, kWhite, 0.7);
    canvas.Circle(98, 44, 1.6, kWhite, 0.6);
    canvas.Circle(102, 160, 1.8, kWhite, 0.5);
    canvas.Rect(0, 170, 122, 180, kNavyDeep, 0.35);
    return Quantize(canvas.width(), canvas.height(), canvas.Pixels());
}

std::vector<bool> TitlePicture()
{
    Canvas canvas(530, 100);
    // White on the black start state is what Coverage needs, since it counts samples with more
    // than half red.
    canvas.Fill(0, 0, 530, 100, TitleInk, kWhite);
    std::vector<double> coverage = canvas.Coverage();
    std::vector<bool> bits(coverage.size());
    // A pixel becomes ink when at least half of its samples are set; an exact half counts as ink.
    for (size_t i = 0; i < coverage.size(); i++)
        bits[i] = coverage[i] >= 0.5;
    return bits;
}

IndexedPicture BackgroundPicture()
{
    Canvas canvas(640, 480);
    canvas.VerticalGradient(kNavyDeep, kTealDark);
    for (int i = 0; i < 8; i++) {
        double radius = 110 + i * 70;
        // The centre is below the 480 rows, so just arcs are seen, with radii from 110 to 600.
        canvas.Ring(590, 540, radius, radius + 16, kWhite, 0.045);
    }
    canvas.Circle(70, 420, 150, kWhite, 0.05);
    canvas.Circle(40, 70, 100, kWhite, 0.04);
    canvas.Rect(0, 446, 640, 448, kSky, 0.35);
    canvas.Rect(0, 452, 640, 453, kSky, 0.2);
    return Quantize(canvas.width(), canvas.height(), canvas.Pixels());
}

IndexedPicture CopyingSlide()
{
    Canvas canvas(504, 173);
    SlidePanel(canvas);
    Disk(canvas, 88, 88, 96);
    Monitor(canvas, 350, 30, 120, 96);
    // This folder lies on the monitor's picture area, x 360 to 460 and y 40 to 112, and has to
    // follow the monitor.
    canvas.RoundRect(385, 55, 413, 75, 2, kFolderShade);
    canvas.RoundRect(385, 59, 435, 90, 2, kFolder);
    // Sheets flying along an arch from the disk to the monitor, fading in as they go.
    for (int i = 0; i < 5; i++) {
        // t runs from 0.1 to 0.9. The root term forms the arch: y is 59 at both ends and 37 in the
        // middle, while the sheets' alpha rises from 0.505 to 0.945.
        double t = (i + 0.5) / 5;
        double x = 150 + t * 190, y = 92 - std::sqrt(t * (1 - t)) * 110;
        canvas.Circle(x - 16, y + 28, 2, kNavy, 0.3);
        Sheet(canvas, x - 14, y - 4, 28, 34, 0.45 + 0.55 * t);
    }
    return Quantize(canvas.width(), canvas.height(), canvas.Pixels());
}

IndexedPicture SnapshotSlide()
{
    Canvas canvas(504, 173);
    SlidePanel(canvas);
    // A tree of folders: the file system being recorded.
    canvas.Rect(44, 40, 46, 146, kNavy, 0.6);
    // The branches sit 12 pixels below the tops of the folders that follow in the second loop, and
    // those folders are drawn later to cover the line ends.
    for (int i = 0; i < 3; i++)
        canvas.Rect(44, 62 + i * 40.0, 84, 64 + i * 40.0, kNavy, 0.6);
    canvas.Rect(118, 104, 160, 106, kNavy, 0.6);
    Folder(canvas, 28, 14);
    for (int i = 0; i < 3; i++)
        Folder(canvas, 84, 50 + i * 40.0);
    Folder(canvas, 160, 92);
    // The beam of the camera over the tree.
    canvas.Polygon({352, 84, 150, 20, 150, 160}, kWhite, 0.35);
    // The camera.
    canvas.RoundRect(304, 46, 468, 146, 10, kBlack, 0.25);
    // The camera hides the tip of the beam at (352, 84), so it is drawn after it.
    canvas.RoundRect(326, 30, 378, 48, 4, kDark);
    canvas.RoundRect(300, 42, 464, 142, 10, kDark);
    canvas.Rect(300, 64, 464, 68, kGrey);
    canvas.RoundRect(428, 52, 452, 64, 2, kAmber);
    canvas.Circle(382, 92, 38, kSilver);
    canvas.Circle(382, 92, 30, kDark);
    // The colour runs diagonally across the lens. Its square from (360, 70) to (404, 114) gives
    // sums from 0 to 88, so the mix stays within 0 to 1.
    canvas.Fill(358, 68, 406, 116,
                [](double x, double y) { return (x - 382) * (x - 382) + (y - 92) * (y - 92) <= 22 * 22; },
                [](double x, double y) { return Mix(kTeal, kNavyDeep, ((x - 360) + (y - 70)) / 88); });
    canvas.Circle(374, 84, 6, kWhite, 0.7);
    canvas.Circle(390, 101, 3, kWhite, 0.35);
    return Quantize(canvas.width(), canvas.height(), canvas.Pixels());
}
