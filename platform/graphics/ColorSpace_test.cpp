/*
 * Checks colour spaces and pixel conversion on real profile files, against references that do not
 * come from the code under test: the sRGB formula, the transicc program and the profile's own
 * bytes. Tests that read profiles need STEWARD_SOURCE_DIR to name the source tree, or must run
 * from its top folder. Those that compare with transicc also need that program on the path.
 * Comparisons of converted values allow a difference of 1, since the two sides may round
 * differently.
 */
#include "platform/graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/foundation/FileManager.h"

using namespace platform;

namespace {

std::string sourcePath(const std::string& relative)
{
    const char* root = std::getenv("STEWARD_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

std::string srgbProfilePath() { return sourcePath("resources/sRGB Color Space Profile.icc"); }
std::string linearProfilePath() { return sourcePath("platform/graphics/testdata/linear-rgb.icc"); }

// A file that cannot be read gives empty data rather than a failure, so a test that slices the
// bytes must check their size first.
Data fileBytes(const std::string& path)
{
    auto data = FileManager::contentsOfFile(path);
    return data ? *data : Data {};
}

// Null when the profile cannot be loaded; the tests assert on the result before they dereference
// it.
std::shared_ptr<const ColorSpace> srgb()
{
    return ColorSpace::iccBasedFromFile(srgbProfilePath(), 3, ColorSpace::deviceRGB());
}

// IEC 61966-2-1: an 8-bit sRGB value decoded to linear light, on the 0–255 scale.
double srgbToLinear255(int value)
{
    double v = value / 255.0;
    // The curve is a straight line near black and a power above it. Value 10 is about 0.039, takes
    // the line and gives about 0.77; value 128 takes the power and gives about 55.
    double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return linear * 255;
}

// LittleCMS's own command-line calculator, run on the same profiles: one
// line of three values 0–255 per colour in, the converted values out.
std::vector<double> transicc(const std::string& in, const std::string& out, const std::vector<int>& values)
{
    // The values must come in whole triples, as the loop reads three at a time. The doubled
    // backslash leaves a backslash and an n in the command, which the shell's printf turns into
    // the line end.
    std::ostringstream input;
    for (std::size_t i = 0; i < values.size(); i += 3)
        input << values[i] << ' ' << values[i + 1] << ' ' << values[i + 2] << "\\n";
    // The paths are quoted because the sRGB profile's file name has spaces in it. Error output is
    // dropped, so only the numbers reach the pipe.
    std::string command = "printf '" + input.str() + "' | transicc -n -t1 -i'" + in + "' -o'" + out + "' 2>/dev/null";
    std::vector<double> result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    double v = 0;
    // Reading stops at the end or at the first text that is not a number. If transicc is not
    // installed the result is empty, which callers notice by comparing its size with what they
    // sent.
    while (std::fscanf(pipe, "%lf", &v) == 1)
        result.push_back(v);
    pclose(pipe);
    return result;
}

} // namespace

TEST(ColorSpace, DeviceSpaces)
{
    auto rgb = ColorSpace::deviceRGB();
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->model(), ColorSpaceModel::DeviceRGB);
    EXPECT_EQ(rgb->numberOfComponents(), 3);
    EXPECT_EQ(rgb->name(), "DeviceRGB");
    EXPECT_FALSE(rgb->alternate());
    EXPECT_TRUE(rgb->iccData().empty());

    auto gray = ColorSpace::deviceGray();
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->model(), ColorSpaceModel::DeviceGray);
    EXPECT_EQ(gray->numberOfComponents(), 1);
    EXPECT_EQ(gray->name(), "DeviceGray");
}

TEST(ColorSpace, ICCBasedFromTheSRGBProfile)
{
    auto space = srgb();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->model(), ColorSpaceModel::ICCBased);
    EXPECT_EQ(space->numberOfComponents(), 3);
    EXPECT_NE(space->name().find("sRGB"), std::string::npos) << space->name();
    // Compares pointers, so this also checks that the alternate is the shared device RGB instance
    // and not a copy.
    EXPECT_EQ(space->alternate(), ColorSpace::deviceRGB());
    // The space must keep the file's bytes exactly as given, not a profile written out again by
    // LittleCMS.
    EXPECT_EQ(space->iccData(), fileBytes(srgbProfilePath()));

    auto bare = ColorSpace::iccBased(fileBytes(srgbProfilePath()), 3, nullptr);
    ASSERT_TRUE(bare) << "the alternate is optional";
    EXPECT_FALSE(bare->alternate());
}

TEST(ColorSpace, UnusableProfilesAreRefused)
{
    Data profile = fileBytes(srgbProfilePath());
    // The cases below take the first 128 bytes and the first half; with an unread, empty file
    // those iterators would run past the end.
    ASSERT_GT(profile.size(), 200u);
    // Each mismatch case leaves one check to refuse it. "one component" has a gray alternate that
    // agrees with the count, and "four components" has no alternate, so the profile's channel
    // count must stop both. In "a gray alternate" the profile fits and only the alternate is
    // wrong.
    const struct {
        const char* what;
        Data data;
        int components;
        std::shared_ptr<const ColorSpace> alternate;
    } cases[] = {
        { "no bytes", {}, 3, ColorSpace::deviceRGB() },
        { "text", dataFromString("not a colour profile at all, just some words"), 3, ColorSpace::deviceRGB() },
        { "the header alone", Data(profile.begin(), profile.begin() + 128), 3, ColorSpace::deviceRGB() },
        { "cut in half", Data(profile.begin(), profile.begin() + profile.size() / 2), 3, ColorSpace::deviceRGB() },
        { "one component", profile, 1, ColorSpace::deviceGray() },
        { "four components", profile, 4, nullptr },
        { "a gray alternate", profile, 3, ColorSpace::deviceGray() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ColorSpace::iccBased(c.data, c.components, c.alternate));
    }
    EXPECT_FALSE(ColorSpace::iccBasedFromFile(sourcePath("no/such/profile.icc"), 3, ColorSpace::deviceRGB()));
}

TEST(ColorTransform, SRGBToDeviceRGBIsTheIdentity)
{
    auto space = srgb();
    ASSERT_TRUE(space);
    auto transform = ColorTransform::create(*space, PixelLayout::RGB, *ColorSpace::deviceRGB(), PixelLayout::RGB);
    ASSERT_TRUE(transform);
    std::vector<std::uint8_t> row;
    // Red climbs, green falls and blue jumps about, so the channels differ within a pixel and a
    // swap would show. As 7 and 256 share no factor, blue also takes each value once; v = 40 gives
    // 40, 215, 24.
    for (int v = 0; v < 256; ++v)
        row.insert(row.end(), { std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v * 7 % 256) });
    std::vector<std::uint8_t> out(row.size());
    transform->convertRow(row.data(), out.data(), 256);
    // Stops at the first wrong byte, as a broken transform could otherwise report hundreds of
    // them.
    for (std::size_t i = 0; i < row.size(); ++i)
        ASSERT_NEAR(out[i], row[i], 1) << "byte " << i;
}

TEST(ColorTransform, SRGBToLinearFollowsTheSRGBCurve)
{
    auto from = srgb();
    auto to = ColorSpace::iccBasedFromFile(linearProfilePath(), 3, ColorSpace::deviceRGB());
    ASSERT_TRUE(from && to);
    auto transform = ColorTransform::create(*from, PixelLayout::RGB, *to, PixelLayout::RGB);
    ASSERT_TRUE(transform);

    // Greys keep their balance on a profile of the same primaries and
    // white: each channel follows the published curve.
    for (int v : { 0, 10, 64, 128, 188, 230, 255 }) {
        std::uint8_t in[3] = { std::uint8_t(v), std::uint8_t(v), std::uint8_t(v) };
        std::uint8_t out[3] = {};
        transform->convertRow(in, out, 1);
        // The inputs 0 and 10 fall on the straight part of the curve, the others on the power
        // part.
        double expected = srgbToLinear255(v);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(out[channel], expected, 1.0) << "grey " << v << " channel " << channel;
    }

    // Colours against the independent calculator.
    const std::vector<int> colours = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 64, 200, 250, 180, 20, 12, 90, 60 };
    auto expected = transicc(srgbProfilePath(), linearProfilePath(), colours);
    // Must stop the test here, since the loop below indexes expected by the size of the output.
    ASSERT_EQ(expected.size(), colours.size()) << "transicc (Debian package liblcms2-utils) gave no answer";
    std::vector<std::uint8_t> in(colours.begin(), colours.end());
    std::vector<std::uint8_t> out(in.size());
    // Eighteen values make six pixels; convertRow counts pixels, not bytes.
    transform->convertRow(in.data(), out.data(), colours.size() / 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1.0) << "value " << i;
}

TEST(ColorTransform, LayoutsAndTheXByte)
{
    auto from = srgb();
    auto to = ColorSpace::iccBasedFromFile(linearProfilePath(), 3, ColorSpace::deviceRGB());
    ASSERT_TRUE(from && to);
    // Both pixels are computed once and serve all the layout combinations below, because the
    // layout must not change the colours.
    auto expected = transicc(srgbProfilePath(), linearProfilePath(), { 128, 64, 200, 250, 180, 20 });
    ASSERT_EQ(expected.size(), 6u) << "transicc (Debian package liblcms2-utils) gave no answer";
    // The colour bytes of two converted pixels at `offset` and `offset + step`.
    auto expectColours = [&](const std::uint8_t* pixels, int offset, int step) {
        // For XRGB the offset is 1 and the step 4, so the second pixel's green is at 1 + 4 + 1 =
        // 6; for packed RGB they are 0 and 3, which puts it at 4.
        for (int pixel = 0; pixel < 2; ++pixel)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixels[offset + pixel * step + channel], expected[pixel * 3 + channel], 1.0)
                    << "pixel " << pixel << " channel " << channel;
    };
    const std::uint8_t rgb[6] = { 128, 64, 200, 250, 180, 20 };
    // The X bytes 7 and 99 differ from each other, from the zeros in the output buffer and from
    // the 255 used as fill, so a byte that was skipped, filled or taken from the wrong pixel would
    // be noticed.
    const std::uint8_t xrgb[8] = { 7, 128, 64, 200, 99, 250, 180, 20 };

    std::uint8_t out[8] = {};
    ColorTransform::create(*from, PixelLayout::XRGB, *to, PixelLayout::XRGB)->convertRow(xrgb, out, 2);
    expectColours(out, 1, 4);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[4], 99);

    // Six bytes hold exactly two packed pixels, so the X bytes have to be dropped and not written
    // out.
    std::uint8_t packed[6] = {};
    ColorTransform::create(*from, PixelLayout::XRGB, *to, PixelLayout::RGB)->convertRow(xrgb, packed, 2);
    expectColours(packed, 0, 3);

    std::uint8_t widened[8] = {};
    ColorTransform::create(*from, PixelLayout::RGB, *to, PixelLayout::XRGB)->convertRow(rgb, widened, 2);
    expectColours(widened, 1, 4);
    // The buffer started as zeros, so 255 here shows that convertRow wrote the X byte itself.
    EXPECT_EQ(widened[0], 255);
    EXPECT_EQ(widened[4], 255);

    // One buffer serves as source and destination, which convertRow allows when both layouts are
    // the same.
    std::uint8_t inPlace[8] = { 7, 128, 64, 200, 99, 250, 180, 20 };
    ColorTransform::create(*from, PixelLayout::XRGB, *to, PixelLayout::XRGB)->convertRow(inPlace, inPlace, 2);
    expectColours(inPlace, 1, 4);
    EXPECT_EQ(inPlace[0], 7);
    EXPECT_EQ(inPlace[4], 99);
}

// Gray is tried on each side in turn, because create has to check the source and the destination
// separately.
TEST(ColorTransform, OnlyThreeComponentSpaces)
{
    auto space = srgb();
    ASSERT_TRUE(space);
    EXPECT_FALSE(ColorTransform::create(*ColorSpace::deviceGray(), PixelLayout::RGB, *space, PixelLayout::RGB));
    EXPECT_FALSE(ColorTransform::create(*space, PixelLayout::RGB, *ColorSpace::deviceGray(), PixelLayout::RGB));
}

namespace color_space_profile_test {

// Needs four bytes from `at` on. Each byte is widened before its shift, so a high first byte does
// not run into the sign bit of an int; the bytes 0, 0, 12, 72 give 12 * 256 + 72 = 3144.
uint32_t bigEndian32(const Data& bytes, std::size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// ICC tags are four characters padded with spaces, so the comparison has to include the padding,
// as in "RGB ".
std::string tag(const Data& bytes, std::size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); }

} // namespace color_space_profile_test

TEST(ColorSpace, ICCProfileOfEachSpace)
{
    using namespace color_space_profile_test;
    auto space = srgb();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->iccProfile(), fileBytes(srgbProfilePath())) << "an ICC-based space hands out its own profile";
    EXPECT_TRUE(ColorSpace::deviceGray()->iccProfile().empty());

    // Device RGB: an sRGB profile that LittleCMS's own tool reads back and
    // that converts to its built-in sRGB without change.
    Data profile = ColorSpace::deviceRGB()->iccProfile();
    // Also keeps the fixed reads below within the data, the last of which ends at byte 39.
    ASSERT_GE(profile.size(), 132u);
    EXPECT_EQ(bigEndian32(profile, 0), profile.size()) << "declared profile size";
    EXPECT_EQ(tag(profile, 36), "acsp");
    EXPECT_EQ(tag(profile, 16), "RGB ");
    // transicc takes its profiles by path, so the bytes must be on disk before it can read them.
    std::string path = ::testing::TempDir() + "device-rgb-profile.icc";
    ASSERT_TRUE(FileManager::writeAtomically(path, profile).ok());
    std::vector<int> colours = { 10, 128, 250, 255, 0, 64 };
    // "*sRGB" is transicc's name for its built-in sRGB profile, so input and output should agree
    // and the colours serve as their own expected values.
    std::vector<double> converted = transicc(path, "*sRGB", colours);
    ASSERT_EQ(converted.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_NEAR(converted[i], colours[i], 1.0) << i;
    std::remove(path.c_str());
}
