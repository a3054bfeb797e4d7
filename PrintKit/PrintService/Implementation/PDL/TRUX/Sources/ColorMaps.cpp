#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace trux::ColorMaps {

namespace {

using Map = std::array<ColorMap, kEntries>;

struct Recipe {
    double blackGeneration; // share of the gray component printed with K
    double inkLimit;        // largest C, M, Y amount
    double gamma;           // ink response curve
    double compositeBlack;  // C, M, Y kept under full black
    bool grayOnly;          // K only, from luminance
};

uint32_t Word(int k, int c, int m, int y)
{
    auto b = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return b(k) | b(c) << 8 | b(m) << 16 | b(y) << 24;
}

Map Build(const Recipe& r)
{
    Map map {};
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                double R = std::min(255, 32 * i) / 255.0;
                double G = std::min(255, 32 * j) / 255.0;
                double B = std::min(255, 32 * k) / 255.0;
                int index = 81 * i + 9 * j + k;
                if (r.grayOnly) {
                    double l = 0.30 * R + 0.59 * G + 0.11 * B;
                    map[index] = Word(static_cast<int>(std::lround(255 * std::pow(1 - l, r.gamma))), 0, 0, 0);
                    continue;
                }
                double c = 1 - R, m = 1 - G, y = 1 - B;
                double gray = std::min({ c, m, y });
                double kInk = gray * r.blackGeneration;
                double under = r.blackGeneration > 0 ? gray * (1 - r.compositeBlack) : 0;
                c -= under, m -= under, y -= under;
                auto ink = [&](double v) { return static_cast<int>(std::lround(255 * r.inkLimit * std::pow(std::max(0.0, v), r.gamma))); };
                map[index] = Word(static_cast<int>(std::lround(255 * std::pow(kInk, r.gamma))), ink(c), ink(m), ink(y));
            }
    map[728] = 0; // white prints nothing
    return map;
}

// The entries at black, cyan, red and mid-gray that a family's printers are
// tuned to.
void Pin(Map& map, uint32_t black, uint32_t cyan, uint32_t red, uint32_t midGray)
{
    map[0] = black;
    map[80] = cyan;
    map[648] = red;
    map[364] = midGray;
    map[728] = 0;
}

} // namespace

#define TRUX_MAP(name, ...)            \
    const ColorMap* name()             \
    {                                  \
        static const Map map = [] {    \
            __VA_ARGS__                \
        }();                           \
        return map.data();             \
    }

TRUX_MAP(CommonBlackGray, return Build({ 1, 1, 1.0, 0, true });)
TRUX_MAP(SecondGray, return Build({ 1, 1, 0.9, 0, true });)
TRUX_MAP(ThreeInk, return Build({ 0, 1, 1.0, 1, false });)
TRUX_MAP(FourInk, return Build({ 1, 1, 1.0, 0.45, false });)
TRUX_MAP(SixInkPhotoFirst, return Build({ 0.5, 0.9, 1.1, 0.6, false });)
TRUX_MAP(SixInkPhotoSecond, return Build({ 0, 0.6, 0.8, 1, false });)
TRUX_MAP(WillowNormal, Map m = Build({ 1, 1, 1.0, 0.45, false }); Pin(m, Word(255, 122, 114, 114), Word(0, 255, 0, 0), Word(0, 0, 233, 255), Word(0, 114, 105, 105)); return m;)
TRUX_MAP(WillowPhoto, Map m = Build({ 0, 0.86, 1.0, 1, false }); Pin(m, Word(0, 219, 197, 199), Word(0, 204, 0, 0), Word(0, 0, 179, 235), Word(0, 65, 56, 56)); return m;)
TRUX_MAP(WillowDraftGray, Map m = Build({ 1, 1, 1.3, 0, true }); Pin(m, Word(226, 0, 0, 0), Word(9, 0, 0, 0), Word(58, 0, 0, 0), Word(61, 0, 0, 0)); return m;)
TRUX_MAP(WillowBlack, Map m = Build({ 1, 1, 1.0, 0, true }); Pin(m, Word(255, 0, 0, 0), Word(33, 0, 0, 0), Word(95, 0, 0, 0), Word(59, 0, 0, 0)); return m;)
TRUX_MAP(WillowDraftColor, Map m = Build({ 1, 1, 1.1, 0.42, false }); Pin(m, Word(255, 119, 107, 107), Word(0, 255, 0, 0), Word(0, 0, 214, 255), Word(0, 107, 93, 93)); return m;)
TRUX_MAP(WillowPresentation, Map m = Build({ 1, 0.9, 1.0, 0.2, false }); Pin(m, Word(255, 50, 40, 40), Word(0, 214, 0, 0), Word(0, 0, 212, 222), Word(0, 68, 63, 63)); return m;)
TRUX_MAP(HazelMode1, return Build({ 1, 1, 1.0, 0.4, false });)
TRUX_MAP(HazelMode2, return Build({ 0.6, 0.9, 1.1, 0.7, false });)
TRUX_MAP(HazelDraft, return Build({ 1, 1, 1.2, 0.4, false });)
TRUX_MAP(PineMode1, return Build({ 0, 1, 1.0, 1, false });)
TRUX_MAP(PineThreeInk, return Build({ 0, 1, 1.1, 1, false });)

#undef TRUX_MAP

} // namespace trux::ColorMaps
