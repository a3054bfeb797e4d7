// Page sizes with rotation and page images, against pdftoppm.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace mp_pdf_helper_test {

// A page with red at the origin and blue in the opposite corner, where 400 + 212 = 612 and 700 +
// 92 = 792. The two colours and unequal sizes make a wrong turn or a mirrored image visible.
platform::testing::PDFTestPage letterPage(int rotate)
{
    platform::testing::PDFTestPage page;
    page.rotate = rotate;
    page.rects = { { 0, 0, 200, 100, 1, 0, 0 }, { 400, 700, 212, 92, 0, 0, 1 } };
    return page;
}

TEST(MPPDFHelper, PageSizesFollowTheRotation)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("turns.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { letterPage(0), letterPage(90), letterPage(180), letterPage(270) }));
    auto file = platform::PDFFile::open(path);
    ASSERT_TRUE(file);
    // A quarter turn swaps the sides and a half turn keeps them. The exact comparison relies on
    // the helper rounding away what sine and cosine leave behind.
    const platform::Size expected[] = { { 612, 792 }, { 792, 612 }, { 612, 792 }, { 792, 612 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MPPDFHelper::pageSizeWithPDFPage(*file->page(i)), expected[i]) << "page " << i + 1;
}

// The three colour tests ignore alpha. White must be exact, while red and blue allow some
// deviation in each channel; a blended edge pixel may match none of them.
bool isWhite(std::uint32_t argb)
{
    return (argb & 0xffffff) == 0xffffff;
}
bool isRed(std::uint32_t argb)
{
    return ((argb >> 16) & 0xff) > 200 && ((argb >> 8) & 0xff) < 55 && (argb & 0xff) < 55;
}
bool isBlue(std::uint32_t argb)
{
    return ((argb >> 16) & 0xff) < 55 && ((argb >> 8) & 0xff) < 55 && (argb & 0xff) > 200;
}

TEST(MPPDFHelper, AHalfScaleImageMatchesPdftoppmAt36Dpi)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("letter.pdf");
    for (int rotate : { 0, 90 }) {
        ASSERT_TRUE(platform::testing::writePDFTestFile(path, { letterPage(rotate) }));
        auto file = platform::PDFFile::open(path);
        ASSERT_TRUE(file);
        auto image = MPPDFHelper::imageWithPDFPage(file->page(0).get(), 0.5f);
        ASSERT_TRUE(image);
        platform::Size expected = rotate ? platform::Size { 396, 306 } : platform::Size { 306, 396 };
        EXPECT_EQ(image->size(), expected);

        std::string stem = folder.file("reference");
        // With -singlefile the output is named stem.png without a page number, which is the name
        // read back below. Each rotation overwrites the files of the one before.
        ASSERT_EQ(std::system(("pdftoppm -r 36 -png -singlefile '" + path + "' '" + stem + "'").c_str()), 0);
        auto reference = platform::Image::fromFile(stem + ".png");
        ASSERT_TRUE(reference);
        ASSERT_EQ(reference->pixelWidth(), image->pixelWidth());
        ASSERT_EQ(reference->pixelHeight(), image->pixelHeight());
        int differing = 0, sampled = 0;
        // Samples every sixth pixel and stays 3 pixels off the border, so that the neighbours read
        // below lie inside the image.
        for (int y = 3; y < image->pixelHeight() - 3; y += 6) {
            for (int x = 3; x < image->pixelWidth() - 3; x += 6) {
                auto kind = [](std::uint32_t p) { return isWhite(p) ? 0 : isRed(p) ? 1 : isBlue(p) ? 2 : 3; };
                int want = kind(reference->pixel(x, y));
                // A point counts only if the reference shows one colour there and 3 pixels away on
                // both sides of the diagonal. The two renderers may smooth edges differently.
                if (want == 3 || kind(reference->pixel(x - 3, y - 3)) != want || kind(reference->pixel(x + 3, y + 3)) != want)
                    continue; // an edge
                ++sampled;
                if (kind(image->pixel(x, y)) != want)
                    ++differing;
            }
        }
        // Keeps the comparison from passing with nothing compared. The grid has 50 by 65 = 3250
        // points, which leaves room for the skipped edges.
        EXPECT_GT(sampled, 2000);
        EXPECT_EQ(differing, 0) << "rotation " << rotate;
        // White where the page draws nothing (the middle of the page).
        EXPECT_TRUE(isWhite(image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2)));
    }
}

TEST(MPPDFHelper, ImagesHaveWholePixelsCoveredByThePage)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("plain.pdf");
    platform::testing::PDFTestPage plain; // Letter, nothing drawn: white
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { plain }));
    auto file = platform::PDFFile::open(path);
    ASSERT_TRUE(file);
    struct Case {
        float scale;
        int width, height;
    };
    // 640 / 612 and 2048 / 612 are not exact in single precision.
    const Case cases[] = { { 640.0f / 612, 640, 829 }, { 2048.0f / 612, 2048, 2651 }, { 0.5f, 306, 396 } };
    // The widths come back to the whole number they were scaled for, while the heights round up:
    // 792 * 640 / 612 = 828.2 gives 829, and 792 * 2048 / 612 = 2650.4 gives 2651.
    for (const auto& c : cases) {
        auto image = MPPDFHelper::imageWithPDFPage(file->page(0).get(), c.scale);
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.scale;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.scale;
        for (int y : { 0, image->pixelHeight() / 2, image->pixelHeight() - 1 })
            EXPECT_TRUE(isWhite(image->pixel(image->pixelWidth() - 1, y))) << c.scale << " last column, row " << y;
        for (int x : { 0, image->pixelWidth() / 2, image->pixelWidth() - 1 })
            EXPECT_TRUE(isWhite(image->pixel(x, image->pixelHeight() - 1))) << c.scale << " last row, column " << x;
    }
    // Beyond the bitmap limit, or without area: none.
    EXPECT_FALSE(MPPDFHelper::imageWithPDFPage(file->page(0).get(), 100));
    // Scale 0 gives a bitmap of 0 by 0, under the minimum of one pixel. Scale 100 above would need
    // 61200 by 79200, over the limit of 32767.
    EXPECT_FALSE(MPPDFHelper::imageWithPDFPage(file->page(0).get(), 0));
}

TEST(MPPDFHelper, NoPageGivesNoImage)
{
    EXPECT_FALSE(MPPDFHelper::imageWithPDFPage(nullptr, 1));
}

} // namespace mp_pdf_helper_test
