// The photo layout: paper and page rectangles, the image rectangle, the
// scale and the composed transform, for portrait and landscape photos on
// cut-sheet and roll paper, in fill, fit and custom content modes, with and
// without a content size. Expected values are worked out by hand on a
// 600 x 800 paper with margins top 20, left 10, bottom 40, right 30 (page
// rectangle 10, 20, 560, 740).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"

namespace mp_images_layout_test {

struct LayoutCase {
    std::string name;
    platform::Size pixels;     // stored pixel size
    platform::ImageOrientation orientation;
    bool rollPaper;
    unsigned contentMode;      // 0 fill, 1 fit, 2 custom
    std::optional<platform::Size> contentSize;
    bool customSize;
    platform::Size printingPaperSize;
    platform::Rect printingPageRect;
    platform::Rect pageRect;
    platform::Rect imageRect;
    double scaleFactor;
    platform::AffineTransform transform;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::shared_ptr<GBPrintInfo> layoutSettings(const LayoutCase& c)
{
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    printer->paperList.push_back(GBPaper::paperNamed("Photo", { 600, 800 }, { 20, 10, 40, 30 }));
    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    info->setPaper(printer->paperList[0]);
    info->setContentMode(c.contentMode);
    if (c.contentSize)
        info->setContentComposition(std::make_shared<GBContentComposition>(c.customSize ? "custom-composition" : "size-test", 0, *c.contentSize));
    if (c.rollPaper)
        info->setDevicePaperSize({ 600, GBSettingsValue::kUnlimitedLength });
    return info;
}

void expectRect(const platform::Rect& actual, const platform::Rect& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

class ImagesLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(ImagesLayout, RectanglesScaleAndTransformFollowTheLayoutRules)
{
    const LayoutCase c = GetParam();
    auto stored = platform::Image::blank(int(c.pixels.width), int(c.pixels.height));
    auto image = platform::Image::fromImage(*stored, 1, c.orientation);
    auto info = layoutSettings(c);
    ASSERT_EQ(info->pageRect(), (platform::Rect { 10, 20, 560, 740 }));
    ASSERT_EQ(info->isUnlimitedDevicePaperHeight(), c.rollPaper);
    auto processor = std::make_shared<MPImagesPrintJobProcessor>();
    // Settings without a printer: the run ends at once, the layout stays.
    processor->printImage(image, info);

    EXPECT_EQ(processor->mediaBox(), (platform::Rect { 0, 0, 600, 800 }));
    EXPECT_EQ(processor->printableArea(), (platform::Rect { 10, 40, 560, 740 }));
    EXPECT_EQ(processor->printingPaperSize(), c.printingPaperSize);
    EXPECT_EQ(processor->paperRect(), (platform::Rect { { 0, 0 }, c.printingPaperSize }));
    expectRect(processor->printingPageRect(), c.printingPageRect, "printingPageRect");
    expectRect(processor->pageRect(), c.pageRect, "pageRect");
    expectRect(processor->imageRect(), c.imageRect, "imageRect");
    EXPECT_NEAR(processor->scaleFactor(), c.scaleFactor, 1e-9);
    platform::AffineTransform t = processor->transform();
    EXPECT_NEAR(t.a, c.transform.a, 1e-5);
    EXPECT_NEAR(t.b, c.transform.b, 1e-5);
    EXPECT_NEAR(t.c, c.transform.c, 1e-5);
    EXPECT_NEAR(t.d, c.transform.d, 1e-5);
    EXPECT_NEAR(t.tx, c.transform.tx, 1e-4);
    EXPECT_NEAR(t.ty, c.transform.ty, 1e-4);
}

using O = platform::ImageOrientation;
const platform::Rect kPage { 10, 20, 560, 740 };
const platform::Rect kTurnedPage { 20, 10, 740, 560 };

INSTANTIATE_TEST_SUITE_P(Photos, ImagesLayout,
    ::testing::Values(
        // Fits exactly at twice its size.
        LayoutCase { "PortraitFitCutSheet", { 280, 370 }, O::Up, false, 1, std::nullopt, false, { 600, 800 }, kPage, kPage, kPage, 1,
            { 2, 0, 0, 2, 0, 0 } },
        // Fit at 1.85 centred (x 95), then a fill by k = 2.8 / 1.85 about
        // the image rectangle's centre (290, 390).
        LayoutCase { "PortraitFillCutSheet", { 200, 400 }, O::Up, false, 0, std::nullopt, false, { 600, 800 }, kPage, kPage, kPage, 1,
            { 2.8, 0, 0, 2.8, -190.0 / 37, -7410.0 / 37 } },
        // Turned page; fit at 1.85 (y 95), then turned by -pi/2 and moved down by 740.
        LayoutCase { "LandscapeFitCutSheet", { 400, 200 }, O::Up, false, 1, std::nullopt, false, { 800, 600 }, kTurnedPage, kTurnedPage,
            kTurnedPage, 1, { 0, -1.85, 1.85, 0, 95, 740 } },
        // Roll paper: no turned page and no rotation; fit at 1.4 (y 230).
        LayoutCase { "LandscapeFitRollPaper", { 400, 200 }, O::Up, true, 1, std::nullopt, false, { 800, 600 }, kPage, kPage, kPage, 1,
            { 1.4, 0, 0, 1.4, 0, 230 } },
        // A fixed 288 x 360 content centred on the page; fit at 0.9 (x 9),
        // then centred by (136, 190).
        LayoutCase { "PortraitFixedContentSize", { 300, 400 }, O::Up, false, 1, platform::Size { 288, 360 }, false, { 600, 800 }, kPage,
            { 146, 210, 288, 360 }, { 146, 210, 288, 360 }, 1, { 0.9, 0, 0, 0.9, 145, 190 } },
        // A custom 200 x 100 content (turned to 100 x 200) on the turned
        // page: fit at 0.25 (y 62.5), fill k = 112 / 111 about (390, 290),
        // centred by (320, 180), turned by -pi/2 and moved down by 740.
        LayoutCase { "LandscapeCustomContentSizeFill", { 400, 300 }, O::Up, false, 0, platform::Size { 200, 100 }, true, { 800, 600 },
            kTurnedPage, kTurnedPage, { 340, 190, 100, 200 }, 1, { 0, -28.0 / 111, 28.0 / 111, 0, 26690.0 / 111, 47010.0 / 111 } },
        // Stored 400 x 300 turned right: upright 300 x 400; the quarter turn
        // (0, -1, 1, 0, 0, 400) then a fit at 1.85 (x 2.5).
        LayoutCase { "TurnedRightPortraitFit", { 400, 300 }, O::Right, false, 2, std::nullopt, false, { 600, 800 }, kPage, kPage, kPage, 1,
            { 0, -1.85, 1.85, 0, 2.5, 740 } }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(ImagesLayoutRotation, EachOrientationTurnsTheImageIntoItsUprightBox)
{
    struct Turn {
        O orientation;
        platform::AffineTransform expected;
    };
    // Upright size 300 x 400 (stored 400 x 300 for the quarter turns).
    const Turn turns[] = {
        { O::Up, { 1, 0, 0, 1, 0, 0 } },
        { O::UpMirrored, { 1, 0, 0, 1, 0, 0 } },
        { O::Down, { -1, 0, 0, -1, 300, 400 } },
        { O::DownMirrored, { -1, 0, 0, -1, 300, 400 } },
        { O::Left, { 0, 1, -1, 0, 300, 0 } },
        { O::LeftMirrored, { 0, 1, -1, 0, 300, 0 } },
        { O::Right, { 0, -1, 1, 0, 0, 400 } },
        { O::RightMirrored, { 0, -1, 1, 0, 0, 400 } },
    };
    for (const auto& turn : turns) {
        bool quarter = platform::isQuarterTurn(turn.orientation);
        auto stored = quarter ? platform::Image::blank(400, 300) : platform::Image::blank(300, 400);
        auto processor = std::make_shared<MPImagesPrintJobProcessor>();
        processor->printImage(platform::Image::fromImage(*stored, 1, turn.orientation), std::make_shared<GBPrintInfo>());
        ASSERT_EQ(processor->imageSize(), (platform::Size { 300, 400 }));
        EXPECT_EQ(processor->imageRotationCGTransform(), turn.expected) << int(turn.orientation);
    }
}

TEST(ImagesLayoutFill, OnlyFillScalesUpAndThenTheImageCoversTheImageRectangle)
{
    LayoutCase c { "", { 200, 400 }, O::Up, false, 0, std::nullopt, false, {}, {}, {}, {}, 1, {} };
    for (unsigned mode : { 0u, 1u, 2u }) {
        c.contentMode = mode;
        auto processor = std::make_shared<MPImagesPrintJobProcessor>();
        processor->printImage(platform::Image::fromImage(*platform::Image::blank(200, 400), 1, O::Up), layoutSettings(c));
        platform::AffineTransform fill = processor->imageCGTransform();
        // The photo's corners after the whole transform.
        platform::Rect placed = processor->transform().apply(platform::Rect { 0, 0, 200, 400 });
        if (mode == 0) {
            EXPECT_GT(fill.a, 1.0);
            EXPECT_GE(placed.width() + 1e-6, processor->imageRect().width());
            EXPECT_GE(placed.height() + 1e-6, processor->imageRect().height());
        } else {
            EXPECT_TRUE(fill.isIdentity()) << mode;
            EXPECT_LE(placed.width(), processor->imageRect().width() + 1e-6);
            EXPECT_LE(placed.height(), processor->imageRect().height() + 1e-6);
        }
    }
}

} // namespace mp_images_layout_test
