#pragma once
// A one-page document of a photo: the photo drawn with the print
// settings' fitting transform, or, for the two-up composition, the same
// photo twice, each half of the content area covered (a portrait photo in
// a landscape half is turned a quarter).
// Made on the main thread, drawn on the job's rendering thread.

#include <memory>

#include "PrintKit/PrintService/Documents/GBDocument.h"
#include "platform/graphics/Image.h"

class GBImageDocument : public GBDocument, public GBContentRendering {
    PLATFORM_CLASS(GBImageDocument, GBDocument)
public:
    static constexpr double kCompositionDividerWidth = 1.0;

    GBImageDocument() = default;
    // Null without an image or print settings.
    static std::shared_ptr<GBImageDocument> documentWithImage(std::shared_ptr<platform::Image> image,
        std::shared_ptr<GBPrintInfo> printInfo);

    const std::shared_ptr<platform::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<platform::Image> image) { m_image = std::move(image); }

    std::size_t pageCount() const override { return 1; }
    GBContentRendering* contentRenderer() override { return this; }
    // The page index is ignored: there is one page.
    void renderPage(std::size_t pageIndex, platform::GraphicsContext& context) override;

    // In pixels of the upright image; two-up adds a second copy beside a
    // portrait image or under a landscape or square one, with the divider.
    platform::Rect imageRect() const;
    unsigned imageWidth() const { return static_cast<unsigned>(imageRect().width()); }
    unsigned imageHeight() const { return static_cast<unsigned>(imageRect().height()); }
    // Virtual: a derived document may draw a replaced image in the same place.
    virtual platform::AffineTransform renderingTransform() const;
    // The composition's content size centred in the page rectangle's size
    // (the page rectangle's origin is not added).
    platform::Rect contentRect() const;

    void drawSingleImageInContext(platform::GraphicsContext& context) const;
    void drawTwoImagesCompositionInContext(platform::GraphicsContext& context) const;
    // Covers `rect` with the image, centred, the excess clipped.
    void drawImageInContext(platform::GraphicsContext& context, const platform::Rect& rect) const;
    void clipContentInContext(platform::GraphicsContext& context) const;

private:
    platform::Size pixelSize() const;
    int compositionMode() const;

    std::shared_ptr<platform::Image> m_image;
};
