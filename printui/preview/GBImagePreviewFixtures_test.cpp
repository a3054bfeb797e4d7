// Where a turned photo lands on the page when the preview shows a separate,
// smaller preview image: the print transform maps the pixels of the photo
// that prints, so every preview of the same photo must give the same page.
// Fixtures: testdata/make-fixtures.sh (a 3:2 photo stored 600 x 400 and
// tagged EXIF orientation 6, and two 150 x 100 previews of it).

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "printui/preview/GBImagePaperView.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/preview/testing/PreviewTestSupport.h"

namespace image_preview_fixtures_test {

using platform::Point;
using platform::Rect;
using platform::Size;

TEST(GBImagePreviewFixtures, ATurnedPhotoLandsInTheSamePlaceWhateverItsPreview)
{
    auto photo = platform::Image::fromFile(preview_testing::fixture("turned-photo.jpg"));
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->imageOrientation(), platform::ImageOrientation::Right);
    ASSERT_EQ(photo->size(), (Size { 400, 600 })) << "seen upright";
    auto turnedPreview = platform::Image::fromFile(preview_testing::fixture("turned-preview.jpg"));
    auto uprightPreview = platform::Image::fromFile(preview_testing::fixture("upright-preview.jpg"));
    ASSERT_TRUE(turnedPreview && uprightPreview);
    ASSERT_EQ(uprightPreview->imageOrientation(), platform::ImageOrientation::Up);

    // The upright 400 x 600 photo on the 576 x 756 page (page points, y up):
    // fitted 504 x 756 at x 36; filled, 576/504 times that about the
    // page's centre. The stored top-left corner, (0, 400) with y up, is the
    // upright top-right one: orientation 6 turns the stored picture a
    // quarter clockwise.
    struct Mode {
        GBPrintContentMode mode;
        Rect page;
        Point storedTopLeft;
    };
    const Mode modes[] = {
        { GBPrintContentModeFit, { 36, 0, 504, 756 }, { 540, 756 } },
        { GBPrintContentModeFill, { 0, -54, 576, 864 }, { 576, 810 } },
    };
    struct Preview {
        const char* name;
        platform::ImageRef image;
    };
    const Preview previews[] = { { "the photo itself", photo }, { "a smaller turned preview", turnedPreview },
        { "a smaller upright preview", uprightPreview } };
    for (const Preview& p : previews) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(p.name) + (m.mode == GBPrintContentModeFit ? ", fit" : ", fill"));
            auto info = preview_testing::letterPrintInfo(std::make_shared<GBContentComposition>(
                m.mode == GBPrintContentModeFit ? "fit-to-page-composition" : "full-page-composition", 0));
            auto preview = platform::makeView<GBImagePreviewView>(p.image, photo, info);
            preview->setFrame({ 0, 0, 300, 400 });
            preview->layoutIfNeeded();
            ASSERT_EQ(info->contentMode(), unsigned(m.mode));
            const platform::AffineTransform t = preview->imageTransform();
            const Rect landed = preview_testing::landing(t, { 600, 400 });
            EXPECT_NEAR(landed.x(), m.page.x(), 0.05);
            EXPECT_NEAR(landed.y(), m.page.y(), 0.05);
            EXPECT_NEAR(landed.width(), m.page.width(), 0.05);
            EXPECT_NEAR(landed.height(), m.page.height(), 0.05);
            const Point corner = t.apply(Point { 0, 400 });
            EXPECT_NEAR(corner.x, m.storedTopLeft.x, 0.05);
            EXPECT_NEAR(corner.y, m.storedTopLeft.y, 0.05);
        }
    }
}

TEST(GBImagePreviewFixtures, DamagedFilesGiveWhatDecodesOrNoImage)
{
    // Each gives an image or none; a preview is made only of an image.
    for (const char* name : { "truncated.jpg", "empty.jpg", "png-named.jpg", "missing.jpg" }) {
        SCOPED_TRACE(name);
        auto image = platform::Image::fromFile(preview_testing::fixture(name));
        if (!image)
            continue;
        auto preview = platform::makeView<GBImagePreviewView>(image, image, preview_testing::letterPrintInfo());
        preview->setFrame({ 0, 0, 300, 400 });
        preview->layoutIfNeeded();
        const Rect landed = preview_testing::landing(preview->imageTransform(), { double(image->pixelWidth()), double(image->pixelHeight()) });
        EXPECT_GT(landed.width(), 0);
    }
}

} // namespace image_preview_fixtures_test
