#include "libQuadrixKernel/common/Scaling.h"

#include <algorithm>
#include <vector>

#include "libQuadrixKernel/common/KernelDiagnostics.h"
#include "libQuadrixKernel/common/VectorLoops.h"

namespace quadrix {

namespace scaling_detail {

template <class T>
std::unique_ptr<T> makeTarget(const T& image, double factor)
{
    const int width = static_cast<int>(image.width() * factor + 0.5);
    const int height = static_cast<int>(image.height() * factor + 0.5);
    // Sides below 1 are refused rather than handed to the gray constructor.
    if (width < 1 || height < 1 || !image.hasBuffer())
        return nullptr;
    auto target = std::make_unique<T>(width, height, static_cast<float>(image.xres() * factor),
        static_cast<float>(image.yres() * factor), image.name());
    return target;
}

} // namespace scaling_detail

template <class T>
ImagePtr BilinearScale(const T& image, double factor)
{
    auto target = scaling_detail::makeTarget(image, factor);
    if (!target)
        return nullptr;
    const int spp = image.samplesPerPixel();
    const int sw = image.width(), sh = image.height();
    const double s = 1.0 / factor;
    for (int r = 0; r < target->height(); ++r) {
        const double sr = r * s;
        const int K = static_cast<int>(sr);
        const double dy = sr - K;
        std::uint8_t* out = target->row(r);
        for (int c = 0; c < target->width(); ++c, out += spp) {
            const double sc = c * s;
            const int O = static_cast<int>(sc);
            const double dx = sc - O;
            if (K < 1 || K + 1 >= sh || O < 1 || O + 1 >= sw) {
                const int kr = std::clamp(K, 0, sh - 1), oc = std::clamp(O, 0, sw - 1);
                const std::uint8_t* p = image.row(kr) + static_cast<std::size_t>(oc) * static_cast<std::size_t>(spp);
                for (int k = 0; k < spp; ++k)
                    out[k] = p[k];
                continue;
            }
            const std::uint8_t* p00 = image.row(K) + static_cast<std::size_t>(O) * static_cast<std::size_t>(spp);
            const std::uint8_t* p10 = image.row(K + 1) + static_cast<std::size_t>(O) * static_cast<std::size_t>(spp);
            for (int k = 0; k < spp; ++k) {
                const double v = dy * (dx * p10[spp + k] + (1 - dx) * p10[k]) + (1 - dy) * (dx * p00[spp + k] + (1 - dx) * p00[k]) + 0.5;
                out[k] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return target;
}

namespace scaling_detail {

// Adds a row of samples to the column sums.
QUADRIX_VECTOR_LOOP void addRow(std::uint16_t* __restrict sums, const std::uint8_t* __restrict row, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        sums[x] = static_cast<std::uint16_t>(sums[x] + row[x]);
}

QUADRIX_VECTOR_LOOP void addRow(std::uint32_t* __restrict sums, const std::uint8_t* __restrict row, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        sums[x] += row[x];
}

// The box sums of every target pixel, `SPP` samples a pixel (0: `spp` at
// run time). The rows of a box are first added up column by column (`Sum`
// wide enough for bh samples), a loop the compiler vectorises; each target
// sample then adds its bw column sums. The sums are those of the box,
// sample by sample, so the result is the same as adding the box directly.
template <unsigned SPP, class Sum, class T>
void boxFilterRowsWith(const T& image, Image& target, unsigned spp, unsigned bw, unsigned bh, unsigned sx, unsigned sy, unsigned rc)
{
    const unsigned n = SPP ? SPP : spp;
    const unsigned W = static_cast<unsigned>(image.width()), H = static_cast<unsigned>(image.height());
    const unsigned Wt = static_cast<unsigned>(target.width()), Ht = static_cast<unsigned>(target.height());
    const std::size_t rowSamples = static_cast<std::size_t>(W) * n;
    std::vector<Sum> columns(rowSamples);
    Sum* sums = columns.data();
    unsigned ay = 0;
    for (unsigned i = 0; i < Ht; ++i, ay += sy) {
        const unsigned top = ay >> 16;
        const unsigned bottom = std::min(top + bh, H);
        std::fill(columns.begin(), columns.end(), Sum { 0 });
        for (unsigned y = top; y < bottom; ++y)
            addRow(sums, image.row(static_cast<int>(y)), rowSamples);
        std::uint8_t* out = target.row(static_cast<int>(i));
        unsigned ax = 0;
        for (unsigned j = 0; j < Wt; ++j, ax += sx) {
            const unsigned left = ax >> 16;
            const unsigned count = left < W ? std::min(bw, W - left) : 0;
            const Sum* from = sums + static_cast<std::size_t>(left) * n;
            unsigned box[3] = { 0, 0, 0 };
            for (unsigned x = 0; x < count; ++x)
                for (unsigned k = 0; k < n; ++k)
                    box[k] += from[static_cast<std::size_t>(x) * n + k];
            for (unsigned k = 0; k < n; ++k)
                out[j * n + k] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(rc) * box[k] + 12) >> 24);
        }
    }
}

template <unsigned SPP, class T>
void boxFilterRows(const T& image, Image& target, unsigned spp, unsigned bw, unsigned bh, unsigned sx, unsigned sy, unsigned rc)
{
    // 16-bit column sums hold up to 257 rows of 255.
    if (bh <= 65535u / 255u)
        boxFilterRowsWith<SPP, std::uint16_t>(image, target, spp, bw, bh, sx, sy, rc);
    else
        boxFilterRowsWith<SPP, std::uint32_t>(image, target, spp, bw, bh, sx, sy, rc);
}

} // namespace scaling_detail

template <class T>
ImagePtr BoxFilterDownScale(const T& image, double factor)
{
    auto target = scaling_detail::makeTarget(image, factor);
    if (!target)
        return nullptr;
    const unsigned spp = static_cast<unsigned>(image.samplesPerPixel());
    const unsigned W = static_cast<unsigned>(image.width()), H = static_cast<unsigned>(image.height());
    const unsigned Wt = static_cast<unsigned>(target->width()), Ht = static_cast<unsigned>(target->height());
    if (Wt > W || Ht > H || spp < 1 || spp > 3)
        return nullptr; // a reduction only
    const unsigned bh = (H + Ht / 2) / Ht, bw = (W + Wt / 2) / Wt;
    const unsigned rc = (1u << 24) / (bw * bh);
    // A target side of 1 has no step: its one box starts at 0.
    const unsigned sy = Ht > 1 ? (((H - bh) << 16) | 65535u) / (Ht - 1) : 0;
    const unsigned sx = Wt > 1 ? (((W - bw) << 16) | 65535u) / (Wt - 1) : 0;
    if (spp == 3)
        scaling_detail::boxFilterRows<3>(image, *target, spp, bw, bh, sx, sy, rc);
    else if (spp == 1)
        scaling_detail::boxFilterRows<1>(image, *target, spp, bw, bh, sx, sy, rc);
    else
        scaling_detail::boxFilterRows<0>(image, *target, spp, bw, bh, sx, sy, rc);
    return target;
}

template ImagePtr BilinearScale<GRAYImage>(const GRAYImage&, double);
template ImagePtr BilinearScale<RGBImage>(const RGBImage&, double);
template ImagePtr BoxFilterDownScale<GRAYImage>(const GRAYImage&, double);
template ImagePtr BoxFilterDownScale<RGBImage>(const RGBImage&, double);

ImagePtr GRAYImage::Scale(double factor) const
{
    if (factor == 1.0)
        return Clone();
    if (factor == 0.0)
        return nullptr;
    if (factor > 1.0)
        return BilinearScale(*this, factor);
    return BoxFilterDownScale(*this, factor);
}

ImagePtr RGBImage::Scale(double factor) const
{
    if (factor == 1.0)
        return Clone();
    if (factor == 0.0)
        return nullptr;
    if (factor > 1.0) {
        KernelTrace(">>>>> BilinearScale\n");
        return BilinearScale(*this, factor);
    }
    KernelTrace(">>>>> BoxFilterDownScale\n");
    return BoxFilterDownScale(*this, factor);
}

namespace scaling_detail {

// Full-resolution luma of `count` RGB pixels.
QUADRIX_VECTOR_LOOP void lumaRow(const std::uint8_t* __restrict rgb, std::uint8_t* __restrict luma, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        luma[x] = static_cast<std::uint8_t>((9797 * rgb[3 * x] + 19234 * rgb[3 * x + 1] + 3735 * rgb[3 * x + 2] + 16384) >> 15);
}

// The channel sums of each pixel column over two RGB rows, channel by
// channel.
QUADRIX_VECTOR_LOOP void columnSums(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::size_t pixels, std::uint16_t* __restrict red,
    std::uint16_t* __restrict green, std::uint16_t* __restrict blue)
{
    for (std::size_t x = 0; x < pixels; ++x) {
        red[x] = static_cast<std::uint16_t>(a[3 * x] + b[3 * x]);
        green[x] = static_cast<std::uint16_t>(a[3 * x + 1] + b[3 * x + 1]);
        blue[x] = static_cast<std::uint16_t>(a[3 * x + 2] + b[3 * x + 2]);
    }
}

// Cb and Cr of each 2 × 2 block from the column sums of its two rows.
QUADRIX_VECTOR_LOOP void chromaRow(const std::uint16_t* __restrict red, const std::uint16_t* __restrict green, const std::uint16_t* __restrict blue, std::size_t blocks,
    std::uint8_t* __restrict cbOut, std::uint8_t* __restrict crOut)
{
    for (std::size_t i = 0; i < blocks; ++i) {
        const int rs = red[2 * i] + red[2 * i + 1];
        const int gs = green[2 * i] + green[2 * i + 1];
        const int bs = blue[2 * i] + blue[2 * i + 1];
        const int cb = (((16384 * bs - 10856 * gs - 5527 * rs + 16384) >> 15) + 514) >> 2;
        const int cr = (((16384 * rs - 13719 * gs - 2664 * bs + 16384) >> 15) + 514) >> 2;
        cbOut[i] = static_cast<std::uint8_t>(cb < 255 ? cb : 255);
        crOut[i] = static_cast<std::uint8_t>(cr < 255 ? cr : 255);
    }
}

// Half-resolution luma: the rounded mean of each block's four full lumas.
QUADRIX_VECTOR_LOOP void halfLumaRow(const std::uint8_t* __restrict ya, const std::uint8_t* __restrict yb, std::size_t blocks, std::uint8_t* __restrict half)
{
    for (std::size_t i = 0; i < blocks; ++i)
        half[i] = static_cast<std::uint8_t>((ya[2 * i] + ya[2 * i + 1] + yb[2 * i] + yb[2 * i + 1] + 2) >> 2);
}

} // namespace scaling_detail

void BuildRGBPlanes(std::uint8_t* fullY, std::uint8_t* halfY, std::uint8_t* halfCb, std::uint8_t* halfCr,
    const std::uint8_t* rgb, int width, int height)
{
    using namespace scaling_detail;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t hw = w / 2;
    std::vector<std::uint16_t> sums(3 * 2 * hw);
    std::uint16_t* red = sums.data();
    std::uint16_t* green = red + 2 * hw;
    std::uint16_t* blue = green + 2 * hw;
    std::size_t half = 0;
    for (int r = 0; r < height; r += 2, half += hw) {
        const int r1 = r + 1 < height ? r + 1 : r;
        const std::uint8_t* a = rgb + static_cast<std::size_t>(r) * w * 3;
        const std::uint8_t* b = rgb + static_cast<std::size_t>(r1) * w * 3;
        std::uint8_t* ya = fullY + static_cast<std::size_t>(r) * w;
        std::uint8_t* yb = fullY + static_cast<std::size_t>(r1) * w;
        // Pixels in whole blocks only: an odd last column is left alone.
        lumaRow(a, ya, 2 * hw);
        if (r1 == r)
            break; // an odd last row: its luma only, the half planes have height / 2 rows
        lumaRow(b, yb, 2 * hw);
        columnSums(a, b, 2 * hw, red, green, blue);
        chromaRow(red, green, blue, hw, halfCb + half, halfCr + half);
        // Both rows have been read by now, so halfY may alias the input:
        // this row of it lies before them.
        halfLumaRow(ya, yb, hw, halfY + half);
    }
}

void HalveByMean(const std::uint8_t* plane, std::uint8_t* out, int rowLength, int rowCount)
{
    const std::size_t w = static_cast<std::size_t>(rowLength);
    const std::size_t ow = w / 2;
    for (int r = 0; r < rowCount / 2; ++r) {
        const std::uint8_t* a = plane + static_cast<std::size_t>(2 * r) * w;
        const std::uint8_t* b = a + w;
        std::uint8_t* o = out + static_cast<std::size_t>(r) * ow;
        for (std::size_t c = 0; c < ow; ++c)
            o[c] = static_cast<std::uint8_t>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1] + 2) >> 2);
    }
}

} // namespace quadrix
