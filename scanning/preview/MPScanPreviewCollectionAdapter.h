#pragma once
// Puts the scan page collection (cards with crop frames) behind the
// preview's page collection seam: the collection reads the pages from the
// preview and tells it of page and crop changes.
// Lives on the main thread.

#include "scanning/pages/MPScanPageCollectionController.h"
#include "scanning/preview/MPScanPreviewPageCollection.h"

class MPScanPreviewCollectionAdapter final : public MPScanPreviewPageCollection,
                                             public MPScanPageCollectionControllerDelegate,
                                             public MPScanPreviewDataSource,
                                             public std::enable_shared_from_this<MPScanPreviewCollectionAdapter> {
public:
    MPScanPreviewCollectionAdapter();

    [[nodiscard]] const std::shared_ptr<MPScanPageCollectionController>& collectionController() const { return m_controller; }

    std::shared_ptr<platform::ViewController> viewController() override { return m_controller; }
    void setOwner(std::weak_ptr<MPScanPreviewPageCollectionOwner> owner) override;
    void setInCropMode(bool inCropMode) override { m_controller->setInCropMode(inCropMode); }
    void reloadPages() override { m_controller->reloadPages(); }
    std::shared_ptr<MPScanPage> currentPage() override { return m_controller->currentPage(); }
    std::size_t currentPageIndex() override { return m_controller->currentPageIndex(); }
    bool isScrolling() override;
    platform::Rect cropRectForPageIndex(std::size_t index) override { return m_controller->cropRectForPageIndex(index); }
    void applyCropRectForPageAtIndex(const platform::Rect& rect, std::size_t index) override { m_controller->applyCropRect(rect, index); }
    void scrollToPageAtIndex(std::size_t index, bool animated) override;

    // The collection's data source: the preview's pages; moves are not its business.
    std::vector<std::shared_ptr<MPScanPage>> scanPages() override;
    void movePageAtIndex(std::size_t, std::size_t) override { }

    // The collection's delegate.
    void scanPageCollectionControllerWantsToAddPage(MPScanPageCollectionController&) override;
    void scanPageCollectionDidChangeCurrentPage(MPScanPageCollectionController&) override;
    void scanPageCollectionDidChangeCropRectForCurrentPage(MPScanPageCollectionController&) override;

private:
    std::shared_ptr<MPScanPageCollectionController> m_controller;
    std::weak_ptr<MPScanPreviewPageCollectionOwner> m_owner;
};
