/*
 * Plants a known amount of Gaussian noise in synthetic photos, then checks what denoise estimates,
 * which of its two parts it turns on, and what it does to the pixels. Estimation is the direct
 * route: its constructor runs DetermineScenario on the whole photo, and enhance then applies that
 * stored result to a band, so estimating comes first. Other tests go through a complete engine to
 * check image quality, separation between engines and threads, and noise-free input. Log text
 * serves as evidence where a decision leaves no other trace.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNDenoise.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/EngineHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace trux {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::Options;
using test::Photo;

// A denoise algorithm with its own core and record, estimated on a photo.
struct Estimation {
    // Declaration order matters: core takes the address of log, and the Logging setting must be in
    // place before core is constructed. Reverse destruction also keeps log alive until core is
    // gone.
    std::ostringstream log;
    test::ScopedSettings settings {std::map<std::string, std::string> {{"Logging", "010"}}};
    CBNCore core {&log};
    BNEngineRecord record;
    CBNDenoise denoise {core, record};
    int32_t answer = 0;

    explicit Estimation(const Photo& photo)
    {
        TBNBitMapInfo info = photo.info();
        // Wrap takes a writable pointer, hence the cast. Estimation must leave these pixels alone,
        // because tests later compare output against the same photo.
        auto image = CBNImage::Wrap(info, const_cast<uint8_t*>(photo.pixels.data()));
        answer = denoise.DetermineScenario(*image);
    }

    // Runs Enhance in place on a copy of `band`.
    Photo enhance(const Photo& band)
    {
        // The copy is both source and destination of Enhance, which keeps the caller's band intact
        // for comparison.
        Photo out = band;
        auto image = CBNImage::Wrap(out.info(), out.pixels.data());
        EXPECT_EQ(denoise.Enhance(*image, *image), kBNSuccess);
        return out;
    }
};

TEST(BNDenoiseEstimation, FlatPhotoHasNoNoiseAndDropsDenoise)
{
    Estimation e(test::MakeFlat(200, 150, 120, 120, 120));
    EXPECT_EQ(e.answer, 0);
    EXPECT_EQ(e.denoise.mode(), kBNOff);
    EXPECT_FALSE(e.denoise.chromaOn());
    EXPECT_FALSE(e.denoise.luminanceOn());
    for (const BNDenoiseChannel* channel : {&e.denoise.channelY(), &e.denoise.channelCb(), &e.denoise.channelCr()}) {
        for (int32_t i = 0; i < channel->bins; ++i) {
            EXPECT_EQ(channel->noise[static_cast<size_t>(i)], 0);
            EXPECT_NE(channel->status[static_cast<size_t>(i)], kBNNoiseGood);
        }
        // With nothing measured the model table stays all zero, and Variance must still return a
        // finite number rather than NaN or infinity.
        for (float v : channel->model.table)
            EXPECT_EQ(v, 0);
        EXPECT_TRUE(std::isfinite(channel->model.Variance(128)));
    }
    EXPECT_THAT(e.log.str(), HasSubstr("Denoise decides not to run based on the noise estimation"));
}

TEST(BNDenoiseEstimation, BrightnessTableBySize)
{
    struct Case {
        int32_t w, h, bins, yScale, chromaScale;
    };
    // Neighbouring cases sit on both sides of a step: width 103 gives 2 bins and 104 gives 3,
    // while width 1999 samples chroma at scale 2 and 2000 at scale 4.
    for (const Case& c : {Case {33, 33, 2, 1, 2}, Case {103, 500, 2, 1, 2}, Case {104, 500, 3, 1, 2},
                          Case {400, 400, 4, 1, 2}, Case {1999, 3000, 5, 2, 2}, Case {2000, 3000, 5, 2, 4}}) {
        Estimation e(test::MakeFlat(c.w, c.h, 100, 100, 100));
        EXPECT_EQ(e.denoise.channelY().bins, c.bins) << c.w << "x" << c.h;
        EXPECT_EQ(e.denoise.channelCb().bins, c.bins);
        EXPECT_EQ(e.denoise.channelY().samplingScale, c.yScale);
        EXPECT_EQ(e.denoise.channelCr().samplingScale, c.chromaScale);
    }
    // A side of exactly 32 is already refused, while 33 in the table above is estimated. The added
    // noise ensures that the zero answer comes from the size and not from a flat photo.
    Estimation tooSmall(test::AddNoise(test::MakeFlat(32, 1000, 100, 100, 100), 8, 1));
    EXPECT_EQ(tooSmall.answer, 0);
    EXPECT_THAT(tooSmall.log.str(),
                HasSubstr("Denoise algorithm won't run if either Width or Height is smaller than 32 pixels "));
}

// Gaussian noise of sigma on each channel shows in the fast luminance with
// 0.685 sigma, in Cb with 0.623 sigma and in Cr with 0.657 sigma.
TEST(BNDenoiseEstimation, EstimatesKnownNoiseWithinFifteenPercent)
{
    const Photo clean = test::MakeScene(600, 400);
    for (double sigma : {4.0, 6.0, 10.0}) {
        Estimation e(test::AddNoise(clean, sigma, 11));
        // Fast luminance weighs red, green and blue by 64, 160 and 32 out of 256, so independent
        // noise combines to sqrt(0.25² + 0.625² + 0.125²) = 0.6847 of sigma. At sigma 10 the
        // luminance estimate must therefore fall between about 5.82 and 7.87.
        const std::pair<const BNDenoiseChannel*, double> expected[] = {{&e.denoise.channelY(), 0.6847 * sigma},
                                                                       {&e.denoise.channelCb(), 0.6229 * sigma},
                                                                       {&e.denoise.channelCr(), 0.6567 * sigma}};
        for (const auto& [channel, truth] : expected) {
            // Bins without a good status promise nothing and are skipped. Counting the good ones
            // stops the loop from passing with nothing checked.
            int good = 0;
            for (int32_t i = 0; i < channel->bins; ++i) {
                if (channel->status[static_cast<size_t>(i)] != kBNNoiseGood)
                    continue;
                ++good;
                EXPECT_NEAR(channel->noise[static_cast<size_t>(i)], truth, 0.15 * truth) << "sigma " << sigma;
            }
            EXPECT_GE(good, 2);
            // The reference is stored squared, so its root is compared with the planted noise.
            EXPECT_NEAR(std::sqrt(channel->referenceSquaredNoise), truth, 0.15 * truth);
        }
        EXPECT_EQ(e.answer, 1);
        EXPECT_TRUE(e.denoise.chromaOn());
    }
}

TEST(BNDenoise, RaisesPsnrOfANoisyPhotoWholeAndInBands)
{
    const Photo clean = test::MakeScene(600, 400);
    struct Case {
        double sigma;
        bool sameOnAllChannels;
    };
    // The last case adds the same noise to all three channels, which puts it in luminance instead
    // of chroma.
    for (const Case& c : {Case {6, false}, Case {10, false}, Case {6, true}}) {
        const Photo noisy = test::AddNoise(clean, c.sigma, 5, c.sameOnAllChannels);
        const double before = test::Psnr(clean, noisy);
        for (int32_t band : {0, 128}) {
            const test::EnhanceResult result = test::Enhance(noisy, Options(1, -99), band);
            ASSERT_EQ(result.status, kBNSuccess);
            // Returning the photo untouched would give a gain of zero, so the 0.3 margin demands a
            // real improvement.
            EXPECT_GT(test::Psnr(clean, result.photo), before + 0.3) << c.sigma << " band " << band;
        }
    }
}

TEST(BNDenoise, LuminanceChangeIsTheSameOnEveryChannel)
{
    const Photo clean = test::MakeFlat(300, 200, 90, 120, 150);
    // Equal noise on red, green and blue shifts a pixel along the grey axis and cancels out in Cb
    // and Cr, so only luminance denoise should turn on.
    const Photo noisy = test::AddNoise(clean, 6, 9, true);
    Estimation e(noisy);
    ASSERT_TRUE(e.denoise.luminanceOn());
    ASSERT_FALSE(e.denoise.chromaOn());
    const Photo out = e.enhance(noisy);
    int changed = 0;
    for (int32_t y = 0; y < noisy.height; ++y)
        for (int32_t x = 0; x < noisy.width; ++x) {
            const int dr = out.channel(x, y, 0) - noisy.channel(x, y, 0);
            const int dg = out.channel(x, y, 1) - noisy.channel(x, y, 1);
            const int db = out.channel(x, y, 2) - noisy.channel(x, y, 2);
            changed += dr != 0;
            // A channel at 0 or 255 may have been cut off there, which breaks the equality for a
            // legitimate reason, so such pixels are not compared.
            bool clipped = false;
            for (int ch = 0; ch < 3; ++ch)
                clipped |= out.channel(x, y, ch) == 0 || out.channel(x, y, ch) == 255;
            if (!clipped) {
                EXPECT_EQ(dr, dg);
                EXPECT_EQ(dr, db);
            }
        }
    // At least a quarter of the 60,000 pixels must move; otherwise unchanged output would satisfy
    // the equal-difference checks.
    EXPECT_GT(changed, noisy.width * noisy.height / 4);
}

TEST(BNDenoise, ChromaOnlyLeavesTheLastOddColumnAndKeepsBlackOffZero)
{
    // Chroma noise, no luminance noise: chroma denoise alone.
    const Photo clean = test::MakeScene(301, 200);
    const Photo noisy = test::AddNoise(clean, 4, 21);
    Estimation e(noisy);
    ASSERT_TRUE(e.denoise.chromaOn());
    ASSERT_FALSE(e.denoise.luminanceOn());
    // Width 301 is odd, and its last column, 300, must come out exactly as it went in. The later
    // inequality proves that the rest was processed.
    const Photo out = e.enhance(noisy);
    for (int32_t y = 0; y < noisy.height; ++y)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out.channel(300, y, c), noisy.channel(300, y, c));
    EXPECT_NE(out.pixels, noisy.pixels);
    // The last column is left out because it is carried over from the input and could already hold
    // black.
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width - 1; ++x)
            EXPECT_FALSE(out.channel(x, y, 0) == 0 && out.channel(x, y, 1) == 0 && out.channel(x, y, 2) == 0);
}

TEST(BNDenoise, BandSizesChooseTheLevels)
{
    // The estimate from this 300 by 300 photo stays in force for the bands below, so only band
    // height decides what runs.
    Estimation e(test::AddNoise(test::MakeFlat(300, 300, 90, 120, 150), 8, 4));
    ASSERT_TRUE(e.denoise.luminanceOn());
    e.log.str("");
    // Forty rows are too few for luminance denoise, whose level drops to 0, while 64 rows keep it
    // running. Clearing the log before each call ties the text to that band.
    e.enhance(test::AddNoise(test::MakeFlat(300, 40, 90, 120, 150), 8, 5));
    EXPECT_THAT(e.log.str(), HasSubstr("Lum Denoise decides not to run because the obelisk level becomes 0"));
    e.log.str("");
    e.enhance(test::AddNoise(test::MakeFlat(300, 64, 90, 120, 150), 8, 5));
    EXPECT_THAT(e.log.str(), Not(HasSubstr("obelisk")));
    e.log.str("");
    // A 32-row band is declined in the log, yet Enhance still reports success, as the helper
    // checks.
    e.enhance(test::MakeFlat(300, 32, 90, 120, 150));
    EXPECT_THAT(e.log.str(), HasSubstr("smaller than 32 pixels"));
}

TEST(BNDenoise, MedianSwitchesBelongToTheirEngine)
{
    const Photo noisy = test::AddNoise(test::MakeScene(300, 200), 8, 3);
    std::ostringstream sink;
    // Both engines get the same Init, but only the first processes a rectangle. If the switches
    // were shared state, the second engine's would change too.
    CBNImpl first(&sink), second(&sink);
    TBNBitMapInfo info = noisy.info();
    TBNInitData options = Options(1, -99);
    ASSERT_EQ(first.Init(noisy.pixels.data(), &info, &options), kBNSuccess);
    ASSERT_EQ(second.Init(noisy.pixels.data(), &info, &options), kBNSuccess);
    BNRect rect {0, 0, 300, 200};
    int32_t extra;
    TBNBitMapInfo result, written;
    ASSERT_EQ(first.GetEnhancedRectInfo(&rect, &info, &extra, &result), kBNSuccess);
    std::vector<uint8_t> out(result.imageSize);
    ASSERT_EQ(first.GetEnhancedRect(&rect, &result, out.data(), &written), kBNSuccess);
    EXPECT_FALSE(first.record().medianSwitches.level[0]);  // a band under 1800 pixels
    EXPECT_TRUE(second.record().medianSwitches.level[0]);
}

TEST(BNDenoise, EnginesOnTwoThreadsMatchOneAtATime)
{
    const Photo a = test::AddNoise(test::MakeScene(400, 300), 7, 1);
    const Photo b = test::AddNoise(test::MakeScene(300, 400), 9, 2);
    // Reference results are made one at a time before any thread starts. The two jobs differ in
    // size, options and band, so mixed-up state would show in the pixels.
    const Photo expectedA = test::Enhance(a, Options(1, 99), 128).photo;
    const Photo expectedB = test::Enhance(b, Options(1, -99), 100).photo;
    // Thread interleaving varies from run to run, so several rounds raise the chance of exposing
    // shared state. Each thread writes only its own photo, read after both joins.
    for (int round = 0; round < 3; ++round) {
        Photo gotA, gotB;
        std::thread ta([&] { gotA = test::Enhance(a, Options(1, 99), 128).photo; });
        std::thread tb([&] { gotB = test::Enhance(b, Options(1, -99), 100).photo; });
        ta.join();
        tb.join();
        EXPECT_EQ(gotA.pixels, expectedA.pixels);
        EXPECT_EQ(gotB.pixels, expectedB.pixels);
    }
}

}  // namespace
}  // namespace trux

namespace trux {
namespace {

TEST(BNDenoise, FlatPhotoPassesThroughUnchanged)
{
    for (int32_t format : {kBNFormatRGB, kBNFormatBGRA}) {
        // Depth follows format because Init refuses RGB at 32 bits. Black is the telling colour:
        // chroma denoise is expected to leave no 0,0,0 pixel, so zeros that survive show it did
        // not run.
        const Photo flat = test::MakeFlat(300, 260, 0, 0, 0, format == kBNFormatRGB ? 24 : 32, format);
        const test::EnhanceResult result = test::Enhance(flat, Options(1, -99), 128);
        ASSERT_EQ(result.status, kBNSuccess);
        EXPECT_EQ(result.photo.pixels, flat.pixels);
    }
}

}  // namespace
}  // namespace trux
