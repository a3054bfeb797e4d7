/*
 * Checks the image wrapper and its pixel helpers: regions with borders, scaled and clipped copies,
 * edge filling, and the luminance views built on top. Most tests use photos whose colours encode
 * their own coordinates, so an output pixel tells which source pixel it came from. Images made
 * with Wrap share the photo's storage, so results are read back from the photo itself.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/TestImages.h"

#include <gtest/gtest.h>

namespace trux {
namespace {

using test::Photo;

// Every pixel gets a distinct colour from its position.
Photo numbered(int32_t w, int32_t h, int32_t bits = 24, int32_t format = kBNFormatRGB)
{
    // Red holds the column and green the row, so a test can read a pixel's origin directly.
    // Neither is reduced to a byte, so sides must stay within 256; blue mixes both.
    return test::MakeFromFunction(
        w, h, [](int32_t x, int32_t y, int rgb[3]) { rgb[0] = x, rgb[1] = y, rgb[2] = (x * 7 + y * 3) % 256; }, bits,
        format);
}

// The offset comes from the image's own colour layout, so the helper works whatever the channel
// order.
int red(const CBNImage& image, int32_t x, int32_t y) { return image.pixel(x, y)[BNLayoutOf(image.info().colorFormat).red]; }
int green(const CBNImage& image, int32_t x, int32_t y) { return image.pixel(x, y)[BNLayoutOf(image.info().colorFormat).green]; }

TEST(BNImage, RegionAtTopLeftCornerRepeatsEdgesAndKeepsRealNeighbours)
{
    Photo photo = numbered(30, 30);
    auto whole = CBNImage::Wrap(photo.info(), photo.pixels.data());
    // Ten pixels plus a border of 2 on both sides make 14, so region pixel (2, 2) is photo pixel
    // (0, 0).
    auto region = CBNImage::Region(*whole, 0, 0, 10, 10, 2);
    ASSERT_TRUE(region && region->data());
    EXPECT_EQ(region->width(), 14);
    EXPECT_EQ(region->height(), 14);
    EXPECT_EQ(region->borderTop(), 2);
    for (int32_t i = 0; i < 14; ++i) {
        // Top rows repeat the rectangle's first row; left columns its first column.
        EXPECT_EQ(green(*region, i, 0), 0);
        EXPECT_EQ(green(*region, i, 1), 0);
        EXPECT_EQ(red(*region, 0, i), 0);
        EXPECT_EQ(red(*region, 1, i), 0);
    }
    // Right and bottom borders hold the real neighbours (columns/rows 10, 11).
    EXPECT_EQ(red(*region, 12, 5), 10);
    EXPECT_EQ(red(*region, 13, 5), 11);
    EXPECT_EQ(green(*region, 5, 13), 11);
    // The interior is the rectangle itself.
    EXPECT_EQ(red(*region, 2 + 7, 2 + 4), 7);
    EXPECT_EQ(green(*region, 2 + 7, 2 + 4), 4);
}

TEST(BNImage, RegionAtBottomRightCornerOfTinyImage)
{
    Photo photo = numbered(1, 1);
    auto whole = CBNImage::Wrap(photo.info(), photo.pixels.data());
    // A single pixel has no neighbours on any side, so all nine region pixels must repeat it.
    auto region = CBNImage::Region(*whole, 0, 0, 1, 1, 1);
    ASSERT_TRUE(region && region->data());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(region->pixel(x, y)[2], photo.at(0, 0)[2]);
}

// Each expected entry is the source column or row that should land at that destination position.
struct CopyCase {
    int32_t dw, dh;
    std::vector<int> expectedColumns;
    std::vector<int> expectedRows;
};

class BNRegionCopyScaling : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BNRegionCopyScaling, PicksSourcePixels)
{
    const CopyCase& c = GetParam();
    Photo source = numbered(3, 2);
    Photo destination(c.dw, c.dh);
    auto s = CBNImage::Wrap(source.info(), source.pixels.data());
    auto d = CBNImage::Wrap(destination.info(), destination.pixels.data());
    ASSERT_EQ(BNCopyRegion({s.get(), 0, 0, 3, 2, d.get(), 0, 0, c.dw, c.dh}), kBNSuccess);
    for (int32_t y = 0; y < c.dh; ++y)
        for (int32_t x = 0; x < c.dw; ++x) {
            EXPECT_EQ(destination.channel(x, y, 0), c.expectedColumns[static_cast<size_t>(x)]) << x << "," << y;
            EXPECT_EQ(destination.channel(x, y, 1), c.expectedRows[static_cast<size_t>(y)]) << x << "," << y;
        }
}

// Enlarging is not an even spread: from 3 to 9 columns, source column 0 fills two places, column 1
// three and column 2 four. From 2 to 7 rows, row 0 fills two and row 1 the other five.
INSTANTIATE_TEST_SUITE_P(Cases, BNRegionCopyScaling,
                         ::testing::Values(CopyCase {3, 2, {0, 1, 2}, {0, 1}},
                                           CopyCase {6, 4, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1}},
                                           CopyCase {4, 2, {0, 1, 2, 2}, {0, 1}},
                                           // Enlarging past twice stays inside the source block.
                                           CopyCase {9, 7, {0, 0, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 1, 1, 1, 1, 1}}));

TEST(BNImage, RegionCopyRefusesEmptyRectanglesAndOddDepths)
{
    Photo a = numbered(4, 4), b(4, 4);
    auto s = CBNImage::Wrap(a.info(), a.pixels.data());
    auto d = CBNImage::Wrap(b.info(), b.pixels.data());
    EXPECT_EQ(BNCopyRegion({s.get(), 0, 0, 0, 4, d.get(), 0, 0, 4, 4}), kBNBadArgument);
    // Rectangles are given as left, top, right and bottom, so top 2 with bottom 2 is empty. The
    // call above has right equal to left.
    EXPECT_EQ(BNCopyRegion({s.get(), 0, 0, 4, 4, d.get(), 0, 2, 4, 2}), kBNBadArgument);
    TBNBitMapInfo odd = a.info();
    odd.bitsPerPixel = 16;
    auto wrongDepth = CBNImage::Wrap(odd, a.pixels.data());
    EXPECT_EQ(BNCopyRegion({wrongDepth.get(), 0, 0, 2, 2, d.get(), 0, 0, 2, 2}), kBNBadArgument);
    // None of the refused copies may have written anything, so the destination still equals a new
    // photo.
    EXPECT_EQ(b.pixels, Photo(4, 4).pixels);
}

TEST(BNImage, EdgeReplicationLeavesAlphaOfFilledColumns)
{
    Photo photo = numbered(6, 3, 32, kBNFormatARGB);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            photo.at(x, y)[0] = static_cast<uint8_t>(100 + x);  // alpha
    auto image = CBNImage::Wrap(photo.info(), photo.pixels.data());
    // The two left columns take their colour from column 2 and the last one from column 4. Alpha
    // must not follow: it stays 100 and 105 at the edges, not 102 and 104.
    BNReplicateEdges(*image, 0, 2, 0, 1);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(photo.channel(0, y, 0), 2);
        EXPECT_EQ(photo.channel(1, y, 0), 2);
        EXPECT_EQ(photo.channel(5, y, 0), 4);
        EXPECT_EQ(photo.at(0, y)[0], 100);
        EXPECT_EQ(photo.at(5, y)[0], 105);
    }
}

TEST(BNImage, PassThroughCopyClipsRowsPastTheBottom)
{
    Photo photo = numbered(8, 20);
    auto whole = CBNImage::Wrap(photo.info(), photo.pixels.data());
    Photo out(8, 15);
    std::fill(out.pixels.begin(), out.pixels.end(), 0xEE);
    auto output = CBNImage::Wrap(out.info(), out.pixels.data());
    // Rows 15 to 30 are requested from a photo of 20, so five rows are copied and the call still
    // succeeds. The other ten keep the filler 0xEE, a value no green in this photo reaches.
    ASSERT_EQ(BNPassThroughCopy(*whole, {0, 15, 8, 30}, *output), kBNSuccess);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(out.channel(3, y, 1), 15 + y);
    for (int32_t y = 5; y < 15; ++y)
        EXPECT_EQ(out.channel(3, y, 1), 0xEE);
}

TEST(BNImage, PrimeCopyDoublesInteriorAndFillsBorders)
{
    Photo photo = numbered(10, 10);
    auto whole = CBNImage::Wrap(photo.info(), photo.pixels.data());
    auto source = CBNImage::Region(*whole, 2, 2, 6, 5, 1);  // 4 x 3 with 1 pixel of real context
    TBNBitMapInfo info = source->info();
    info.width = 8;
    info.height = 6;
    // The 8 by 6 interior is twice the 4 by 3 source, and the border of 2 makes it 12 by 10
    // overall.
    auto destination = CBNImage::Fresh(info, 2);
    ASSERT_EQ(BNPrimeCopy(*source, *destination), kBNSuccess);
    // Interior doubled; border widened by the source's real context (1 source
    // pixel = 2 destination pixels at ratio 2).
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Column 0 gives 2 + 0 / 2 - 1 = 1 and column 11 gives 2 + 11 / 2 - 1 = 6. Both are
            // real photo columns just outside the rectangle, so the border is not a repeated edge.
            EXPECT_EQ(red(*destination, x, y), 2 + (x - 2 + 2 * 1) / 2 - 1) << x << "," << y;
            EXPECT_EQ(green(*destination, x, y), 2 + (y - 2 + 2 * 1) / 2 - 1) << x << "," << y;
        }
}

TEST(BNImage, LuminanceViews)
{
    Photo photo = test::MakeFlat(3, 2, 10, 200, 100, 32, kBNFormatBGRA);
    auto image = CBNImage::Wrap(photo.info(), photo.pixels.data());
    CRgbImage view(*image);
    CRgbLumImage lum(view);
    ASSERT_NE(lum.plane(), nullptr);
    // Index 5 is the last pixel of the 3 by 2 plane, which has no row padding; its value is about
    // 131.79.
    EXPECT_FLOAT_EQ(lum.plane()[5], 0.114f * 100 + (0.299f * 10 + 0.587f * 200));
    CRgbFastLumImage fast(view);
    // The fast view uses whole numbers only: 35840 >> 8 = 140.
    EXPECT_EQ(fast.plane()[0], (160 * 200 + 64 * 10 + 32 * 100) >> 8);
    // Entry [0][0] points two rows up and two pixels left, 8 bytes at four per pixel. The cast
    // keeps the negative product signed.
    EXPECT_EQ(lum.m_byteOffsets[0][0], -2 * static_cast<int32_t>(view.m_bytesPerRow) - 8);
    // Plane offsets count pixels, not bytes: entry [4][3] is two rows down and one pixel right, 2
    // * 3 + 1 = 7.
    EXPECT_EQ(lum.m_planeOffsets[4][3], 2 * 3 + 1);
}

}  // namespace
}  // namespace trux
