/*
 * Builds lookup tables with four entries for each ink amount from 0 to 255, the first two being an
 * output level and a threshold towards the next. Each accessor builds its table once, on first
 * use, in a function-local static, whose initialization is thread-safe. The pointers stay valid
 * until the program exits and must not be freed.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/HalftoneTables.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace trux::HalftoneTables {

namespace {

using Table = std::array<LevelEntry, 1024>;

void Set(Table& t, int v, int level, int threshold, int b2 = 0, int b3 = 0)
{
    t[4 * v] = static_cast<LevelEntry>(level);
    t[4 * v + 1] = static_cast<LevelEntry>(threshold);
    t[4 * v + 2] = static_cast<LevelEntry>(b2);
    t[4 * v + 3] = static_cast<LevelEntry>(b3);
}

// Fills a table by straight lines through (ink amount, 256 × level +
// threshold) points.
Table Interpolated(const std::vector<std::pair<int, int>>& points)
{
    Table t {};
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        auto [v0, e0] = points[s];
        auto [v1, e1] = points[s + 1];
        for (int v = v0; v <= v1; ++v) {
            // Between (160, 256) and (192, 358), v = 176 gives 256 + 102 * 16 / 32 = 307, so level
            // 1 and threshold 51. Ink amounts must rise strictly, or the division is by zero.
            int e = e0 + (e1 - e0) * (v - v0) / (v1 - v0);
            Set(t, v, e >> 8, e & 255);
        }
    }
    return t;
}

Table MakeOneLevel()
{
    Table t {};
    for (int v = 0; v < 256; ++v)
        Set(t, v, 0, v <= 1 ? 0 : v == 255 ? 254 : v);
    return t;
}

Table MakeLinear(bool capped)
{
    Table t {};
    for (int v = 0; v < 256; ++v) {
        if (v <= 1) {
            Set(t, v, 0, 0);
            continue;
        }
        // An amount of 100 gives level 1 and threshold 45. The cap at 2 matters only for 255,
        // which would otherwise give level 3; it gets level 2 and threshold 255.
        int level = std::min(3 * v / 255, 2);
        int threshold = 3 * v - 255 * level;
        if (capped && v == 255)
            threshold = 252;
        Set(t, v, level, threshold, capped ? 255 : 0, capped ? threshold : 0);
    }
    return t;
}

Table MakeHalf()
{
    Table t {};
    for (int v = 0; v < 256; ++v)
        Set(t, v, 0, v / 2);
    return t;
}

Table MakeSteep()
{
    Table t {};
    for (int v = 0; v <= 128; ++v)
        Set(t, v, 0, v == 0 ? 0 : 2 * v - 1);
    for (int v = 129; v <= 192; ++v)
        Set(t, v, 1, 4 * (v - 128) - 1);
    Table upper = Interpolated({ { 193, 512 + 4 }, { 200, 512 + 32 }, { 213, 512 + 85 }, { 255, 512 + 255 } });
    // Interpolated leaves amounts below 193 at zero, so only the upper part is copied over.
    std::copy(upper.begin() + 4 * 193, upper.end(), t.begin() + 4 * 193);
    return t;
}

} // namespace

const LevelEntry* OneLevel()
{
    static const Table t = MakeOneLevel();
    return t.data();
}

const LevelEntry* ThreeLevelLinear()
{
    static const Table t = MakeLinear(false);
    return t.data();
}

const LevelEntry* ThreeLevelLinearCapped()
{
    static const Table t = MakeLinear(true);
    return t.data();
}

const LevelEntry* HalfOneLevel()
{
    static const Table t = MakeHalf();
    return t.data();
}

const LevelEntry* ThreeLevelCurved()
{
    static const Table t = Interpolated({ { 0, 0 }, { 8, 6 }, { 64, 58 }, { 128, 191 }, { 160, 256 }, { 192, 358 }, { 240, 512 }, { 255, 751 } });
    return t.data();
}

const LevelEntry* ThreeLevelSteep()
{
    static const Table t = MakeSteep();
    return t.data();
}

const LevelEntry* ThreeLevelPhoto()
{
    static const Table t = Interpolated({ { 0, 0 }, { 16, 25 }, { 64, 102 }, { 160, 255 }, { 161, 256 }, { 192, 383 }, { 224, 511 }, { 225, 512 }, { 240, 643 }, { 255, 767 } });
    return t.data();
}

} // namespace trux::HalftoneTables
