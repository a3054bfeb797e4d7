/*
 * Measures a background under a mask, divides images by a background, stretches the white point,
 * sharpens, erodes masks and converts RGB to Lab. Backgrounds and masks of reduced size are
 * matched to the full image through indexTable. The white-point path runs from a histogram through
 * whitePoint and BrightnessContrastCurve to ApplyLUT. Sharpening takes a box mean from BlockSmooth
 * and overwrites it with the result. Normalising, stretching and erosion change their image in
 * place, while sharpening returns a new one.
 */
#include "libQuadrixKernel/common/ToneOperations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "libQuadrixKernel/common/Smoothing.h"

namespace quadrix {

namespace tone_detail {

// The weights add up to 256, so a neutral pixel keeps its value and the result stays within 0 to
// 255.
inline int luma(const std::uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8; }

// Nearest-sample lookup of a uniformly reduced copy: the height ratio
// serves rows and columns alike.
std::vector<int> indexTable(int fullWidth, int fullHeight, int smallHeight)
{
    // One table serves both axes, so it is as long as the larger side. Rounding can reach one past
    // the end: reducing 100 rows to 25 maps row 99 to 25, so callers must clamp.
    const int n = std::max(fullWidth, fullHeight);
    std::vector<int> t(static_cast<std::size_t>(std::max(n, 0)));
    const float ratio = static_cast<float>(smallHeight) / static_cast<float>(fullHeight);
    for (int i = 0; i < n; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<int>(ratio * static_cast<float>(i) + 0.5f);
    return t;
}

bool sameSize(const Image* a, const Image* b) { return a && b && a->width() == b->width() && a->height() == b->height(); }

} // namespace tone_detail


// ---- MeasureBackground ----

namespace tone_detail {

// The value callback adds a pixel's luma, red, green and blue to the four sums, for pixels where
// the mask is exactly 255. Returns 0 and leaves info untouched if info or mask is null, the sizes
// differ or the image has no buffer.
template <class Value>
int measure(const Image& image, const GRAYImage* mask, BackgroundInfo* info, Value value)
{
    if (!info || !sameSize(&image, mask) || !image.hasBuffer())
        return 0;
    const int W = image.width(), H = image.height();
    double n = 0, sums[4] = {};
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            if (mask->at(r, c) == 255) {
                ++n;
                value(r, c, sums);
            }
    // A fraction from 0 to 1, despite the name.
    info->percentTotal = static_cast<float>(n / (static_cast<double>(W) * H));
    auto share = [&](int r0, int r1, int c0, int c1) {
        const double areaOf = static_cast<double>(r1 - r0) * (c1 - c0);
        if (areaOf <= 0)
            return 0.0;
        double count = 0;
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                count += mask->at(r, c) == 255;
        return count / areaOf;
    };
    // Keeps the lowest coverage among four bands, each a quarter of the height or width along one
    // edge, so background missing at a single edge pulls the value down. Below 4 pixels in either
    // direction a band is empty and the result is 0.
    double marginal = 1.0;
    marginal = std::min(marginal, share(0, H / 4, 0, W));
    marginal = std::min(marginal, share(H - H / 4, H, 0, W));
    marginal = std::min(marginal, share(0, H, 0, W / 4));
    marginal = std::min(marginal, share(0, H, W - W / 4, W));
    info->percentMarginal = static_cast<float>(marginal);
    // Without a matching pixel there is no mean, and the whole struct, shares included, returns to
    // its defaults.
    if (n > 0) {
        info->y = static_cast<std::uint8_t>(static_cast<int>(sums[0] / n));
        info->R = static_cast<std::uint8_t>(static_cast<int>(sums[1] / n));
        info->G = static_cast<std::uint8_t>(static_cast<int>(sums[2] / n));
        info->B = static_cast<std::uint8_t>(static_cast<int>(sums[3] / n));
    } else {
        *info = BackgroundInfo {};
    }
    return 1;
}

} // namespace tone_detail

int GRAYImage::MeasureBackground(const GRAYImage* mask, BackgroundInfo* info) const
{
    using namespace tone_detail;
    return tone_detail::measure(*this, mask, info, [&](int r, int c, double* s) {
        const double v = at(r, c);
        s[0] += v;
        s[1] += v;
        s[2] += v;
        s[3] += v;
    });
}

int RGBImage::MeasureBackground(const GRAYImage* mask, BackgroundInfo* info) const
{
    using namespace tone_detail;
    return tone_detail::measure(*this, mask, info, [&](int r, int c, double* s) {
        const std::uint8_t* p = px(r, c);
        s[0] += luma(p);
        s[1] += p[0];
        s[2] += p[1];
        s[3] += p[2];
    });
}

// ---- NormalizeBackground ----

int GRAYImage::NormalizeBackground(const GRAYImage* background)
{
    using namespace tone_detail;
    if (!background || !hasBuffer())
        return 0;
    const auto t = indexTable(m_width, m_height, background->height());
    for (int r = 0; r < m_height; ++r) {
        const int br = std::min(t[static_cast<std::size_t>(r)], background->height() - 1);
        for (int c = 0; c < m_width; ++c) {
            const int b = background->at(br, std::min(t[static_cast<std::size_t>(c)], background->width() - 1));
            const int v = at(r, c);
            // A sample brighter than its background becomes 255; otherwise it is scaled, so 100
            // over 200 gives 127. The test for b == 0 must come before the division.
            at(r, c) = static_cast<std::uint8_t>(b == 0 ? 0 : (b < v ? 255 : v * 255 / b));
        }
    }
    return 1;
}

int RGBImage::NormalizeBackground(const GRAYImage* background)
{
    using namespace tone_detail;
    if (!background || !hasBuffer())
        return 0;
    const auto t = indexTable(m_width, m_height, background->height());
    for (int r = 0; r < m_height; ++r) {
        const int br = std::min(t[static_cast<std::size_t>(r)], background->height() - 1);
        for (int c = 0; c < m_width; ++c) {
            const int b = background->at(br, std::min(t[static_cast<std::size_t>(c)], background->width() - 1));
            std::uint8_t* p = px(r, c);
            const int m = luma(p);
            if (b == 0 || m == 0) {
                p[0] = p[1] = p[2] = 0;
            } else if (b < m) {
                p[0] = p[1] = p[2] = 255;
            } else {
                // Scaling all channels by o / m keeps their proportions. For (100, 50, 20), m is
                // 61; with b = 122, o is 127 and the pixel becomes (208, 104, 41). The cap is
                // needed for saturated colours, whose largest channel lies far above their luma.
                const int o = m * 255 / b;
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<std::uint8_t>(std::min(255, p[k] * o / m));
            }
        }
    }
    return 1;
}

namespace tone_detail {

// The normalised value of every sample v over every background sample b:
// row b, column v. Division is the slowest step of the per-sample rule, and
// a background sample serves several neighbouring pixels, so its row stays
// in the cache.
const std::uint8_t* normalizedSamples()
{
    // Built once on first use, which C++ guards against concurrent callers, and kept until the
    // program ends. Callers must not free the pointer.
    static const auto table = [] {
        auto t = std::make_unique<std::uint8_t[]>(256 * 256);
        for (int b = 0; b < 256; ++b)
            for (int v = 0; v < 256; ++v)
                t[static_cast<std::size_t>(b * 256 + v)] = static_cast<std::uint8_t>(v == 0 ? 0 : (b == 0 ? 0 : (b < v ? 255 : std::min(255, v * 255 / b))));
        return t;
    }();
    return table.get();
}

} // namespace tone_detail

// Divides each channel by its own background channel, unlike RGBImage::NormalizeBackground, which
// scales by luma. A tint in the background is thereby removed: a pixel equal to its background
// turns white, provided no channel is 0.
int NormalizeByBackgroundRGB(RGBImage* image, const RGBImage* background)
{
    using namespace tone_detail;
    if (!image || !background || !image->hasBuffer() || !background->hasBuffer() || background->width() < 1 || background->height() < 1)
        return 0;
    const int W = image->width(), H = image->height();
    const auto t = indexTable(W, H, background->height());
    // Byte offsets of each column's background sample in a background row.
    std::vector<std::size_t> columns(static_cast<std::size_t>(std::max(W, 0)));
    for (int c = 0; c < W; ++c)
        columns[static_cast<std::size_t>(c)] = static_cast<std::size_t>(std::min(t[static_cast<std::size_t>(c)], background->width() - 1)) * 3;
    const std::uint8_t* quotients = normalizedSamples();
    for (int r = 0; r < H; ++r) {
        const std::uint8_t* backgroundRow = background->row(std::min(t[static_cast<std::size_t>(r)], background->height() - 1));
        std::uint8_t* p = image->row(r);
        for (int c = 0; c < W; ++c, p += 3) {
            const std::uint8_t* bp = backgroundRow + columns[static_cast<std::size_t>(c)];
            for (int k = 0; k < 3; ++k)
                p[k] = quotients[static_cast<std::size_t>(bp[k]) * 256 + p[k]];
        }
    }
    return 1;
}

// ---- StretchWhitePoint ----

std::uint8_t* BrightnessContrastCurve(int brightness, int contrast, std::uint8_t table[256])
{
    const int c = std::clamp(brightness, -100, 100);
    const int k = contrast;
    // The exponent runs from 1/3 through 1 at contrast 0 up to 3, and the formulas meet the fixed
    // limits at -100 and 100. Contrast 30 gives 1.6.
    double p;
    if (k > 100)
        p = 3.0;
    else if (k < -100)
        p = 1.0 / 3;
    else if (k >= 0)
        p = 1 + 0.02 * k;
    else
        p = 1 / (1 - 0.02 * k);
    // A positive c turns inputs from 255 - 2c upwards white, and a negative c turns inputs up to
    // -2c black. With c = 8, U is 247 and input 239 already gives 255. The clamp on c keeps range
    // at 155 or more.
    const double U = c >= 0 ? 255 - c : 255, Lo = c >= 0 ? 0 : -c;
    const double m = (U + Lo) * 0.5, range = U - Lo;
    for (int i = 0; i < 256; ++i) {
        const double v = c + i;
        if (v >= U) {
            table[i] = 255;
            continue;
        }
        if (v <= Lo) {
            table[i] = 0;
            continue;
        }
        // g runs from -1 to 1. The two branches mirror each other about the midpoint and meet at h
        // = 1, giving an S-curve for p > 1 and a straight line for p = 1. Both power bases stay
        // positive because the ends were handled above.
        const double g = (v - m) * 2 / range;
        const double h = v > m ? 2 - std::pow(1 - g, p) : std::pow(g + 1, p);
        table[i] = static_cast<std::uint8_t>(static_cast<int>(std::clamp(127.5 * h, 0.0, 255.0) + 0.5));
    }
    return table;
}

namespace tone_detail {

// Returns one above the brightest level held by at least 200 pixels, at most 255. The threshold is
// an absolute count, so an image of fewer than 200 pixels yields the lower limit, 129.
int whitePoint(const std::vector<long>& histogram)
{
    if (histogram[255] >= 200 || histogram[254] >= 200)
        return 255;
    for (int level = 253; level >= 129; --level)
        if (histogram[static_cast<std::size_t>(level)] >= 200)
            return level + 1;
    return 129;
}

} // namespace tone_detail

void GRAYImage::StretchWhitePoint()
{
    using namespace tone_detail;
    std::vector<long> histogram(256, 0);
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < n; ++i)
        ++histogram[m_pData[i]];
    const int w = whitePoint(histogram);
    // Images with a white point under 180 are left alone. Otherwise brightness is a quarter of the
    // gap to 255: w = 220 gives 8, and level 220 then maps to 249. At w = 255 brightness is 0, but
    // the contrast of 30 still applies.
    if (w < 180)
        return;
    std::uint8_t table[256];
    ApplyLUT(BrightnessContrastCurve((255 - w) >> 2, 30, table));
}

void RGBImage::StretchWhitePoint()
{
    using namespace tone_detail;
    if (!hasBuffer())
        return;
    std::vector<long> histogram(256, 0);
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // Luma alone chooses the curve, which is then applied to each channel separately, so the
    // proportions between channels can change.
    for (std::size_t i = 0; i < n; ++i)
        ++histogram[static_cast<std::size_t>(luma(m_pData.get() + 3 * i))];
    const int w = whitePoint(histogram);
    if (w < 180)
        return;
    std::uint8_t table[256];
    ApplyLUT(BrightnessContrastCurve((255 - w) >> 2, 30, table));
}

// Returns this same object, not a new image, so the result carries no ownership.
Image* GRAYImage::ApplyLUT(const std::uint8_t* table)
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < n; ++i)
        m_pData[i] = table[m_pData[i]];
    return this;
}

Image* RGBImage::ApplyLUT(const std::uint8_t* table)
{
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3;
    for (std::size_t i = 0; i < n; ++i)
        m_pData[i] = table[m_pData[i]];
    return this;
}

// ---- sharpening ----

namespace tone_detail {

inline std::uint8_t sharpen(int p, int s, float a)
{
    // Equals p + a * (p - s), which pushes a sample away from its local mean: p = 120, s = 100 and
    // a = 0.5 give 130.
    const int v = static_cast<int>((1 + a) * static_cast<float>(p) - a * static_cast<float>(s));
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

ImagePtr smoothFor(const Image* image, int windowSize)
{
    if (!image)
        return nullptr;
    // An odd window is centred on its pixel. The clamp precedes the cast because a size above
    // 65535 would wrap to a small one.
    const int w = windowSize % 2 == 0 ? windowSize + 1 : windowSize;
    BlockSmooth smoother(image, static_cast<std::uint16_t>(std::clamp(w, 0, 65535)));
    return smoother.Smooth();
}

} // namespace tone_detail

ImagePtr UnsharpMask(const Image* image, int windowSize, float amount)
{
    // Null also comes back when the image is smaller than the window. Otherwise S holds the mean,
    // and the loop reads each mean before replacing it.
    ImagePtr S = tone_detail::smoothFor(image, windowSize);
    if (!S)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) * static_cast<std::size_t>(image->samplesPerPixel());
    for (std::size_t i = 0; i < n; ++i)
        S->data()[i] = tone_detail::sharpen(image->data()[i], S->data()[i], amount);
    return S;
}

namespace tone_detail {

// Sharpens only where the mask is 0; elsewhere the original sample is copied back over the mean.
// For YCC images the chroma planes in S are the copies made by BlockSmooth::Smooth.
ImagePtr maskedUnsharp(const Image& image, const GRAYImage* mask, int windowSize, float amount)
{
    if (!mask || mask->width() < 1 || mask->height() < 1)
        return nullptr;
    ImagePtr S = smoothFor(&image, windowSize);
    if (!S)
        return nullptr;
    const int W = image.width(), H = image.height();
    const int spp = image.imageType() == kRGBImage ? 3 : 1; // YCC: luma only
    const auto t = indexTable(W, H, mask->height());
    for (int r = 0; r < H; ++r) {
        const int mr = std::min(t[static_cast<std::size_t>(r)], mask->height() - 1);
        const std::uint8_t* p = image.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(W) * static_cast<std::size_t>(spp);
        std::uint8_t* s = S->data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(W) * static_cast<std::size_t>(spp);
        for (int c = 0; c < W; ++c) {
            const bool offPaper = mask->at(mr, std::min(t[static_cast<std::size_t>(c)], mask->width() - 1)) == 0;
            for (int k = 0; k < spp; ++k) {
                const std::size_t i = static_cast<std::size_t>(c * spp + k);
                s[i] = offPaper ? sharpen(p[i], s[i], amount) : p[i];
            }
        }
    }
    return S;
}

} // namespace tone_detail

ImagePtr GRAYImage::MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const { return tone_detail::maskedUnsharp(*this, mask, windowSize, amount); }
ImagePtr RGBImage::MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const { return tone_detail::maskedUnsharp(*this, mask, windowSize, amount); }
ImagePtr YCC420Image::MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const { return tone_detail::maskedUnsharp(*this, mask, windowSize, amount); }

// ---- mask erosion ----

void ErodeMask(GRAYImage* mask, int radius)
{
    if (!mask)
        return;
    const int W = mask->width(), H = mask->height();
    // A disc of offsets: radius 1 gives a plus of 5, radius 2 gives 13.
    std::vector<std::pair<int, int>> element;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dy * dy + dx * dx <= radius * radius)
                element.emplace_back(dy, dx);
    // Marks with 128 instead of 0 so that the rest of the scan still sees only the original zeros;
    // writing 0 at once would let the erosion spread across the mask. Neighbours outside the image
    // are skipped, so the border itself does not erode anything.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (mask->at(r, c) != 255)
                continue;
            for (const auto& [dy, dx] : element) {
                const int rr = r + dy, cc = c + dx;
                if (rr < 0 || cc < 0 || rr >= H || cc >= W)
                    continue;
                if (mask->at(rr, cc) == 0) {
                    mask->at(r, c) = 128;
                    break;
                }
            }
        }
    // Turns the marks into 0. A 128 present in the mask beforehand is cleared as well.
    const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    for (std::size_t i = 0; i < n; ++i)
        if (mask->data()[i] == 128)
            mask->data()[i] = 0;
}

void RGBToLab(float r, float g, float b, float& L, float& A, float& B)
{
    // Inputs use the 0 to 255 scale and enter the matrix without a gamma step. The divisors for X
    // and Z equal the sums of their rows, so white gives X = Y = Z = 1, hence L = 100 and A = B =
    // 0.
    const double rr = r / 255.0, gg = g / 255.0, bb = b / 255.0;
    const double X = (0.412411 * rr + 0.357585 * gg + 0.180454 * bb) / 0.95045;
    const double Y = 0.212649 * rr + 0.715169 * gg + 0.072182 * bb;
    const double Z = (0.019332 * rr + 0.119195 * gg + 0.95039 * bb) / 1.088917;
    auto f = [](double t) { return t > 0.008856 ? std::pow(t, 0.33333333333) : 7.787 * t + 0.13793103448275862; };
    L = static_cast<float>(Y > 0.008856 ? 116 * std::pow(Y, 0.333333333) - 16 : 903.3 * Y);
    A = static_cast<float>(500 * (f(X) - f(Y)));
    B = static_cast<float>(200 * (f(Y) - f(Z)));
}

} // namespace quadrix
