/*
 * Checks the 2x resolution synthesis, mostly end to end: a synthetic photo goes through
 * test::Enhance with Options(-99, 99), and the output is compared with plain replication,
 * hand-worked values or another run. The direction classifier is called directly with gradient
 * cells, and the threshold test stops after Init and reads the engine's record and log. Two
 * properties are checked across several inputs: an output value stays within the range of its
 * source neighbourhood, and cutting the photo into bands changes no byte. The last test also turns
 * on denoising and covers tiny, odd and empty photos.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CResSynthFast.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/EngineHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace trux {
namespace {

using ::testing::HasSubstr;
using test::Options;
using test::Photo;

TEST(BNResSynth, ResolutionThresholdsDecideWhetherItIsKept)
{
    struct Case {
        uint32_t render, source;
        bool kept;
    };
    // The cases sit on both sides of each limit. At a render resolution of 300 the source may be
    // at most 133; at 600 and 1200 it may be at most 150, so the limit does not keep growing with
    // the render resolution. A source resolution of 0 is kept.
    for (const Case& c : {Case {300, 133, true}, Case {300, 134, false}, Case {600, 150, true},
                          Case {600, 151, false}, Case {1200, 150, true}, Case {1200, 151, false},
                          Case {600, 0, true}, Case {720, 151, false}}) {
        // Lives for one iteration, so its destructor clears the lookup before the next case
        // installs its own.
        test::ScopedSettings settings(std::map<std::string, std::string> {{"Logging", "010"}});
        std::ostringstream log;
        CBNImpl engine(&log);
        Photo photo = test::MakeFlat(20, 20, 1, 2, 3);
        TBNBitMapInfo info = photo.info();
        // With denoise at -99 the synthesis is the only algorithm that can be counted, so
        // algorithmCount() is exactly 1 or 0 below.
        TBNInitData options = Options(-99, 99);
        options.renderResolution = c.render;
        options.sourceResolution = c.source;
        ASSERT_EQ(engine.Init(photo.pixels.data(), &info, &options), kBNSuccess);
        EXPECT_EQ(engine.algorithmCount(), c.kept ? 1u : 0u) << c.render << " " << c.source;
        EXPECT_THAT(log.str(), HasSubstr(c.kept ? "DetermineScenario: Resolution inside thresholds for ResSynth."
                                                : "DetermineScenario: Resolution outside thresholds for ResSynth."));
        EXPECT_EQ(engine.record().stats->resolutionDecision(), c.kept ? 1 : 0);
    }
}

TEST(BNResSynth, DirectionClasses)
{
    // Negating gx keeps the class and flips the mirror flag: (200, 0) and (-200, 0) are both class
    // 0, (200, 200) and (-200, 200) both class 2.
    struct Case {
        BNGradientCell cell;
        int32_t expected;
        bool mirrored;
    };
    // A vertical step (gx only) is class 0 mirrored; a horizontal one class
    // 4; a diagonal class 2.
    for (const Case& c : {Case {{200, 0}, 0, true}, Case {{-200, 0}, 0, false}, Case {{0, 200}, 4, false},
                          Case {{200, 200}, 2, false}, Case {{-200, 200}, 2, true}, Case {{200, 100}, 1, false}}) {
        // Four equal cells leave no doubt about the direction, and the second argument below is
        // the sum of their strengths.
        const BNGradientCell cells[4] = {c.cell, c.cell, c.cell, c.cell};
        bool mirrored = false;
        EXPECT_EQ(BNResSynthDirectionClass(cells, 4 * c.cell.strength(), mirrored), c.expected)
            << c.cell.gx << "," << c.cell.gy;
        EXPECT_EQ(mirrored, c.mirrored) << c.cell.gx << "," << c.cell.gy;
    }
    // Without any gradient there is no direction to choose, which the classifier reports as -1
    // instead of a class.
    const BNGradientCell none[4] = {};
    bool mirrored = false;
    EXPECT_EQ(BNResSynthDirectionClass(none, 0, mirrored), -1);
}

TEST(BNResSynth, FlatBandsAndIsolatedCornersAreOnlyDoubled)
{
    const Photo flat = test::MakeFlat(40, 30, 12, 200, 99);
    const test::EnhanceResult doubled = test::Enhance(flat, Options(-99, 99));
    ASSERT_EQ(doubled.status, kBNSuccess);
    EXPECT_EQ(doubled.photo.pixels, test::Replicate(flat).pixels);

    // A bright quadrant starts at (6, 6), so source pixel (5, 5) is dark and touches it only
    // diagonally.
    const Photo corner = test::MakeFromFunction(12, 12, [](int32_t x, int32_t y, int rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = x >= 6 && y >= 6 ? 220 : 30;
    });
    const Photo out = test::Enhance(corner, Options(-99, 99)).photo;
    const Photo replicated = test::Replicate(corner);
    // Output pixels 10 and 11 both halve to source pixel 5, so this 2 x 2 block is what (5, 5)
    // turned into. Red alone is enough because the three channels are equal.
    for (int32_t y = 10; y < 12; ++y)  // the pixel diagonally before the corner
        for (int32_t x = 10; x < 12; ++x)
            EXPECT_EQ(out.channel(x, y, 0), replicated.channel(x, y, 0));
}

// A horizontal ramp of slope k: every cell holds gx = 2k, gy = 0, so the
// vertical-edge class 0 applies (mirrored) and each source pixel v becomes
// v - k/2 on the left and v + k/2 on the right, in both output rows.
TEST(BNResSynth, RampFollowsTheVerticalEdgeKernel)
{
    // Here k = 20. The values run from 10 to 230, so nothing is clamped and the slope is the same
    // throughout.
    const Photo ramp = test::MakeFromFunction(12, 6, [](int32_t x, int32_t, int rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = 20 * x + 10;
    });
    const Photo out = test::Enhance(ramp, Options(-99, 99)).photo;
    // Columns 0 and 11 are left out because they lack a neighbour on one side, so the full
    // gradient of 2k does not hold there. For x = 1, v is 30 and output columns 2 and 3 must be 20
    // and 40.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 1; x < 11; ++x) {
            const int v = 20 * x + 10;
            for (int32_t row : {2 * y, 2 * y + 1}) {
                EXPECT_EQ(out.channel(2 * x, row, 1), v - 10) << x << "," << row;
                EXPECT_EQ(out.channel(2 * x + 1, row, 1), v + 10) << x << "," << row;
            }
        }
}

// Every output lies within the range of the source pixel's 3 x 3
// neighbourhood: no overshoot, so no ringing.
void expectNoRinging(const Photo& source, const Photo& out)
{
    // Assumes an output exactly twice the size of the source. A failed ASSERT returns from this
    // helper only, so the calling test goes on after the first bad sample.
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int lo = 255, hi = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        // Halving finds the source pixel behind an output pixel, and clamping
                        // repeats the border pixels, so at a corner the range comes from the 2 x 2
                        // pixels that exist.
                        const int32_t sx = std::clamp(x / 2 + dx, 0, source.width - 1);
                        const int32_t sy = std::clamp(y / 2 + dy, 0, source.height - 1);
                        lo = std::min(lo, source.channel(sx, sy, c));
                        hi = std::max(hi, source.channel(sx, sy, c));
                    }
                ASSERT_GE(out.channel(x, y, c), lo) << x << "," << y;
                ASSERT_LE(out.channel(x, y, c), hi) << x << "," << y;
            }
}

TEST(BNResSynth, BeatsPixelReplicationOnADownsampledPhoto)
{
    // Both sides are even, so halving to 200 x 150 and doubling again gives back 400 x 300, and
    // Psnr compares pixel with pixel. Each channel carries a shape of its own, so edges in red,
    // green and blue lie in different places.
    const Photo original = test::MakeFromFunction(400, 300, [](int32_t x, int32_t y, int rgb[3]) {
        // Slanted edges and a disc: what doubling turns into stairs.
        const double a = 0.35 * x - y + 40, b = x + 0.6 * y - 260;
        const double dx = x - 280, dy = y - 90, r = std::sqrt(dx * dx + dy * dy);
        rgb[0] = a > 0 ? 200 : 40;
        rgb[1] = b > 0 ? 180 : 60;
        rgb[2] = r < 60 ? 230 : 20;
    });
    const Photo small = test::Downsample(original);
    const test::EnhanceResult synthesised = test::Enhance(small, Options(-99, 99));
    ASSERT_EQ(synthesised.status, kBNSuccess);
    const double replication = test::Psnr(original, test::Replicate(small));
    const double synthesis = test::Psnr(original, synthesised.photo);
    // The synthesis must win by at least 0.5 dB here, where slanted edges dominate. The mixed
    // scene below only has to come out better than replication.
    EXPECT_GT(synthesis, replication + 0.5) << synthesis << " vs " << replication;
    expectNoRinging(small, synthesised.photo);

    const Photo scene = test::Downsample(test::MakeScene(500, 360));
    const Photo sceneOut = test::Enhance(scene, Options(-99, 99)).photo;
    EXPECT_GT(test::Psnr(test::MakeScene(500, 360), sceneOut),
              test::Psnr(test::MakeScene(500, 360), test::Replicate(scene)));
    expectNoRinging(scene, sceneOut);
}

TEST(BNResSynth, BandsGiveExactlyTheWholeResult)
{
    // Odd sides and noise make the cut positions matter. 301 rows split into 128 + 128 + 45, into
    // eight bands of 37 plus one of 5, or into 301 single rows.
    const Photo photo = test::AddNoise(test::MakeScene(203, 301), 5, 8);
    const Photo whole = test::Enhance(photo, Options(-99, 99)).photo;
    for (int32_t band : {128, 37, 1}) {
        const test::EnhanceResult banded = test::Enhance(photo, Options(-99, 99), band);
        ASSERT_EQ(banded.status, kBNSuccess);
        // Compares whole pixel buffers. Treating a band's edge as the edge of the photo would show
        // here, since the rows next to a cut need neighbours from outside the rectangle.
        EXPECT_EQ(banded.photo.pixels, whole.pixels) << band;
    }
}

TEST(BNResSynth, KeepsAlphaAndChannelOrderOfEveryFormat)
{
    // The result in the default format is the reference; the other formats must give the same red,
    // green and blue values wherever their bytes are stored.
    const Photo rgb = test::Downsample(test::MakeScene(120, 80));
    const Photo expected = test::Enhance(rgb, Options(-99, 99)).photo;
    for (int32_t format : {kBNFormatBGR, kBNFormatARGB, kBNFormatBGRA}) {
        const int32_t bits = format == kBNFormatBGR ? 24 : 32;
        Photo photo = test::MakeFromFunction(
            rgb.width, rgb.height,
            [&](int32_t x, int32_t y, int out[3]) {
                for (int c = 0; c < 3; ++c)
                    out[c] = rgb.channel(x, y, c);
            },
            bits, format);
        const BNChannelLayout layout = BNLayoutOf(format);
        // MakeFromFunction leaves the alpha bytes at 0, so a distinct pattern is written to show
        // whether they are carried over. The photo is 60 x 40, so x + y stays below 100 and fits a
        // byte.
        if (layout.alpha >= 0)
            for (int32_t y = 0; y < photo.height; ++y)
                for (int32_t x = 0; x < photo.width; ++x)
                    photo.at(x, y)[layout.alpha] = static_cast<uint8_t>(x + y);
        const Photo out = test::Enhance(photo, Options(-99, 99), 16).photo;
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out.channel(x, y, c), expected.channel(x, y, c)) << format;
                if (layout.alpha >= 0) {
                    // Alpha is replicated, not synthesised: output pixel (5, 2) must hold the
                    // alpha of source pixel (2, 1), which is 3.
                    ASSERT_EQ(out.at(x, y)[layout.alpha], static_cast<uint8_t>(x / 2 + y / 2));
                }
            }
    }
}

// Tiny, odd and short inputs through both algorithms: defined results.
TEST(BNEngineBadInput, TinyOddAndShortPhotos)
{
    struct Case {
        int32_t w, h, band;
    };
    // Several heights leave a short last band: 129 rows in bands of 128 end with a single row, and
    // so do 257 rows.
    for (const Case& c : {Case {1, 1, 128}, Case {1, 7, 128}, Case {7, 1, 128}, Case {2, 2, 1}, Case {33, 33, 128},
                          Case {35, 129, 128}, Case {101, 257, 128}, Case {64, 200, 50}, Case {257, 65, 128}}) {
        const Photo photo = test::AddNoise(test::MakeScene(c.w, c.h), 8, 3);
        // Denoising is requested in both runs; 99 adds the doubling and -99 leaves the size
        // unchanged.
        for (int32_t resSynth : {99, -99}) {
            const test::EnhanceResult result = test::Enhance(photo, Options(1, resSynth), c.band);
            ASSERT_EQ(result.status, kBNSuccess) << c.w << "x" << c.h;
            const int32_t scale = resSynth == 99 ? 2 : 1;
            EXPECT_EQ(result.photo.width, c.w * scale);
            EXPECT_EQ(result.photo.height, c.h * scale);
        }
    }
    // Zero width or height: Init succeeds, but there is no rectangle to ask for.
    for (auto [w, h] : {std::pair {0, 10}, std::pair {10, 0}, std::pair {0, 0}}) {
        // The pixel buffer holds one byte even for an empty photo, so Init still gets a non-null
        // pointer.
        Photo empty(w, h);
        std::ostringstream log;
        CBNImpl engine(&log);
        TBNBitMapInfo info = empty.info();
        TBNInitData options = Options(1, 99);
        EXPECT_EQ(engine.Init(empty.pixels.data(), &info, &options), kBNSuccess);
        // The rectangle is at least 1 x 1 and therefore well formed, but it reaches outside the
        // empty photo. The size query accepts it; only the request for pixels fails.
        BNRect rect {0, 0, std::max(w, 1), std::max(h, 1)};
        int32_t extra;
        TBNBitMapInfo result, written;
        ASSERT_EQ(engine.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNSuccess);
        // The extra byte keeps data() non-null when imageSize is 0, so the error cannot come from
        // a missing output buffer.
        std::vector<uint8_t> out(result.imageSize + 1);
        EXPECT_EQ(engine.GetEnhancedRect(&rect, &result, out.data(), &written), kBNBadArgument);
    }
}

}  // namespace
}  // namespace trux
