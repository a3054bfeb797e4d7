// The edge map against a plain per-pixel rendering of its rules (Sobel
// gradients, suppression along the gradient, strength and direction), kept
// here so that the optimised rows of the kernel can be checked bit for bit
// on many images, sizes (odd widths included) and thresholds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/EdgeRowLoops.h"

namespace edge_map_reference_test {

using namespace quadrix;

// Row and column derivative of one pixel and their squared length. Each derivative lies within
// ±255 (a Sobel sum of at most 4·255, divided by 4), so m2 is at most 130050 and converts to float
// without loss.
struct Gradient {
    int gr { 0 };
    int gc { 0 };
    int m2 { 0 };
};

// Gradients of one pixel; border rows and columns stand in for the missing
// ones; over RGB the channel with the largest m² wins, the first on a tie.
Gradient gradientAt(const Image& image, int r, int c)
{
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    const int ra = r > 0 ? r - 1 : r, rb = r + 1 < H ? r + 1 : r;
    const int cl = c > 0 ? c - 1 : c, cr = c + 1 < W ? c + 1 : c;
    Gradient best;
    for (int k = 0; k < spp; ++k) {
        auto s = [&](int rr, int cc) { return static_cast<int>(image.row(rr)[cc * spp + k]); };
        Gradient g;
        // The shift rounds toward minus infinity: a sum of -1 gives -1, a sum of 1 gives 0. A
        // division by 4 would give 0 for both, and weak edges would no longer match.
        g.gr = (s(rb, cl) + 2 * s(rb, c) + s(rb, cr) - s(ra, cl) - 2 * s(ra, c) - s(ra, cr)) >> 2;
        g.gc = (s(ra, cr) + 2 * s(r, cr) + s(rb, cr) - s(ra, cl) - 2 * s(r, cl) - s(rb, cl)) >> 2;
        g.m2 = g.gr * g.gr + g.gc * g.gc;
        if (k == 0 || g.m2 > best.m2)
            best = g;
    }
    return best;
}

// tan(2k°) for k = 0 … 44 to six decimals, as 32-bit floats.
std::vector<float> tangents()
{
    std::vector<float> t;
    for (int k = 0; k <= 44; ++k)
        t.push_back(static_cast<float>(std::round(std::tan(2.0 * k * M_PI / 180.0) * 1e6) / 1e6));
    return t;
}

// Maps a squared gradient to 5 … 255, linear in its length between the threshold a and b =
// 15·(a+1). Callers pass m2 > a², so m2 - 1 is at least a² and the result at least 5. With a = 0,
// m2 = 1 gives 5, m2 = 2 gives floor(5 + 16.67 + 0.5) = 22, and 225 = 15² reaches 255.
int strengthOf(int m2, int a)
{
    const int b = 15 * (a + 1);
    if (m2 >= b * b)
        return 255;
    const float e = 250.0f / static_cast<float>(b - a);
    const double v = std::floor(5 - a * e + e * std::sqrt(static_cast<double>(m2 - 1)) + 0.5);
    return static_cast<int>(std::min(255.0, v));
}

// Direction in steps of 2°, as 0 … 179. The quotient |gc/gr| picks k in 0 … 44 and the signs pick
// the quadrant. For gr = gc = 10 the quotient 1 lies between tan 44° and tan 46°, so k = 22; gr =
// -10 with gc = 10 gives 89 - 22 = 67. A zero gc gives 0 for either sign of gr.
int directionOf(int gr, int gc, bool rgb, const std::vector<float>& tan)
{
    if (gc == 0)
        return 0;
    // A zero row gradient gets a quotient above the last table entry, so it lands in k = 44
    // without a division by zero.
    const float c = gr == 0 ? 10000.0f : std::fabs(static_cast<float>(gc) / static_cast<float>(gr));
    int k = 0;
    if (c > tan[44])
        k = 44;
    else if (c >= tan[1])
        for (int i = 0; i <= 43; ++i)
            if (tan[static_cast<std::size_t>(i)] < c)
                k = i;
    // Colour and gray differ only at gr = 0 with gc < 0: gray gives 44 + 90 = 134, colour 179 - 44
    // = 135.
    if (gc < 0)
        return (rgb ? gr < 0 : gr <= 0) ? k + 90 : 179 - k;
    return gr < 0 ? 89 - k : k;
}

// The whole map, pixel by pixel.
std::vector<std::uint8_t> referenceMap(const Image& image, int a)
{
    const int W = image.width(), H = image.height();
    const bool rgb = image.imageType() == kRGBImage;
    const std::vector<float> tan = tangents();
    // Every gradient is computed before the suppression starts, because a pixel is compared with
    // neighbours on all sides, including those below and to the right.
    std::vector<Gradient> g(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            g[static_cast<std::size_t>(r * W + c)] = gradientAt(image, r, c);
    auto m2 = [&](int r, int c) { return static_cast<float>(g[static_cast<std::size_t>(r * W + c)].m2); };
    std::vector<std::uint8_t> map(static_cast<std::size_t>(2 * W * H), 0);
    // Both kinds leave the first and last row at zero. Gray also skips the first and last column,
    // while colour visits them.
    for (int r = 1; r < H - 1; ++r)
        for (int c = rgb ? 0 : 1; c <= (rgb ? W - 1 : W - 2); ++c) {
            // A missing neighbour column is replaced by the one on the other side.
            const int cl = c > 0 ? c - 1 : c + 1, cr = c + 1 < W ? c + 1 : c - 1;
            const Gradient& p = g[static_cast<std::size_t>(r * W + c)];
            const float U = m2(r - 1, c), D = m2(r + 1, c), L = m2(r, cl), R = m2(r, cr);
            const float UL = m2(r - 1, cl), UR = m2(r - 1, cr), DL = m2(r + 1, cl), DR = m2(r + 1, cr);
            float n1, n2;
            // n1 and n2 are the squared lengths one step along the gradient to either side. When
            // the gradient falls between two neighbours, they are mixed by its slope: for t =
            // -0.5, n1 is half U and half UR, n2 half D and half DL. From |t| = 1 on, the step is
            // one column and the weight becomes 1/|t|.
            if (p.gr == 0) {
                n1 = L;
                n2 = R;
            } else if (p.gc == 0) {
                n1 = U;
                n2 = D;
            } else {
                const float t = static_cast<float>(p.gc) / static_cast<float>(p.gr);
                const float at = std::fabs(t);
                if (t < 0 && t > -1) {
                    n1 = (1 - at) * U + at * UR;
                    n2 = (1 - at) * D + at * DL;
                } else if (t <= -1) {
                    const float it = 1 / at;
                    n1 = (1 - it) * R + it * UR;
                    n2 = (1 - it) * L + it * DL;
                } else if (t < 1) {
                    n1 = (1 - t) * D + t * DR;
                    n2 = (1 - t) * U + t * UL;
                } else {
                    const float it = 1 / t;
                    n1 = (1 - it) * R + it * DR;
                    n2 = (1 - it) * L + it * UL;
                }
            }
            const float m = static_cast<float>(p.m2);
            // Strict on n1 and not on n2, so that of two equal neighbours exactly one survives.
            // Which one depends on the branch above: for gr = 0 the left pixel stays, for gc = 0
            // the upper one. Swapping n1 and n2 in a branch would therefore move edges by a pixel.
            if (p.m2 > a * a && m > n1 && m >= n2) {
                map[static_cast<std::size_t>(2 * (r * W + c))] = static_cast<std::uint8_t>(strengthOf(p.m2, a));
                map[static_cast<std::size_t>(2 * (r * W + c) + 1)] = static_cast<std::uint8_t>(directionOf(p.gr, p.gc, rgb, tan));
            }
        }
    return map;
}

// Test pictures: noise over a narrow or the full range (many ties and zero
// gradients, or none), and soft shapes with edges at every angle.
enum class Pattern { WideNoise, NarrowNoise, Shapes };

void paint(Image& image, Pattern pattern, unsigned seed)
{
    // The standard fixes the output of mt19937, so a seed brings back the same noise on each run.
    std::mt19937 random(seed);
    const int W = image.width(), H = image.height(), spp = image.samplesPerPixel();
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < spp; ++k) {
                int v = 0;
                switch (pattern) {
                case Pattern::WideNoise:
                    v = static_cast<int>(random() % 256);
                    break;
                case Pattern::NarrowNoise:
                    // Values 100 … 103 keep each derivative within ±3, which makes equal squared
                    // lengths and zero gradients frequent.
                    v = 100 + static_cast<int>(random() % 4);
                    break;
                // The band shifts and brightens with k, so the channels of a colour picture have
                // their edges in different places and the choice of the strongest channel matters.
                case Pattern::Shapes: {
                    const double x = c - W * 0.45, y = r - H * 0.55;
                    const bool disc = x * x + y * y < 0.1 * W * H;
                    const bool band = std::fabs(0.6 * x + 0.8 * y + 3.0 * k) < H * 0.15;
                    v = 40 + (disc ? 90 : 0) + (band ? 60 + 20 * k : 0) + static_cast<int>(random() % 9);
                    v += static_cast<int>(30 * std::sin((c + 2 * r) * 0.07 * (k + 1)));
                    break;
                }
                }
                // The clamp is needed at the top: in the third channel disc, band and noise reach
                // 238, and the wave adds up to almost 30.
                image.row(r)[c * spp + k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
}

// Runs the rest of a test with the plain build of the row loops.
struct PlainRowLoops {
    PlainRowLoops() { setEdgeRowLoops(EdgeRowLoops::Plain); }
    // Returns to Widest, not to the setting found before, so two of these must not overlap. As a
    // destructor it also runs when a test is left early.
    ~PlainRowLoops() { setEdgeRowLoops(EdgeRowLoops::Widest); }
};

void expectMapsFollowTheRules()
{
    // 3 x 3 has a single inner pixel. Widths such as 17, 33 and 101 leave pixels over after blocks
    // of 16 or 32, where a row loop has to finish differently.
    struct Size {
        int w, h;
    } sizes[] = { { 3, 3 }, { 4, 3 }, { 3, 5 }, { 5, 7 }, { 17, 13 }, { 33, 4 }, { 64, 48 }, { 101, 67 }, { 301, 225 } };
    const Pattern patterns[] = { Pattern::WideNoise, Pattern::NarrowNoise, Pattern::Shapes };
    const int thresholds[] = { 0, 1, 4 };
    unsigned seed = 1;
    for (const Size& s : sizes)
        for (Pattern pattern : patterns)
            for (bool colour : { false, true }) {
                std::unique_ptr<Image> image;
                if (colour)
                    image = std::make_unique<RGBImage>(s.w, s.h);
                else
                    image = std::make_unique<GRAYImage>(s.w, s.h);
                paint(*image, pattern, seed++);
                for (int a : thresholds) {
                    const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + (colour ? " RGB" : " GRAY") + " pattern "
                        + std::to_string(static_cast<int>(pattern)) + " threshold " + std::to_string(a);
                    auto map = image->DetectEdges(a);
                    ASSERT_NE(map, nullptr) << what;
                    ASSERT_EQ(map->width, s.w);
                    ASSERT_EQ(map->height, s.h);
                    const std::vector<std::uint8_t> expected = referenceMap(*image, a);
                    ASSERT_EQ(map->pixels.size(), expected.size()) << what;
                    // From 17 x 13 = 221 pixels on, more than one pixel in fifty must be an edge
                    // (more than 4 of those 221); otherwise two empty maps would agree and prove
                    // nothing.
                    if (s.w * s.h >= 200 && a == 0) {
                        // The pictures are meant to have edges to compare.
                        std::size_t edges = 0;
                        for (std::size_t i = 0; i < expected.size(); i += 2)
                            edges += expected[i] != 0;
                        EXPECT_GT(edges, static_cast<std::size_t>(s.w * s.h / 50)) << what;
                    }
                    std::size_t first = 0;
                    // Looks for the first differing byte so that a failure names its place. At
                    // width 5, byte 33 belongs to pixel 16, which is column 1 of row 3; an odd
                    // byte is a direction, an even one a strength.
                    while (first < expected.size() && map->pixels[first] == expected[first])
                        ++first;
                    ASSERT_EQ(first, expected.size()) << what << ": first difference at byte " << first << " (pixel " << first / 2 % static_cast<std::size_t>(s.w)
                                                      << ", row " << first / 2 / static_cast<std::size_t>(s.w) << ")";
                }
            }
}

TEST(KernelEdgesReference, MapMatchesThePlainRules) { expectMapsFollowTheRules(); }

TEST(KernelEdgesReference, PlainRowLoopsMatchThePlainRules)
{
    // The seeds start at 1 again in each call, so the plain build sees the same pictures as the
    // test above.
    PlainRowLoops plain;
    expectMapsFollowTheRules();
}

TEST(KernelEdgesReference, TangentTableHoldsTheListedValues)
{
    const std::vector<float> t = tangents();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 0.034921f);
    EXPECT_EQ(t[2], 0.069927f);
    EXPECT_EQ(t[3], 0.105104f);
    EXPECT_EQ(t[43], 14.300666f);
    EXPECT_EQ(t[44], 28.636253f);
}

} // namespace edge_map_reference_test
