// Sobel gradients, non-maximum suppression and the strength table of the
// edge map; the plain gradient magnitude of the enhancement.

#include <algorithm>
#include <cmath>

#include "libQuadrixKernel/common/EdgeMap.h"

namespace quadrix {

namespace edge_detection_detail {

struct Gradient {
    int gr;
    int gc;
    int m2;
};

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

void gradientRow(const Image& image, int r, std::vector<Gradient>& out)
{
    const int W = image.width(), spp = image.samplesPerPixel();
    for (int c = 0; c < W; ++c) {
        Gradient best { 0, 0, -1 };
        for (int k = 0; k < spp; ++k) {
            int dr, dc;
            sobel(image, r, c, k, dr, dc);
            const int gr = dr >> 2, gc = dc >> 2;
            const int m2 = gr * gr + gc * gc;
            if (m2 > best.m2)
                best = { gr, gc, m2 };
        }
        out[static_cast<std::size_t>(c)] = best;
    }
}

float tanTable(int k)
{
    static const auto table = [] {
        std::vector<float> t(45);
        for (int i = 0; i < 45; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(std::round(std::tan(2.0 * i * M_PI / 180.0) * 1e6) / 1e6);
        return t;
    }();
    return table[static_cast<std::size_t>(k)];
}

std::uint8_t directionOf(int gr, int gc, bool rgb)
{
    if (gc == 0)
        return 0;
    const float c = gr == 0 ? 10000.0f : std::fabs(static_cast<float>(gc) / static_cast<float>(gr));
    int k;
    if (c < tanTable(1))
        k = 0;
    else if (c > tanTable(44))
        k = 44;
    else {
        k = 0;
        for (int i = 0; i <= 43; ++i)
            if (tanTable(i) < c)
                k = i;
    }
    int d;
    if (gc < 0)
        d = (rgb ? gr < 0 : gr <= 0) ? k + 90 : 179 - k;
    else
        d = gr < 0 ? 89 - k : k;
    return static_cast<std::uint8_t>(d);
}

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
    std::vector<Gradient> rows[3];
    for (auto& r : rows)
        r.resize(static_cast<std::size_t>(W));
    gradientRow(image, 0, rows[0]);
    gradientRow(image, 1, rows[1]);
    for (int r = 1; r < H - 1; ++r) {
        gradientRow(image, r + 1, rows[(r + 1) % 3]);
        const auto& up = rows[(r - 1) % 3];
        const auto& mid = rows[r % 3];
        const auto& down = rows[(r + 1) % 3];
        const int from = rgb ? 0 : 1, to = rgb ? W - 1 : W - 2;
        for (int c = from; c <= to; ++c) {
            const int cl = c > 0 ? c - 1 : c + 1;
            const int cr = c < W - 1 ? c + 1 : c - 1;
            const Gradient& g = mid[static_cast<std::size_t>(c)];
            const float m2 = static_cast<float>(g.m2);
            auto M = [](const std::vector<Gradient>& row, int col) { return static_cast<float>(row[static_cast<std::size_t>(col)].m2); };
            const float above = M(up, c), below = M(down, c), left = M(mid, cl), right = M(mid, cr);
            const float aboveRight = M(up, cr), aboveLeft = M(up, cl), belowRight = M(down, cr), belowLeft = M(down, cl);
            float n1, n2;
            if (g.gr == 0) {
                n1 = left;
                n2 = right;
            } else if (g.gc == 0) {
                n1 = above;
                n2 = below;
            } else {
                const float t = static_cast<float>(g.gc) / static_cast<float>(g.gr);
                const float at = std::fabs(t);
                if (t < 0 && t > -1) {
                    n1 = (1 - at) * above + at * aboveRight;
                    n2 = (1 - at) * below + at * belowLeft;
                } else if (t <= -1) {
                    n1 = (1 - 1 / at) * right + (1 / at) * aboveRight;
                    n2 = (1 - 1 / at) * left + (1 / at) * belowLeft;
                } else if (t < 1) {
                    n1 = (1 - t) * below + t * belowRight;
                    n2 = (1 - t) * above + t * aboveLeft;
                } else {
                    n1 = (1 - 1 / t) * right + (1 / t) * belowRight;
                    n2 = (1 - 1 / t) * left + (1 / t) * aboveLeft;
                }
            }
            if (g.m2 > a * a && m2 > n1 && m2 >= n2) {
                map->strength(r, c) = g.m2 >= b * b ? 255 : table[static_cast<std::size_t>(g.m2)];
                map->direction(r, c) = directionOf(g.gr, g.gc, rgb);
            }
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
