#pragma once
// The page collection as the scan preview uses it: the pages in a row,
// one current, with a crop rectangle per page in crop mode. Rectangles
// are in page fractions, origin bottom left; (0, 0, 1, 1) is the whole
// page. The preview makes its collection through a factory so that the
// collection screen can be put in without the preview knowing its class.
// Lives on the main thread.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

class MPScanPage;

// What the collection tells its owner (the preview screen).
class MPScanPreviewPageCollectionOwner {
public:
    virtual ~MPScanPreviewPageCollectionOwner() = default;
    [[nodiscard]] virtual std::vector<std::shared_ptr<MPScanPage>> collectionScanPages() = 0;
    // The page's preview image, read from its scanned data when it has none.
    [[nodiscard]] virtual std::shared_ptr<platform::Image> collectionPreviewImageAtIndex(std::size_t index) = 0;
    virtual void scanPageCollectionControllerWantsToAddPage() = 0;
    virtual void scanPageCollectionDidChangeCurrentPage() = 0;
    virtual void scanPageCollectionDidChangeCropRectForCurrentPage() = 0;
};

class MPScanPreviewPageCollection {
public:
    virtual ~MPScanPreviewPageCollection() = default;
    // The screen to embed as a child.
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> viewController() = 0;
    virtual void setOwner(std::weak_ptr<MPScanPreviewPageCollectionOwner> owner) = 0;
    virtual void setInCropMode(bool inCropMode) = 0;
    virtual void reloadPages() = 0;
    [[nodiscard]] virtual std::shared_ptr<MPScanPage> currentPage() = 0;
    [[nodiscard]] virtual std::size_t currentPageIndex() = 0;
    // Dragged by the user or still decelerating.
    [[nodiscard]] virtual bool isScrolling() = 0;
    [[nodiscard]] virtual platform::Rect cropRectForPageIndex(std::size_t index) = 0;
    virtual void applyCropRectForPageAtIndex(const platform::Rect& rect, std::size_t index) = 0;
    // Centres the page horizontally.
    virtual void scrollToPageAtIndex(std::size_t index, bool animated) = 0;

    using Factory = std::function<std::shared_ptr<MPScanPreviewPageCollection>()>;
    // The factory the preview uses; the scan page collection unless
    // another is installed.
    static Factory& factory();
    [[nodiscard]] static std::shared_ptr<MPScanPreviewPageCollection> make();
};
