/*
 * Cuts a page out of an image, either by a projective warp of four corners or by a plain rotated
 * copy. For the warp, the corners become a record, its area and ratio give an output size in
 * multiples of 16, and a matrix from output pixel to source position is built once. Rows are then
 * produced independently from that matrix, in fixed point with 2048 steps to a pixel. The
 * constructor does the checking and the row code relies on it, so valid() has to be asked before a
 * row is requested. The rotated crop shares none of this and copies nearest pixels.
 */
#include "libQuadrixKernel/common/Rectification.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "libQuadrixKernel/common/QuadGeometry.h"
#include "platform/graphics/RGBBitmap.h"

namespace quadrix {

namespace rectification_detail {

using Matrix = double[3][3];

// Maps the unit square onto p: (0,0), (1,0), (1,1) and (0,1) go to corners 0, 1, 2 and 3. Two such
// matrices can be chained only if both quadrilaterals list their corners in the same order.
void squareToQuad(const int p[4][2], Matrix m)
{
    const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1], x2 = p[2][0], y2 = p[2][1], x3 = p[3][0], y3 = p[3][1];
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    // Both sums vanish for a parallelogram, which needs no perspective terms. The output rectangle
    // takes this path: its rows give 0 - 0 + (H - 1) - (H - 1) = 0.
    if (std::fabs(sx) < 1e-10 && std::fabs(sy) < 1e-10) {
        const double r[3][3] = { { x1 - x0, x2 - x1, x0 }, { y1 - y0, y2 - y1, y0 }, { 0, 0, 1 } };
        std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
        return;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dx2 * dy1;
    // g and h are the perspective terms that bring (1,1) onto corner 2. det is zero when corners
    // 1, 2 and 3 lie on one line, which convex() has already excluded for the source corners.
    const double g = det != 0 ? (sx * dy2 - sy * dx2) / det : 0;
    const double h = det != 0 ? (sy * dx1 - sx * dy1) / det : 0;
    const double r[3][3] = { { x1 - x0 + g * x1, x3 - x0 + h * x3, x0 }, { y1 - y0 + g * y1, y3 - y0 + h * y3, y0 }, { g, h, 1 } };
    std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
}

// The adjugate is the inverse times the determinant. That common factor cancels in the projective
// division, so it is not divided out here. out must not be a itself, whose entries are still read
// after the first write.
void adjugate(const Matrix a, Matrix out)
{
    out[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    out[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    out[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    out[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    out[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    out[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    out[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    out[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    out[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
}

// out must be a different matrix from a and b, since its entries are written while theirs are
// still being read.
void multiply(const Matrix a, const Matrix b, Matrix out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += a[i][k] * b[k][j];
            out[i][j] = s;
        }
}

// Walks the four corners and requires the turn at each to have the same strict sign, so either
// winding passes. For (0,0), (0,60), (60,60), (60,0) the first cross product is 0 * 0 - 60 * 60 =
// -3600 and the other turns are negative too.
bool convex(const int p[4][2])
{
    int sign = 0;
    for (int k = 0; k < 4; ++k) {
        const long long ar = p[(k + 1) & 3][0] - p[k][0], ac = p[(k + 1) & 3][1] - p[k][1];
        const long long br = p[(k + 2) & 3][0] - p[(k + 1) & 3][0], bc = p[(k + 2) & 3][1] - p[(k + 1) & 3][1];
        const long long cross = ar * bc - ac * br;
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        // A zero turn means repeated corners or three in a line, and a change of sign means a dent
        // or a crossing.
        if (s == 0 || (sign && s != sign))
            return false;
        sign = s;
    }
    return true;
}

inline int down16(int v) { return v & ~15; }
// Nearest multiple of 16 after the fraction is cut off: 120 gives 128, but 119.9 becomes 119 and
// gives 112.
inline int near16(float f) { return (static_cast<int>(f) + 8) & ~15; }

// Output sides from the area and the width-over-height ratio.
bool outputSize(float A, float R, int& W, int& H)
{
    // Written as !(A > 0) so that NaN is refused along with zero and negative values.
    if (!(A > 0) || !(R > 0) || !std::isfinite(A) || !std::isfinite(R))
        return false;
    const double root = std::sqrt(static_cast<double>(A * R));
    // Also refuses an A * R that overflowed to infinity, and keeps the conversion of root to int
    // in range.
    if (!(root < 1e6))
        return false;
    const int a = static_cast<int>(root);
    const int b = static_cast<int>(static_cast<float>(a) / R);
    // The side with the smaller remainder loses less when cut to a multiple of 16, so it is cut
    // first and the other side follows from the ratio. Area 51200 at ratio 2 gives a = 320 and b =
    // 160, both without remainder, and the result is 320 x 160.
    if ((a % 16) < (b % 16)) {
        W = down16(a);
        H = near16(static_cast<float>(W) / R);
        // Rounding the second side to nearest can exceed the area. For area 5000 and ratio 1.414,
        // a = 84 and b = 59 give W = 80 and H = 64, which is 5120 pixels, so H drops to 48 and W
        // is recomputed as 64.
        if (static_cast<float>(W) * static_cast<float>(H) > A) {
            H -= 16;
            W = near16(static_cast<float>(H) * R);
        }
    } else {
        H = down16(b);
        W = near16(static_cast<float>(H) * R);
        if (static_cast<float>(W) * static_cast<float>(H) > A) {
            W -= 16;
            H = near16(static_cast<float>(W) / R);
        }
    }
    // The recomputed side was rounded to nearest again and may still be too large; cutting both
    // sides down is the fallback.
    if (static_cast<float>(W * H) > A) {
        W = down16(a);
        H = down16(b);
    }
    W = std::max(W, 0);
    H = std::max(H, 0);
    return true;
}

// Positions beyond any image are held at a far outside value.
inline int toFixed(float v)
{
    // The range test comes before the cast because converting a float that does not fit an int is
    // undefined. The substitute is negative, so the samplers treat it as outside.
    if (!std::isfinite(v) || v > 1e9f || v < -1e9f)
        return -(1 << 30);
    return static_cast<int>(v);
}

// Output pixels: SPP bytes each, or one opaque pixel word each (gray
// repeated in the three colours).
template <int SPP>
inline void put(std::uint8_t* out, int k, const int (&v)[SPP])
{
    for (int ch = 0; ch < SPP; ++ch)
        out[k * SPP + ch] = static_cast<std::uint8_t>(v[ch]);
}

template <int SPP>
inline void put(std::uint32_t* out, int k, const int (&v)[SPP])
{
    // A gray pixel has one sample, so the index stays 0 for the three colours instead of running
    // past v.
    const auto c = [&](int ch) { return static_cast<std::uint32_t>(v[SPP == 3 ? ch : 0]); };
    out[k] = platform::opaquePixel(c(0), c(1), c(2));
}

template <int SPP, class Out>
inline void putAll(Out* out, int from, int to, int value)
{
    int v[SPP];
    for (int& s : v)
        s = value;
    for (int k = from; k < to; ++k)
        put<SPP>(out, k, v);
}

// One output pixel at the fixed-point source position (x row, y column),
// 11 fractional bits: bilinear with 7-bit weights, truncated, or light gray
// outside the samplable source. The blend is the four-weight sum regrouped
// (first along the row, then across the two rows): the same integers.
template <int SPP, class Out>
inline void sampleAt(const Image& source, int sh, int sw, int x, int y, Out* out, int k)
{
    const int i = x >> 11, j = y >> 11;
    int v[SPP];
    // The blend reads the next row and column too, so a position on the last row or column already
    // counts as outside. The shifts round towards minus infinity, so -1 becomes index -1 and not
    // 0.
    if (i >= 0 && j >= 0 && i + 1 < sh && j + 1 < sw) {
        // These are the upper 7 of the 11 fractional bits. For x = 3000 the row is 1 and the
        // weight is 187 & 127 = 59, that is 59/128 of the way to row 2.
        const int fr = (x >> 4) & 127, fc = (y >> 4) & 127;
        const std::uint8_t* p0 = source.row(i) + static_cast<std::size_t>(j) * SPP;
        const std::uint8_t* p1 = source.row(i + 1) + static_cast<std::size_t>(j) * SPP;
        for (int ch = 0; ch < SPP; ++ch) {
            const int a = p0[ch] * (128 - fc) + p0[SPP + ch] * fc;
            const int b = p1[ch] * (128 - fc) + p1[SPP + ch] * fc;
            // Two 7-bit weights scale the sum by 128 * 128, which the shift by 14 removes. The
            // largest sum, 255 * 16384, fits easily in an int.
            v[ch] = (a * (128 - fr) + b * fr) >> 14;
        }
    } else {
        for (int& s : v)
            s = 240;
    }
    put<SPP>(out, k, v);
}

// One output row of the walk: the projective division at every 16th
// column, fixed-point steps between. Positions are 32-bit and wrap as such.
template <int SPP, class Out>
void warpRow(const Image& source, const float m[3][3], int W, int r, Out* o)
{
    const int sh = source.height(), sw = source.width();
    const std::size_t stride = source.rowBytes();
    const std::uint8_t* pixels = source.data();
    // A block whose first and last positions can both be sampled lies
    // inside entirely (positions move along a line), and needs no checks.
    const long long rowLimit = (static_cast<long long>(sh) - 1) * 2048, columnLimit = (static_cast<long long>(sw) - 1) * 2048;
    auto samplable = [&](long long x, long long y) { return x >= 0 && y >= 0 && x < rowLimit && y < columnLimit; };
    const float fr = static_cast<float>(r);
    // The row's share of the two numerators and the denominator is fixed here; along the row only
    // the column terms m[.][1] * e are added.
    const float Nx = m[0][0] * fr + m[0][2], Ny = m[1][0] * fr + m[1][2], D = m[2][0] * fr + m[2][2];
    if (D == 0) {
        putAll<SPP>(o, 0, W, 0);
        return;
    }
    int X = toFixed(Nx / D), Y = toFixed(Ny / D);
    for (int c = 0; c < W; c += 16) {
        const int e = c + 16;
        const float De = D + m[2][1] * static_cast<float>(e);
        const int n = std::min(16, W - c);
        if (De == 0) {
            // Cannot divide: these pixels stay 0 and the walk restarts
            // from the projective formula at the next block.
            putAll<SPP>(o, c, c + n, 0);
            const float Dn = D + m[2][1] * static_cast<float>(e);
            if (Dn != 0) {
                X = toFixed((Nx + m[0][1] * static_cast<float>(e)) / Dn);
                Y = toFixed((Ny + m[1][1] * static_cast<float>(e)) / Dn);
            }
            continue;
        }
        const int Xe = toFixed((Nx + m[0][1] * static_cast<float>(e)) / De);
        const int Ye = toFixed((Ny + m[1][1] * static_cast<float>(e)) / De);
        // The difference is taken in 64 bits because X and Xe can lie far apart with opposite
        // signs. The shift rounds the step down: from 20480 to 53347 it is 32867 >> 4 = 2054.
        const int dX = static_cast<int>((static_cast<long long>(Xe) - X) >> 4);
        const int dY = static_cast<int>((static_cast<long long>(Ye) - Y) >> 4);
        const long long lastX = X + static_cast<long long>(n - 1) * dX, lastY = Y + static_cast<long long>(n - 1) * dY;
        if (samplable(X, Y) && samplable(lastX, lastY)) {
            // Unsigned counters make the additions wrap by definition, where signed overflow would
            // be undefined.
            std::uint32_t ux = static_cast<std::uint32_t>(X), uy = static_cast<std::uint32_t>(Y);
            for (int k = 0; k < n; ++k, ux += static_cast<std::uint32_t>(dX), uy += static_cast<std::uint32_t>(dY)) {
                const int x = static_cast<int>(ux), y = static_cast<int>(uy);
                const int fr7 = (x >> 4) & 127, fc7 = (y >> 4) & 127;
                const std::uint8_t* p0 = pixels + static_cast<std::size_t>(x >> 11) * stride + static_cast<std::size_t>(y >> 11) * SPP;
                const std::uint8_t* p1 = p0 + stride;
                int v[SPP];
                for (int ch = 0; ch < SPP; ++ch) {
                    // p (128 - f) + q f written as 128 p + (q - p) f: the
                    // same integers with one product instead of two.
                    const int a = 128 * p0[ch] + (p0[SPP + ch] - p0[ch]) * fc7;
                    const int b = 128 * p1[ch] + (p1[SPP + ch] - p1[ch]) * fc7;
                    v[ch] = (128 * a + (b - a) * fr7) >> 14;
                }
                put<SPP>(o, c + k, v);
            }
        } else {
            std::uint32_t x = static_cast<std::uint32_t>(X), y = static_cast<std::uint32_t>(Y);
            for (int k = 0; k < n; ++k, x += static_cast<std::uint32_t>(dX), y += static_cast<std::uint32_t>(dY))
                sampleAt<SPP>(source, sh, sw, static_cast<int>(x), static_cast<int>(y), o, c + k);
        }
        // The next block starts where the steps ended, not at Xe. In the example above that is
        // 20480 + 16 * 2054 = 53344, 3 units short, and the next step is measured from there, so
        // the shortfall does not build up.
        X = static_cast<int>(static_cast<std::uint32_t>(X) + static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(dX));
        Y = static_cast<int>(static_cast<std::uint32_t>(Y) + static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(dY));
    }
}

} // namespace rectification_detail

// Each early return leaves m_valid false. The order matters: the corners are checked before a size
// is derived, and the size is needed before the matrix can be built.
QuadrilateralWarp::QuadrilateralWarp(const Image& source, const DocQuadrilateral& quad)
    : m_source(source)
{
    using namespace rectification_detail;
    const int spp = source.samplesPerPixel();
    if (source.imageType() == kYCbYCrImage || (spp != 1 && spp != 3) || !source.hasBuffer())
        return;
    int src[4][2];
    for (int k = 0; k < 4; ++k) {
        // Rounds non-negative coordinates to the nearest pixel, but the cast cuts towards zero, so
        // -30 becomes -29.
        src[k][0] = static_cast<int>(quad.corners[k].row + 0.5f);
        src[k][1] = static_cast<int>(quad.corners[k].column + 0.5f);
    }
    // A crossed, folded or collapsed quadrilateral has no rectangle: its
    // projective denominator can vanish inside the output.
    if (!convex(src))
        return;
    int W = 0, H = 0;
    // A non-positive or non-finite area or ratio gives no image.
    if (!outputSize(quad.area, quad.aspectRatio, W, H))
        return;
    if (spp == 1 && (W <= 0 || H <= 0))
        return; // a gray image has at least one pixel
    m_width = W;
    m_height = H;
    m_samplesPerPixel = spp;
    if (W == 0 || H == 0) {
        m_valid = true; // an empty colour image
        return;
    }
    // Corners are (row, column) in the order of quad.corners. The far sides are W - 1 and H - 1 so
    // that the centres of the corner pixels fall on the source corners.
    const int dst[4][2] = { { 0, 0 }, { 0, W - 1 }, { H - 1, W - 1 }, { H - 1, 0 } };
    Matrix sq, dq, dqa, M;
    squareToQuad(src, sq);
    squareToQuad(dst, dq);
    adjugate(dq, dqa);
    // M goes from output pixel to unit square to source position. Mapping backwards gives each
    // output pixel exactly one source position, with no holes.
    multiply(sq, dqa, M);
    if (M[2][2] == 0)
        return;
    const double last = M[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_matrix[i][j] = static_cast<float>(M[i][j] / last * 8);
    // With the first two rows scaled by 8 and the last by 8/2048, the quotient is the position in
    // 1/2048 pixel. Source row 10 becomes 80 / (8/2048) = 20480, which warpRow reads back as 20480
    // >> 11 = 10.
    for (int j = 0; j < 3; ++j)
        m_matrix[2][j] *= 0.00048828125f;
    m_valid = true;
}

// Nothing is carried from one row to the next, so rows can be asked for in any order. r is not
// checked against the height.
void QuadrilateralWarp::row(int r, std::uint8_t* out) const
{
    if (m_samplesPerPixel == 3)
        rectification_detail::warpRow<3>(m_source, m_matrix, m_width, r, out);
    else
        rectification_detail::warpRow<1>(m_source, m_matrix, m_width, r, out);
}

void QuadrilateralWarp::pixelRow(int r, std::uint32_t* out) const
{
    if (m_samplesPerPixel == 3)
        rectification_detail::warpRow<3>(m_source, m_matrix, m_width, r, out);
    else
        rectification_detail::warpRow<1>(m_source, m_matrix, m_width, r, out);
}

ImagePtr WarpQuadrilateral(const Image& source, const DocQuadrilateral& quad)
{
    const QuadrilateralWarp warp(source, quad);
    if (!warp.valid())
        return nullptr;
    ImagePtr out;
    if (warp.samplesPerPixel() == 3)
        out = std::make_unique<RGBImage>(warp.width(), warp.height(), 300, 300, "RGB Rectifed");
    else
        out = std::make_unique<GRAYImage>(warp.width(), warp.height(), 300, 300, "GRAY Rectified");
    // An image without a buffer is still returned, with no rows written, so a non-null result does
    // not promise pixels.
    if (out->hasBuffer())
        for (int r = 0; r < warp.height(); ++r)
            warp.row(r, out->row(r));
    return out;
}

// Unsigned triangle areas are added. For corners (0,0), (0,4), (3,4), (3,0) the diagonal is 5,
// each triangle has s = 6 and area sqrt(6 * 2 * 3 * 1) = 6, and the sum is 12.
double QuadrilateralArea(const int p[4][2])
{
    auto side = [&](int a, int b) {
        const int dx = p[a][0] - p[b][0], dy = p[a][1] - p[b][1];
        return std::sqrt(static_cast<double>(static_cast<float>(dx * dx) + static_cast<float>(dy * dy)));
    };
    const double s01 = side(0, 1), s12 = side(1, 2), s23 = side(2, 3), s30 = side(3, 0), d02 = side(0, 2);
    auto heron = [](double a, double b, double c) {
        const double s = (a + b + c) / 2;
        // For a flat triangle, rounding can push the product just below zero, and the square root
        // would then be NaN.
        return std::sqrt(std::max(0.0, s * (s - a) * (s - b) * (s - c)));
    };
    return heron(s01, s12, d02) + heron(d02, s23, s30);
}

DocQuadrilateral RectificationRecord(const Image& image, const QXQuadrilateral& quad)
{
    DocQuadrilateral record;
    // The order runs around the outline, as convex() and the diagonal in QuadrilateralArea
    // require.
    const QXPoint* corners[4] = { &quad.topLeft, &quad.topRight, &quad.bottomRight, &quad.bottomLeft };
    int integer[4][2];
    for (int k = 0; k < 4; ++k) {
        record.corners[k].row = corners[k]->x + 0.5f;
        record.corners[k].column = corners[k]->y + 0.5f;
        integer[k][0] = static_cast<int>(corners[k]->x + 0.5f);
        integer[k][1] = static_cast<int>(corners[k]->y + 0.5f);
    }
    // Caps the area at the source's pixel count, also for corners that lie outside the image.
    const float limit = static_cast<float>(image.width() * image.height());
    record.area = std::min(static_cast<float>(QuadrilateralArea(integer)), limit);
    // The corners and area are filled in before this call; aspectRatio, which the warp's size
    // depends on, is not assigned in this function.
    FinalGeometry(record, image.width(), image.height());
    return record;
}

ImagePtr Image::FastRectifyCrop(const QXQuadrilateral* quad) const
{
    // A null pointer throws, while a quadrilateral that cannot be warped comes back as a null
    // image.
    if (!quad)
        throw std::invalid_argument("quad != NULL");
    return WarpQuadrilateral(*this, RectificationRecord(*this, *quad));
}

ImagePtr GRAYImage::RectifyQLToRect(const QXQuadrilateral* quad) const { return FastRectifyCrop(quad); }
ImagePtr RGBImage::RectifyQLToRect(const QXQuadrilateral* quad) const { return FastRectifyCrop(quad); }

namespace rectification_detail {

// The first record supplies the origin p1, the width and the angle; of the second only the length
// is used, as the height. Pixels are copied from the nearest source position, and positions near
// or beyond the border get a local mean instead.
template <class T>
ImagePtr cropRect(const T& image, const LineRecord* lines)
{
    if (!lines || !image.hasBuffer())
        return nullptr;
    const int spp = image.samplesPerPixel();
    auto len = [](const LineRecord& l) {
        const double dr = static_cast<double>(l.p1.row) - l.p2.row, dc = static_cast<double>(l.p1.column) - l.p2.column;
        return std::sqrt(dr * dr + dc * dc);
    };
    const int W = static_cast<int>(len(lines[0]) + 0.5), H = static_cast<int>(len(lines[1]) + 0.5);
    if (W < 1 || H < 1)
        return nullptr;
    auto out = std::make_unique<T>(W, H, image.xres(), image.yres());
    const float t = lines[0].angle;
    double angle;
    // A line recorded in the opposite direction is turned by half a circle so that the crop is not
    // upside down: 185 becomes 365 mod 360 = 5. The limit is strict, so 170 stays as it is.
    if (std::fabs(t - 180) < 10)
        angle = std::fmod(static_cast<double>(t) + 180, 360) * 0.01745329238474369;
    else
        angle = static_cast<double>(t * 0.017453292f);
    const double c = std::cos(angle), s = std::sin(angle);
    const int X0 = static_cast<int>(lines[0].p1.row + 0.5f), Y0 = static_cast<int>(lines[0].p1.column + 0.5f);
    const int sh = image.height(), sw = image.width();
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            // u is the source row and v the column. At angle 0 they are X0 + i and Y0 + j; a
            // positive angle moves u up the image as j grows.
            int u = static_cast<int>(X0 + c * i - s * j + 0.5);
            int v = static_cast<int>(Y0 + s * i + c * j + 0.5);
            std::uint8_t* o = out->row(i) + j * spp;
            if (u >= 3 && u <= sh - 3 && v >= 3 && v <= sw - 3 && u < sh && v < sw) {
                const std::uint8_t* p = image.row(u) + v * spp;
                for (int ch = 0; ch < spp; ++ch)
                    o[ch] = p[ch];
                continue;
            }
            // Each axis is pulled in separately, and one that is well inside keeps its value. A
            // row of 1 becomes 5, so the window covers rows 2 to 8.
            if (u < 3)
                u = 5;
            else if (u > sh - 4)
                u = sh - 5;
            if (v < 3)
                v = 5;
            else if (v > sw - 4)
                v = sw - 5;
            for (int ch = 0; ch < spp; ++ch) {
                int sum = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        // In an image under 9 pixels high or wide the window still reaches over
                        // the edge. Clamping repeats edge pixels, so there are always 49 terms to
                        // divide by.
                        const int rr = std::clamp(u + dy, 0, sh - 1), cc = std::clamp(v + dx, 0, sw - 1);
                        sum += image.row(rr)[cc * spp + ch];
                    }
                o[ch] = static_cast<std::uint8_t>(sum / 49);
            }
        }
    return out;
}

} // namespace rectification_detail

ImagePtr GRAYImage::CropRect(const LineRecord* lines) const { return rectification_detail::cropRect(*this, lines); }
ImagePtr RGBImage::CropRect(const LineRecord* lines) const { return rectification_detail::cropRect(*this, lines); }

} // namespace quadrix
