// The colour maps are generated, not stored. For every map:
//
// - a tone recipe (black generation, ink limit, ink response, how much
//   C, M, Y stays under full black) gives a first, smooth guess of every
//   lattice entry;
// - the rows a family's printers are tuned to (black, cyan, red, mid-gray
//   and white, where a map has them) are kept exactly;
// - the gray axis, lattice points (n, n, n), runs through those rows: between
//   two tuned rows it follows the recipe's gray tones, stretched linearly so
//   that it meets both ends, and so never turns back between them;
// - every other point blends, per ink, the gray axis with the two corners of
//   the cube that enclose its hue (a primary red, green or blue and a
//   secondary cyan, magenta or yellow), as tetrahedral interpolation does
//   with black, the two corners and white. The corners are the tuned rows or
//   the recipe's. Points next to the gray axis (channels at most one lattice
//   step apart) take gray-axis values only, so the cells the neutral ramp
//   passes through rise or fall the same way along R, G and B: the matcher's
//   trilinear interpolation then yields a ramp without reversals between
//   tuned rows, and the black-to-red and cyan-to-white edges of the cube run
//   straight from one tuned row to the other.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace trux::ColorMaps {

namespace {

using Map = std::array<ColorMap, kEntries>;
using Inks = std::array<double, 4>; // K, C, M, Y

struct Recipe {
    double blackGeneration; // share of the gray component printed with K
    double inkLimit;        // largest C, M, Y amount
    double gamma;           // ink response curve
    double compositeBlack;  // C, M, Y kept under full black
    bool grayOnly;          // K only, from luminance
};

// Rows of a map that stay exactly as given.
struct Tuned {
    uint32_t black, cyan, red, midGray;
};

constexpr int Index(int i, int j, int k) { return 81 * i + 9 * j + k; }

constexpr int kBlack = Index(0, 0, 0);
constexpr int kMidGray = Index(4, 4, 4);
constexpr int kWhite = Index(8, 8, 8);
constexpr int kRed = Index(8, 0, 0);
constexpr int kGreen = Index(0, 8, 0);
constexpr int kBlue = Index(0, 0, 8);
constexpr int kCyan = Index(0, 8, 8);
constexpr int kMagenta = Index(8, 0, 8);
constexpr int kYellow = Index(8, 8, 0);

uint32_t Word(int k, int c, int m, int y)
{
    auto b = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return b(k) | b(c) << 8 | b(m) << 16 | b(y) << 24;
}

Inks Unpack(uint32_t word)
{
    return { double(word & 255), double(word >> 8 & 255), double(word >> 16 & 255), double(word >> 24 & 255) };
}

// The recipe's inks at a lattice point (R = 32 i, capped at 255).
Inks RecipeInks(const Recipe& r, int i, int j, int k)
{
    if (i == 8 && j == 8 && k == 8)
        return {}; // white prints nothing
    double R = std::min(255, 32 * i) / 255.0;
    double G = std::min(255, 32 * j) / 255.0;
    double B = std::min(255, 32 * k) / 255.0;
    if (r.grayOnly) {
        double l = 0.30 * R + 0.59 * G + 0.11 * B;
        return { 255 * std::pow(1 - l, r.gamma), 0, 0, 0 };
    }
    double c = 1 - R, m = 1 - G, y = 1 - B;
    double gray = std::min({ c, m, y });
    double under = r.blackGeneration > 0 ? gray * (1 - r.compositeBlack) : 0;
    auto ink = [&](double v) { return 255 * r.inkLimit * std::pow(std::max(0.0, v - under), r.gamma); };
    return { 255 * std::pow(gray * r.blackGeneration, r.gamma), ink(c), ink(m), ink(y) };
}

// Gray-axis values at n = 0..8 for one ink.
using Axis = std::array<double, 9>;

Axis GrayAxis(const Recipe& r, int ink, const std::optional<Tuned>& tuned)
{
    Axis recipe {};
    for (int n = 0; n < 9; ++n)
        recipe[n] = RecipeInks(r, n, n, n)[ink];
    // Ink never grows towards white on the recipe's own axis.
    for (int n = 7; n >= 0; --n)
        recipe[n] = std::max(recipe[n], recipe[n + 1]);
    if (!tuned)
        return recipe;

    Axis axis {};
    const int nodes[3] = { 0, 4, 8 };
    const double values[3] = { Unpack(tuned->black)[ink], Unpack(tuned->midGray)[ink], 0 };
    for (int s = 0; s < 2; ++s) {
        int a = nodes[s], b = nodes[s + 1];
        double qa = values[s], qb = values[s + 1];
        double ra = recipe[a], rb = recipe[b];
        for (int n = a; n <= b; ++n) {
            double share = ra != rb ? (recipe[n] - ra) / (rb - ra) : double(n - a) / (b - a);
            axis[n] = qa + std::clamp(share, 0.0, 1.0) * (qb - qa);
        }
    }
    return axis;
}

// The gray axis at a fractional position s in 0..8, straight between nodes.
double AlongAxis(const Axis& axis, double s)
{
    int n = std::clamp(static_cast<int>(s), 0, 7);
    return axis[n] + (axis[n + 1] - axis[n]) * (s - n);
}

Map Generate(const Recipe& r, const std::optional<Tuned>& tuned = std::nullopt)
{
    std::array<Inks, kEntries> corner {};
    for (int index : { kRed, kGreen, kBlue, kCyan, kMagenta, kYellow })
        corner[index] = RecipeInks(r, index / 81, index / 9 % 9, index % 9);
    if (tuned) {
        corner[kCyan] = Unpack(tuned->cyan);
        corner[kRed] = Unpack(tuned->red);
    }
    std::array<Axis, 4> axes;
    for (int ink = 0; ink < 4; ++ink)
        axes[ink] = GrayAxis(r, ink, tuned);

    Map map {};
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                const int p[3] = { i, j, k };
                int hi = 0, lo = 0;
                for (int a = 1; a < 3; ++a) {
                    if (p[a] > p[hi])
                        hi = a;
                    if (p[a] < p[lo])
                        lo = a;
                }
                if (hi == lo)
                    lo = (hi + 1) % 3; // all equal: any order
                int mid = 3 - hi - lo;
                int mx = p[hi], md = p[mid], mn = p[lo];
                int chroma = mx - mn;
                // Corners: the primary of the largest channel, the secondary
                // of the two largest.
                static constexpr int primary[3] = { kRed, kGreen, kBlue };
                static constexpr int secondary[3] = { kCyan, kMagenta, kYellow }; // without R, G, B
                int P = primary[hi];
                int S = secondary[lo];
                double scale = chroma > 1 ? double(chroma - 1) / (7.0 * chroma) : 0;
                double wP = (mx - md) * scale, wS = (md - mn) * scale;
                double wGray = 1 - wP - wS;
                double s = chroma < 8 ? 8.0 * mn / (8 - chroma) : 0;
                int inks[4];
                for (int ink = 0; ink < 4; ++ink) {
                    double v = wGray * AlongAxis(axes[ink], s) + wP * corner[P][ink] + wS * corner[S][ink];
                    inks[ink] = static_cast<int>(std::lround(v));
                }
                map[Index(i, j, k)] = Word(inks[0], inks[1], inks[2], inks[3]);
            }
    if (tuned) {
        map[kBlack] = tuned->black;
        map[kCyan] = tuned->cyan;
        map[kRed] = tuned->red;
        map[kMidGray] = tuned->midGray;
    }
    map[kWhite] = 0;
    return map;
}

Tuned Rows(uint32_t black, uint32_t cyan, uint32_t red, uint32_t midGray) { return { black, cyan, red, midGray }; }

} // namespace

#define TRUX_MAP(name, ...)            \
    const ColorMap* name()             \
    {                                  \
        static const Map map = [] {    \
            __VA_ARGS__                \
        }();                           \
        return map.data();             \
    }

TRUX_MAP(CommonBlackGray, return Generate({ 1, 1, 1.0, 0, true });)
TRUX_MAP(SecondGray, return Generate({ 1, 1, 0.9, 0, true });)
TRUX_MAP(ThreeInk, return Generate({ 0, 1, 1.0, 1, false });)
TRUX_MAP(FourInk, return Generate({ 1, 1, 1.0, 0.45, false });)
TRUX_MAP(SixInkPhotoFirst, return Generate({ 0.5, 0.9, 1.1, 0.6, false });)
TRUX_MAP(SixInkPhotoSecond, return Generate({ 0, 0.6, 0.8, 1, false });)
TRUX_MAP(WillowNormal, return Generate({ 1, 1, 1.0, 0.45, false }, Rows(Word(255, 122, 114, 114), Word(0, 255, 0, 0), Word(0, 0, 233, 255), Word(0, 114, 105, 105)));)
TRUX_MAP(WillowPhoto, return Generate({ 0, 0.86, 1.0, 1, false }, Rows(Word(0, 219, 197, 199), Word(0, 204, 0, 0), Word(0, 0, 179, 235), Word(0, 65, 56, 56)));)
TRUX_MAP(WillowDraftGray, return Generate({ 1, 1, 1.3, 0, true }, Rows(Word(226, 0, 0, 0), Word(9, 0, 0, 0), Word(58, 0, 0, 0), Word(61, 0, 0, 0)));)
TRUX_MAP(WillowBlack, return Generate({ 1, 1, 1.0, 0, true }, Rows(Word(255, 0, 0, 0), Word(33, 0, 0, 0), Word(95, 0, 0, 0), Word(59, 0, 0, 0)));)
TRUX_MAP(WillowDraftColor, return Generate({ 1, 1, 1.1, 0.42, false }, Rows(Word(255, 119, 107, 107), Word(0, 255, 0, 0), Word(0, 0, 214, 255), Word(0, 107, 93, 93)));)
TRUX_MAP(WillowPresentation, return Generate({ 1, 0.9, 1.0, 0.2, false }, Rows(Word(255, 50, 40, 40), Word(0, 214, 0, 0), Word(0, 0, 212, 222), Word(0, 68, 63, 63)));)
TRUX_MAP(HazelMode1, return Generate({ 1, 1, 1.0, 0.4, false });)
TRUX_MAP(HazelMode2, return Generate({ 0.6, 0.9, 1.1, 0.7, false });)
TRUX_MAP(HazelDraft, return Generate({ 1, 1, 1.2, 0.4, false });)
TRUX_MAP(PineMode1, return Generate({ 0, 1, 1.0, 1, false });)
TRUX_MAP(PineThreeInk, return Generate({ 0, 1, 1.1, 1, false });)

#undef TRUX_MAP

} // namespace trux::ColorMaps
