// The colour maps: the rows the KTWillow printers are tuned to are kept
// exactly, and neutral ramps never reverse between tuned rows. Ramps are
// computed here with the matcher's documented trilinear rule (R, then G,
// then B, truncating after each step), not through the matcher.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

using namespace trux;

namespace {

using Inks = std::array<int, 4>; // K, C, M, Y

Inks At(const ColorMap* map, int index)
{
    uint32_t w = map[index];
    return { int(w & 255), int(w >> 8 & 255), int(w >> 16 & 255), int(w >> 24 & 255) };
}

int Lerp(int a, int b, int f) { return a + (((b - a) * f) >> 5); }

Inks Interpolated(const ColorMap* map, int r, int g, int b)
{
    int base = 81 * (r >> 5) + 9 * (g >> 5) + (b >> 5);
    int fr = r & 31, fg = g & 31, fb = b & 31;
    Inks out {};
    for (int ink = 0; ink < 4; ++ink) {
        auto c = [&](int offset) { return At(map, base + offset)[ink]; };
        int a0 = Lerp(c(0), c(81), fr), a1 = Lerp(c(1), c(82), fr);
        int a2 = Lerp(c(9), c(90), fr), a3 = Lerp(c(10), c(91), fr);
        int b0 = Lerp(a0, a2, fg), b1 = Lerp(a1, a3, fg);
        out[ink] = Lerp(b0, b1, fb) & 255;
    }
    return out;
}

struct TunedMap {
    const char* name;
    const ColorMap* (*map)();
    Inks black, cyan, red, midGray;
};

// K, C, M, Y of the rows each KTWillow map is tuned to.
const TunedMap kTuned[] = {
    { "normal", ColorMaps::WillowNormal, { 255, 122, 114, 114 }, { 0, 255, 0, 0 }, { 0, 0, 233, 255 }, { 0, 114, 105, 105 } },
    { "photo", ColorMaps::WillowPhoto, { 0, 219, 197, 199 }, { 0, 204, 0, 0 }, { 0, 0, 179, 235 }, { 0, 65, 56, 56 } },
    { "draft gray", ColorMaps::WillowDraftGray, { 226, 0, 0, 0 }, { 9, 0, 0, 0 }, { 58, 0, 0, 0 }, { 61, 0, 0, 0 } },
    { "black", ColorMaps::WillowBlack, { 255, 0, 0, 0 }, { 33, 0, 0, 0 }, { 95, 0, 0, 0 }, { 59, 0, 0, 0 } },
    { "draft colour", ColorMaps::WillowDraftColor, { 255, 119, 107, 107 }, { 0, 255, 0, 0 }, { 0, 0, 214, 255 }, { 0, 107, 93, 93 } },
    { "presentation", ColorMaps::WillowPresentation, { 255, 50, 40, 40 }, { 0, 214, 0, 0 }, { 0, 0, 212, 222 }, { 0, 68, 63, 63 } },
};

struct AnyMap {
    const char* name;
    const ColorMap* (*map)();
};

const AnyMap kAll[] = {
    { "common black gray", ColorMaps::CommonBlackGray }, { "second gray", ColorMaps::SecondGray },
    { "three-ink", ColorMaps::ThreeInk }, { "four-ink", ColorMaps::FourInk },
    { "six-ink first", ColorMaps::SixInkPhotoFirst }, { "six-ink second", ColorMaps::SixInkPhotoSecond },
    { "KTWillow normal", ColorMaps::WillowNormal }, { "KTWillow photo", ColorMaps::WillowPhoto },
    { "KTWillow draft gray", ColorMaps::WillowDraftGray }, { "KTWillow black", ColorMaps::WillowBlack },
    { "KTWillow draft colour", ColorMaps::WillowDraftColor }, { "KTWillow presentation", ColorMaps::WillowPresentation },
    { "Hazel 1", ColorMaps::HazelMode1 }, { "Hazel 2", ColorMaps::HazelMode2 }, { "Hazel draft", ColorMaps::HazelDraft },
    { "Pine 1", ColorMaps::PineMode1 }, { "Pine three-ink", ColorMaps::PineThreeInk },
};

// Every ink of the neutral ramp v = from..to moves one way only: towards
// `end` from `start` (flat when they are equal).
void ExpectRampMonotone(const ColorMap* map, int from, int to, const Inks& start, const Inks& end, const std::string& what)
{
    Inks previous = Interpolated(map, from, from, from);
    for (int v = from + 1; v <= to; ++v) {
        Inks now = Interpolated(map, v, v, v);
        for (int ink = 0; ink < 4; ++ink) {
            int step = now[ink] - previous[ink];
            int direction = end[ink] - start[ink];
            EXPECT_TRUE(direction > 0 ? step >= 0 : direction < 0 ? step <= 0 : step == 0)
                << what << ": ink " << ink << " goes " << previous[ink] << " -> " << now[ink] << " at v = " << v;
        }
        previous = now;
    }
}

} // namespace

TEST(ColorMaps, TunedRowsAreExact)
{
    for (const TunedMap& t : kTuned) {
        SCOPED_TRACE(t.name);
        const ColorMap* map = t.map();
        EXPECT_EQ(At(map, 0), t.black);
        EXPECT_EQ(At(map, 80), t.cyan);
        EXPECT_EQ(At(map, 648), t.red);
        EXPECT_EQ(At(map, 364), t.midGray);
        EXPECT_EQ(map[728], 0u);
        // Lattice points are reached without interpolation.
        EXPECT_EQ(Interpolated(map, 0, 0, 0), t.black);
        EXPECT_EQ(Interpolated(map, 128, 128, 128), t.midGray);
    }
}

TEST(ColorMaps, NeutralRampsNeverTurnBackBetweenTunedRows)
{
    for (const TunedMap& t : kTuned) {
        // Black to mid-gray, then mid-gray towards white (0 at the lattice's
        // white point; v = 255 is the last reachable value).
        ExpectRampMonotone(t.map(), 0, 128, t.black, t.midGray, std::string(t.name) + " dark half");
        ExpectRampMonotone(t.map(), 128, 255, t.midGray, Inks {}, std::string(t.name) + " light half");
    }
    // The ramps that went backwards: black ink of the normal map around
    // mid-gray, and the draft gray map just above it.
    for (int v : { 96, 112 })
        EXPECT_GT(Interpolated(ColorMaps::WillowNormal(), v, v, v)[0], 0) << v;
    for (int v : { 144, 160 })
        EXPECT_EQ(Interpolated(ColorMaps::WillowNormal(), v, v, v)[0], 0) << v;
    EXPECT_LE(Interpolated(ColorMaps::WillowDraftGray(), 144, 144, 144)[0], 61);
}

TEST(ColorMaps, EveryMapLightensAlongTheNeutralAxis)
{
    for (const AnyMap& m : kAll) {
        const ColorMap* map = m.map();
        EXPECT_EQ(map[728], 0u) << m.name;
        // Maps without tuned rows only need to print less ink towards white.
        Inks black = At(map, 0);
        bool tuned = false;
        for (const TunedMap& t : kTuned)
            tuned = tuned || t.map == m.map;
        if (!tuned)
            ExpectRampMonotone(map, 0, 255, black, Inks {}, m.name);
    }
}

TEST(ColorMaps, CubeEdgesBetweenTunedRowsRunOneWay)
{
    // Black (0,0,0) to red (8,0,0) along R, and cyan (0,8,8) to white
    // (8,8,8) along R: both ends are tuned rows.
    for (const TunedMap& t : kTuned) {
        SCOPED_TRACE(t.name);
        const ColorMap* map = t.map();
        for (auto [first, endInks, startInks] : { std::tuple { 0, t.red, t.black }, std::tuple { 80, Inks {}, t.cyan } }) {
            for (int i = 1; i <= 8; ++i) {
                Inks before = At(map, first + 81 * (i - 1)), now = At(map, first + 81 * i);
                for (int ink = 0; ink < 4; ++ink) {
                    int direction = endInks[ink] - startInks[ink], step = now[ink] - before[ink];
                    EXPECT_TRUE(direction > 0 ? step >= 0 : direction < 0 ? step <= 0 : step == 0)
                        << "edge from " << first << " ink " << ink << " step " << i;
                }
            }
        }
        // Along the black-to-red edge between lattice points too.
        for (int r = 1; r < 256; ++r) {
            Inks before = Interpolated(map, r - 1, 0, 0), now = Interpolated(map, r, 0, 0);
            for (int ink = 0; ink < 4; ++ink) {
                int direction = t.red[ink] - t.black[ink], step = now[ink] - before[ink];
                EXPECT_TRUE(direction > 0 ? step >= 0 : direction < 0 ? step <= 0 : step == 0) << "r " << r << " ink " << ink;
            }
        }
    }
}

TEST(ColorMaps, PhotoMapUsesNoBlackAndGrayMapsOnlyBlack)
{
    for (int i = 0; i < ColorMaps::kEntries; ++i) {
        EXPECT_EQ(ColorMaps::WillowPhoto()[i] & 0xFFu, 0u) << i;
        for (auto gray : { ColorMaps::WillowDraftGray, ColorMaps::WillowBlack, ColorMaps::CommonBlackGray, ColorMaps::SecondGray })
            EXPECT_EQ(gray()[i] & 0xFFFFFF00u, 0u) << i;
    }
}
