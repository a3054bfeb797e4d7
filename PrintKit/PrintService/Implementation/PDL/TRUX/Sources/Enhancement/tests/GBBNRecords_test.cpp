// The engine's option and bitmap records as the wrappers fill them.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNBitmapInfo.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNConfiguration.h"

#include <string>

namespace gbbn_records_test {

// The description without its "<class> <address>" head.
std::string body(const std::string& description)
{
    // The head holds an address that changes from run to run, so the tests compare what follows
    // the first newline. Text without a newline comes back whole.
    const auto at = description.find('\n');
    return at == std::string::npos ? description : description.substr(at + 1);
}

// Pins the defaults field by field, then the text made from them.
TEST(GBBNConfiguration, ANewConfigurationHoldsTheApplicationDefaults)
{
    const auto configuration = GBBNConfiguration::defaultConfiguration();
    ASSERT_TRUE(configuration);
    const trux::TBNInitData& d = *configuration->initData();
    EXPECT_EQ(d.structSize, 48u);
    EXPECT_EQ(d.renderResolution, 300u);
    EXPECT_EQ(d.sourceResolution, 300u);
    EXPECT_EQ(d.printQuality, 0);
    // In these records 99 is the value that switching an algorithm on writes and -99 the value
    // that switching it off writes, as the cases of the next test show. By default denoise alone
    // is at 99.
    EXPECT_EQ(d.ace, -99);
    EXPECT_EQ(d.lace, -99);
    EXPECT_EQ(d.freSharpening, -99);
    EXPECT_EQ(d.freSmoothing, -99);
    EXPECT_EQ(d.resSynth, -99);
    EXPECT_EQ(d.denoise, 99);
    EXPECT_EQ(d.compress, 0);
    EXPECT_EQ(d.completeImage, 0);
    EXPECT_EQ(d.treatAsGrayscale, 0);
    EXPECT_EQ(d.runRedEye, 0);
    EXPECT_EQ(d.statsVariant, 0);
    // The whole text is compared, tabs and line breaks included, so a change to the wording or
    // order of the description has to be made here too.
    EXPECT_EQ(body(configuration->description()),
        "{\n\toutput resolution: 300 dpi,\n\tinput resolution: 300 dpi,\n\tprint quality: 0,\n\t"
        "denoise enabled: YES,\n\tscaling enabled: NO\n}");
}

TEST(GBBNConfiguration, SwitchingAlgorithmsSetsTheirResolutionsOnlyWhenOn)
{
    // One call on a fresh configuration and the four fields expected after it. The algorithm that
    // is not switched keeps its default: denoise stays 99 in both scaling cases, and resSynth
    // stays -99 in both denoise cases.
    struct Case {
        bool denoise;       // true: setDenoiseEnabled, false: setScalingEnabled
        bool on;
        std::uint32_t render, source;
        std::int32_t denoiseValue, resSynthValue;
    };
    // Each starts from a configuration whose resolutions were changed to
    // 600 from 150, so "left alone" is visible.
    const Case cases[] = {
        { true, true, 300, 300, 99, -99 },
        { true, false, 600, 150, -99, -99 },
        { false, true, 300, 72, 99, 99 },
        { false, false, 600, 150, 99, -99 },
    };
    for (const Case& c : cases) {
        GBBNConfiguration configuration;
        // Written straight into the record, past the setters, after the constructor has put in 300
        // from 300.
        configuration.initData()->renderResolution = 600;
        configuration.initData()->sourceResolution = 150;
        if (c.denoise)
            configuration.setDenoiseEnabled(c.on);
        else
            configuration.setScalingEnabled(c.on);
        const trux::TBNInitData& d = *configuration.initData();
        // The two flags are streamed so that a failure shows which case it came from.
        EXPECT_EQ(d.renderResolution, c.render) << c.denoise << c.on;
        EXPECT_EQ(d.sourceResolution, c.source) << c.denoise << c.on;
        EXPECT_EQ(d.denoise, c.denoiseValue) << c.denoise << c.on;
        EXPECT_EQ(d.resSynth, c.resSynthValue) << c.denoise << c.on;
        // The getters must agree with the record: -99 reads as off.
        EXPECT_EQ(configuration.isDenoiseEnabled(), c.denoiseValue != -99);
        EXPECT_EQ(configuration.isScalingEnabled(), c.resSynthValue != -99);
    }
}

TEST(GBBNBitmapInfo, TheAlphaInfoCodeDecidesThePixelLayout)
{
    // An alpha-info code and the pixel size, colour format and byte order the record should get
    // from it.
    struct Case {
        std::uint32_t alphaInfo;
        int bitsPerPixel;
        std::int32_t colorFormat, byteOrder;
    };
    // Code 0 is the 24-bit layout without alpha. Codes 1, 3 and 5 share one 32-bit layout and 2, 4
    // and 6 the other. 7 and 31 have no layout, so they get 0 bits and format -1.
    const Case cases[] = {
        { 0, 24, 1, 2 }, { 1, 32, 3, 1 }, { 2, 32, 2, 2 }, { 3, 32, 3, 1 }, { 4, 32, 2, 2 },
        { 5, 32, 3, 1 }, { 6, 32, 2, 2 }, { 7, 0, -1, 2 }, { 31, 0, -1, 2 },
    };
    for (const Case& c : cases) {
        // The row length is given outright, so it does not depend on the pixel size, which is 0
        // for the unknown codes.
        const GBBNBitmapInfo info(10, 4, c.alphaInfo, 40);
        EXPECT_EQ(info.bitsPerPixel(), c.bitsPerPixel) << c.alphaInfo;
        EXPECT_EQ(info.record()->colorFormat, c.colorFormat) << c.alphaInfo;
        EXPECT_EQ(info.record()->byteOrder, c.byteOrder) << c.alphaInfo;
        // The code is kept as passed even when it stands for no known layout.
        EXPECT_EQ(info.alphaInfo(), c.alphaInfo);
        EXPECT_EQ(info.record()->structSize, 32u);
    }
}

TEST(GBBNBitmapInfo, SizesAndRowLengths)
{
    const GBBNBitmapInfo band(2400, 128, 2, 9600);
    EXPECT_EQ(band.width(), 2400);
    EXPECT_EQ(band.height(), 128);
    EXPECT_EQ(band.bitsPerPixel(), 32);
    EXPECT_EQ(band.record()->colorFormat, 2);
    EXPECT_EQ(band.record()->byteOrder, 2);
    // 9600 bytes a row times 128 rows.
    EXPECT_EQ(band.imageSize(), 1228800u);
    EXPECT_EQ(body(band.description()),
        "{\n\twidth: 2400,\n\theight: 128,\n\tbits per pixel: 32,\n\tbytes per row: 9600,\n\timage size: 1228800,\n\t"
        "color format: ARGB32,\n\tbytes order: little endian\n}");

    // Without a row length it is worked out from the width and the pixel size: 100 pixels of 3
    // bytes give 300, and 100 of 4 bytes give 400 for code 6 below.
    const GBBNBitmapInfo rgb(100, 10, 0);
    EXPECT_EQ(rgb.bytesPerRow(), 300u);
    EXPECT_EQ(rgb.bitsPerPixel(), 24);
    EXPECT_EQ(rgb.record()->colorFormat, 1);
    EXPECT_EQ(GBBNBitmapInfo(100, 10, 6).bytesPerRow(), 400u);
    // Fractional sizes are truncated; the image size uses the height as given.
    const GBBNBitmapInfo fractional(10.9, 2.5, 0, 33);
    EXPECT_EQ(fractional.width(), 10);
    EXPECT_EQ(fractional.height(), 2);
    // 33 times 2.5 is 82.5, cut to 82; using the truncated height of 2 would give 66.
    EXPECT_EQ(fractional.imageSize(), 82u);
    // The row length likewise uses the width as given: 1.5 times 3 bytes is 4.5, cut to 4, where a
    // truncated width would give 3.
    EXPECT_EQ(GBBNBitmapInfo(1.5, 1, 0).bytesPerRow(), 4u);

    // An empty record still carries its structSize, but it has no colour format, so the
    // description leaves that entry blank and calls the byte order native.
    const auto empty = GBBNBitmapInfo::bitmapInfo();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->record()->structSize, 32u);
    EXPECT_EQ(empty->record()->colorFormat, -1);
    EXPECT_EQ(empty->width(), 0);
    EXPECT_EQ(empty->imageSize(), 0u);
    EXPECT_EQ(body(empty->description()),
        "{\n\twidth: 0,\n\theight: 0,\n\tbits per pixel: 0,\n\tbytes per row: 0,\n\timage size: 0,\n\t"
        "color format: ,\n\tbytes order: native\n}");
}

TEST(GBBNBitmapInfo, DescriptionsMadeAlikeAreEqualAndHashAlike)
{
    const GBBNBitmapInfo a(640, 480, 2, 2560);
    const GBBNBitmapInfo b(640, 480, 2, 2560);
    // Differs from the other two in row length alone, by 4 bytes, which is enough to make it
    // unequal.
    const GBBNBitmapInfo c(640, 480, 2, 2564);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(c));
    // The alpha-info code is not part of the record: codes of one layout compare equal.
    EXPECT_TRUE(GBBNBitmapInfo(8, 8, 2, 32).isEqual(GBBNBitmapInfo(8, 8, 6, 32)));
}

} // namespace gbbn_records_test
