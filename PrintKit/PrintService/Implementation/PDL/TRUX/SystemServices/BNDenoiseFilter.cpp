/*
 * Measures the noise of image planes and smooths it at several scales while keeping edges. The
 * filters look at pairs of opposite neighbours: the second difference p + q - 2c is small where
 * the picture is flat or an even slope, and only pairs below a threshold are averaged in.
 * Thresholds are looked up by the brightness of a guide plane, so dark and light areas can be
 * treated differently. BNHalvePlane makes the coarser planes, and BNRebuildFilterInput carries
 * what was changed on a coarse plane into the input of the next finer one.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNDenoiseFilter.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNNoiseModel.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"

#include <algorithm>
#include <cstdlib>

namespace trux {

namespace {

// Rounded 2^19 / n: the mean of n halved second differences is
// (sum x R[n] + 2^19) >> 20.
constexpr int64_t kReciprocal[13] = {0,     524288, 262144, 174763, 131072, 104858, 87381,
                                     74898, 65536,  58254,  52429,  47663,  43691};

struct Direction {
    int32_t dy, dx;  // p; q is the opposite pixel
};
// Half of the neighbours is enough, as each entry stands for a pair: four pairs cover the 3 x 3
// square, twelve the 5 x 5 one.
constexpr Direction kFour[4] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}};
constexpr Direction kTwelve[12] = {{-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, -2},
                                   {-1, -1}, {-1, 0},  {-1, 1}, {-1, 2}, {0, -2}, {0, -1}};

// Five mirrored rows about y, index 2 being y itself.
struct Neighbourhood {
    // Points into the plane, which must outlive this. Only rows are mirrored; callers must keep x
    // plus its offset inside the row.
    const uint8_t* rows[5];
    Neighbourhood(const BNPlane& plane, int32_t y)
    {
        for (int i = 0; i < 5; ++i)
            rows[i] = plane.mirroredRow(y + i - 2);
    }
    int32_t at(int32_t dy, int32_t x) const { return rows[dy + 2][x]; }
};

int32_t median9(const Neighbourhood& n, int32_t x)
{
    int32_t v[9];
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            v[k++] = n.at(dy, x + dx);
    // Only the middle value has to be in its sorted place, so a full sort is not needed.
    std::nth_element(v, v + 4, v + 9);
    return v[4];
}

int32_t log2Side(int32_t side) { return side == 16 ? 4 : 3; }

// Replaces the pixel by the rounded mean of its most even pair, or keeps it if that pair is too
// uneven. With c 98, p 100 and q 104 the difference is 8 and its square 64; a threshold of 40
// allows anything below 80, so the result is 102. Needs one column on each side of x.
int32_t smoothest(const Neighbourhood& n, int32_t x, int32_t threshold)
{
    const int32_t c = n.at(0, x);
    // Left-right is preferred on equal values, then the diagonal, the
    // vertical and the other diagonal.
    static constexpr Direction order[4] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    int32_t best = 0;
    int64_t bestSquare = -1;
    for (const Direction& d : order) {
        const int32_t diff = n.at(d.dy, x + d.dx) + n.at(-d.dy, x - d.dx) - 2 * c;
        const int64_t square = static_cast<int64_t>(diff) * diff;
        // The strict comparison lets the earlier direction win a tie, which is what gives the
        // order above its meaning.
        if (bestSquare < 0 || square < bestSquare) {
            bestSquare = square;
            best = diff;
        }
    }
    if (bestSquare >= 2 * static_cast<int64_t>(threshold))
        return c;
    return BNClampByte((best + 2 * c + 1) >> 1);
}

// Row ends of the 4-direction filters: only the pixels above and below.
int32_t verticalEnd(const Neighbourhood& n, int32_t x, int32_t threshold)
{
    const int32_t c = n.at(0, x);
    const int32_t sum = n.at(-1, x) + n.at(1, x);
    const int32_t diff = sum - 2 * c;
    // The same limit as in smoothest, applied to the one pair that exists at a row end.
    if (static_cast<int64_t>(diff) * diff < 2 * static_cast<int64_t>(threshold))
        return sum >= 509 ? 255 : (sum + 1) >> 1;
    return c;
}

// Adds to the pixel the mean of half the second differences that qualify, which equals the mean of
// the accepted neighbours. Differences 6 and 10 give (16 x 262144 + 524288) >> 20 = 4. When no
// pair qualifies it returns false and leaves out as it was, so callers can try again with a wider
// limit.
template <typename Qualifies>
bool averageQualifying(const Neighbourhood& n, int32_t x, const Direction* dirs, int count, Qualifies qualifies,
                       int32_t& out)
{
    const int32_t c = n.at(0, x);
    int64_t sum = 0;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const Direction& d = dirs[i];
        const int32_t diff = n.at(d.dy, x + d.dx) + n.at(-d.dy, x - d.dx) - 2 * c;
        if (qualifies(d, diff)) {
            sum += diff;
            ++used;
        }
    }
    if (used == 0)
        return false;
    out = BNClampByte(c + static_cast<int32_t>((sum * kReciprocal[used] + (int64_t {1} << 19)) >> 20));
    return true;
}

}  // namespace

// Reflects with the edge row repeated: -1 reads row 0, -2 row 1, and the height reads the last
// row. The final clamp serves planes lower than the reach: with one row, y = 2 reflects to -1 and
// is brought back to 0.
const uint8_t* BNPlane::mirroredRow(int32_t y) const
{
    if (y < 0)
        y = -y - 1;
    if (y >= m_height)
        y = 2 * m_height - y - 1;
    y = std::clamp(y, 0, m_height - 1);
    return row(y);
}

uint8_t BNPlane::clampedAt(int32_t x, int32_t y) const
{
    return at(std::clamp(x, 0, m_width - 1), std::clamp(y, 0, m_height - 1));
}

// The channel offsets come from the image's colour format, so the loop itself does not depend on
// the order of the channels.
BNPlane BNMakeGuidePlane(const CBNImage& image)
{
    BNPlane guide(image.width(), image.height());
    const BNChannelLayout layout = BNLayoutOf(image.info().colorFormat);
    const int32_t bpp = image.bytesPerPixel();
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* in = image.row(y);
        uint8_t* out = guide.row(y);
        for (int32_t x = 0; x < image.width(); ++x, in += bpp)
            out[x] = static_cast<uint8_t>(BNFastLuminance(in[layout.red], in[layout.green], in[layout.blue]));
    }
    return guide;
}

// The rounded mean of each 2 x 2 block: 10, 11, 12 and 12 give 47 >> 2 = 11. An odd last row or
// column is dropped, so 5 x 5 becomes 2 x 2.
BNPlane BNHalvePlane(const BNPlane& plane)
{
    BNPlane half(plane.width() / 2, plane.height() / 2);
    for (int32_t y = 0; y < half.height(); ++y) {
        const uint8_t* a = plane.row(2 * y);
        const uint8_t* b = plane.row(2 * y + 1);
        uint8_t* out = half.row(y);
        for (int32_t x = 0; x < half.width(); ++x) {
            const int32_t sum = a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1];
            out[x] = static_cast<uint8_t>(sum >= 1018 ? 255 : (sum + 2) >> 2);
        }
    }
    return half;
}

// Returns a variance, estimated from how much small blocks stray from their own mean. It is 0 when
// the plane is too small or 30 blocks or fewer are left to judge by.
double BNMeasurePlaneNoise(const BNPlane& plane, const BNPlane& guide, int32_t guideStep, int32_t low, int32_t high)
{
    const int32_t w = plane.width(), h = plane.height();
    if (w <= 4 || h <= 4)
        return 0;
    const int32_t side = static_cast<int64_t>(w - 4) * (h - 4) > 256000 ? 16 : 8;
    const int32_t shift = log2Side(side);
    const int32_t area = side * side;
    const int32_t columns = (w - 4) >> shift, rows = (h - 4) >> shift;
    // Blocks are picked by brightness only if there are at least 60; with fewer, all are used. The
    // guide is read at the block's first pixel, scaled up by guideStep.
    const bool selective = columns * rows >= 60;
    std::vector<int32_t> activities;
    activities.reserve(static_cast<size_t>(columns) * rows);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t x0 = 4 + c * side, y0 = 4 + r * side;
            if (selective) {
                const int32_t g = guide.clampedAt(x0 * guideStep, y0 * guideStep);
                if (g < low || g > high)
                    continue;
            }
            int32_t sum = 0;
            for (int32_t i = 0; i < side; ++i) {
                const uint8_t* line = plane.row(y0 + i) + x0;
                for (int32_t j = 0; j < side; ++j)
                    sum += line[j];
            }
            // Comparing the sum with area times the pixel avoids a rounded mean; the shift then
            // divides by the area once. In an 8 x 8 block, half 100 and half 102, each pixel adds
            // 64, and 4096 >> 6 gives 64: a deviation of 1 for each of 64 pixels.
            int64_t deviation = 0;
            for (int32_t i = 0; i < side; ++i) {
                const uint8_t* line = plane.row(y0 + i) + x0;
                for (int32_t j = 0; j < side; ++j)
                    deviation += std::abs(sum - area * static_cast<int32_t>(line[j]));
            }
            activities.push_back(static_cast<int32_t>(deviation >> (2 * shift)));
        }
    }
    if (activities.size() <= 30)
        return 0;
    std::sort(activities.begin(), activities.end());
    const double sigma = BNEstimateNoise(activities, area).sigma;
    return sigma * sigma;
}

// Adds to each fine pixel the change the filter made to the coarse pixel over it. A fine 120 whose
// coarse pixel went from 118 to 113 becomes 115. Fine detail survives, as only the coarse change
// is applied.
void BNRebuildFilterInput(const BNPlane& fineUnfiltered, const BNPlane& coarseUnfiltered, const BNPlane& coarseOutput,
                          BNPlane& fineInput)
{
    for (int32_t y = 0; y < fineUnfiltered.height(); ++y) {
        const uint8_t* unfiltered = fineUnfiltered.row(y);
        uint8_t* out = fineInput.row(y);
        const int32_t cy = y / 2;
        // The odd last row, which halving dropped, has no coarse row above it and is copied; the
        // column test below does the same for the last column.
        if (cy >= coarseUnfiltered.height()) {
            std::copy(unfiltered, unfiltered + fineUnfiltered.width(), out);
            continue;
        }
        const uint8_t* before = coarseUnfiltered.row(cy);
        const uint8_t* after = coarseOutput.row(cy);
        for (int32_t x = 0; x < fineUnfiltered.width(); ++x) {
            const int32_t cx = x / 2;
            out[x] = cx < coarseUnfiltered.width()
                         ? static_cast<uint8_t>(BNClampByte(unfiltered[x] + after[cx] - before[cx]))
                         : unfiltered[x];
        }
    }
}

// Returns the smoothed pixel value, not a direction. x must have a neighbour on both sides; y may
// be an edge row.
int32_t BNSmoothestDirection(const BNPlane& plane, int32_t x, int32_t y, int32_t threshold)
{
    return smoothest(Neighbourhood(plane, y), x, threshold);
}

// The output must be a separate plane of the same size, because rows above the current one are
// still read unfiltered. The luma plane is read at the same coordinates as the input.
void BNChromaFilter(const BNPlane& input, BNPlane& output, const BNChromaFilterSetup& s)
{
    const int32_t w = input.width(), h = input.height();
    const int32_t step = s.guideStep;
    const BNTable& T = *s.threshold;
    const BNTable& weight = *s.weight;
    const Direction* dirs = s.twelveDirections ? kTwelve : kFour;
    const int dirCount = s.twelveDirections ? 12 : 4;
    const bool finest = step == 2 || step == 4;
    // Samples the guide in the middle of the area a pixel covers: at step 4, x = 10 reads column
    // 42.
    auto guideAt = [&](int32_t x, int32_t y) { return s.guide->clampedAt(step * x + step / 2, step * y + step / 2); };

    for (int32_t y = 0; y < h; ++y) {
        const Neighbourhood n(input, y);
        const Neighbourhood luma(*s.luma, y);
        uint8_t* out = output.row(y);
        const uint8_t* in = input.row(y);
        // Copied first, so each pixel skipped below keeps its input value.
        std::copy(in, in + w, out);
        const int32_t edge = s.twelveDirections ? 2 : 1;
        // Row ends.
        if (step <= 7) {
            // The twelve directions reach two columns, so the second pixel from each end gets the
            // narrower 3 x 3 treatment and the outermost one stays as it is.
            if (s.twelveDirections) {
                if (w > 2)
                    out[1] = static_cast<uint8_t>(smoothest(n, 1, T[guideAt(2, y)]));
                if (w > 3)
                    out[w - 2] = static_cast<uint8_t>(smoothest(n, w - 2, T[guideAt(w - 2, y)]));
            } else if (w > 1) {
                out[0] = static_cast<uint8_t>(verticalEnd(n, 0, T[guideAt(1, y)]));
                out[w - 1] = static_cast<uint8_t>(verticalEnd(n, w - 1, T[guideAt(w - 1, y)]));
            }
        }
        for (int32_t x = edge; x < w - edge; ++x) {
            const int32_t c = in[x];
            const int32_t g = guideAt(x, y);
            const int32_t u = T[g];
            // A weight of 64 means the full threshold. Darker areas heed the weight less: with u
            // 40 and weight 32, v is 20 above guide 128, 30 at 100, 25 at 50 and the full 40 below
            // 33.
            int32_t v = (u * weight[c]) >> 6;
            if (g < 33)
                v = u;
            else if (g <= 64)
                v = (u + 3 * v + 2) >> 2;
            else if (g <= 128)
                v = (u + v + 1) >> 1;
            if (v <= 8)
                continue;
            const int32_t yc = luma.at(0, x);
            auto within = [&](int32_t limit) {
                return [&, limit](const Direction& d, int32_t diff) {
                    // A step in luma from the centre to either pixel counts against the pair, so
                    // colour is not averaged across a brightness edge. A chroma difference of 3
                    // with luma steps of 2 and 4 costs 9 + 16 = 25.
                    const int32_t dp = luma.at(d.dy, x + d.dx) - yc;
                    const int32_t dq = luma.at(-d.dy, x - d.dx) - yc;
                    const int64_t l = std::max(dp * dp, dq * dq);
                    return static_cast<int64_t>(diff) * diff + l <= limit;  // penalty weight 1
                };
            };
            int32_t result = c;
            if (averageQualifying(n, x, dirs, dirCount, within(v), result)) {
                out[x] = static_cast<uint8_t>(result);
                continue;
            }
            // Pixels without a matching pair get a second try, at eight times the limit, and then
            // perhaps the median only at these steps; at others they stay unchanged.
            if (!finest)
                continue;
            if (averageQualifying(n, x, dirs, dirCount, within(8 * v), result))
                out[x] = static_cast<uint8_t>(result);
            else if (s.median)
                out[x] = static_cast<uint8_t>(median9(n, x));
        }
    }
}

// Works like BNChromaFilter but judges a pair by its own difference alone, and treats row ends and
// second tries alike at each step. Here too the output must be a separate plane.
void BNLumaFilter(const BNPlane& input, BNPlane& output, const BNLumaFilterSetup& s)
{
    const int32_t w = input.width(), h = input.height();
    const int32_t step = s.guideStep;
    const BNTable& T = *s.threshold;
    const Direction* dirs = s.twelveDirections ? kTwelve : kFour;
    const int dirCount = s.twelveDirections ? 12 : 4;
    auto thresholdAt = [&](int32_t x, int32_t y) { return T[s.guide->clampedAt(step * x + step / 2, step * y)]; };

    for (int32_t y = 0; y < h; ++y) {
        const Neighbourhood n(input, y);
        uint8_t* out = output.row(y);
        const uint8_t* in = input.row(y);
        std::copy(in, in + w, out);
        const int32_t edge = s.twelveDirections ? 2 : 1;
        if (s.twelveDirections) {
            if (w > 2)
                out[1] = static_cast<uint8_t>(smoothest(n, 1, thresholdAt(2, y)));
            // In a plane four wide the threshold is 0, which makes smoothest return the pixel
            // unchanged, as no square is below 0.
            if (w > 3)
                out[w - 2] = static_cast<uint8_t>(smoothest(n, w - 2, w - 3 >= 2 ? thresholdAt(w - 3, y) : 0));
        } else if (w > 1) {
            out[0] = static_cast<uint8_t>(verticalEnd(n, 0, thresholdAt(0, y)));
            out[w - 1] = static_cast<uint8_t>(verticalEnd(n, w - 1, thresholdAt(w - 1, y)));
        }
        for (int32_t x = edge; x < w - edge; ++x) {
            const int32_t c = in[x];
            const int32_t limit = thresholdAt(x, y);
            if (limit <= 4)
                continue;
            auto within = [](int64_t bound) {
                return [bound](const Direction&, int32_t diff) { return static_cast<int64_t>(diff) * diff <= bound; };
            };
            int32_t result = c;
            // The wider limit is tried only if the first finds no pair. With a limit of 20 a
            // difference of 4 passes at once (16), one of 8 only on the second try (64 against
            // 80).
            if (averageQualifying(n, x, dirs, dirCount, within(limit), result) ||
                averageQualifying(n, x, dirs, dirCount, within(4 * static_cast<int64_t>(limit)), result))
                out[x] = static_cast<uint8_t>(result);
            else if (s.median)
                out[x] = static_cast<uint8_t>(median9(n, x));
        }
    }
}

}  // namespace trux
