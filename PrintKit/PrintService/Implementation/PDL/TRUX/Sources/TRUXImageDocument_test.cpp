// Raster photo documents: when the enhancer may work, the one-time image
// replacement and its scaling transform, the reduction of huge images.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageDocument.h"

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "platform/graphics/GraphicsContext.h"

namespace trux_image_document_test {

// The cases count on the image having exactly this many pixels, since the size limits are checked
// in pixels.
platform::ImageRef blankImage(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    return renderer.image();
}

// Enlarges by 2 in both directions, or fails (hands the image back).
class DoublingEnhancer : public TRUXImageEnhancer {
public:
    // Starts enabled, because the document only switches an enhancer off. A disabled result in a
    // test is therefore the document's own decision.
    explicit DoublingEnhancer(bool fails = false) : TRUXImageEnhancer(true), m_fails(fails) { }
    platform::ImageRef newScaledImageForImage(const platform::ImageRef& image) override
    {
        // Counted before the outcome is chosen, so failed attempts count as well.
        ++calls;
        // On failure the very same image goes back, so the document replaces the image with itself
        // and its scale comes out as 1.
        return m_fails ? image : blankImage(image->pixelWidth() * 2, image->pixelHeight() * 2);
    }
    int calls { 0 };

private:
    bool m_fails;
};

// Goes through the factory, so the size and type rules have already been applied to the enhancer
// when a test receives the document.
std::shared_ptr<TRUXImageDocument> photo(int width, int height, std::shared_ptr<TRUXImageEnhancer> enhancer,
    const char* mime = "image/jpeg")
{
    auto info = document_test_settings::settingsWithPaper("Letter");
    info->setContentMIMEType(std::string(mime));
    return TRUXImageDocument::documentWithImage(blankImage(width, height), info, std::move(enhancer));
}

TEST(TRUXImageDocument, TheEnhancerWorksOnPhotosUpTo2048By1536NotOnWindowsBitmaps)
{
    struct Case {
        int width, height;
        const char* mime;
        bool enabled;
    };
    // The first two sit exactly on the limit, once each way up. 2049 x 1000 has far fewer pixels
    // but one side is too long, and 1537 x 1537 is one too many for the short side in both
    // directions. The last is small enough and fails by its type alone.
    const Case cases[] = {
        { 2048, 1536, "image/jpeg", true },
        { 1536, 2048, "image/jpeg", true },
        { 2049, 1000, "image/jpeg", false },
        { 1537, 1537, "image/jpeg", false },
        { 1000, 800, "image/x-win-bitmap", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.mime);
        auto document = photo(c.width, c.height, std::make_shared<DoublingEnhancer>(), c.mime);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->imageEnhancer()->isEnabled(), c.enabled);
        // The rasterizer sees the switch only through this pointer, which must be null whenever
        // the enhancer is off.
        EXPECT_EQ(document->rasterProcessor() != nullptr, c.enabled);
        EXPECT_EQ(document->bandHeight(), 128u);
    }
    EXPECT_FALSE(TRUXImageDocument::documentWithImage(nullptr, document_test_settings::settingsWithPaper("Letter"), nullptr));
}

TEST(TRUXImageDocument, SmallPhotosAreEnlargedOnceAndThenNotDenoised)
{
    struct Case {
        int width, height;
        bool enlarged;
    };
    // The first two are on the enlarging limit, and 641 x 480 is one pixel too wide for it while
    // still small enough for the enhancer to stay enabled.
    for (const Case& c : { Case { 640, 480, true }, Case { 480, 640, true }, Case { 641, 480, false } }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto enhancer = std::make_shared<DoublingEnhancer>();
        auto document = photo(c.width, c.height, enhancer);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->isScalingNeeded(), c.enlarged);
        // Three calls stand for three bands. Only the first may enlarge, or the photo would double
        // again with every band.
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ(document->contentRenderer(), document.get());
        EXPECT_EQ(enhancer->calls, c.enlarged ? 1 : 0);
        // 640 / 1280 is 0.5 for a doubled photo, and an untouched one keeps the identity.
        const double scale = c.enlarged ? 0.5 : 1.0;
        EXPECT_EQ(document->scalingTransform(), platform::AffineTransform::scale(scale, scale));
        EXPECT_EQ(document->image()->pixelWidth(), c.enlarged ? 2 * c.width : c.width);
        // An enlarged photo's bands are not denoised; the others' are.
        EXPECT_EQ(document->rasterProcessor(), c.enlarged ? nullptr : enhancer.get());
        // The replaced image is drawn where the initial one would have gone.
        auto drawn = document->renderingTransform().apply(platform::Size(document->image()->pixelWidth(), 0));
        // The print settings' own transform applied to the initial width is the reference: 1280
        // pixels at scale 0.5 must come out as wide as 640 pixels at scale 1.
        auto initial = document->printInfo()->transform().apply(platform::Size(c.width, 0));
        EXPECT_NEAR(drawn.width, initial.width, 1e-9);
    }
}

TEST(TRUXImageDocument, AFailedEnlargementKeepsTheImageAtScaleOne)
{
    // 320 x 240 is well inside the enlarging limit, so the enhancer is asked and its failure is
    // what the test sees.
    auto enhancer = std::make_shared<DoublingEnhancer>(true);
    auto document = photo(320, 240, enhancer);
    ASSERT_TRUE(document);
    auto before = document->image();
    (void)document->contentRenderer();
    // Compares the references, so an equal-sized copy would not pass.
    EXPECT_EQ(document->image(), before);
    EXPECT_EQ(document->scalingTransform(), platform::AffineTransform::scale(1, 1));
    // The enhancer is released after a failure too, which keeps later bands from trying again.
    EXPECT_EQ(document->imageEnhancer(), nullptr);
}

TEST(TRUXImageDocument, ImagesPastThePixelLimitAreReducedByAWholeFactor)
{
    struct Case {
        double width, height;
        unsigned factor;
    };
    // The first two rows stand on either side of the limit, one pixel apart. A single precision
    // count cannot tell them apart, because floats of this size are 4 apart. 7911 x 7911 is
    // 62,583,921 pixels, just within the limit.
    const Case cases[] = {
        { 384, 162991, 1 },       // exactly 62,588,544 pixels
        { 62588545, 1, 2 },       // one pixel more
        { 12000, 8000, 2 },       // ceil(sqrt(1.534))
        { 7911, 7911, 1 },
        { 25000, 10000, 2 },      // ceil(sqrt(3.99))
        { 40000, 10000, 3 },      // ceil(sqrt(6.39))
        { 4000, 3000, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRUXImageDocument::reductionFactor(c.width, c.height), c.factor) << c.width << " x " << c.height;
}

} // namespace trux_image_document_test
