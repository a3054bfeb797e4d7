#pragma once
// Prints one photo, or a list of photos one printer job after another, and
// works out the transform that places a photo on the page: turned upright,
// fitted into the image rectangle, scaled up to fill it when the content
// mode is fill, centred on a content size, turned a quarter for a landscape
// photo on cut-sheet paper, and scaled to the page.
// Lives on the main thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class MPImagesPrintJobProcessor : public MPJobProcessor {
    PLATFORM_CLASS(MPImagesPrintJobProcessor, MPJobProcessor)
public:
    // Marks that no further asset exists.
    static constexpr std::size_t kNoAssetIndex = 2147483647;

    MPImagesPrintJobProcessor() = default;

    // One photo; the print screen has already put its placement into the
    // settings' transform.
    void printImage(const platform::ImageRef& image, const std::shared_ptr<GBPrintInfo>& info);
    // A list of photos, one job each; a multi-job run when more than one
    // was given (before the invalid ones are dropped).
    void printImages(const std::vector<MPAssetRef>& assets, const std::shared_ptr<GBPrintInfo>& info);

    const std::vector<MPAssetRef>& images() const { return m_images; }
    // Keeps the assets that are valid now, in their order.
    void setImages(const std::vector<MPAssetRef>& assets);
    const platform::ImageRef& currentImage() const { return m_currentImage; }
    std::size_t currentAssetIndex() const { return m_currentAssetIndex; }
    // The next asset after the current one that is valid at the moment of
    // asking; kNoAssetIndex when there is none.
    [[nodiscard]] std::size_t nextAssetIndex() const;

    // Layout in points.
    [[nodiscard]] platform::Size imageSize() const;
    [[nodiscard]] platform::ImageOrientation imageOrientation() const;
    [[nodiscard]] platform::Rect mediaBox() const;
    // The page rectangle with a bottom-left origin.
    [[nodiscard]] platform::Rect printableArea() const;
    [[nodiscard]] platform::Size printingPaperSize() const;
    [[nodiscard]] platform::Rect paperRect() const;
    [[nodiscard]] platform::Rect printingPageRect() const;
    [[nodiscard]] platform::Rect pageRect() const;
    [[nodiscard]] platform::Rect imageRect() const;
    [[nodiscard]] double scaleFactor() const;
    [[nodiscard]] platform::AffineTransform imageRotationCGTransform() const;
    [[nodiscard]] platform::AffineTransform imageBaseCGTransform() const;
    [[nodiscard]] platform::AffineTransform imageCGTransform() const;
    [[nodiscard]] platform::AffineTransform viewRotationCGTransform() const;
    // From image points to page points.
    [[nodiscard]] platform::AffineTransform transform() const;

protected:
    void startPrinting() override;
    bool isNextDocumentAvailable() const override;
    void increaseDocumentIndex() override;
    void printNextDocument() override;
    // The whole run's progress and "page c + 1 of n".
    void updateJobState(platform::Value& state) override;

private:
    bool isLandscape() const;
    bool isPaperHeightLimited() const;
    bool hasContentSize() const;
    bool hasFixedContentSize() const;
    platform::Size contentSize() const;
    // The content size turned with a landscape photo.
    platform::Size orientedContentSize() const;
    platform::AffineTransform centringTranslation() const;
    void sendResolutionEvent() const;

    std::vector<MPAssetRef> m_images;
    platform::ImageRef m_currentImage;
    std::size_t m_currentAssetIndex { 0 };
};
