/*
 * Redraws the four output pixels of a source pixel where a clear edge crosses it, and leaves the
 * doubled pixels already in the destination elsewhere. DetermineScenario decides from the
 * resolutions whether the photo qualifies and keeps the answer in the shared stats; Enhance does
 * not consult it. Enhance reduces the source to a plane of red-green means, takes gradient cells
 * at the pixel corners and tests the four cells around each pixel. BNResSynthDirectionClass turns
 * those cells into a class and a mirror flag, which pick four kernels from kKernels. Their results
 * are clamped to nearby source values before they are written.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CResSynthFast.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace trux {

namespace {

using Cell = BNGradientCell;

// Kernel weights of one output over the neighbourhood a b c / d e f / g h l
// (a below-left ... l above-right), in that order.
using Kernel = std::array<int32_t, 9>;
// These values index a Kernel and also the samples gathered in n[] in Enhance, so both must keep
// this order, bottom row first.
enum { A, B, C, Dd, E, F, G, H, L };

// Weights not listed stay zero, so a table entry names just the neighbours it uses.
constexpr Kernel k(std::initializer_list<std::pair<int, int32_t>> terms)
{
    Kernel w {};
    for (const auto& [index, weight] : terms)
        w[static_cast<size_t>(index)] = weight;
    return w;
}

// Per class: O1 bottom-left, O2 bottom-right, O3 top-left, O4 top-right.
const std::array<std::array<Kernel, 4>, 5> kKernels = {{
    {{k({{E, 288}, {B, 96}, {C, -32}, {F, -96}}), k({{E, 288}, {B, 96}, {A, -32}, {Dd, -96}}),
      k({{E, 288}, {H, 96}, {F, -96}, {L, -32}}), k({{E, 288}, {H, 96}, {Dd, -96}, {G, -32}})}},
    {{k({{E, 220}, {A, 90}, {B, 30}, {H, 76}, {Dd, -54}, {C, -54}, {F, -24}, {G, -28}}),
      k({{E, 200}, {L, 76}, {B, 136}, {A, -6}, {C, -64}, {Dd, -54}, {F, -4}, {G, -18}, {H, -10}}),
      k({{E, 200}, {A, 76}, {H, 136}, {B, -10}, {C, -18}, {Dd, -4}, {F, -54}, {G, -64}, {L, -6}}),
      k({{E, 220}, {L, 90}, {B, 76}, {H, 30}, {G, -54}, {F, -54}, {C, -28}, {Dd, -24}})}},
    {{k({{E, 272}, {A, 115}, {L, 21}, {H, 4}, {F, 4}, {C, -70}, {G, -70}, {B, -10}, {Dd, -10}}),
      k({{E, 186}, {B, 98}, {F, 98}, {L, 25}, {A, 25}, {C, -88}, {G, -52}, {Dd, -18}, {H, -18}}),
      k({{E, 186}, {Dd, 98}, {H, 98}, {A, 25}, {L, 25}, {C, -52}, {G, -88}, {B, -18}, {F, -18}}),
      k({{E, 272}, {A, 21}, {L, 115}, {B, 4}, {Dd, 4}, {G, -70}, {C, -70}, {F, -10}, {H, -10}})}},
    {{k({{E, 220}, {A, 90}, {Dd, 30}, {F, 76}, {B, -54}, {C, -28}, {G, -54}, {H, -24}}),
      k({{E, 200}, {A, 76}, {F, 136}, {B, -4}, {C, -64}, {Dd, -10}, {G, -18}, {H, -54}, {L, -6}}),
      k({{E, 200}, {Dd, 136}, {L, 76}, {B, -54}, {A, -6}, {C, -18}, {F, -10}, {G, -64}, {H, -4}}),
      k({{E, 220}, {Dd, 76}, {F, 30}, {L, 90}, {H, -54}, {C, -54}, {B, -24}, {G, -28}})}},
    {{k({{E, 288}, {Dd, 96}, {G, -32}, {H, -96}}), k({{E, 288}, {F, 96}, {H, -96}, {L, -32}}),
      k({{E, 288}, {Dd, 96}, {B, -96}, {A, -32}}), k({{E, 288}, {F, 96}, {B, -96}, {C, -32}})}},
}};

// Rejects two diagonal cells when both are stronger than the average q and lie along different
// axes. With q = 20, first (5, 30) and second (40, 10) fail: 10 < 40 >> 1, and 30 >> 1 = 15
// exceeds 5. Signs are ignored, so opposite gradients on the same axis pass.
bool pairPasses(const Cell& first, const Cell& second, int32_t q)
{
    if (first.strength() <= q || second.strength() <= q)
        return true;
    const int32_t fx = std::abs(first.gx), fy = std::abs(first.gy);
    const int32_t sx = std::abs(second.gx), sy = std::abs(second.gy);
    // `second` plays the top-right (or top-left) cell, `first` the bottom one.
    return (sy >= (sx >> 1) || (fy >> 1) <= fx) && (sx >= (sy >> 1) || (fx >> 1) <= fy);
}

}  // namespace

// Classes 0 and 1 are mainly horizontal gradients, 2 is near diagonal, 3 and 4 are mainly
// vertical. g must be the summed strength of the same four cells, since it is compared with their
// vector sum.
int32_t BNResSynthDirectionClass(const BNGradientCell cells[4], int32_t g, bool& mirrored)
{
    int32_t vx = 0, vy = 0;
    for (int i = 0; i < 4; ++i) {
        vx += cells[i].gx;
        vy += cells[i].gy;
    }
    Cell used[4];
    int count = 0;
    // When the cells agree, their sum keeps more than about 4/5 of g and stands for all of them.
    // For g = 200, a sum of strength 170 gives 170 * 320 >> 8 = 212 and is used; 160 gives exactly
    // 200, so the cells are taken one by one.
    if (g < ((std::abs(vx) + std::abs(vy)) * 320) >> 8) {
        used[count++] = {vx, vy};
    } else {
        for (int i = 0; i < 4; ++i)
            used[count++] = cells[i];
    }
    int32_t xp = 0, yp = 0, xn = 0, yn = 0;
    for (int i = 0; i < count; ++i) {
        Cell v = used[i];
        // An edge has the same direction whichever side is brighter, so vectors are flipped to a
        // non-negative gy. Opposite gradients then add up instead of cancelling.
        if (v.gy < 1)
            v = {-v.gx, -v.gy};
        if (v.gx >= 0)
            xp += v.gx, yp += v.gy;
        else
            xn += v.gx, yn += v.gy;
    }
    int32_t x, y;
    // The stronger of the two slants wins, and a tie stays unmirrored. Negating xn leaves x and y
    // non-negative for the scaling below.
    if (yp + xp < yn - xn) {
        x = -xn, y = yn, mirrored = true;
    } else {
        x = xp, y = yp, mirrored = false;
    }
    const int32_t m = std::max(x, y);
    // With a matching g, this happens only when all four cells are zero; it also keeps the
    // division below from dividing by zero.
    if (m <= 0)
        return -1;
    // The larger component scales to 292 and always gives step 2; the smaller gives 0, 1 or 2. For
    // x = 100, y = 50, ry = 146 and (146 + 64) >> 7 = 1, so cx = 2 and the class is 1. Swapping x
    // and y gives cx = 1 and class 3.
    const int32_t ry = y * 292 / m, rx = x * 292 / m;
    const int32_t cy = ry > 256 ? 2 : (ry + 64) >> 7;
    const int32_t cx = rx > 256 ? 2 : (rx + 64) >> 7;
    return cx != 2 ? 4 - cx : cy;
}

CResSynthFast::CResSynthFast(CBNCore& core, BNEngineRecord& record) : CResSynth(core, record)
{
    m_timer = core.RegisterTimer("ResSynthFastTimer");
}

// The first answer is stored in the stats and returned from then on, even if the options change
// later. Without stats it is worked out on each call.
int32_t CResSynthFast::DetermineScenario(CBNImage&)
{
    CBNImageStats* stats = m_record.stats.get();
    if (stats && stats->hasResolutionDecision())
        return stats->resolutionDecision();
    const uint32_t threshold = ThresholdFor(m_record.options.renderResolution);
    bool inside = true;
    if (m_record.chosenDownSampler && m_record.chosenDownSampler->IsDownsampleable()) {
        BNDownsampledGeometry geometry;
        const int32_t resolution = m_record.chosenDownSampler->GetDownsampledGeometry(BNRect {}, geometry);
        if (resolution > static_cast<int32_t>(threshold))
            inside = false;
    }
    // The limit itself still qualifies: at a render resolution of 300, a 133 photo is inside and a
    // 134 one outside.
    if (m_record.options.sourceResolution > threshold)
        inside = false;
    if (stats)
        stats->setResolutionDecision(inside ? 1 : 0);
    m_core.LogLine(inside ? "DetermineScenario: Resolution inside thresholds for ResSynth."
                          : "DetermineScenario: Resolution outside thresholds for ResSynth.");
    return inside ? 1 : 0;
}

int32_t CResSynthFast::Enhance(CBNImage& source, CBNImage& destination)
{
    m_core.TimerStart(m_timer);
    const int32_t w = source.interiorWidth(), h = source.interiorHeight();
    const int32_t ox = source.borderLeft(), oy = source.borderTop();
    // The cells reach one pixel into the source's border on every side.
    if (ox < 1 || oy < 1 || source.borderRight() < 1 || source.borderBottom() < 1 || w <= 0 || h <= 0 ||
        destination.interiorWidth() < 2 * w || destination.interiorHeight() < 2 * h) {
        // Every exit has to stop the timer started above. The early ones leave the destination as
        // it was primed.
        m_core.TimerStop(m_timer);
        return kBNBadArgument;
    }
    std::vector<Cell> cells;
    std::vector<uint8_t> mean;
    try {
        // Cells sit on pixel corners, so w pixels in a row need w + 1 of them.
        cells.resize(static_cast<size_t>(w + 1) * (h + 1));
        mean.resize(static_cast<size_t>(source.width()) * source.height());
    } catch (const std::bad_alloc&) {
        m_core.TimerStop(m_timer);
        return kBNNoMemory;
    }
    const BNChannelLayout layout = BNLayoutOf(source.info().colorFormat);
    const int32_t bpp = source.bytesPerPixel();
    const int32_t sw = source.width();
    // The plane covers the borders too, because the outermost cells read them. Blue plays no part
    // in finding edges, though it is resampled like the other channels.
    for (int32_t y = 0; y < source.height(); ++y) {
        const uint8_t* p = source.row(y);
        for (int32_t x = 0; x < sw; ++x, p += bpp)
            mean[static_cast<size_t>(y) * sw + x] = static_cast<uint8_t>((p[layout.red] + p[layout.green]) >> 1);
    }
    // m at interior coordinates (y, x); -1 reaches into the border.
    auto m = [&](int32_t y, int32_t x) -> int32_t { return mean[static_cast<size_t>(y + oy) * sw + (x + ox)]; };
    // Cell (r, c) lies at the top-left corner of pixel (r, c) and reads rows r - 1 and r, columns
    // c - 1 and c. Row h and column w therefore reach the bottom and right borders.
    for (int32_t r = 0; r <= h; ++r)
        for (int32_t c = 0; c <= w; ++c) {
            Cell& cell = cells[static_cast<size_t>(r) * (w + 1) + c];
            const int32_t tl = m(r - 1, c - 1), tr = m(r - 1, c), bl = m(r, c - 1), br = m(r, c);
            cell.gx = (tr + br) - (tl + bl);
            cell.gy = (br - tr) + (bl - tl);
        }

    const int32_t dx0 = destination.borderLeft(), dy0 = destination.borderTop();
    const int channels[3] = {layout.red, layout.green, layout.blue};
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const Cell quad[4] = {cells[static_cast<size_t>(y) * (w + 1) + x],
                                  cells[static_cast<size_t>(y) * (w + 1) + x + 1],
                                  cells[static_cast<size_t>(y + 1) * (w + 1) + x],
                                  cells[static_cast<size_t>(y + 1) * (w + 1) + x + 1]};
            const Cell &TL = quad[0], &TR = quad[1], &BL = quad[2], &BR = quad[3];
            const int32_t sTL = TL.strength(), sTR = TR.strength(), sBL = BL.strength(), sBR = BR.strength();
            const int32_t g = sTL + sTR + sBL + sBR;
            const int32_t q = g >> 2;
            // Every continue in this loop keeps the doubled pixels. Weak contrast (g up to 100)
            // and diagonal pairs that disagree are skipped here.
            if (g <= 100 || !pairPasses(BL, TR, q) || !pairPasses(TL, BR, q))
                continue;
            // A single cell stronger than the other three together is not treated as an edge: 90
            // out of g = 160 is skipped, as 90 > 70.
            if (sTL > g - sTL || sTR > g - sTR || sBL > g - sBL || sBR > g - sBR)
                continue;
            // Each side of the pixel needs strength above 24. Cells of 60 and 50 on top with 10
            // and 8 below pass the earlier tests but stop here, as 10 + 8 = 18.
            if (sBL + sBR <= 24 || sTL + sTR <= 24 || sTL + sBL <= 24 || sTR + sBR <= 24)
                continue;
            bool mirrored = false;
            const int32_t cls = BNResSynthDirectionClass(quad, g, mirrored);
            if (cls < 0)
                continue;
            // For rows of 100, 60, 20 the class is 0, unmirrored. O1 is (288 * 60 + 96 * 60 - 32 *
            // 20 - 96 * 20) >> 8 = 80 and O2 is 40, so the centre 60 splits into 80 and 40.
            const auto& kernels = kKernels[static_cast<size_t>(cls)];
            // Output rows and columns in the destination: O1 bottom-left,
            // O2 bottom-right, O3 top-left, O4 top-right.
            uint8_t* out[4] = {destination.pixel(dx0 + 2 * x, dy0 + 2 * y + 1),
                               destination.pixel(dx0 + 2 * x + 1, dy0 + 2 * y + 1),
                               destination.pixel(dx0 + 2 * x, dy0 + 2 * y),
                               destination.pixel(dx0 + 2 * x + 1, dy0 + 2 * y)};
            for (int channel : channels) {
                auto at = [&](int32_t dy, int32_t dxx) -> int32_t {
                    return source.pixel(ox + x + dxx, oy + y + dy)[channel];
                };
                const int32_t s = mirrored ? -1 : 1;  // mirroring swaps left and right
                const int32_t n[9] = {at(1, -s), at(1, 0), at(1, s), at(0, -s), at(0, 0),
                                      at(0, s),  at(-1, -s), at(-1, 0), at(-1, s)};
                int32_t values[4];
                for (int o = 0; o < 4; ++o) {
                    int32_t sum = 0;
                    for (int i = 0; i < 9; ++i)
                        sum += kernels[static_cast<size_t>(o)][static_cast<size_t>(i)] * n[i];
                    // Each kernel's weights add up to 256, so the shift restores the scale and a
                    // flat area keeps its value. Negative weights can push the result outside
                    // 0..255 until the clamp.
                    values[o] = sum >> 8;
                }
                // The kernels saw a mirrored neighbourhood, so their left and right outputs trade
                // places to match out[].
                if (mirrored) {
                    std::swap(values[0], values[1]);
                    std::swap(values[2], values[3]);
                }
                // Clamp to the centre and its neighbours on the output's sides.
                const int32_t e = at(0, 0);
                // These are read in true left-right order, because values[] has already been
                // swapped back.
                const int32_t below = at(1, 0), above = at(-1, 0), left = at(0, -1), right = at(0, 1);
                const int32_t vertical[4] = {below, below, above, above};
                const int32_t horizontal[4] = {left, right, left, right};
                for (int o = 0; o < 4; ++o) {
                    // With a centre of 100, 140 above and 90 to the left, a top-left result of 150
                    // becomes 140. The bounds are source bytes, so the cast cannot wrap.
                    const int32_t lo = std::min({e, vertical[o], horizontal[o]});
                    const int32_t hi = std::max({e, vertical[o], horizontal[o]});
                    out[o][channel] = static_cast<uint8_t>(std::clamp(values[o], lo, hi));
                }
            }
        }
    }
    m_core.TimerStop(m_timer);
    return kBNSuccess;
}

}  // namespace trux
