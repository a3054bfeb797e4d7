/*
 * Builds the raster document of one photo and swaps its image for a larger or smaller copy when
 * the bands are about to be drawn. The factory settles once whether the enhancer may work. The
 * first call for the renderer then does the costly scaling, and later calls find it done. Each
 * swap also sets the scaling transform, which the rendering transform includes, so the photo's
 * place on the page does not depend on which copy is held.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageDocument.h"

#include <cmath>
#include <string_view>

#include "capture/GBImageScalingOperation.h"

PLATFORM_DEFINE_CLASS(TRUXImageDocument);

std::shared_ptr<TRUXImageDocument> TRUXImageDocument::documentWithImage(platform::ImageRef image,
    std::shared_ptr<GBPrintInfo> printInfo, std::shared_ptr<TRUXImageEnhancer> enhancer)
{
    if (!image || !printInfo)
        return nullptr;
    auto document = std::make_shared<TRUXImageDocument>();
    document->m_printInfo = std::move(printInfo);
    document->setImage(std::move(image));
    document->m_imageEnhancer = enhancer ? std::move(enhancer) : std::make_shared<TRUXImageEnhancer>(false);

    const unsigned width = document->imageWidth();
    const unsigned height = document->imageHeight();
    // Each side is tested, not the area: 1537 x 1537 has fewer pixels than 2048 x 1536 but fits
    // neither way up.
    const bool smallEnough = (width <= 2048 && height <= 1536) || (width <= 1536 && height <= 2048);
    const std::string mime = document->m_printInfo->contentMIMEType().value_or("");
    const std::string_view bitmap = "x-win-bitmap";
    // Compares the end of the type, so image/x-win-bitmap matches. The size check comes first
    // because the unsigned subtraction would wrap around for a shorter string.
    const bool windowsBitmap = mime.size() >= bitmap.size() && mime.compare(mime.size() - bitmap.size(), bitmap.size(), bitmap) == 0;
    if (!smallEnough || windowsBitmap)
        document->m_imageEnhancer->setEnabled(false);
    return document;
}

bool TRUXImageDocument::isScalingNeeded() const
{
    const unsigned width = imageWidth();
    const unsigned height = imageHeight();
    return (width <= 640 && height <= 480) || (width <= 480 && height <= 640);
}

unsigned TRUXImageDocument::reductionFactor(double width, double height)
{
    // Counted exactly: in single precision a count just past the limit
    // would round back onto it.
    const double pixels = width * height;
    if (pixels <= kPixelLimit)
        return 1;
    // Rounded up so that dividing both sides by the factor brings the count within the limit:
    // 12000 x 8000 is 1.534 limits, the root is 1.24, the factor 2, and 24 million pixels remain.
    return static_cast<unsigned>(std::ceil(std::sqrt(pixels / kPixelLimit)));
}

void TRUXImageDocument::replaceImage(const platform::ImageRef& scaled)
{
    // The old size must be read before setImage, after which image() is the copy. A 640 wide photo
    // replaced by a 1280 wide one gets the scale 0.5.
    const double oldWidth = image()->pixelWidth();
    const double oldHeight = image()->pixelHeight();
    m_scalingTransform = platform::AffineTransform::scale(oldWidth / scaled->pixelWidth(), oldHeight / scaled->pixelHeight());
    setImage(scaled);
}

GBContentRendering* TRUXImageDocument::contentRenderer()
{
    // Runs at most once for an enhancer, because it is released below even when the scaling gave
    // nothing usable.
    if (m_imageEnhancer && m_imageEnhancer->isEnabled() && isScalingNeeded()) {
        platform::ImageRef scaled = m_imageEnhancer->newScaledImageForImage(image());
        if (scaled && scaled->pixelWidth() > 0 && scaled->pixelHeight() > 0)
            replaceImage(scaled);
        // Bands of an enlarged photo are not denoised.
        m_imageEnhancer.reset();
    }
    // Measured on the image held now, so once a copy within the limit is in place the factor is 1
    // and later bands scale nothing.
    const unsigned factor = reductionFactor(image()->pixelWidth(), image()->pixelHeight());
    if (factor > 1) {
        GBImageScalingOperation operation(image(), 1.0f / static_cast<float>(factor));
        platform::ImageRef scaled = operation.newScaledImage();
        if (scaled && scaled->pixelWidth() > 0 && scaled->pixelHeight() > 0)
            replaceImage(scaled);
    }
    return this;
}

platform::AffineTransform TRUXImageDocument::renderingTransform() const
{
    return m_scalingTransform.concat(GBImageDocument::renderingTransform());
}
