#pragma once
// Test equipment: camera photos of a printed A4 page made here. Cairo (the
// platform's graphics) draws the page: a title, text, rulings and a colour
// picture, with blank margins and a blank band. A pinhole camera of this
// file's own (ray casting, supersampled) puts it on a textured desk with
// uneven light, a soft shadow and noise. The page corners are known.
// Thread-safe: pure functions.

#include <cstdint>
#include <vector>

#include "platform/foundation/Data.h"

namespace capture_fixture {

struct Scene {
    int width { 3264 };
    int height { 2448 };
    double tiltDegrees { 10 }; // about the page's horizontal axis
    double rotationDegrees { 0 }; // in the page plane
    double panDegrees { 0 }; // about the page's vertical axis
    double pageFill { 0.8 }; // page height over frame height when untilted
    double shiftX { 0 }; // page centre offset in frame widths
    double shiftY { 0 };
    bool lightDesk { false };
    bool clutter { false };
    bool shadow { true };
    double noiseSigma { 3.0 };
    unsigned seed { 7 };
};

struct Photo {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel
    // Image positions (x column, y row) of the page's top-left, top-right,
    // bottom-right and bottom-left corners.
    double cornerX[4] {};
    double cornerY[4] {};
    // Where the shadow falls on the page, in page fractions (0 … 1 from the
    // left): pages darker right of it.
    double shadowEdge { 0.55 };
};

// The page as the printer sees it, `pixelsPerMillimetre` × A4, RGB.
std::vector<std::uint8_t> drawPage(int pixelsPerMillimetre, int& width, int& height);

Photo photograph(const Scene& scene);

// Blank paper areas of the page, in page fractions (x0, y0, x1, y1).
struct Area {
    double x0, y0, x1, y1;
};
std::vector<Area> blankAreas();

platform::Data encodeJPEG(const Photo& photo, double quality = 0.92);

} // namespace capture_fixture
