// Sobel gradients, non-maximum suppression and the strength table of the
// edge map; the plain gradient magnitude of the enhancement.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "libQuadrixKernel/common/EdgeMap.h"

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

// Gradients of one row into separate arrays (row, column, squared
// magnitude), the channel with the largest magnitude winning; the border
// columns repeat themselves. Interior columns run without branches so that
// the compiler can vectorise them.
struct GradientRow {
    std::vector<int> gr, gc, m2;
    explicit GradientRow(int w)
        : gr(static_cast<std::size_t>(w))
        , gc(static_cast<std::size_t>(w))
        , m2(static_cast<std::size_t>(w))
    {
    }
};

void gradientRow(const Image& image, int r, GradientRow& out, std::vector<int>& scratch)
{
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    const std::uint8_t* A = image.row(r > 0 ? r - 1 : r);
    const std::uint8_t* M = image.row(r);
    const std::uint8_t* B = image.row(r + 1 < H ? r + 1 : r);
    int* gr = out.gr.data();
    int* gc = out.gc.data();
    int* m2 = out.m2.data();
    scratch.resize(static_cast<std::size_t>(2 * W));
    int* tr = scratch.data();
    int* tc = tr + W;
    for (int k = 0; k < spp; ++k) {
        auto edge = [&](int c) {
            const int cl = c > 0 ? c - 1 : c, cr = c + 1 < W ? c + 1 : c;
            const int dr = B[cl * spp + k] + 2 * B[c * spp + k] + B[cr * spp + k] - A[cl * spp + k] - 2 * A[c * spp + k] - A[cr * spp + k];
            const int dc = A[cr * spp + k] + 2 * M[cr * spp + k] + B[cr * spp + k] - A[cl * spp + k] - 2 * M[cl * spp + k] - B[cl * spp + k];
            tr[c] = dr >> 2;
            tc[c] = dc >> 2;
        };
        edge(0);
        if (W > 1)
            edge(W - 1);
        for (int c = 1; c < W - 1; ++c) {
            const int l = (c - 1) * spp + k, m = c * spp + k, rr = (c + 1) * spp + k;
            const int dr = B[l] + 2 * B[m] + B[rr] - A[l] - 2 * A[m] - A[rr];
            const int dc = A[rr] + 2 * M[rr] + B[rr] - A[l] - 2 * M[l] - B[l];
            tr[c] = dr >> 2;
            tc[c] = dc >> 2;
        }
        for (int c = 0; c < W; ++c) {
            const int q = tr[c] * tr[c] + tc[c] * tc[c];
            if (k == 0 || q > m2[c]) {
                gr[c] = tr[c];
                gc[c] = tc[c];
                m2[c] = q;
            }
        }
    }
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


std::unique_ptr<EdgeMap> detectEdges(const Image& image, int a)
{
    const int W = image.width(), H = image.height();
    if (W < 3 || H < 3 || !image.hasBuffer())
        return nullptr; // no neighbourhoods to decide
    const bool rgb = image.imageType() == kRGBImage;
    auto map = std::make_unique<EdgeMap>(W, H);
    const int b = 15 * (a + 1);
    const float e = 250.0f / static_cast<float>(b - a);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(b) * static_cast<std::size_t>(b), 0);
    for (int m2 = a * a + 1; m2 < b * b; ++m2) {
        const double v = std::floor(5 - a * e + e * std::sqrt(static_cast<double>(m2 - 1)) + 0.5);
        table[static_cast<std::size_t>(m2)] = static_cast<std::uint8_t>(std::min(255.0, v));
    }
    std::vector<GradientRow> rows(3, GradientRow(W));
    std::vector<int> scratch;
    gradientRow(image, 0, rows[0], scratch);
    gradientRow(image, 1, rows[1], scratch);
    const int a2 = a * a, b2 = b * b;
    // Per row: the two interpolated neighbour magnitudes of every pixel,
    // computed without branches, then a pass over the maxima.
    std::vector<float> n1Row(static_cast<std::size_t>(W)), n2Row(static_cast<std::size_t>(W));
    std::vector<int> left(static_cast<std::size_t>(W)), right(static_cast<std::size_t>(W));
    std::vector<int> upLeft(static_cast<std::size_t>(W)), upRight(static_cast<std::size_t>(W));
    std::vector<int> downLeft(static_cast<std::size_t>(W)), downRight(static_cast<std::size_t>(W));
    std::vector<int> kRow(static_cast<std::size_t>(W));
    for (int r = 1; r < H - 1; ++r) {
        gradientRow(image, r + 1, rows[static_cast<std::size_t>((r + 1) % 3)], scratch);
        const int* up = rows[static_cast<std::size_t>((r - 1) % 3)].m2.data();
        const GradientRow& midRow = rows[static_cast<std::size_t>(r % 3)];
        const int* mid = midRow.m2.data();
        const int* down = rows[static_cast<std::size_t>((r + 1) % 3)].m2.data();
        // Neighbour columns; a missing one is replaced by the other side.
        auto shifted = [&](const int* row, std::vector<int>& l, std::vector<int>& rr) {
            for (int c = 1; c < W - 1; ++c) {
                l[static_cast<std::size_t>(c)] = row[c - 1];
                rr[static_cast<std::size_t>(c)] = row[c + 1];
            }
            l[0] = row[W > 1 ? 1 : 0];
            rr[0] = row[W > 1 ? 1 : 0];
            l[static_cast<std::size_t>(W - 1)] = row[W > 1 ? W - 2 : 0];
            rr[static_cast<std::size_t>(W - 1)] = row[W > 1 ? W - 2 : 0];
        };
        shifted(mid, left, right);
        shifted(up, upLeft, upRight);
        shifted(down, downLeft, downRight);
        const int* grs = midRow.gr.data();
        const int* gcs = midRow.gc.data();
        float* n1s = n1Row.data();
        float* n2s = n2Row.data();
        for (int c = 0; c < W; ++c) {
            const int gr = grs[c], gc = gcs[c];
            const float t = static_cast<float>(gc) / static_cast<float>(gr == 0 ? 1 : gr);
            const float at = std::fabs(t);
            const bool negative = t < 0;
            const bool steep = at >= 1;
            const float w = steep ? 1 / at : at;
            const float U = static_cast<float>(up[c]), D = static_cast<float>(down[c]);
            const float L = static_cast<float>(left[static_cast<std::size_t>(c)]), R = static_cast<float>(right[static_cast<std::size_t>(c)]);
            const float UR = static_cast<float>(upRight[static_cast<std::size_t>(c)]), UL = static_cast<float>(upLeft[static_cast<std::size_t>(c)]);
            const float DR = static_cast<float>(downRight[static_cast<std::size_t>(c)]), DL = static_cast<float>(downLeft[static_cast<std::size_t>(c)]);
            const float p1 = steep ? R : (negative ? U : D);
            const float q1 = negative ? UR : DR;
            const float p2 = steep ? L : (negative ? D : U);
            const float q2 = negative ? DL : UL;
            float n1 = (1 - w) * p1 + w * q1;
            float n2 = (1 - w) * p2 + w * q2;
            n1 = gc == 0 ? U : n1;
            n2 = gc == 0 ? D : n2;
            n1s[c] = gr == 0 ? L : n1;
            n2s[c] = gr == 0 ? R : n2;
        }
        // Directions of the whole row: k is the largest table angle whose
        // tangent lies below the gradient's slope, by a search without
        // branches over the table padded to 64 entries.
        int* k = kRow.data();
        for (int c = 0; c < W; ++c) {
            const int gr = grs[c], gc = gcs[c];
            const float slope = gr == 0 ? 10000.0f : std::fabs(static_cast<float>(gc) / static_cast<float>(gr == 0 ? 1 : gr));
            int lo = 0;
            for (int step = 32; step >= 1; step /= 2)
                lo = kTanSearch[static_cast<std::size_t>(lo + step)] < slope ? lo + step : lo;
            k[c] = lo;
        }
        const int from = rgb ? 0 : 1, to = rgb ? W - 1 : W - 2;
        std::uint8_t* out = map->rowPointer(r);
        for (int c = from; c <= to; ++c) {
            const int m2i = mid[c];
            const float m2 = static_cast<float>(m2i);
            const bool edge = m2i > a2 && m2 > n1s[c] && m2 >= n2s[c];
            const int gr = grs[c], gc = gcs[c], kk = k[c];
            const bool lowGr = rgb ? gr < 0 : gr <= 0;
            const int d = gc == 0 ? 0 : (gc < 0 ? (lowGr ? kk + 90 : 179 - kk) : (gr < 0 ? 89 - kk : kk));
            const std::uint8_t strength = m2i >= b2 ? 255 : table[static_cast<std::size_t>(std::min(m2i, b2 - 1))];
            out[2 * c] = edge ? strength : 0;
            out[2 * c + 1] = edge ? static_cast<std::uint8_t>(d) : 0;
        }
    }
    return map;
}

} // namespace edge_detection_detail

std::unique_ptr<EdgeMap> GRAYImage::DetectEdges(int threshold) const { return edge_detection_detail::detectEdges(*this, threshold); }
std::unique_ptr<EdgeMap> RGBImage::DetectEdges(int threshold) const { return edge_detection_detail::detectEdges(*this, threshold); }

std::unique_ptr<float[]> GRAYImage::GradientMagnitude() const
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::unique_ptr<float[]> out(new float[n]);
    for (int r = 0; r < m_height; ++r)
        for (int c = 0; c < m_width; ++c) {
            int dr, dc;
            edge_detection_detail::sobel(*this, r, c, 0, dr, dc);
            const float fc = static_cast<float>(dc) / 4, fr = static_cast<float>(dr) / 4;
            out[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)] = std::sqrt(fc * fc + fr * fr);
        }
    return out;
}

std::unique_ptr<float[]> RGBImage::GradientMagnitude() const
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::unique_ptr<float[]> out(new float[n]);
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
