#pragma once
// A page collection for tests of the preview: the current page alone,
// fitted in the middle, with the crop frame drawn over it in crop mode; a
// test swipes to a page and drags a crop with one call each. It keeps the
// crop rectangle of each page while crop mode lasts.
// Lives on the main thread.

#include <map>

#include "platform/ui/ImageView.h"
#include "scanning/preview/MPScanPreviewPageCollection.h"

class MPScanPreviewSinglePageCollection final : public platform::ViewController, public MPScanPreviewPageCollection {
    PLATFORM_CLASS(MPScanPreviewSinglePageCollection, platform::ViewController)
public:
    MPScanPreviewSinglePageCollection() = default;

    std::shared_ptr<platform::ViewController> viewController() override { return selfRef(); }
    void setOwner(std::weak_ptr<MPScanPreviewPageCollectionOwner> owner) override { m_owner = std::move(owner); }
    void setInCropMode(bool inCropMode) override;
    [[nodiscard]] bool inCropMode() const { return m_inCropMode; }
    void reloadPages() override;
    std::shared_ptr<MPScanPage> currentPage() override;
    std::size_t currentPageIndex() override { return m_currentPageIndex; }
    bool isScrolling() override { return m_scrolling; }
    platform::Rect cropRectForPageIndex(std::size_t index) override;
    void applyCropRectForPageAtIndex(const platform::Rect& rect, std::size_t index) override;
    void scrollToPageAtIndex(std::size_t index, bool animated) override;

    // What a swipe does: the page becomes current and the owner hears it.
    void showPageAtIndex(std::size_t index);
    // What a drag of the crop frame does on the current page.
    void changeCropRectOfCurrentPage(const platform::Rect& rect);
    // A swipe still moving (for the back button's rule).
    void setScrolling(bool scrolling) { m_scrolling = scrolling; }

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& pageImageView() const { return m_pageImageView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& cropFrameView() const { return m_cropFrameView; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::size_t pageCount();
    void updatePageView();

    std::weak_ptr<MPScanPreviewPageCollectionOwner> m_owner;
    bool m_inCropMode { false };
    bool m_scrolling { false };
    std::size_t m_currentPageIndex { 0 };
    std::map<std::size_t, platform::Rect> m_cropRects;
    std::shared_ptr<platform::ImageView> m_pageImageView;
    std::shared_ptr<platform::View> m_cropFrameView;
};
