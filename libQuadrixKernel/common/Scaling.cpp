#include "libQuadrixKernel/common/Scaling.h"

#include <algorithm>

#include "libQuadrixKernel/common/KernelDiagnostics.h"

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

// The box sums of every target pixel, `SPP` samples a pixel (0: `spp` at
// run time). A known count lets the compiler unroll the inner loop; the
// sums are the same either way.
template <unsigned SPP, class T>
void boxFilterRows(const T& image, Image& target, unsigned spp, unsigned bw, unsigned bh, unsigned sx, unsigned sy, unsigned rc)
{
    const unsigned n = SPP ? SPP : spp;
    const unsigned W = static_cast<unsigned>(image.width()), H = static_cast<unsigned>(image.height());
    const unsigned Wt = static_cast<unsigned>(target.width()), Ht = static_cast<unsigned>(target.height());
    unsigned sums[3];
    unsigned ay = 0;
    for (unsigned i = 0; i < Ht; ++i, ay += sy) {
        const unsigned top = ay >> 16;
        const unsigned bottom = std::min(top + bh, H);
        std::uint8_t* out = target.row(static_cast<int>(i));
        unsigned ax = 0;
        for (unsigned j = 0; j < Wt; ++j, ax += sx) {
            const unsigned left = ax >> 16;
            const unsigned samples = (left < W ? std::min(bw, W - left) : 0) * n;
            sums[0] = sums[1] = sums[2] = 0;
            for (unsigned y = top; y < bottom; ++y) {
                const std::uint8_t* p = image.row(static_cast<int>(y)) + static_cast<std::size_t>(left) * n;
                for (unsigned x = 0; x < samples; x += n)
                    for (unsigned k = 0; k < n; ++k)
                        sums[k] += p[x + k];
            }
            for (unsigned k = 0; k < n; ++k)
                out[j * n + k] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(rc) * sums[k] + 12) >> 24);
        }
    }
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

void BuildRGBPlanes(std::uint8_t* fullY, std::uint8_t* halfY, std::uint8_t* halfCb, std::uint8_t* halfCr,
    const std::uint8_t* rgb, int width, int height)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t hw = w / 2;
    std::size_t half = 0;
    for (int r = 0; r < height; r += 2) {
        const int r1 = r + 1 < height ? r + 1 : r;
        for (std::size_t c = 0; c + 1 < w + 1; c += 2) {
            if (c / 2 >= hw)
                break;
            const std::size_t cs[2] = { c, c + 1 };
            const int rows[2] = { r, r1 };
            int ysum = 0, rs = 0, gs = 0, bs = 0;
            std::uint8_t ys[4];
            int n = 0;
            for (int rr : rows)
                for (std::size_t cc : cs) {
                    const std::uint8_t* p = rgb + (static_cast<std::size_t>(rr) * w + cc) * 3;
                    const int y = (9797 * p[0] + 19234 * p[1] + 3735 * p[2] + 16384) >> 15;
                    ys[n++] = static_cast<std::uint8_t>(y);
                    ysum += y;
                    rs += p[0];
                    gs += p[1];
                    bs += p[2];
                }
            // Everything of this block has been read before anything of it
            // is written, so halfY may alias the input.
            fullY[static_cast<std::size_t>(r) * w + c] = ys[0];
            fullY[static_cast<std::size_t>(r) * w + c + 1] = ys[1];
            if (r1 != r) {
                fullY[static_cast<std::size_t>(r1) * w + c] = ys[2];
                fullY[static_cast<std::size_t>(r1) * w + c + 1] = ys[3];
            }
            const int cb = (((16384 * bs - 10856 * gs - 5527 * rs + 16384) >> 15) + 514) >> 2;
            const int cr = (((16384 * rs - 13719 * gs - 2664 * bs + 16384) >> 15) + 514) >> 2;
            halfY[half] = static_cast<std::uint8_t>((ysum + 2) >> 2);
            halfCb[half] = static_cast<std::uint8_t>(std::min(cb, 255));
            halfCr[half] = static_cast<std::uint8_t>(std::min(cr, 255));
            ++half;
        }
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
