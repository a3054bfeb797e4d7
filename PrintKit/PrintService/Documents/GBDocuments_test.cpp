// Image and PDF documents: sizes, the two-up composition and page drawing.

#include <gtest/gtest.h>

#include <string>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Documents/GBImageDocument.h"
#include "PrintKit/PrintService/Documents/GBPDFDocument.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace gb_documents_test {

// Just mode 1 attaches a composition; for other values contentSize is ignored and the settings
// keep what they start with.
std::shared_ptr<GBPrintInfo> letterInfo(int compositionMode = 0, platform::Size contentSize = {})
{
    auto info = document_test_settings::settingsWithPaper("Letter");
    if (compositionMode == 1)
        info->setContentComposition(std::make_shared<GBContentComposition>("two-up-composition", 1, contentSize));
    return info;
}

// A picture whose upper half is red and lower half blue.
std::shared_ptr<platform::Image> splitImage(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    renderer.context().setFillColor(platform::Color(1, 0, 0));
    // In a 40 x 80 picture red fills y 0 to 40 and blue y 40 to 80.
    renderer.context().fillRect({ 0, 0, double(width), height / 2.0 });
    renderer.context().setFillColor(platform::Color(0, 0, 1));
    renderer.context().fillRect({ 0, height / 2.0, double(width), height / 2.0 });
    return renderer.image();
}

// Names a pixel's colour with some tolerance: channels must be above 200 or below 55, so a blend
// at an edge gives '?' and matches no expected colour. The alpha byte is ignored.
char tint(std::uint32_t argb)
{
    int r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    if (r > 200 && g > 200 && b > 200)
        return 'w';
    if (r > 200 && g < 55 && b < 55)
        return 'r';
    if (r < 55 && g < 55 && b > 200)
        return 'b';
    return '?';
}

TEST(GBDocument, ImageableAreaOfALetterPageAt300Dpi)
{
    GBDocument document(letterInfo());
    // 612 * 300 / 72 is 2550 and 792 * 300 / 72 is 3300. The next check doubles the horizontal
    // resolution alone, so a mix-up of the two axes would show.
    EXPECT_EQ(document.imageableAreaWithOutputDPI({ 300, 300 }), platform::Size(2550, 3300));
    EXPECT_EQ(document.imageableAreaWithOutputDPI({ 600, 300 }), platform::Size(5100, 3300));
    // Settings that were never given a paper take the fallback to an empty page rectangle.
    GBDocument paperless(std::make_shared<GBPrintInfo>());
    EXPECT_EQ(paperless.imageableAreaWithOutputDPI({ 300, 300 }), platform::Size(0, 0));
}

TEST(GBImageDocument, TwoUpImageRectanglesAddTheCopyAndTheDivider)
{
    // The divider adds 1 to the doubled side: 2 * 2000 + 1 is 4001. Wide pictures are stacked and
    // tall ones set side by side; the square case pins down that equal sides count as stacked, and
    // mode 0 leaves the size alone.
    struct Case {
        int width, height, mode;
        platform::Rect expected;
    } cases[] = {
        { 3000, 2000, 1, { 0, 0, 3000, 4001 } },
        { 2000, 3000, 1, { 0, 0, 4001, 3000 } },
        { 2000, 2000, 1, { 0, 0, 2000, 4001 } },
        { 3000, 2000, 0, { 0, 0, 3000, 2000 } },
    };
    for (const Case& c : cases) {
        auto document = GBImageDocument::documentWithImage(platform::Image::blank(c.width, c.height), letterInfo(c.mode));
        ASSERT_TRUE(document);
        EXPECT_EQ(document->imageRect(), c.expected) << c.width << " x " << c.height << " mode " << c.mode;
        EXPECT_EQ(document->imageWidth(), unsigned(c.expected.width()));
        EXPECT_EQ(document->imageHeight(), unsigned(c.expected.height()));
        EXPECT_EQ(document->pageCount(), 1u);
    }
    // Without an image or without settings no document is made at all.
    EXPECT_FALSE(GBImageDocument::documentWithImage(nullptr, letterInfo()));
    EXPECT_FALSE(GBImageDocument::documentWithImage(platform::Image::blank(2, 2), nullptr));
}

TEST(GBImageDocument, APortraitImageInALandscapeHalfIsTurnedAndCoversIt)
{
    // Content 400 x 301 centred on the letter page: two halves of 400 x 150
    // with a 1 point divider between them.
    auto document = GBImageDocument::documentWithImage(splitImage(40, 80), letterInfo(1, { 400, 301 }));
    ASSERT_TRUE(document);
    platform::Rect content = document->contentRect();
    // Centring gives (612 - 400) / 2 = 106 and (792 - 301) / 2 = 245.5.
    EXPECT_EQ(content, platform::Rect(106, 245.5, 400, 301));

    platform::ImageRenderer renderer({ 612, 792 }, 1, true);
    // Painted white first, so a pixel the document leaves uncovered reads as 'w'.
    renderer.context().setFillColor(platform::Color(1, 1, 1));
    renderer.context().fillRect({ 0, 0, 612, 792 });
    document->contentRenderer()->renderPage(0, renderer.context());
    auto page = renderer.image();

    // The second half starts 151 points below the first: 150 for the half and 1 for the divider.
    for (double top : { content.y(), content.y() + 151 }) {
        // Covered: no white inside the half.
        for (double y = top + 2; y < top + 148; y += 7)
            for (double x = content.x() + 2; x < content.maxX() - 2; x += 7)
                ASSERT_NE(tint(page->pixel(int(x), int(y))), 'w') << x << ", " << y;
        // Turned a quarter: the halves of the picture lie left and right.
        char left = tint(page->pixel(int(content.x() + 20), int(top + 75)));
        char right = tint(page->pixel(int(content.maxX() - 20), int(top + 75)));
        // Just the difference is checked, so the test accepts a quarter turn in either direction.
        EXPECT_NE(left, right);
        // Near the top and the bottom of the half the colour must equal that at mid-height. In an
        // upright picture it would change from red to blue on the way down.
        EXPECT_EQ(tint(page->pixel(int(content.x() + 20), int(top + 5))), left);
        EXPECT_EQ(tint(page->pixel(int(content.x() + 20), int(top + 145))), left);
    }
    // Outside the content area nothing is drawn.
    EXPECT_EQ(tint(page->pixel(50, 400)), 'w');
    // This point lies above the content's top edge at 245.5; the one before lies left of its edge
    // at 106.
    EXPECT_EQ(tint(page->pixel(300, 200)), 'w');
}

TEST(GBImageDocument, ASingleImageIsDrawnThroughTheSettingsTransform)
{
    auto info = letterInfo();
    // Maps x to 2x + 100 and y to 2y + 50, so the picture's far corner (100, 200) lands at (300,
    // 450).
    info->setTransform(platform::AffineTransform { 2, 0, 0, 2, 100, 50 });
    auto document = GBImageDocument::documentWithImage(splitImage(100, 200), info);
    platform::ImageRenderer renderer({ 612, 792 }, 1, true);
    renderer.context().setFillColor(platform::Color(1, 1, 1));
    renderer.context().fillRect({ 0, 0, 612, 792 });
    document->renderPage(0, renderer.context());
    auto page = renderer.image();
    // The 100 x 200 picture covers {100, 50, 200, 400}: red above y 250, blue below.
    EXPECT_EQ(tint(page->pixel(110, 60)), 'r');
    EXPECT_EQ(tint(page->pixel(290, 240)), 'r');
    EXPECT_EQ(tint(page->pixel(110, 260)), 'b');
    EXPECT_EQ(tint(page->pixel(290, 440)), 'b');
    // The three white samples sit just outside the left edge at 100, the right edge at 300 and the
    // bottom edge at 450.
    EXPECT_EQ(tint(page->pixel(95, 60)), 'w');
    EXPECT_EQ(tint(page->pixel(310, 440)), 'w');
    EXPECT_EQ(tint(page->pixel(200, 455)), 'w');
}

TEST(GBPDFDocument, PagesAreDrawnByIndexAndIndexesPastTheEndDrawNothing)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("two.pdf");
    platform::testing::PDFTestPage first, second;
    // Each page is filled with one colour, red then blue, so a single pixel tells which page was
    // drawn.
    first.rects = { { 0, 0, 612, 792, 1, 0, 0 } };
    second.rects = { { 0, 0, 612, 792, 0, 0, 1 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { first, second }));
    auto document = GBPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), letterInfo());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 2u);

    // Draws one page over white at quarter scale and returns the tint of the middle pixel; 'w'
    // therefore means that nothing was drawn there.
    auto draw = [&](std::size_t index) {
        platform::ImageRenderer renderer({ 612, 792 }, 0.25, true);
        renderer.context().setFillColor(platform::Color(1, 1, 1));
        renderer.context().fillRect({ 0, 0, 612, 792 });
        document->contentRenderer()->renderPage(index, renderer.context());
        auto image = renderer.image();
        return tint(image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2));
    };
    EXPECT_EQ(draw(0), 'r');
    EXPECT_EQ(draw(1), 'b');
    // With two pages, index 2 is the first one past the end and must leave the white background
    // untouched.
    EXPECT_EQ(draw(2), 'w');

    // The two failures differ: no URL gives no document, while a URL whose file is missing still
    // gives a document, with zero pages.
    EXPECT_FALSE(GBPDFDocument::documentWithURL(std::nullopt, letterInfo()));
    auto missing = GBPDFDocument::documentWithURL(platform::URL::fileURLWithPath(folder.file("missing.pdf")), letterInfo());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->pageCount(), 0u);
}

} // namespace gb_documents_test
