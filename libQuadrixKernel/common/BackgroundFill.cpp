/*
 * Replaces the pixels that a mask marks 0 with values carried in from the pixels around them.
 * FillForeground works along the rows, then along the columns, and last on pixels neither pass
 * could reach. The passes share one weight per pixel: -1 is untouched, 0 is kept, and a positive
 * number is the length of the fill that wrote it; the row pass must come first, as the column pass
 * blends by these weights. The ExtractBackground functions copy the 255 pixels into a new image
 * and run that fill on it. FillHolesHarmonic is a separate way that averages neighbours repeatedly
 * until little changes.
 */
#include "libQuadrixKernel/common/BackgroundFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "libQuadrixKernel/common/ScratchArena.h"
#include "libQuadrixKernel/common/Smoothing.h"

namespace quadrix {

namespace background_fill_detail {

// A stretch of positions treated alike: either kept, or a gap to be filled. Both ends belong to
// it, so 3 to 5 has length 3.
struct Run {
    int start { 0 };
    int end { 0 }; // inclusive
    bool keep { false };
    int length() const { return end - start + 1; }
};

// One line (a row or a column) of the image, mask and weights.
struct Line {
    std::uint8_t* pixels; // first sample of position 0
    const std::uint8_t* mask;
    int* weights;
    std::size_t pixelStep; // bytes between positions
    // Serves the mask and the weights alike, as both hold one element per pixel: 1 along a row,
    // the image width along a column.
    std::size_t maskStep; // elements between positions
    int length;
    int spp;

    std::uint8_t* at(int p) const { return pixels + static_cast<std::size_t>(p) * pixelStep; }
    std::uint8_t maskAt(int p) const { return mask[static_cast<std::size_t>(p) * maskStep]; }
    int& weight(int p) const { return weights[static_cast<std::size_t>(p) * maskStep]; }
};

// Cuts one line into runs and fills the gaps between kept ones. A run is processed only when the
// next one enters, because until then a gap may still grow and its right neighbour is unknown.
class LineFiller {
public:
    LineFiller(const Line& line, bool columnPass, bool grayForm)
        : m_line(line)
        , m_columnPass(columnPass)
        , m_gray(grayForm)
    {
    }

    void run()
    {
        const int n = m_line.length;
        int x = 0;
        bool lastAppendedShort = false;
        while (x < n) {
            const std::uint8_t value = m_line.maskAt(x);
            int end = x;
            // Extends the piece over equal mask values; end is its last position, so the next
            // piece starts at end + 1.
            while (end + 1 < n && m_line.maskAt(end + 1) == value)
                ++end;
            const Run piece { x, end, false };
            lastAppendedShort = false;
            Run* prev = m_count ? &newest() : nullptr;
            if (value == 255) {
                // One or two background pixels are too few to anchor a fill, so they join the run
                // before them and are filled over if that is a gap. At the start of the line there
                // is nothing to join, and they form a run of their own.
                if (!prev || piece.length() > 2)
                    enter({ x, end, true });
                else {
                    prev->end = end;
                    lastAppendedShort = true;
                }
            } else if (value == 0) {
                // The gap before was extended over a short background piece, so this piece
                // continues it instead of opening a second gap.
                if (prev && !prev->keep)
                    prev->end = end;
                else
                    enter({ x, end, false });
            } else {
                // Mask values other than 0 and 255 are kept and form a run of any length, but
                // anchorValue does not search across them.
                enter({ x, end, true });
            }
            x = end + 1;
        }
        if (!m_count)
            return;
        // The newest run grew after its left neighbour had been processed, so that neighbour is
        // processed again with the final length.
        if (lastAppendedShort && m_count >= 2)
            process(slot(m_count - 2), m_count >= 3 ? &slot(m_count - 3) : nullptr, &newest());
        // The last run has no successor to trigger its processing, so it is handled here without a
        // right neighbour.
        process(newest(), m_count >= 2 ? &slot(m_count - 2) : nullptr, nullptr);
    }

private:
    // Three slots are enough, because processing looks at no more than a run and its two
    // neighbours; a fourth run overwrites the oldest.
    Run& slot(int index) { return m_ring[index % 3]; }
    Run& newest() { return slot(m_count - 1); }

    void enter(const Run& r)
    {
        m_ring[m_count % 3] = r;
        ++m_count;
        if (m_count >= 2)
            process(slot(m_count - 2), m_count >= 3 ? &slot(m_count - 3) : nullptr, &newest());
    }

    // The largest value around an anchor (gray), or the anchor itself (RGB).
    void anchorValue(int anchor, int out[3]) const
    {
        const std::uint8_t* p = m_line.at(anchor);
        for (int k = 0; k < m_line.spp; ++k)
            out[k] = p[k];
        if (!m_gray)
            return;
        int best = p[0];
        // Looks at up to four pixels on each side and stops at the first one that is not
        // background. Taking the brightest keeps a single dark pixel at the anchor from being
        // spread over the whole gap.
        if (anchor != 0)
            for (int s = 1, q = anchor - 1; s <= 4 && q >= 0; ++s, --q) {
                if (m_line.maskAt(q) != 255)
                    break;
                best = std::max(best, static_cast<int>(m_line.at(q)[0]));
                if (q == 0)
                    break;
            }
        for (int s = 1, q = anchor + 1; s <= 4 && q < m_line.length; ++s, ++q) {
            if (m_line.maskAt(q) != 255)
                break;
            best = std::max(best, static_cast<int>(m_line.at(q)[0]));
        }
        out[0] = best;
    }

    // Writes one fill value, where n is the length of the fill it belongs to.
    void put(int position, const int value[3], int n) const
    {
        std::uint8_t* p = m_line.at(position);
        int& w = m_line.weight(position);
        // Blends with the row pass so that the shorter fill counts more. A row value 100 from a
        // fill of length 10 and a column value 200 from one of length 30 give (100 * 30 + 200 *
        // 10) / 40 = 125. Weight 0 leaves a kept pixel as it is, and -1 skips the blend, as there
        // is no row value.
        if (m_columnPass && w >= 0) {
            for (int k = 0; k < m_line.spp; ++k)
                p[k] = static_cast<std::uint8_t>((p[k] * n + value[k] * w) / (w + n));
            return;
        }
        for (int k = 0; k < m_line.spp; ++k)
            p[k] = static_cast<std::uint8_t>(value[k]);
        w = n;
    }

    void process(Run& middle, Run* left, Run* right)
    {
        // Only the row pass marks kept pixels; in the column pass that would wipe out the lengths
        // the rows stored.
        if (middle.keep) {
            if (!m_columnPass)
                for (int p = middle.start; p <= middle.end; ++p)
                    m_line.weight(p) = 0;
            return;
        }
        // The whole line is one gap with nothing to draw from. Its weights stay as they are for
        // the other pass or the leftover step.
        if (!left && !right)
            return;
        int xs = middle.start, xe = middle.end;
        int vL[3] = {}, vR[3] = {};
        if (left) {
            // The fill reaches into the neighbour by half its length, at most 3 pixels, so the
            // border pixels next to the gap are replaced too. A gap from 10 to 19 between two runs
            // of ten pixels is filled from 7 to 22.
            xs = middle.start - std::min(left->length() / 2, 3);
            anchorValue(xs, vL);
        }
        if (right) {
            xe = middle.end + std::min(right->length() / 2, 3);
            anchorValue(xe, vR);
            // Moves the start of the right run past the overwritten border, so its later
            // processing does not reset those weights to 0 and the column pass can still blend
            // them. In the RGB form they are reset, and the row values stand.
            if (m_gray)
                right->start = xe;
        }
        if (left && right) {
            const int n = xe - xs + 1;
            for (int i = 0; i < n; ++i) {
                int v[3];
                // Linear between the anchors, reaching the right value at the last position: from
                // 200 to 232 over 16 pixels the first is 202 and the last 232.
                for (int k = 0; k < m_line.spp; ++k)
                    v[k] = static_cast<int>(vL[k] + static_cast<double>(vR[k] - vL[k]) * (i + 1) / n);
                put(xs + i, v, n);
            }
        } else if (right) {
            // A gap that touches one end of the line has a single anchor, so it gets that value
            // throughout.
            const int n = xe - middle.start + 1;
            for (int p = middle.start; p <= xe; ++p)
                put(p, vR, n);
        } else {
            const int n = middle.end - xs + 1;
            for (int p = xs; p <= middle.end; ++p)
                put(p, vL, n);
        }
    }

    Line m_line;
    bool m_columnPass;
    bool m_gray;
    Run m_ring[3];
    int m_count { 0 };
};

void fillForeground(Image& image, const GRAYImage& mask, bool gray)
{
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    // The starting value -1 must differ from 0, which stands for kept, so that later steps can
    // tell untouched pixels apart.
    scratch::Vector<int> weights(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), -1);
    for (int y = 0; y < H; ++y) {
        Line line { image.row(y), mask.row(y), weights.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(W), static_cast<std::size_t>(spp), 1, W, spp };
        LineFiller(line, false, gray).run();
    }
    for (int x = 0; x < W; ++x) {
        // A column steps by a full row of bytes in the image and by W elements in the mask and
        // weights, so the mask must be stored without row padding.
        Line line { image.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(spp), mask.data() + x, weights.data() + x,
            image.rowBytes(), static_cast<std::size_t>(W), H, spp };
        LineFiller(line, true, gray).run();
    }
    // Leftovers: from the nearest settled pixel in four directions.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            auto weightAt = [&](int r, int c) { return weights[static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + static_cast<std::size_t>(c)]; };
            // Still -1 only where both the row and the column held no kept run.
            if (weightAt(y, x) != -1)
                continue;
            double sum[3] = {};
            double total = 0;
            auto take = [&](int r, int c, int d) {
                const std::uint8_t* p = image.row(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(spp);
                for (int k = 0; k < spp; ++k)
                    sum[k] += static_cast<double>(p[k]) * (d + 1);
                total += d + 1;
            };
            for (int r = y - 1; r >= 1; --r)
                if (weightAt(r, x) >= 0) {
                    take(r, x, y - r);
                    break;
                }
            for (int r = y + 1; r < H; ++r)
                if (weightAt(r, x) >= 0) {
                    take(r, x, r - y);
                    break;
                }
            for (int c = x - 1; c >= 1; --c)
                if (weightAt(y, c) >= 0) {
                    take(y, c, x - c);
                    break;
                }
            for (int c = x + 1; c < W; ++c)
                if (weightAt(y, c) >= 0) {
                    take(y, c, c - x);
                    break;
                }
            // If no source was found, for instance under a mask that is 0 everywhere, the pixel
            // keeps its value. The weight stays -1 after a fill, so values made here never become
            // sources for other leftovers.
            if (total > 0) {
                std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(spp);
                for (int k = 0; k < spp; ++k)
                    p[k] = static_cast<std::uint8_t>(sum[k] / total);
            }
        }
}

// The loops use the same coordinates for image and mask, so a mask of another size would be read
// out of bounds. The public functions test this before they touch a pixel.
bool fits(const Image& image, const GRAYImage* mask)
{
    return mask && mask->width() == image.width() && mask->height() == image.height() && image.hasBuffer();
}

} // namespace background_fill_detail

int GRAYImage::FillForeground(const GRAYImage* mask)
{
    if (!background_fill_detail::fits(*this, mask))
        return 0;
    background_fill_detail::fillForeground(*this, *mask, true);
    // Softens the streaks the line fills leave. The smoothing gets no mask, so it is not limited
    // to the filled pixels.
    InPlaceGaussSmooth(7, 1.5f);
    return 1;
}

int RGBImage::FillForeground(const GRAYImage* mask)
{
    if (!background_fill_detail::fits(*this, mask))
        return 0;
    background_fill_detail::fillForeground(*this, *mask, false);
    BlockSmooth smoother(this, 7);
    // The smoother hands back a separate image, which is copied over this one. If it gives none,
    // the unsmoothed fill stands and the result is still 1.
    if (ImagePtr smoothed = smoother.Smooth())
        std::memcpy(data(), smoothed->data(), rowBytes() * static_cast<std::size_t>(m_height));
    return 1;
}

std::unique_ptr<GRAYImage> GRAYImage::ExtractBackground(const GRAYImage* mask) const
{
    if (!background_fill_detail::fits(*this, mask))
        return nullptr;
    auto out = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres);
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // Works on a copy, so this image stays unchanged; pixels outside the background start at 0.
    for (std::size_t i = 0; i < n; ++i)
        out->data()[i] = mask->data()[i] == 255 ? m_pData[i] : 0;
    out->FillForeground(mask);
    return out;
}

std::unique_ptr<GRAYImage> RGBImage::ExtractBackground(const GRAYImage* mask) const
{
    if (!background_fill_detail::fits(*this, mask))
        return nullptr;
    auto out = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres);
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = m_pData.get() + 3 * i;
        // Reduced to luma before the fill, so a single channel is filled. The weights add up to
        // 256, which keeps white at 255.
        out->data()[i] = mask->data()[i] == 255 ? static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8) : 0;
    }
    out->FillForeground(mask);
    return out;
}

std::unique_ptr<RGBImage> ExtractBackgroundRGB(const RGBImage* image, const GRAYImage* mask)
{
    // The image is tested first, because fits takes it by reference.
    if (!image || !background_fill_detail::fits(*image, mask))
        return nullptr;
    auto out = std::make_unique<RGBImage>(image->width(), image->height(), image->xres(), image->yres());
    const std::size_t n = static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height());
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            out->data()[3 * i + static_cast<std::size_t>(k)] = mask->data()[i] == 255 ? image->data()[3 * i + static_cast<std::size_t>(k)] : 0;
    out->FillForeground(mask);
    return out;
}

namespace background_fill_detail {

// Moves each masked pixel to the mean of its four neighbours, pass after pass, so that values seep
// in from the edge of the hole. P holds the current pass and Q the next, so a pass never reads its
// own results.
void harmonic(Image& image, const GRAYImage& mask, int maxIterations, double share)
{
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * static_cast<std::size_t>(spp);
    scratch::Vector<float> P(n), Q(n);
    for (std::size_t i = 0; i < n; ++i)
        P[i] = image.data()[i];
    long zeros = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * static_cast<std::size_t>(H); ++i)
        zeros += mask.data()[i] == 0;
    // The limit for the summed change of one pass grows with the hole but is at least 50: with
    // share 0.002, 100000 masked pixels give 200, while 10000 would give 20 and get 50.
    const double threshold = std::max(50.0, std::trunc(static_cast<double>(zeros) * share));
    for (int iteration = 0;; ++iteration) {
        double total = 0;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                const std::size_t base = (static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + static_cast<std::size_t>(c)) * static_cast<std::size_t>(spp);
                // Unmasked pixels are copied along, since Q becomes the source after the swap.
                if (mask.at(r, c) != 0) {
                    for (int k = 0; k < spp; ++k)
                        Q[base + static_cast<std::size_t>(k)] = P[base + static_cast<std::size_t>(k)];
                    continue;
                }
                auto at = [&](int rr, int cc, int k) {
                    // A neighbour outside the image counts as the pixel itself, so the border adds
                    // no change.
                    if (rr < 0 || cc < 0 || rr >= H || cc >= W)
                        return P[base + static_cast<std::size_t>(k)];
                    return P[(static_cast<std::size_t>(rr) * static_cast<std::size_t>(W) + static_cast<std::size_t>(cc)) * static_cast<std::size_t>(spp) + static_cast<std::size_t>(k)];
                };
                for (int k = 0; k < spp; ++k) {
                    const float p = P[base + static_cast<std::size_t>(k)];
                    // The distance to the neighbours' mean: for 100, 100, 120 and 120 around 90 it
                    // is (440 - 360) / 4 = 20, and the pixel becomes 110.
                    const float h = (at(r - 1, c, k) + at(r + 1, c, k) + at(r, c - 1, k) + at(r, c + 1, k) - 4 * p) * 0.25f;
                    Q[base + static_cast<std::size_t>(k)] = p + h;
                    total += std::fabs(h);
                }
            }
        // Leaves before the swap, so the newest values are in Q, where the final copy reads them.
        // One pass is made even with maxIterations 0.
        if (iteration >= maxIterations || total < threshold)
            break;
        std::swap(P, Q);
    }
    for (std::size_t i = 0; i < n; ++i)
        image.data()[i] = static_cast<std::uint8_t>(std::clamp(Q[i], 0.0f, 255.0f));
}

} // namespace background_fill_detail

int GRAYImage::FillHolesHarmonic(const GRAYImage* mask, int maxIterations)
{
    if (!background_fill_detail::fits(*this, mask))
        return 0;
    // The masked pixels start from their present values, so a low iteration limit leaves traces of
    // them in the result.
    background_fill_detail::harmonic(*this, *mask, maxIterations, 0.002);
    return 1;
}

int RGBImage::FillHolesHarmonic(const GRAYImage* mask, int maxIterations)
{
    if (!background_fill_detail::fits(*this, mask))
        return 0;
    // The change is summed over three channels while the limit counts pixels, so the share is
    // larger than for gray.
    background_fill_detail::harmonic(*this, *mask, maxIterations, 0.005);
    return 1;
}

} // namespace quadrix
