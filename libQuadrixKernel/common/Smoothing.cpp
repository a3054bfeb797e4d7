/*
 * Smooths images in three ways: a separable Gaussian, a mean limited to values near the centre
 * pixel, and a running box mean. The Gaussian forms share one half kernel and one scheme: rows are
 * filtered horizontally into a ring, and each output row is a weighted vertical sum over that
 * ring. The other two keep running totals, histograms or column sums, which are updated as the
 * window moves. The three treat borders differently, so their edge pixels are not comparable.
 */
#include "libQuadrixKernel/common/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "libQuadrixKernel/common/KernelDiagnostics.h"

namespace quadrix {

// The weight is exp(-((i - b) / (b * sigma))^2), so sigma is relative to the half width, not in
// pixels. For n = 5 and sigma 0.6 the raw weights 0.062, 0.499 and 1 normalise to about 0.029,
// 0.235 and 0.471. n must be odd: for an even n, index b lies past the end of w.
std::vector<float> MakeGaussKernel(int n, float sigma)
{
    const int b = n / 2;
    const float k = 1.0f / (static_cast<float>(b) * sigma);
    std::vector<float> w(static_cast<std::size_t>((n + 1) / 2));
    for (int i = 0; i < (n + 1) / 2; ++i) {
        const float x = k * static_cast<float>(i - b);
        w[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-static_cast<double>(x * x)));
    }
    auto weight = [&](int t) { return t <= b ? w[static_cast<std::size_t>(t)] : w[static_cast<std::size_t>(n - 1 - t)]; };
    // The double loop sums the n×n outer product, which is the square of the one-dimensional sum.
    // Dividing by its root makes the n weights of a single pass add up to 1.
    float s = 0;
    for (int j = 0; j < n; ++j)
        for (int t = 0; t < n; ++t)
            s += weight(j) * weight(t);
    const float root = std::sqrt(s);
    for (float& v : w)
        v /= root;
    return w;
}

namespace smoothing_detail {

// Reflection about the edge sample without repeating it.
inline int reflect(int i, int size)
{
    // With one sample the two reflections below would swap 1 and -1 forever.
    if (size == 1)
        return 0;
    // Loops because a window wider than the image can overshoot repeatedly: with size 3, 7 becomes
    // -3, then 3, then 1.
    while (i < 0 || i >= size) {
        if (i < 0)
            i = -i;
        if (i >= size)
            i = 2 * (size - 1) - i;
    }
    return i;
}

struct Taps {
    int n;
    int b;
    std::vector<float> w;
    float operator()(int t) const { return t <= b ? w[static_cast<std::size_t>(t)] : w[static_cast<std::size_t>(n - 1 - t)]; }
};

Taps taps(int windowSize, float sigma)
{
    // Even windows grow by one to get a centre tap: 4 gives n = 5 and b = 2, which still equals
    // the windowSize / 2 that the callers use as lookahead.
    const int n = windowSize % 2 == 0 ? windowSize + 1 : windowSize;
    return Taps { n, n / 2, MakeGaussKernel(n, sigma) };
}

// Float separable Gaussian from `source` into `out` (which may be source).
void floatGauss(const Image& source, std::uint8_t* out, int windowSize, float sigma)
{
    const Taps k = taps(windowSize, sigma);
    const int W = source.width(), H = source.height(), spp = source.samplesPerPixel();
    const std::size_t rowValues = static_cast<std::size_t>(W) * static_cast<std::size_t>(spp);
    // Holds n = 2b + 1 filtered rows, row i in slot i % n. Output row j needs rows j - b to j + b,
    // and reflection folds back into that span, so no row still needed has been overwritten.
    std::vector<float> ring(rowValues * static_cast<std::size_t>(k.n));
    const int half = windowSize / 2;
    auto filterRow = [&](int i) {
        const std::uint8_t* s = source.row(i);
        float* h = ring.data() + static_cast<std::size_t>(i % k.n) * rowValues;
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < spp; ++c) {
                float sum = 0;
                for (int t = 0; t < k.n; ++t)
                    sum += k(t) * s[reflect(x + t - k.b, W) * spp + c];
                h[x * spp + c] = sum;
            }
    };
    int filtered = 0;
    for (int j = 0; j < H; ++j) {
        // Filtering runs ahead of the output, which lets out be the source itself: row j is
        // already in the ring when it is overwritten, and is not read again.
        const int need = std::min(H - 1, j + half);
        while (filtered <= need)
            filterRow(filtered++);
        std::uint8_t* o = out + static_cast<std::size_t>(j) * rowValues;
        for (std::size_t x = 0; x < rowValues; ++x) {
            double v = 0;
            for (int t = 0; t < k.n; ++t)
                v += static_cast<double>(k(t) * ring[static_cast<std::size_t>(reflect(j + t - k.b, H) % k.n) * rowValues + x]);
            o[x] = v < 0 ? 0 : (v > 255 ? 255 : static_cast<std::uint8_t>(v));
        }
    }
}

} // namespace smoothing_detail

ImagePtr GRAYImage::GaussSmooth(int windowSize, float sigma) const
{
    KernelTrace("GrayImage::GaussSmooth()");
    auto out = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres);
    smoothing_detail::floatGauss(*this, out->data(), windowSize, sigma);
    return out;
}

int GRAYImage::InPlaceGaussSmooth(int windowSize, float sigma)
{
    smoothing_detail::floatGauss(*this, data(), windowSize, sigma);
    return 1;
}

int RGBImage::InPlaceGaussSmooth(int windowSize, float sigma)
{
    if (hasBuffer())
        smoothing_detail::floatGauss(*this, data(), windowSize, sigma);
    return 1;
}

ImagePtr RGBImage::GaussSmooth(int windowSize, float sigma) const
{
    using smoothing_detail::reflect;
    auto out = std::make_unique<RGBImage>(m_width, m_height, m_xres, m_yres);
    if (!hasBuffer())
        return out;
    const smoothing_detail::Taps k = smoothing_detail::taps(windowSize, sigma);
    std::vector<int> W(static_cast<std::size_t>(k.n));
    // Weights in units of 1/2048, truncated. Window 5 with sigma 0.6 gives 59, 481, 964, 481, 59,
    // a sum of 2044, so a flat 180 becomes 180 * 2044 * 2044 >> 22 = 179.
    for (int t = 0; t < k.n; ++t)
        W[static_cast<std::size_t>(t)] = static_cast<int>(k(t) * 2048);
    const std::size_t rowValues = rowBytes();
    std::vector<std::int32_t> ring(rowValues * static_cast<std::size_t>(k.n));
    const int half = windowSize / 2;
    auto filterRow = [&](int i) {
        const std::uint8_t* s = row(i);
        std::int32_t* h = ring.data() + static_cast<std::size_t>(i % k.n) * rowValues;
        for (int x = 0; x < m_width; ++x)
            for (int c = 0; c < 3; ++c) {
                std::int32_t sum = 0;
                for (int t = 0; t < k.n; ++t)
                    sum += W[static_cast<std::size_t>(t)] * s[reflect(x + t - k.b, m_width) * 3 + c];
                h[x * 3 + c] = sum;
            }
    };
    int filtered = 0;
    for (int j = 0; j < m_height; ++j) {
        const int need = std::min(m_height - 1, j + half);
        while (filtered <= need)
            filterRow(filtered++);
        std::uint8_t* o = out->row(j);
        for (std::size_t x = 0; x < rowValues; ++x) {
            // Both passes scale by 2048, hence the shift by 22. A full 255 is about 1.07e9 at this
            // scale, which fits a signed 32-bit sum.
            std::int32_t v = 0;
            for (int t = 0; t < k.n; ++t)
                v += W[static_cast<std::size_t>(t)] * ring[static_cast<std::size_t>(reflect(j + t - k.b, m_height) % k.n) * rowValues + x];
            o[x] = static_cast<std::uint8_t>(v >> 22);
        }
    }
    return out;
}

namespace smoothing_detail {

void adaptiveSmooth(const Image& source, Image& out, int windowSize, int theta)
{
    int n = std::max(3, windowSize);
    if (n % 2 == 0)
        ++n;
    const int half = (n - 1) / 2;
    const int W = source.width(), H = source.height(), spp = source.samplesPerPixel();
    // Vertical reflection with the edge repeated.
    auto vrow = [&](int r) {
        while (r < 0 || r >= H) {
            if (r < 0)
                r = -r - 1;
            if (r >= H)
                r = 2 * H - 1 - r;
        }
        return r;
    };
    std::vector<int> hist(static_cast<std::size_t>(256 * spp));
    std::vector<int> rows(static_cast<std::size_t>(n));
    for (int r = 0; r < H; ++r) {
        // Near the top and bottom a source row can be listed twice and then counts twice: for n =
        // 3, output row 0 uses rows 0, 0 and 1.
        for (int k = 0; k < n; ++k)
            rows[static_cast<std::size_t>(k)] = vrow(r - half + k);
        std::fill(hist.begin(), hist.end(), 0);
        auto addColumn = [&](int x, int delta) {
            for (int rr : rows) {
                const std::uint8_t* p = source.row(rr) + x * spp;
                for (int c = 0; c < spp; ++c)
                    hist[static_cast<std::size_t>(c * 256 + p[c])] += delta;
            }
        };
        // Seeds the window for x = 0. Columns outside the image are left out, not reflected, so
        // the window narrows at the left and right edges.
        for (int x = 0; x <= half && x < W; ++x)
            addColumn(x, 1);
        std::uint8_t* o = out.row(r);
        const std::uint8_t* centreRow = source.row(r);
        for (int x = 0; x < W; ++x) {
            // These bounds tests must match the seeding above, so that a column is subtracted only
            // if it was added before.
            if (x > 0) {
                if (x + half < W)
                    addColumn(x + half, 1);
                if (x - half - 1 >= 0)
                    addColumn(x - half - 1, -1);
            }
            for (int c = 0; c < spp; ++c) {
                const int centre = centreRow[x * spp + c];
                const int lo = std::max(0, centre - theta), hi = std::min(255, centre + theta);
                long sum = 0, count = 0;
                const int* h = hist.data() + c * 256;
                for (int v = lo; v <= hi; ++v) {
                    sum += static_cast<long>(v) * h[v];
                    count += h[v];
                }
                // The centre pixel is in the histogram, so count is at least 1 for theta >= 0. A
                // negative theta makes lo exceed hi, and the result is 0.
                o[x * spp + c] = count ? static_cast<std::uint8_t>(sum / count) : 0;
            }
        }
    }
}

} // namespace smoothing_detail

ImagePtr GRAYImage::AdaptiveSmooth(int windowSize, int theta) const
{
    auto out = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres);
    smoothing_detail::adaptiveSmooth(*this, *out, windowSize, theta);
    return out;
}

ImagePtr RGBImage::AdaptiveSmooth(int windowSize, int theta) const
{
    auto out = std::make_unique<RGBImage>(m_width, m_height, m_xres, m_yres);
    if (hasBuffer())
        smoothing_detail::adaptiveSmooth(*this, *out, windowSize, theta);
    return out;
}

// ---- BlockSmooth ----

BlockSmooth::BlockSmooth(const Image* image, std::uint16_t windowSize, bool)
    : m_image(image)
{
    if (!image)
        throw std::invalid_argument("pImage != NULL");
    m_window = windowSize < 2 ? 2 : windowSize;
    // A reciprocal with 24 fraction bits that maps the largest sum, n * n * 255, to 255.5. The
    // extra half absorbs the truncation of m_rc: for window 5, 6375 * 672404 >> 24 is 255.
    m_rc = static_cast<std::uint32_t>(4286578688.0 / (static_cast<double>(m_window) * m_window * 255));
    // The pixel plus before and after make up the window. An even window leans up and left: 4
    // gives 2 before and 1 after, while 5 gives 2 and 2.
    m_before = m_window >> 1;
    m_after = (m_window >> 1) + (m_window & 1) - 1;
}

ImagePtr BlockSmooth::Smooth()
{
    const Image& src = *m_image;
    const int W = src.width(), H = src.height();
    const int n = m_window;
    // An image at least as large as the window needs only one reflection per side, which mirror
    // and the border pushes below rely on.
    if (W < n || H < n || !src.hasBuffer())
        return nullptr;
    ImagePtr out;
    int spp = 0;
    if (src.imageType() == kGRAYImage) {
        out = std::make_unique<GRAYImage>(W, H, src.xres(), src.yres());
        spp = 1;
    } else if (src.imageType() == kRGBImage) {
        out = std::make_unique<RGBImage>(W, H, src.xres(), src.yres());
        spp = 3;
    } else if (src.imageType() == kYCC420Image) {
        auto ycc = std::make_unique<YCC420Image>(W, H, src.xres(), src.yres());
        const auto& s = static_cast<const YCC420Image&>(src);
        const std::size_t chroma = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) / 4;
        std::memcpy(ycc->Cb(), s.Cb(), chroma);
        std::memcpy(ycc->Cr(), s.Cr(), chroma);
        out = std::move(ycc);
        spp = 1;
    } else {
        return nullptr;
    }
    const int virtualWidth = W + m_before + m_after;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(virtualWidth * spp), 0);
    // Virtual column v (from -before) reads pixel mirror(v).
    auto mirror = [](int v, int size) { return v < 0 ? -v - 1 : (v >= size ? 2 * size - 1 - v : v); };
    std::vector<int> columnSource(static_cast<std::size_t>(virtualWidth));
    for (int v = 0; v < virtualWidth; ++v)
        columnSource[static_cast<std::size_t>(v)] = mirror(v - m_before, W);
    std::vector<const std::uint8_t*> ring(static_cast<std::size_t>(n), nullptr);
    int pushed = 0;
    int ringIndex = 0;
    int outRow = 0;
    // Adds a source row to the column sums. From the n-th push on it also writes an output row and
    // then removes the oldest row, leaving n - 1 rows for the next push. The ring keeps pointers,
    // not copies, so the source must not change meanwhile.
    auto push = [&](int sourceRow) {
        const std::uint8_t* p = src.row(sourceRow);
        for (int v = 0; v < virtualWidth; ++v)
            for (int c = 0; c < spp; ++c)
                sums[static_cast<std::size_t>(v * spp + c)] += p[columnSource[static_cast<std::size_t>(v)] * spp + c];
        ring[static_cast<std::size_t>(ringIndex)] = p;
        ringIndex = (ringIndex + 1) % n;
        ++pushed;
        if (pushed < n)
            return;
        std::uint8_t* o = out->row(outRow++);
        for (int c = 0; c < spp; ++c) {
            std::uint32_t s = 0;
            for (int v = 0; v < n; ++v)
                s += sums[static_cast<std::size_t>(v * spp + c)];
            for (int x = 0; x < W; ++x) {
                // The window for x spans virtual columns x to x + n - 1. The difference may wrap
                // as unsigned, but the running total still comes out right.
                if (x > 0)
                    s += sums[static_cast<std::size_t>((x + n - 1) * spp + c)] - sums[static_cast<std::size_t>((x - 1) * spp + c)];
                o[x * spp + c] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(s) * m_rc) >> 24);
            }
        }
        // Drop the oldest row: the one in the slot the next push will use.
        const std::uint8_t* oldest = ring[static_cast<std::size_t>(ringIndex)];
        for (int v = 0; v < virtualWidth; ++v)
            for (int c = 0; c < spp; ++c)
                sums[static_cast<std::size_t>(v * spp + c)] -= oldest[columnSource[static_cast<std::size_t>(v)] * spp + c];
    };
    // The order matters: mirrored rows above (1 and 0 for window 5), the image, then mirrored rows
    // below. Of these H + n - 1 pushes the first n - 1 write nothing, which leaves exactly H
    // output rows.
    for (int r = m_before - 1; r >= 0; --r)
        push(r);
    for (int r = 0; r < H; ++r)
        push(r);
    for (int k = 0; k < m_after; ++k)
        push(H - 1 - k);
    return out;
}

} // namespace quadrix
