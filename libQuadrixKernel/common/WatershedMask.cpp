/*
 * Decides which pixels of a page are paper. A levels image is flooded from level 0 up to 255,
 * which numbers its basins and marks the lines where they meet; the lines are then given to
 * neighbouring basins. The resulting map has one entry per pixel, and its labels serve as indices
 * into a vector of per-basin sums taken from the page itself. The basin with the greatest summed
 * brightness is chosen, large basins of similar tone or colour join it, and the selection is
 * written out as a mask of 255 and 0. The gray and RGB versions differ in how they weigh and
 * compare basins.
 */
#include "libQuadrixKernel/common/WatershedMask.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "libQuadrixKernel/common/ToneOperations.h"

namespace quadrix {

namespace watershed_detail {

// Ends one ring of equal distance in the flood's queue. It has the bit pattern of row 65535,
// column 65535, so that position must not occur in an image.
constexpr std::uint32_t kMarker = 0xFFFFFFFFu;

// Row in the upper 16 bits, column in the lower 16, so both must stay below 65536. Row 2, column 3
// packs to 131075; readers undo it with a shift by 16 and a mask of 0xFFFF.
inline std::uint32_t pack(int r, int c) { return static_cast<std::uint32_t>(r) * 65536u + static_cast<std::uint32_t>(c); }

// Calls visit for the up to eight pixels around (r, c), row by row, leaving out those beyond the
// image: a corner of a larger image has three. The order matters to the flood, whose labels can
// change with each neighbour seen.
template <class Visit>
inline void neighbours(int r, int c, int W, int H, Visit visit)
{
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            if (!dr && !dc)
                continue;
            const int rr = r + dr, cc = c + dc;
            if (rr >= 0 && cc >= 0 && rr < H && cc < W)
                visit(rr, cc);
        }
}

} // namespace watershed_detail

// Immersion level by level. At each level the existing basins first grow over the pixels they can
// reach, one ring at a time, and what they can't reach starts new basins. The result is one more
// than the number of basins, so that a vector of that size can be indexed by label, with slot 0
// for lines. An image without pixels gives an empty map and 1.
int Watershed(const GRAYImage& levels, WatershedMap& map)
{
    using namespace watershed_detail;
    const int W = levels.width(), H = levels.height();
    const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    map.assign(n, WatershedLabel { -1, 0 });
    // The pixels of each level in row order, one level after another: a
    // counting sort into one buffer.
    std::size_t start[257] = {};
    // Counts go one slot up, so after the running sum start[h] is the first place of level h and
    // start[h + 1] its end. Levels 0, 0, 2 give 0, 2, 2, 3: level 1 is the empty range from 2 to
    // 2. Slot 257 exists for level 255.
    for (std::size_t i = 0; i < n; ++i)
        ++start[levels.data()[i] + 1];
    for (int h = 0; h < 256; ++h)
        start[h + 1] += start[h];
    scratch::Array<std::uint32_t> sorted = scratch::makeArray<std::uint32_t>(n);
    {
        // Placing a pixel advances its level's position, so this works on a copy; the flood below
        // still needs the unchanged starts to cut out each level.
        std::size_t next[256];
        std::copy(start, start + 256, next);
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                sorted[next[levels.at(r, c)]++] = pack(r, c);
    }
    struct Pixels {
        const std::uint32_t* first;
        const std::uint32_t* last;
        bool empty() const { return first == last; }
        const std::uint32_t* begin() const { return first; }
        const std::uint32_t* end() const { return last; }
    };
    auto at = [&](std::uint32_t p) -> WatershedLabel& { return map[static_cast<std::size_t>(p >> 16) * static_cast<std::size_t>(W) + (p & 0xFFFF)]; };
    std::deque<std::uint32_t> queue;
    int basins = 0;
    for (int h = 0; h < 256; ++h) {
        const Pixels pixels { sorted.get() + start[h], sorted.get() + start[h + 1] };
        if (pixels.empty())
            continue;
        // Marks the whole level with -2 before any growth. At this point labels of 0 or more
        // belong to lower levels alone, so the pixels queued here, at distance 1, are those
        // touching ground already flooded.
        for (std::uint32_t p : pixels) {
            WatershedLabel& lp = at(p);
            lp.label = -2;
            bool near = false;
            neighbours(static_cast<int>(p >> 16), static_cast<int>(p & 0xFFFF), W, H, [&](int rr, int cc) {
                if (map[static_cast<std::size_t>(rr) * static_cast<std::size_t>(W) + static_cast<std::size_t>(cc)].label >= 0)
                    near = true;
            });
            if (near) {
                lp.distance = 1;
                queue.push_back(p);
            }
        }
        int current = 1;
        // With no pixel queued above, the marker is alone and the loop ends at once, leaving the
        // level to the new-basin step.
        queue.push_back(kMarker);
        for (;;) {
            std::uint32_t p = queue.front();
            queue.pop_front();
            if (p == kMarker) {
                // A marker with nothing behind it means the last ring was empty. Otherwise it goes
                // back in to close the ring now waiting, and the distance rises by one.
                if (queue.empty())
                    break;
                queue.push_back(kMarker);
                ++current;
                p = queue.front();
                queue.pop_front();
            }
            WatershedLabel& lp = at(p);
            neighbours(static_cast<int>(p >> 16), static_cast<int>(p & 0xFFFF), W, H, [&](int rr, int cc) {
                WatershedLabel& lq = map[static_cast<std::size_t>(rr) * static_cast<std::size_t>(W) + static_cast<std::size_t>(cc)];
                // Neighbours settled in an earlier ring or at a lower level count here; those of
                // the same ring have distance equal to current and are passed over, so growth goes
                // at equal speed from all sides.
                if (lq.distance < current && lq.label >= 0) {
                    if (lq.label > 0) {
                        // A line pixel is still open to change by later neighbours: labels 1, 2
                        // leave it at 0, while 1, 2, 2 end at 2.
                        if (lp.label == -2 || lp.label == 0)
                            lp.label = lq.label;
                        else if (lp.label != lq.label)
                            lp.label = 0;
                    } else if (lp.label == -2) {
                        lp.label = 0;
                    }
                } else if (lq.label == -2 && lq.distance == 0) {
                    // The distance, now above 0, also keeps the pixel from being queued a second
                    // time by another neighbour.
                    lq.distance = current + 1;
                    queue.push_back(pack(rr, cc));
                }
            });
        }
        for (std::uint32_t p : pixels) {
            WatershedLabel& lp = at(p);
            // Later levels compare distances from 1 again, so settled pixels must go back to 0. A
            // pixel still at -2 has no path to a lower basin within its level and starts a basin,
            // which the queue, empty here, spreads over its connected part.
            lp.distance = 0;
            if (lp.label != -2)
                continue;
            ++basins;
            lp.label = basins;
            queue.push_back(p);
            while (!queue.empty()) {
                const std::uint32_t q = queue.front();
                queue.pop_front();
                neighbours(static_cast<int>(q >> 16), static_cast<int>(q & 0xFFFF), W, H, [&](int rr, int cc) {
                    WatershedLabel& lr = map[static_cast<std::size_t>(rr) * static_cast<std::size_t>(W) + static_cast<std::size_t>(cc)];
                    if (lr.label == -2) {
                        lr.label = basins;
                        queue.push_back(pack(rr, cc));
                    }
                });
            }
        }
    }
    return basins + 1;
}

// Gives each line pixel the highest label around it. The scan works in place, so a pixel filled
// earlier can pass its label on to the right and downwards. One with no basin next to it at its
// turn stays 0 and counts towards slot 0.
void AbsorbWatershedLines(WatershedMap& map, int width, int height)
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            WatershedLabel& l = map[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)];
            if (l.label != 0)
                continue;
            int best = 0;
            watershed_detail::neighbours(r, c, width, height, [&](int rr, int cc) {
                best = std::max(best, map[static_cast<std::size_t>(rr) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cc)].label);
            });
            l.label = best;
        }
}

namespace watershed_detail {

struct Basin {
    bool selected { false };
    double count { 0 };
    double sum[3] {};
    double key { 0 }; // normalised sum (gray) or product sum (RGB)
};

// A null b gives false, which lets the callers test this first and only then look into the levels
// image.
bool sameSize(const Image& a, const Image* b) { return b && a.width() == b->width() && a.height() == b->height(); }

// Every label in the map must be a valid index into basins, so the lines' 0 is allowed but -1 or
// -2 is not. The mask takes over the page's resolution.
std::unique_ptr<GRAYImage> maskFrom(const Image& page, const WatershedMap& map, const std::vector<Basin>& basins)
{
    auto mask = std::make_unique<GRAYImage>(page.width(), page.height(), page.xres(), page.yres());
    for (std::size_t i = 0; i < map.size(); ++i)
        mask->data()[i] = basins[static_cast<std::size_t>(map[i].label)].selected ? 255 : 0;
    return mask;
}

// Index of the basin with the greatest key, so size and brightness count together: 100 pixels at
// 200 (about 78) beat 50 at 255 (50). When all keys are 0, as on a black page, slot 0 is returned
// even if it holds no pixel.
int dominant(const std::vector<Basin>& basins)
{
    int choice = 0;
    float best = 0;
    for (std::size_t k = 0; k < basins.size(); ++k)
        if (basins[k].key > static_cast<double>(best)) {
            best = static_cast<float>(basins[k].key);
            choice = static_cast<int>(k);
        }
    return choice;
}

// The cast is unchecked; callers must have tested for a gray levels image first.
WatershedMap segment(const Image& levels, int& count)
{
    WatershedMap map;
    count = Watershed(static_cast<const GRAYImage&>(levels), map);
    AbsorbWatershedLines(map, levels.width(), levels.height());
    return map;
}

} // namespace watershed_detail

// Gray version: basins are compared by their mean sample. The dominant one is selected whatever
// its size; others need three times the longer side in pixels, 60 on a 20 by 10 page, and a mean
// less than 40 levels away. Returns null for levels that are missing, of another size or not gray.
std::unique_ptr<GRAYImage> GRAYImage::BackgroundMask(const Image* levels) const
{
    using namespace watershed_detail;
    if (!sameSize(*this, levels) || levels->imageType() != kGRAYImage || !hasBuffer())
        return nullptr;
    int count = 0;
    const auto map = segment(*levels, count);
    std::vector<Basin> basins(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < map.size(); ++i) {
        Basin& b = basins[static_cast<std::size_t>(map[i].label)];
        const double v = m_pData[i];
        b.count += 1;
        b.sum[0] += v;
        b.key += v / 255;
    }
    const int d = dominant(basins);
    basins[static_cast<std::size_t>(d)].selected = true;
    // Slot 0 can be empty, hence the guard against dividing by 0.
    auto mean = [](const Basin& b) { return b.count > 0 ? static_cast<int>(b.sum[0] / b.count) : 0; };
    const int dominantMean = mean(basins[static_cast<std::size_t>(d)]);
    const double minimum = 3.0 * std::max(m_width, m_height);
    for (auto& b : basins)
        if (b.count >= minimum && b.count > 0 && std::abs(mean(b) - dominantMean) < 40)
            b.selected = true;
    return maskFrom(*this, map, basins);
}

std::unique_ptr<GRAYImage> RGBImage::BackgroundMask(const Image* levels) const
{
    using namespace watershed_detail;
    if (!sameSize(*this, levels) || levels->imageType() != kGRAYImage || !hasBuffer())
        return nullptr;
    // The sRGB curve undone, scaled to 0 … 255, so that basin means are taken in linear light. The
    // table spares a power per sample; levels below 10 use the curve's straight part.
    float linear[256];
    for (int i = 0; i < 256; ++i)
        linear[i] = i >= 10 ? static_cast<float>(255 * std::pow((i / 255.0 + 0.055) / 1.055, 2.4)) : static_cast<float>(i / 255.0 / 12.92 * 255);
    int count = 0;
    const auto map = segment(*levels, count);
    std::vector<Basin> basins(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < map.size(); ++i) {
        Basin& b = basins[static_cast<std::size_t>(map[i].label)];
        const float r = linear[m_pData[3 * i]], g = linear[m_pData[3 * i + 1]], bl = linear[m_pData[3 * i + 2]];
        b.count += 1;
        b.sum[0] += r;
        b.sum[1] += g;
        b.sum[2] += bl;
        // A product favours pixels bright in all three channels: white adds 1, pure red adds 0.
        b.key += (r / 255) * (g / 255) * (bl / 255);
    }
    const int d = dominant(basins);
    Basin& dom = basins[static_cast<std::size_t>(d)];
    dom.selected = true;
    auto lab = [](const Basin& b, float out[3]) {
        if (b.count <= 0) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        RGBToLab(static_cast<float>(b.sum[0] / b.count), static_cast<float>(b.sum[1] / b.count), static_cast<float>(b.sum[2] / b.count), out[0], out[1], out[2]);
    };
    float domLab[3];
    lab(dom, domLab);
    const double minimum = 2.0 * std::max(m_width, m_height);
    for (auto& b : basins) {
        if (&b == &dom || b.count < minimum || b.count <= 0)
            continue;
        float l[3];
        lab(b, l);
        // Squared distance, compared with 40 without a root, so the limit is about 6.3.
        // Differences of 3, 4, 3 give 34 and pass; 5, 4, 0 give 41 and fail.
        const float dist = (l[0] - domLab[0]) * (l[0] - domLab[0]) + (l[1] - domLab[1]) * (l[1] - domLab[1]) + (l[2] - domLab[2]) * (l[2] - domLab[2]);
        if (dist < 40)
            b.selected = true;
    }
    return maskFrom(*this, map, basins);
}

} // namespace quadrix
