// The engine-backed enhancer and its engine runs: bands denoised in place
// only when the engine's answer fits, small photos enlarged, settings read
// from the information dictionary, the user's switch.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBrenta.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/TRUXEngineImageEnhancer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/RGBBitmap.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace trux_engine_enhancer_test {

// A flat band, 4 bytes a pixel alpha first, with seeded noise on the colours.
struct NoisyBand {
    // The buffer starts as zeros and the loop fills just `width` pixels of a row, so padding bytes
    // in a longer row stay 0.
    NoisyBand(int width, int height, std::size_t bytesPerRow)
        : width(width)
        , height(height)
        , bytesPerRow(bytesPerRow)
        , bytes(bytesPerRow * static_cast<std::size_t>(height), 0)
    {
        // The fixed seed gives the same noise each time with a given standard library, so the
        // thresholds in the tests do not waver.
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 8);
        const int flat[3] = { 90, 120, 150 };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Row start plus four bytes a pixel: with rows of 1200 bytes, the pixel at x 2, y
                // 1 starts at byte 1208.
                std::uint8_t* pixel = &bytes[static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4];
                pixel[0] = 0xFF;
                // Channel 0 is the alpha set above, so colour c takes its level from flat[c - 1].
                // The clamp keeps a rare far-out value from wrapping round in the cast to a byte.
                for (int c = 1; c < 4; ++c)
                    pixel[c] = static_cast<std::uint8_t>(std::clamp(flat[c - 1] + std::lround(noise(random)), 0L, 255L));
            }
    }
    // The band points into this object's own bytes: processing it changes them, and it must not be
    // used after the object is gone.
    TRUXEnhancerBand band(std::uint32_t alphaInfo = kGBBNAlphaPremultipliedFirst)
    {
        return { bytes.data(), bytes.size(), width, height, bytesPerRow, alphaInfo };
    }
    // Mean absolute difference of the green channel from its mean.
    double spread() const
    {
        // Byte 2 of a pixel is green when alpha comes first. The first pass finds the mean that
        // the second pass measures against.
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sum += bytes[static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4 + 2];
        const double mean = sum / (width * height);
        double spread = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                spread += std::abs(bytes[static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4 + 2] - mean);
        return spread / (width * height);
    }

    int width;
    int height;
    std::size_t bytesPerRow;
    std::vector<std::uint8_t> bytes;
};

TEST(TRUXEngineImageEnhancer, DenoisesABandInPlace)
{
    // Rows are exactly 300 times 4 bytes, since an answer with another row length would not be
    // copied back.
    NoisyBand noisy(300, 128, 300 * 4);
    const double before = noisy.spread();
    TRUXEngineImageEnhancer(true).processBand(noisy.band());
    // Noise with a standard deviation of 8 has a mean absolute difference of about 6.4, so the
    // result has to fall to about 5.1 or less.
    EXPECT_LT(noisy.spread(), before * 0.8);
}

// The rasterizer's band as it lends it: X, R, G, B pixels.
class Band : public TRUXRasterData {
public:
    // Keeps a reference, so the pixels must outlive the band, and what the enhancer writes shows
    // up in them directly.
    explicit Band(NoisyBand& pixels)
        : m_pixels(pixels)
    {
    }
    // The rectangle is ignored and the start of the pixels handed out; processData itself goes
    // through data().
    TRUXRasterBytes dataForRect(const platform::Rect&) override { return { m_pixels.bytes.data(), {} }; }
    platform::Size size() const override { return { static_cast<double>(m_pixels.width), static_cast<double>(m_pixels.height) }; }
    std::size_t bytesPerRow() const override { return m_pixels.bytesPerRow; }
    std::uint8_t* data() override { return m_pixels.bytes.data(); }

private:
    NoisyBand& m_pixels;
};

TEST(TRUXEngineImageEnhancer, TheRasterizersBandsAreDenoisedWhileEnabled)
{
    NoisyBand noisy(300, 128, 300 * 4);
    // A copy taken before any processing, so the disabled enhancer can be held to leaving each
    // byte as it was. The enabled one then works on the same untouched noise.
    const std::vector<std::uint8_t> original = noisy.bytes;
    Band band(noisy);
    TRUXEngineImageEnhancer(false).processData(band);
    EXPECT_EQ(noisy.bytes, original);
    const double before = noisy.spread();
    TRUXEngineImageEnhancer(true).processData(band);
    EXPECT_LT(noisy.spread(), before * 0.8);
}

TEST(TRUXEngineImageEnhancer, AnAnswerThatDoesNotFitTheBandLeavesItAsRendered)
{
    // A band that should come through unchanged, described by its row length, its alpha-info code
    // and how many bytes its stated length falls short.
    struct Case {
        const char* what;
        std::size_t bytesPerRow;
        std::uint32_t alphaInfo;
        std::size_t shortenBy;
    };
    const Case cases[] = {
        // The engine declines the layout: nothing comes back.
        { "unknown alpha layout", 256 * 4, 7, 0 },
        // The engine writes tight rows: another row length than the band's.
        { "padded rows", 256 * 4 + 64, kGBBNAlphaPremultipliedFirst, 0 },
        // The band's buffer is shorter than what came back.
        { "short buffer", 256 * 4, kGBBNAlphaPremultipliedFirst, 1 },
    };
    for (const Case& c : cases) {
        NoisyBand noisy(256, 128, c.bytesPerRow);
        const std::vector<std::uint8_t> original = noisy.bytes;
        TRUXEnhancerBand band = noisy.band(c.alphaInfo);
        // Just the stated length shrinks; the memory behind it stays whole. The last case says
        // 131071 bytes where the answer has 256 * 128 * 4 = 131072, so the copy must not take
        // place.
        band.length -= c.shortenBy;
        TRUXEngineImageEnhancer(true).processBand(band);
        // The whole buffer is compared, padding included.
        EXPECT_EQ(noisy.bytes, original) << c.what;
    }
}

// Uses alpha-info code 7, which gives the record no colour format, so the engine turns the image
// down when it is initialised.
TEST(GBBrenta, AnImageTheEngineDeclinesPassesThrough)
{
    const auto configuration = GBBNConfiguration::defaultConfiguration();
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 100);
    auto run = GBBrenta::create(*configuration, std::make_unique<GBBNBitmapInfo>(16, 16, 7, 64), pixels.data());
    // Declining is not a failure to create: there is a run, and it says that it will not process
    // data.
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->willProcessData());
    // create has already deleted the engine, and the pointer is null so that the destructor leaves
    // it alone.
    EXPECT_EQ(run->impl(), nullptr);
    std::unique_ptr<GBBNBitmapInfo> written;
    EXPECT_EQ(run->processedDataForRect({ 0, 0, 16, 16 }, &written), nullptr);
    // `written` is set just when a rectangle succeeds, so here it keeps the null it started with.
    EXPECT_FALSE(written);
    EXPECT_NE(run->description().find("will process data: NO"), std::string::npos);
}

// Follows one run's buffer through a full rectangle, a smaller one and two direct requests.
TEST(GBBrenta, TheOutputBufferIsReusedAndOnlyGrows)
{
    const auto configuration = GBBNConfiguration::defaultConfiguration();
    NoisyBand noisy(64, 64, 64 * 4);
    auto run = GBBrenta::create(*configuration, std::make_unique<GBBNBitmapInfo>(64, 64, 2, 64 * 4), noisy.bytes.data());
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->willProcessData());
    std::unique_ptr<GBBNBitmapInfo> written;
    const std::vector<std::uint8_t>* whole = run->processedDataForRect({ 0, 0, 64, 64 }, &written);
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width(), 64);
    EXPECT_EQ(written->height(), 64);
    // This comes from the bitmap information the run was made with, as the engine's record has no
    // place for it.
    EXPECT_EQ(written->alphaInfo(), 2u);
    EXPECT_EQ(whole->size(), 64u * 64 * 4);
    // A smaller rectangle writes into the same, longer buffer.
    const std::vector<std::uint8_t>* part = run->processedDataForRect({ 0, 0, 16, 8 }, nullptr);
    // The same vector comes back, so the earlier answer `whole` now starts with the new pixels.
    // The small result needs 16 * 8 * 4 = 512 bytes, but the size stays at 16384.
    ASSERT_EQ(part, whole);
    EXPECT_EQ(part->size(), 64u * 64 * 4);
    EXPECT_EQ(run->cachedOutputDataWithLength(10).size(), 64u * 64 * 4);
    // Five bytes more than it holds makes it grow, to 16389.
    EXPECT_EQ(run->cachedOutputDataWithLength(64 * 64 * 4 + 5).size(), 64u * 64 * 4 + 5);
}

TEST(TRUXEngineImageEnhancer, EnlargesASmallPhotoOrHandsItBack)
{
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    // A repeatable pattern that is not flat: 0, 37, 74 and so on up to 222, then 259 wraps to 8.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i * 37) % 251);
    const platform::ImageRef photo = platform::imageFromRGB(40, 30, rgb.data());
    TRUXEngineImageEnhancer enhancer(true);
    const platform::ImageRef enlarged = enhancer.newScaledImageForImage(photo);
    ASSERT_TRUE(enlarged);
    // Resolution synthesis doubles each side.
    EXPECT_EQ(enlarged->pixelWidth(), 80);
    EXPECT_EQ(enlarged->pixelHeight(), 60);

    const platform::ImageRef empty = platform::Image::blank(0, 0);
    // A photo without pixels comes back as the same object, and null comes back as null; neither
    // gets as far as an engine run.
    EXPECT_EQ(enhancer.newScaledImageForImage(empty), empty);
    EXPECT_EQ(enhancer.newScaledImageForImage(nullptr), nullptr);
}

// A container and resources folder of the test's own.
class ScratchFolders {
public:
    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    ScratchFolders()
        : m_root(std::filesystem::path(::testing::TempDir()) / ("trux-enhancer-" + std::to_string(::getpid())))
    {
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "container");
        std::filesystem::create_directories(m_root / "resources");
        platform::Container::setRoot((m_root / "container").string());
        // The defaults are reset after the container root has moved, not before.
        platform::UserDefaults::resetStandardUserDefaults();
        // The value is copied because a later change to the environment may invalidate the pointer
        // getenv returned. When the variable was not set, `m_oldResources` stays empty and the
        // destructor unsets it again.
        if (const char* old = std::getenv("STEWARD_RESOURCES"))
            m_oldResources = old;
    }
    ~ScratchFolders()
    {
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
        if (m_oldResources)
            platform::environment::set("STEWARD_RESOURCES", m_oldResources->c_str());
        else
            platform::environment::unset("STEWARD_RESOURCES");
        // The bundle is reset once the environment variable is back to what it was, and the
        // folders are deleted last, when nothing set here points to them.
        platform::Bundle::resetMainBundleForTesting();
        std::filesystem::remove_all(m_root);
    }
    // Takes ready-made key and string elements and wraps them in a complete property list.
    void useInfoDictionary(const std::string& entries)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the bundle is reset below.
        std::ofstream((m_root / "resources" / "Info.plist").string())
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" << entries
            << "</dict>\n</plist>\n";
        // The variable has to point to the new folder before the reset, so that the next main
        // bundle is looked up there.
        platform::environment::set("STEWARD_RESOURCES", (m_root / "resources").string().c_str());
        platform::Bundle::resetMainBundleForTesting();
    }

private:
    std::filesystem::path m_root;
    std::optional<std::string> m_oldResources;
};

TEST(TRUXEngineImageEnhancer, TheUsersSwitchDecidesWhetherANewEnhancerIsOn)
{
    struct Case {
        // Empty means that the key is never written, which is the state before the user has
        // touched the switch.
        std::optional<bool> stored;
        bool enabled;
    };
    for (const Case& c : { Case { std::nullopt, true }, Case { true, true }, Case { false, false } }) {
        // Made anew in each round, so a value stored for one case cannot reach the next.
        ScratchFolders folders;
        if (c.stored)
            platform::UserDefaults::standardUserDefaults()->setBool(*c.stored, "enhancement_enabled");
        const auto enhancer = TRUXEngineImageEnhancer::make();
        EXPECT_EQ(enhancer->isEnabled(), c.enabled);
        EXPECT_NE(enhancer->description().find(c.enabled ? "{ enabled: YES }" : "{ enabled: NO }"), std::string::npos);
    }
}

// Works although the lookup was installed at load, before this property list existed, because it
// asks the main bundle again on each read.
TEST(TRUXEngineSettings, TheInformationDictionaryReachesTheEngine)
{
    ScratchFolders folders;
    folders.useInfoDictionary("<key>Logging</key><string>010</string>\n"
                              "<key>SelectAlgorithm</key><string>3201</string>\n");
    NoisyBand noisy(32, 16, 32 * 4);
    ::testing::internal::CaptureStderr();
    {
        // The inner scope ends the run before the capture stops, so whatever the engine logs up to
        // its deletion is in the text.
        const auto configuration = GBBNConfiguration::defaultConfiguration();
        auto run = GBBrenta::create(*configuration, std::make_unique<GBBNBitmapInfo>(32, 16, 2, 32 * 4), noisy.bytes.data());
        ASSERT_TRUE(run);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Both values must appear in the log exactly as the property list has them, leading zero
    // included; the log is streamed so a failure shows it whole.
    EXPECT_NE(log.find("Debug Flags: 010\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Algorithm Flags:3201\n"), std::string::npos) << log;
}

} // namespace trux_engine_enhancer_test
