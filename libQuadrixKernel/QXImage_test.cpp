// The image wrappers: results as wrappers, ownership and the format table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libQuadrixKernel/QXEdgeMap.h"
#include "libQuadrixKernel/QXImage.h"

namespace qximage_test {

using namespace quadrix;

TEST(KernelWrappers, FormatOperations)
{
    QXRGBImage odd(3, 2, 0, 0, "");
    // 18 bytes are 3 * 2 pixels of three samples, so the rows are taken to have no padding.
    std::memset(odd.imageBuffer(), 10, 18);
    auto yuyv = odd.toYCbYCr();
    ASSERT_NE(yuyv, nullptr); // a wrapper holding no image
    EXPECT_FALSE(yuyv->hasValidImageBuffer());

    QXGRAYImage gray(new GRAYImage(4, 4), true);
    // The gray wrapper overrides none of these five, so the null results come from the defaults of
    // the base class and not from the kernel.
    EXPECT_EQ(gray.toYCC420(), nullptr);
    EXPECT_EQ(gray.cameraDocEnh(2, 2, nullptr), nullptr);
    EXPECT_EQ(gray.rectifyQLToRect({}), nullptr);
    EXPECT_EQ(gray.detectEdges(0), nullptr);
    EXPECT_EQ(gray.scaleTo(0.5), nullptr);
    auto rgb = gray.toRGB();
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->imageType(), kRGBImage);
    QXYCC420Image none(nullptr, false);
    // Null for two different reasons: this class has no override for rectifyQLToRect, while its
    // toRGB finds no held image.
    EXPECT_EQ(none.rectifyQLToRect({}), nullptr);
    EXPECT_EQ(none.toRGB(), nullptr);
}

TEST(KernelWrappers, SizesAndNames)
{
    QXRGBImage rgb(100, 100, 72, 72, "scan");
    EXPECT_EQ(rgb.sizeInBytes(), 30000u);
    EXPECT_EQ(*rgb.name(), "scan");
    QXYCC420Image ycc(new YCC420Image(100, 50), true);
    // The kernel image is larger than asked for: 112 x 64 with one sample a pixel makes 7168, so
    // the chroma planes are not counted.
    EXPECT_EQ(ycc.sizeInBytes(), 7168u);
    EXPECT_EQ(ycc.size().width, 112);
    // An empty name must leave the old one in place.
    rgb.setName("");
    EXPECT_EQ(*rgb.name(), "scan");
    rgb.setName(std::string(200, 'x'));
    EXPECT_EQ(rgb.name()->size(), 119u);
    // Cut at a character boundary: 118 bytes and a two-byte character.
    rgb.setName(std::string(118, 'y') + "\xC3\xA9");
    EXPECT_EQ(rgb.name()->size(), 118u);
    QXGRAYImage empty(nullptr, true);
    EXPECT_EQ(empty.sizeInBytes(), 0u);
    EXPECT_EQ(empty.size().width, 0);
    EXPECT_FALSE(empty.name().has_value());
    EXPECT_EQ(empty.rotate90(1), 0);
}

TEST(KernelWrappers, RotateAndOwnership)
{
    auto* image = new GRAYImage(3, 2);
    std::memset(image->data(), 1, 6);
    {
        // A view changes the image it looks at, so the caller's pointer sees the rotated size
        // after the view is gone.
        QXGRAYImage view(image, false);
        EXPECT_EQ(view.rotate90(1), 1);
        EXPECT_EQ(view.size().width, 2);
        EXPECT_EQ(view.size().height, 3);
    }
    // The view did not delete it; an owning wrapper does (ASan checks).
    EXPECT_EQ(image->width(), 2);
    // Takes over the deletion, so the test has no delete of its own.
    QXGRAYImage owner(image, true);
    EXPECT_TRUE(owner.hasValidImageBuffer());
}

TEST(KernelWrappers, EnhancedColourPageIsA420ImageInAnRGBWrapper)
{
    QXRGBImage page(320, 240, 0, 0, "");
    std::memset(page.imageBuffer(), 230, 320 * 240 * 3);
    auto out = page.cameraDocEnh(2, 2, nullptr);
    ASSERT_NE(out, nullptr);
    // The wrapper's class and the image's format are checked separately because they differ here:
    // makeSame keeps the class, while the kernel changed the format.
    EXPECT_NE(std::dynamic_pointer_cast<QXRGBImage>(out), nullptr);
    EXPECT_EQ(out->imageType(), kYCC420Image);
}

TEST(KernelWrappers, EdgeMapWrapper)
{
    QXEdgeMap none(nullptr);
    EXPECT_EQ(none.getRowPointer(0), nullptr);
    quadrix::DocQuadrilateral a, b, c;
    none.detectQuadrilateral(a, b, c); // nothing happens
    GRAYImage g(64, 48);
    // A vertical step between columns 31 and 32, the same in all rows.
    for (int r = 0; r < 48; ++r)
        for (int col = 0; col < 64; ++col)
            g.at(r, col) = col < 32 ? 0 : 200;
    QXEdgeMap map(g.DetectEdges(0));
    ASSERT_NE(map.getRawPtr(), nullptr);
    // Edge pixels take two bytes each, so column 31 starts at byte 62 of the row.
    EXPECT_EQ(map.getRowPointer(10)[2 * 31], 255); // the step's edge, full strength
    LineRecord lines[4];
    map.detectLine(4, 0.8f, 25, lines, 4);
    // The wrapper drops the count of lines, so the test reads the first record directly: a
    // vertical line near column 31.
    EXPECT_NEAR(lines[0].angle, 90, 1);
    EXPECT_NEAR(lines[0].rho, 31, 1);
}

} // namespace qximage_test
