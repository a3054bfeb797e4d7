#pragma once
// A photo printed through the raster kit: bands of 128 rows, the photo
// enhancer as band processor while it may work on this photo, and the held
// image replaced once, on the first band, by an enlarged copy (small
// photos) or a reduced one (very large images); the scaling transform
// keeps it drawn where the initial image would have gone.
// Made on the main thread, then used by the job's rendering thread only.

#include <cstdint>
#include <memory>

#include "PrintKit/PrintService/Documents/GBImageDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageEnhancer.h"

class TRUXImageDocument : public GBImageDocument, public TRUXDocument, public TRUXRasterBanding {
    PLATFORM_CLASS(TRUXImageDocument, GBImageDocument)
public:
    // Photos of more pixels are reduced before they are drawn band by band.
    static constexpr double kPixelLimit = 62588544.0;

    TRUXImageDocument() = default;
    // Null without an image or print settings. The enhancer is disabled
    // unless the photo is at most 2048 x 1536 (either way up) and not a
    // Windows bitmap.
    [[nodiscard]] static std::shared_ptr<TRUXImageDocument> documentWithImage(platform::ImageRef image,
        std::shared_ptr<GBPrintInfo> printInfo, std::shared_ptr<TRUXImageEnhancer> enhancer);

    // At most 640 x 480, either way up.
    [[nodiscard]] bool isScalingNeeded() const;
    // 1 when the pixel count is within the limit, else ceil(sqrt(pixels / limit)).
    [[nodiscard]] static unsigned reductionFactor(double width, double height);

    // Prepares the image (see above) and answers the document itself.
    GBContentRendering* contentRenderer() override;
    platform::AffineTransform renderingTransform() const override;

    TRUXRasterBanding* rasterBander() override { return this; }
    unsigned bandHeight() const override { return kBandHeight; }
    TRUXImageEnhancer* rasterProcessor() override
    {
        return m_imageEnhancer && m_imageEnhancer->isEnabled() ? m_imageEnhancer.get() : nullptr;
    }

    const std::shared_ptr<TRUXImageEnhancer>& imageEnhancer() const { return m_imageEnhancer; }
    void setImageEnhancer(std::shared_ptr<TRUXImageEnhancer> enhancer) { m_imageEnhancer = std::move(enhancer); }
    const platform::AffineTransform& scalingTransform() const { return m_scalingTransform; }
    void setScalingTransform(const platform::AffineTransform& transform) { m_scalingTransform = transform; }

private:
    void replaceImage(const platform::ImageRef& scaled);

    std::shared_ptr<TRUXImageEnhancer> m_imageEnhancer;
    platform::AffineTransform m_scalingTransform;
};
