// Sobel gradients, non-maximum suppression and the strength table of the
// edge map; the plain gradient magnitude of the enhancement.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/EdgeRowLoops.h"
#include "libQuadrixKernel/common/ScratchArena.h"

namespace quadrix {

namespace edge_detection_detail {

// Sobel sums of one sample plane (stride `spp`, channel `k`) at (r, c),
// border rows and columns replaced by the pixel's own.
inline void sobel(const Image& image, int r, int c, int k, int& dr, int& dc)
{
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    const int ra = r > 0 ? r - 1 : r, rb = r + 1 < H ? r + 1 : r;
    const int cl = c > 0 ? c - 1 : c, cr = c + 1 < W ? c + 1 : c;
    auto at = [&](int rr, int cc) { return static_cast<int>(image.row(rr)[cc * spp + k]); };
    dr = at(rb, cl) + 2 * at(rb, c) + at(rb, cr) - at(ra, cl) - 2 * at(ra, c) - at(ra, cr);
    dc = at(ra, cr) + 2 * at(r, cr) + at(rb, cr) - at(ra, cl) - 2 * at(r, cl) - at(rb, cl);
}

// tan(2k°) for k = 0 … 44, to six decimal places, as 32-bit floats.
const std::array<float, 45> kTanTable = [] {
    std::array<float, 45> t {};
    for (int i = 0; i < 45; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<float>(std::round(std::tan(2.0 * i * M_PI / 180.0) * 1e6) / 1e6);
    return t;
}();

// The same values padded with infinity to 64 entries for the search.
const std::array<float, 64> kTanSearch = [] {
    std::array<float, 64> t {};
    t.fill(std::numeric_limits<float>::infinity());
    std::copy(kTanTable.begin(), kTanTable.end(), t.begin());
    return t;
}();

// The map is made row by row in three passes over plain arrays, each loop
// free of calls and of branches inside, so that the compiler vectorises it:
//  1. the gradients of the newest row (per channel plane, the strongest
//     channel kept),
//  2. the suppression decision of the row above it, one flag per column,
//  3. the map's two bytes of every pixel of that row (0 where not flagged),
//     strengths from the table and directions from a table of slopes.
// The row loops are built twice, plain for every x86-64 and for AVX2 (see
// RowPasses below); the arithmetic is the same, so the maps are identical.

// Gradients of one row of a plane from the plane's rows above (A), at (M)
// and below (B), border columns standing in for the missing ones. The
// Sobel sums are split into a vertical difference and a vertical smoothing
// per column, combined across columns after. `first` stores the channel;
// otherwise it replaces the kept one where its m² is strictly larger.
[[gnu::always_inline]] inline void planeGradientsLoop(const std::uint8_t* __restrict A, const std::uint8_t* __restrict M, const std::uint8_t* __restrict B, int W, bool first,
    std::int16_t* __restrict v, std::int16_t* __restrict s, int* __restrict gr, int* __restrict gc, int* __restrict m2)
{
    for (int c = 0; c < W; ++c) {
        v[c] = static_cast<std::int16_t>(B[c] - A[c]);
        s[c] = static_cast<std::int16_t>(A[c] + 2 * M[c] + B[c]);
    }
    auto keep = [&](int c, int dr, int dc) {
        const int r = dr >> 2, k = dc >> 2, q = r * r + k * k;
        const bool take = first || q > m2[c];
        gr[c] = take ? r : gr[c];
        gc[c] = take ? k : gc[c];
        m2[c] = take ? q : m2[c];
    };
    for (int c = 1; c < W - 1; ++c)
        keep(c, v[c - 1] + 2 * v[c] + v[c + 1], s[c + 1] - s[c - 1]);
    keep(0, 3 * v[0] + v[1], s[1] - s[0]);
    keep(W - 1, v[W - 2] + 3 * v[W - 1], s[W - 1] - s[W - 2]);
}

// Whether a pixel survives the suppression: m² above a² and above the
// interpolated neighbour magnitude ahead (N1), at least that behind (N2).
// The neighbour pair and weight are picked by selection, and for gr = 0 or
// gc = 0 the weight is 0, which gives the straight neighbour exactly.
inline bool isEdge(int gr, int gc, int m, int up, int down, int left, int right, int upLeft, int upRight, int downLeft, int downRight, int a2)
{
    const float t = static_cast<float>(gc) / static_cast<float>(gr == 0 ? 1 : gr);
    const float at = std::fabs(t);
    const bool negative = t < 0;
    const bool steep = at >= 1;
    // Divides by at least 1: the quotient is used for steep slopes only.
    const float inverse = 1 / std::max(at, 1.0f);
    float w = steep ? inverse : at;
    int p1 = steep ? right : (negative ? up : down);
    const int q1 = negative ? upRight : downRight;
    int p2 = steep ? left : (negative ? down : up);
    const int q2 = negative ? downLeft : upLeft;
    p1 = gc == 0 ? up : p1;
    p2 = gc == 0 ? down : p2;
    p1 = gr == 0 ? left : p1;
    p2 = gr == 0 ? right : p2;
    w = (gr == 0 || gc == 0) ? 0.0f : w;
    const float n1 = (1 - w) * static_cast<float>(p1) + w * static_cast<float>(q1);
    const float n2 = (1 - w) * static_cast<float>(p2) + w * static_cast<float>(q2);
    const float fm = static_cast<float>(m);
    return (m > a2) & (fm > n1) & (fm >= n2);
}

// Suppression flags of the inner columns 1 … W − 2 of one row. The flags
// are as wide as the gradients: one vector of pixels per step, no spilling.
[[gnu::always_inline]] inline void innerEdgeFlagsLoop(const int* __restrict up, const int* __restrict mid, const int* __restrict down, const int* __restrict gr, const int* __restrict gc, int W, int a2,
    int* __restrict flags)
{
    for (int c = 1; c < W - 1; ++c)
        flags[c] = isEdge(gr[c], gc[c], mid[c], up[c], down[c], mid[c - 1], mid[c + 1], up[c - 1], up[c + 1], down[c - 1], down[c + 1], a2);
}

// The angle step k of every slope |gc| / |gr| of the gradients (both 0 …
// 255), at index |gr|·256 + |gc|: the largest table angle whose tangent
// lies below the slope (10000 when gr = 0). Made once, by a search without
// branches over the padded tangents.
const std::vector<int>& slopeAngles()
{
    static const std::vector<int> angles = [] {
        std::vector<int> t(256 * 256);
        for (int ar = 0; ar < 256; ++ar)
            for (int ac = 0; ac < 256; ++ac) {
                const float slope = ar == 0 ? 10000.0f : std::fabs(static_cast<float>(ac) / static_cast<float>(ar));
                int k = 0;
                for (int step = 32; step >= 1; step /= 2)
                    k = kTanSearch[static_cast<std::size_t>(k + step)] < slope ? k + step : k;
                t[static_cast<std::size_t>(ar * 256 + ac)] = k;
            }
        return t;
    }();
    return angles;
}

// The map's two bytes (strength, direction) of every flagged pixel of a
// row, 0 elsewhere. `strengths` holds the strength table up to index `top`
// (255 there when m² ≥ b² can occur); `grBelow` is 0 for RGB and 1 for
// GRAY, where gr = 0 counts with the negative side.
[[gnu::always_inline]] inline void edgeValuesLoop(const int* __restrict flags, const int* __restrict mid, const int* __restrict gr, const int* __restrict gc, int W,
    const int* __restrict strengths, int top, const int* __restrict angles, int grBelow, std::uint16_t* __restrict out)
{
    for (int c = 0; c < W; ++c) {
        const int r = gr[c], k = gc[c];
        const int strength = strengths[std::min(mid[c], top)];
        const int step = angles[std::abs(r) * 256 + std::abs(k)];
        int d = k < 0 ? (r < grBelow ? step + 90 : 179 - step) : (r < 0 ? 89 - step : step);
        d = k == 0 ? 0 : d;
        out[c] = flags[c] ? static_cast<std::uint16_t>(strength | d << 8) : 0;
    }
}

// The three row passes, as one build of the loops above.
struct RowPasses {
    void (*planeGradients)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, bool, std::int16_t*, std::int16_t*, int*, int*, int*);
    void (*innerEdgeFlags)(const int*, const int*, const int*, const int*, const int*, int, int, int*);
    void (*edgeValues)(const int*, const int*, const int*, const int*, int, const int*, int, const int*, int, std::uint16_t*);
};

// Each build forwards to the loops, which are inlined and vectorised for
// the build's instruction set.
#define EDGE_ROW_PASSES(NAME, ATTRIBUTES)                                                                                                                   \
    ATTRIBUTES void planeGradients##NAME(const std::uint8_t* A, const std::uint8_t* M, const std::uint8_t* B, int W, bool first, std::int16_t* v,        \
        std::int16_t* s, int* gr, int* gc, int* m2)                                                                                                         \
    {                                                                                                                                                       \
        planeGradientsLoop(A, M, B, W, first, v, s, gr, gc, m2);                                                                                            \
    }                                                                                                                                                       \
    ATTRIBUTES void innerEdgeFlags##NAME(const int* up, const int* mid, const int* down, const int* gr, const int* gc, int W, int a2, int* flags)          \
    {                                                                                                                                                       \
        innerEdgeFlagsLoop(up, mid, down, gr, gc, W, a2, flags);                                                                                            \
    }                                                                                                                                                       \
    ATTRIBUTES void edgeValues##NAME(const int* flags, const int* mid, const int* gr, const int* gc, int W, const int* strengths, int top,                 \
        const int* angles, int grBelow, std::uint16_t* out)                                                                                                 \
    {                                                                                                                                                       \
        edgeValuesLoop(flags, mid, gr, gc, W, strengths, top, angles, grBelow, out);                                                                        \
    }                                                                                                                                                       \
    const RowPasses kRowPasses##NAME { planeGradients##NAME, innerEdgeFlags##NAME, edgeValues##NAME };

EDGE_ROW_PASSES(Plain, )
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EDGE_ROWS_AVX2 1
EDGE_ROW_PASSES(AVX2, [[gnu::target("avx2")]])
#endif
#undef EDGE_ROW_PASSES

std::atomic<bool> plainRowsOnly { false };

// The AVX2 build where the processor has it, unless the plain one is asked for.
const RowPasses& rowPasses()
{
#ifdef EDGE_ROWS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !plainRowsOnly.load(std::memory_order_relaxed))
        return kRowPassesAVX2;
#endif
    return kRowPassesPlain;
}
#undef EDGE_ROWS_AVX2

// Reused buffers of one call: gradients of three rows, RGB rows split into
// planes, and the per-row scratch. Lives on the thread of that call.
class EdgeRows {
public:
    EdgeRows(const Image& image, const RowPasses& passes)
        : m_passes(passes)
        , m_image(image)
        , m_width(image.width())
        , m_height(image.height())
        , m_channels(image.samplesPerPixel())
    {
        const std::size_t w = static_cast<std::size_t>(m_width);
        for (Gradients& g : m_gradients) {
            g.gr.resize(w);
            g.gc.resize(w);
            g.m2.resize(w);
        }
        m_v.resize(w);
        m_s.resize(w);
        if (m_channels > 1)
            for (Planes& p : m_planes)
                p.samples.resize(w * static_cast<std::size_t>(m_channels));
    }

    struct Gradients {
        std::vector<int> gr, gc, m2;
    };

    // Gradients of image row r (0 … H − 1), kept in the slot r mod 3.
    const Gradients& compute(int r)
    {
        Gradients& g = m_gradients[static_cast<std::size_t>(r % 3)];
        const int above = r > 0 ? r - 1 : r, below = r + 1 < m_height ? r + 1 : r;
        for (int k = 0; k < m_channels; ++k)
            m_passes.planeGradients(plane(above, k), plane(r, k), plane(below, k), m_width, k == 0, m_v.data(), m_s.data(), g.gr.data(), g.gc.data(), g.m2.data());
        return g;
    }
    const Gradients& at(int r) const { return m_gradients[static_cast<std::size_t>(r % 3)]; }

private:
    // Channel k of image row r as a contiguous plane; RGB rows are split
    // once each, into the slot r mod 3 (the three rows in use never share a
    // slot).
    const std::uint8_t* plane(int r, int k)
    {
        if (m_channels == 1)
            return m_image.row(r);
        Planes& p = m_planes[static_cast<std::size_t>(r % 3)];
        if (p.row != r) {
            const std::uint8_t* __restrict in = m_image.row(r);
            std::uint8_t* __restrict out = p.samples.data();
            const std::size_t w = static_cast<std::size_t>(m_width);
            for (std::size_t c = 0; c < w; ++c) {
                out[c] = in[3 * c];
                out[w + c] = in[3 * c + 1];
                out[2 * w + c] = in[3 * c + 2];
            }
            p.row = r;
        }
        return p.samples.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(m_width);
    }

    struct Planes {
        int row { -1 };
        std::vector<std::uint8_t> samples;
    };

    const RowPasses& m_passes;
    const Image& m_image;
    int m_width, m_height, m_channels;
    std::array<Gradients, 3> m_gradients;
    std::array<Planes, 3> m_planes;
    std::vector<std::int16_t> m_v, m_s;
};

std::unique_ptr<EdgeMap> detectEdges(const Image& image, int a)
{
    const int W = image.width(), H = image.height();
    if (W < 3 || H < 3 || !image.hasBuffer())
        return nullptr; // no neighbourhoods to decide
    const bool rgb = image.imageType() == kRGBImage;
    auto map = std::make_unique<EdgeMap>(W, H);
    const int b = 15 * (a + 1);
    const float e = 250.0f / static_cast<float>(b - a);
    // Only m² up to 2·255² can occur: the table stops there, or at b² whose
    // entry stands for every m² ≥ b².
    const int a2 = a * a, b2 = b * b, top = std::min(b2, 2 * 255 * 255 + 1);
    std::vector<int> strengths(static_cast<std::size_t>(top) + 1, 0);
    for (int m2 = a2 + 1; m2 < top; ++m2) {
        const double v = std::floor(5 - a * e + e * std::sqrt(static_cast<double>(m2 - 1)) + 0.5);
        strengths[static_cast<std::size_t>(m2)] = static_cast<int>(std::min(255.0, v));
    }
    strengths[static_cast<std::size_t>(top)] = 255;
    const int* angles = slopeAngles().data();
    const RowPasses& passes = rowPasses();
    EdgeRows rows(image, passes);
    rows.compute(0);
    rows.compute(1);
    std::vector<int> flags(static_cast<std::size_t>(W));
    std::vector<std::uint16_t> values(static_cast<std::size_t>(W));
    for (int r = 1; r < H - 1; ++r) {
        const EdgeRows::Gradients& below = rows.compute(r + 1);
        const EdgeRows::Gradients& above = rows.at(r - 1);
        const EdgeRows::Gradients& centre = rows.at(r);
        const int* up = above.m2.data();
        const int* mid = centre.m2.data();
        const int* down = below.m2.data();
        const int* gr = centre.gr.data();
        const int* gc = centre.gc.data();
        passes.innerEdgeFlags(up, mid, down, gr, gc, W, a2, flags.data());
        if (rgb) {
            // A missing neighbour column is replaced by the one on the other side.
            flags[0] = isEdge(gr[0], gc[0], mid[0], up[0], down[0], mid[1], mid[1], up[1], up[1], down[1], down[1], a2);
            const int l = W - 2, c = W - 1;
            flags[static_cast<std::size_t>(c)] = isEdge(gr[c], gc[c], mid[c], up[c], down[c], mid[l], mid[l], up[l], up[l], down[l], down[l], a2);
        } else {
            flags[0] = 0;
            flags[static_cast<std::size_t>(W - 1)] = 0;
        }
        passes.edgeValues(flags.data(), mid, gr, gc, W, strengths.data(), top, angles, rgb ? 0 : 1, values.data());
        // Two bytes a pixel, strength first: the values' own byte order.
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(map->rowPointer(r), values.data(), 2 * static_cast<std::size_t>(W));
    }
    return map;
}

} // namespace edge_detection_detail

void setEdgeRowLoops(EdgeRowLoops loops) { edge_detection_detail::plainRowsOnly.store(loops == EdgeRowLoops::Plain, std::memory_order_relaxed); }

std::unique_ptr<EdgeMap> GRAYImage::DetectEdges(int threshold) const { return edge_detection_detail::detectEdges(*this, threshold); }
std::unique_ptr<EdgeMap> RGBImage::DetectEdges(int threshold) const { return edge_detection_detail::detectEdges(*this, threshold); }

scratch::Array<float> GRAYImage::GradientMagnitude() const
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    auto out = scratch::makeArray<float>(n);
    for (int r = 0; r < m_height; ++r)
        for (int c = 0; c < m_width; ++c) {
            int dr, dc;
            edge_detection_detail::sobel(*this, r, c, 0, dr, dc);
            const float fc = static_cast<float>(dc) / 4, fr = static_cast<float>(dr) / 4;
            out[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)] = std::sqrt(fc * fc + fr * fr);
        }
    return out;
}

scratch::Array<float> RGBImage::GradientMagnitude() const
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    auto out = scratch::makeArray<float>(n);
    for (int r = 0; r < m_height; ++r) {
        const int ra = r > 0 ? r - 1 : r;
        // The last row uses the row above it in place of the missing one below.
        const int rb = r + 1 < m_height ? r + 1 : (r > 0 ? r - 1 : r);
        for (int c = 0; c < m_width; ++c) {
            const int cl = c > 0 ? c - 1 : c, cr = c + 1 < m_width ? c + 1 : c;
            float sxx = 0, syy = 0, sxy = 0;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int rr, int cc) { return static_cast<int>(px(rr, cc)[k]); };
                const float R = static_cast<float>(at(rb, cl) + 2 * at(rb, c) + at(rb, cr) - at(ra, cl) - 2 * at(ra, c) - at(ra, cr)) / 4;
                const float C = static_cast<float>(at(ra, cr) + 2 * at(r, cr) + at(rb, cr) - at(ra, cl) - 2 * at(r, cl) - at(rb, cl)) / 4;
                sxx += C * C;
                syy += R * R;
                sxy += C * R;
            }
            const float theta = static_cast<float>(0.5 * std::atan2(2.0 * sxy, static_cast<double>(syy - sxx)));
            const double v = 0.5 * (sxx + syy + (syy - sxx) * std::cos(2.0 * theta) + 2 * sxy * std::sin(2.0 * theta));
            out[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)] = static_cast<float>(std::sqrt(std::max(0.0, v)));
        }
    }
    return out;
}

std::unique_ptr<GRAYImage> GrayImageFromFloats(const float* values, int width, int height)
{
    if (!values || width < 1 || height < 1)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    float M = 0;
    for (std::size_t i = 0; i < n; ++i)
        M = std::max(M, values[i]);
    auto image = std::make_unique<GRAYImage>(width, height, 72, 72);
    for (std::size_t i = 0; i < n; ++i)
        image->data()[i] = (values[i] > 0 && M > 0) ? static_cast<std::uint8_t>(std::floor((255 / M) * values[i])) : 0;
    return image;
}

} // namespace quadrix
