/*
 * Makes synthetic photos of a printed page on a desk, together with the true positions of the
 * page's corners. A flat page is drawn first; then a pinhole camera is set up over it, the corners
 * are projected into the picture, and a ray for each sample of each output pixel is followed back
 * to the page or the desk. Light, shadow and noise are added on top. The noise generator is seeded
 * from the scene, so equal scenes give equal noise. Page coordinates are millimetres from the
 * page's top left corner, while world coordinates have their origin at its centre.
 */
#include "libQuadrixKernel/testing/CapturedPageFixture.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/RGBBitmap.h"
#include "platform/graphics/TextLayout.h"

namespace capture_fixture {

namespace fixture_detail {

constexpr double kPageWidthMM = 210;
constexpr double kPageHeightMM = 297;

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Vec operator-(Vec a, Vec b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec operator*(double s, Vec a) { return { s * a.x, s * a.y, s * a.z }; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A cheap value noise for the desk's grain.
double hashNoise(int x, int y, unsigned seed)
{
    // Desk coordinates are negative on half of the plane; the casts make them wrap as unsigned
    // numbers, where overflow is well defined. The result depends only on the point and the seed,
    // so rays hitting the same spot see the same grain.
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothNoise(double x, double y, unsigned seed)
{
    // floor is needed instead of a plain cast, which rounds towards zero: −0.5 must give cell −1
    // with fraction 0.5, not cell 0 with fraction −0.5. Otherwise the pattern would break at the
    // axes.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double a = hashNoise(xi, yi, seed), b = hashNoise(xi + 1, yi, seed), c = hashNoise(xi, yi + 1, seed), d = hashNoise(xi + 1, yi + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

} // namespace fixture_detail

using namespace fixture_detail;

// Areas are left, top, right and bottom as fractions of the page. The middle band spans 148.5 to
// 166.3 mm, between the table's end at 140 mm and the picture's start at 175 mm. Anything moved in
// drawPage must stay out of these areas.
std::vector<Area> blankAreas()
{
    // Margins (inside the outer 4 %, clear of any drawing) and the blank
    // band across the middle.
    return {
        { 0.05, 0.03, 0.95, 0.07 },
        { 0.05, 0.93, 0.95, 0.97 },
        { 0.03, 0.10, 0.07, 0.90 },
        { 0.93, 0.10, 0.97, 0.90 },
        { 0.10, 0.50, 0.90, 0.56 },
    };
}

// All positions are millimetres times ppm, so the layout is the same at any resolution; 6 pixels
// per millimetre give 1260 × 1782. The size is returned through the references, and an empty
// vector means the drawing could not be read back.
std::vector<std::uint8_t> drawPage(int ppm, int& width, int& height)
{
    width = static_cast<int>(kPageWidthMM * ppm);
    height = static_cast<int>(kPageHeightMM * ppm);
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    platform::GraphicsContext& g = renderer.context();
    g.setFillColor(platform::Color::whiteColor());
    g.fillRect({ 0, 0, double(width), double(height) });
    const double mm = ppm;
    platform::TextStyle title;
    title.font = platform::Font(platform::Font::defaultFamily(), 9 * mm, platform::FontWeight::Bold);
    platform::TextLayout(std::string("Quarterly Report"), title, 0).draw(g, { 20 * mm, 26 * mm });
    platform::TextStyle body;
    body.font = platform::Font(platform::Font::defaultFamily(), 3.2 * mm);
    body.numberOfLines = 0;
    const std::string paragraph = "The committee met on the first of the month to review the figures of the last quarter. "
                                  "Deliveries rose in every region while costs stayed within the plan agreed in spring. "
                                  "The board thanks everyone who contributed to these results and asks for proposals.";
    platform::TextLayout(paragraph, body, 150 * mm).draw(g, { 20 * mm, 45 * mm });
    platform::TextLayout(paragraph, body, 150 * mm).draw(g, { 20 * mm, 75 * mm });
    // Rulings of a table.
    g.setFillColor(platform::Color(0.1, 0.1, 0.1));
    for (int k = 0; k < 6; ++k)
        g.fillRect({ 20 * mm, (105 + 7 * k) * mm, 170 * mm, 0.35 * mm });
    for (int k = 0; k < 4; ++k)
        g.fillRect({ (20 + 56.6 * k) * mm, 105 * mm, 0.35 * mm, 35 * mm });
    // A colour picture.
    g.setFillColor(platform::Color(0.15, 0.35, 0.75));
    g.fillRect({ 25 * mm, 175 * mm, 70 * mm, 45 * mm });
    g.setFillColor(platform::Color(0.95, 0.75, 0.1));
    g.fillPath(platform::Path::ellipse({ 35 * mm, 182 * mm, 28 * mm, 28 * mm }));
    // The order of painting matters: the disc reaches down to 210 mm and this strip starts at 207
    // mm, so the strip covers the disc's lowest 3 mm.
    g.setFillColor(platform::Color(0.2, 0.6, 0.25));
    g.fillRect({ 25 * mm, 207 * mm, 70 * mm, 13 * mm });
    platform::TextLayout(paragraph, body, 80 * mm).draw(g, { 105 * mm, 175 * mm });
    platform::TextLayout(paragraph, body, 150 * mm).draw(g, { 20 * mm, 240 * mm });
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (!platform::drawImageIntoRGB(*renderer.image(), width, height, rgb.data()))
        rgb.clear();
    return rgb;
}

Photo photograph(const Scene& s)
{
    constexpr int kPagePPM = 6;
    int pw = 0, ph = 0;
    const std::vector<std::uint8_t> page = drawPage(kPagePPM, pw, ph);

    // The page lies in the world plane z = 0, centred at the origin, x right
    // and y down, in millimetres. Its frame is turned in the plane, then the
    // camera looks at it tilted about x and panned about y.
    const double rot = s.rotationDegrees * M_PI / 180, tilt = s.tiltDegrees * M_PI / 180, pan = s.panDegrees * M_PI / 180;
    // The focal length in pixels. For 816 × 612 it is about 832, a horizontal view of roughly 52
    // degrees. The same f must serve the distance, the projection and the rays.
    const double f = 1.02 * std::max(s.width, s.height);
    // Distance so that the untilted page fills `pageFill` of the frame height.
    const double distance = f * kPageHeightMM / (s.pageFill * s.height);
    // Camera axes (right, down, forward) in world coordinates.
    const Vec forward0 { 0, 0, 1 };
    auto rotX = [](Vec v, double a) { return Vec { v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a) }; };
    auto rotY = [](Vec v, double a) { return Vec { v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a) }; };
    // The three axes go through the same two turns in the same order, so they stay at right angles
    // and of unit length. The projection by dot products depends on that.
    const Vec right = rotY(rotX({ 1, 0, 0 }, tilt), pan);
    const Vec down = rotY(rotX({ 0, 1, 0 }, tilt), pan);
    const Vec forward = rotY(rotX(forward0, tilt), pan);
    // The shifts are fractions of the frame, turned into millimetres at the page's distance. They
    // move the point the camera looks at and not the page, so a positive shiftX moves the page to
    // the left in the picture.
    const Vec target { s.shiftX * s.width * distance / f, s.shiftY * s.height * distance / f, 0 };
    const Vec eye = target - distance * forward;

    auto pageToWorld = [&](double u, double v) { // page millimetres from its top-left
        const double x = u - kPageWidthMM / 2, y = v - kPageHeightMM / 2;
        return Vec { x * std::cos(rot) - y * std::sin(rot), x * std::sin(rot) + y * std::cos(rot), 0 };
    };
    // The exact inverse of pageToWorld. If only one of them is changed, the reported corners no
    // longer match the page that is drawn.
    auto worldToPage = [&](double X, double Y, double& u, double& v) {
        const double x = X * std::cos(rot) + Y * std::sin(rot), y = -X * std::sin(rot) + Y * std::cos(rot);
        u = x + kPageWidthMM / 2;
        v = y + kPageHeightMM / 2;
    };
    auto project = [&](Vec w, double& px, double& py) {
        const Vec d = w - eye;
        const double z = dot(d, forward);
        px = s.width / 2.0 + f * dot(d, right) / z;
        py = s.height / 2.0 + f * dot(d, down) / z;
    };

    Photo photo;
    photo.width = s.width;
    photo.height = s.height;
    // The corners go top left, top right, bottom right, bottom left as seen on the page itself, so
    // they keep their meaning when the page is turned.
    const double pageCorners[4][2] = { { 0, 0 }, { kPageWidthMM, 0 }, { kPageWidthMM, kPageHeightMM }, { 0, kPageHeightMM } };
    for (int k = 0; k < 4; ++k)
        project(pageToWorld(pageCorners[k][0], pageCorners[k][1]), photo.cornerX[k], photo.cornerY[k]);

    auto samplePage = [&](double u, double v, double out[3]) {
        const double x = u * kPagePPM - 0.5, y = v * kPagePPM - 0.5;
        // Pixel centres lie at half pixels, hence the −0.5 above. The index stops at pw − 2 so
        // that its right neighbour exists, and the clamped fraction repeats the border pixel: u =
        // 0 gives x = −0.5, index 0 and fraction 0.
        const int xi = std::clamp(static_cast<int>(std::floor(x)), 0, pw - 2), yi = std::clamp(static_cast<int>(std::floor(y)), 0, ph - 2);
        const double fx = std::clamp(x - xi, 0.0, 1.0), fy = std::clamp(y - yi, 0.0, 1.0);
        for (int k = 0; k < 3; ++k) {
            auto at = [&](int xx, int yy) { return double(page[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(xx)) * 3 + static_cast<std::size_t>(k)]); };
            out[k] = (at(xi, yi) * (1 - fx) + at(xi + 1, yi) * fx) * (1 - fy) + (at(xi, yi + 1) * (1 - fx) + at(xi + 1, yi + 1) * fx) * fy;
        }
    };
    auto sampleDesk = [&](double X, double Y, double out[3]) {
        // A mottled surface: blotches of two sizes and a fine grain.
        const double grain = 0.6 * smoothNoise(X * 0.04, Y * 0.04, s.seed) + 0.4 * smoothNoise(X * 0.15, Y * 0.15, s.seed + 2);
        const double fine = smoothNoise(X * 0.6, Y * 0.6, s.seed + 1);
        const double base = s.lightDesk ? 200 : 95;
        const double tone = base + (s.lightDesk ? 20 : 35) * grain + 12 * fine;
        out[0] = tone * (s.lightDesk ? 0.98 : 1.15);
        out[1] = tone * (s.lightDesk ? 0.96 : 0.82);
        out[2] = tone * (s.lightDesk ? 0.92 : 0.55);
        if (s.clutter) {
            // A dark pen and a coloured card on the desk, off the page.
            const double penX = 150, penY = -120;
            // The point is turned into the pen's own axes, where the pen is a simple box of 140 ×
            // 8 mm. The desk is sampled only outside the page, so a page that reaches this far
            // covers the pen.
            const double px = (X - penX) * std::cos(0.5) + (Y - penY) * std::sin(0.5);
            const double py = -(X - penX) * std::sin(0.5) + (Y - penY) * std::cos(0.5);
            if (std::fabs(px) < 70 && std::fabs(py) < 4)
                out[0] = out[1] = out[2] = 25;
            if (X > -250 && X < -160 && Y > 60 && Y < 120) {
                out[0] = 40;
                out[1] = 150;
                out[2] = 190;
            }
        }
    };
    // The edge is the photo record's own default, a fraction of the page width, so the caller can
    // read from the result where the shadow was put.
    const double shadowEdge = photo.shadowEdge;
    auto light = [&](double u, double v, bool onPage) {
        // Uneven light: brighter toward the top left; a soft shadow over the
        // right part of the page and the desk beside it.
        double l = 1.0 - 0.18 * (u / kPageWidthMM) - 0.12 * (v / kPageHeightMM);
        if (s.shadow) {
            // The edge is slanted by 0.15 mm for each millimetre down the page, about 22 mm to
            // either side of its middle position. The light then falls over 35 mm to 65 % of its
            // value.
            const double edge = shadowEdge * kPageWidthMM + 0.15 * (v - kPageHeightMM / 2);
            const double t = std::clamp((u - edge) / 35.0 + 0.5, 0.0, 1.0); // a soft penumbra
            l *= 1.0 - 0.35 * t;
        }
        return onPage ? l : l * 0.95;
    };

    std::mt19937 random(s.seed);
    std::normal_distribution<double> noise(0, s.noiseSigma);
    photo.rgb.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 3);
    // Four rays per pixel, at offsets 0.25 and 0.75 in each direction, are averaged so that the
    // page's outline and the print get soft steps instead of jagged ones.
    constexpr int kSuper = 2;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            double acc[3] = { 0, 0, 0 };
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx) {
                    const double ix = x + (sx + 0.5) / kSuper, iy = y + (sy + 0.5) / kSuper;
                    // This reverses project: the direction has length 1 along forward, so the
                    // pixel offsets divided by f give the sideways parts. The ray is then cut with
                    // the plane z = 0.
                    const Vec dir = forward + ((ix - s.width / 2.0) / f) * right + ((iy - s.height / 2.0) / f) * down;
                    const double t = -eye.z / dir.z;
                    const Vec w = eye + t * dir;
                    double u, v;
                    worldToPage(w.x, w.y, u, v);
                    const bool onPage = u >= 0 && v >= 0 && u < kPageWidthMM && v < kPageHeightMM;
                    double c[3];
                    if (onPage)
                        samplePage(u, v, c);
                    else
                        sampleDesk(w.x, w.y, c);
                    const double l = light(u, v, onPage);
                    // The factor 0.97 keeps white paper at full light near 247, so that noise can
                    // go both ways before it is cut off at 255.
                    for (int k = 0; k < 3; ++k)
                        acc[k] += c[k] * l * 0.97;
                }
            std::uint8_t* out = photo.rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)) * 3;
            // One value serves all three channels, so the noise changes brightness and not colour.
            const double n = s.noiseSigma > 0 ? noise(random) : 0;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::clamp(acc[k] / (kSuper * kSuper) + n, 0.0, 255.0));
        }
    return photo;
}

platform::Data encodeJPEG(const Photo& photo, double quality)
{
    // A photo that cannot be turned into an image gives empty data, which callers can test for.
    auto image = platform::imageFromRGB(photo.width, photo.height, photo.rgb.data());
    return image ? image->jpegData(quality) : platform::Data {};
}

} // namespace capture_fixture
