#pragma once
// A horizontal strip of page images in a scroll view.
//
// Paging mode (the default): one slot per screen, paging on, a glow frame
// around the current page; only the current slot and its neighbours have
// page views. Reorder mode: several numbered slots per screen; a long press
// lifts a page, the others slide aside as it passes, the strip scrolls by
// itself near its edges, and on release one move (source slot, destination
// slot) goes to the data source.
//
// Slots are positions in the strip; labels number slots, not pages.
// Lives on the main thread, like every view.

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "scanning/pages/MPScannedPageView.h"

class MPScannedPagesPreviewView;

class MPScannedPagesPreviewViewDataSource {
public:
    virtual ~MPScannedPagesPreviewViewDataSource() = default;
    [[nodiscard]] virtual std::size_t numberOfImagesInPreviewView(MPScannedPagesPreviewView& view) = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Image> previewImageAtIndex(std::size_t index) = 0;
    // previewView:movePageAtIndex:toIndex: — one finished drag: the page at
    // `sourceIndex` now belongs at `destinationIndex`, the pages between
    // having shifted by one.
    virtual void previewView(MPScannedPagesPreviewView& view, std::size_t sourceIndex, std::size_t destinationIndex) = 0;
};

class MPScannedPagesPreviewViewDelegate {
public:
    virtual ~MPScannedPagesPreviewViewDelegate() = default;
    // previewView:didChangeCurrentPageIndex:
    virtual void previewView(MPScannedPagesPreviewView& view, std::size_t currentPageIndex) = 0;
};

class MPScannedPagesPreviewView : public platform::ScrollView {
    PLATFORM_CLASS(MPScannedPagesPreviewView, platform::ScrollView)

public:
    MPScannedPagesPreviewView();
    // Clear background.
    explicit MPScannedPagesPreviewView(platform::Rect frame);
    ~MPScannedPagesPreviewView() override;

    [[nodiscard]] std::shared_ptr<MPScannedPagesPreviewViewDataSource> dataSource() const { return m_dataSource.lock(); }
    // Reloads when the data source changes.
    void setDataSource(const std::shared_ptr<MPScannedPagesPreviewViewDataSource>& dataSource);
    [[nodiscard]] std::shared_ptr<MPScannedPagesPreviewViewDelegate> pagingDelegate() const { return m_pagingDelegate.lock(); }
    void setPagingDelegate(std::weak_ptr<MPScannedPagesPreviewViewDelegate> delegate) { m_pagingDelegate = std::move(delegate); }

    void reload();
    void reloadPreviewImageAtIndex(std::size_t index);
    void removePreviewImageAtIndex(std::size_t index);
    void scrollToPageAtIndex(std::size_t index, bool animated);
    [[nodiscard]] std::size_t currentPageIndex() const;

    [[nodiscard]] std::size_t numberOfPages() const { return m_numberOfPages; }
    [[nodiscard]] std::size_t numberOfPagesWithinBounds() const { return m_numberOfPagesWithinBounds; }
    [[nodiscard]] std::size_t savedCurrentPageIndex() const { return m_savedCurrentPageIndex; }
    [[nodiscard]] bool inReorderMode() const { return m_inReorderMode; }
    void setInReorderMode(bool inReorderMode);
    [[nodiscard]] bool showsPageLabels() const { return m_showsPageLabels; }
    void setShowsPageLabels(bool shows);
    [[nodiscard]] bool showsPageShadows() const { return m_showsPageShadows; }
    void setShowsPageShadows(bool shows);
    [[nodiscard]] bool isScrolling() const { return m_scrolling; }
    [[nodiscard]] const MPScannedPageViewRef& movingPageView() const { return m_movingPageView; }
    [[nodiscard]] std::size_t movingPageViewSourceIndex() const { return m_movingPageViewSourceIndex; }
    [[nodiscard]] platform::Point previousTouchLocation() const { return m_previousTouchLocation; }
    [[nodiscard]] bool glowViewLoaded() const { return static_cast<bool>(m_currentPageGlowView); }
    // Created on first use.
    [[nodiscard]] const platform::ImageViewRef& currentPageGlowView();
    [[nodiscard]] const std::vector<platform::ImageViewRef>& shownPageShadows() const { return m_shownPageShadows; }
    // Created on first use; attached in reorder mode only.
    [[nodiscard]] const std::shared_ptr<platform::LongPressGestureRecognizer>& longPressRecognizer();

    // Geometry.
    [[nodiscard]] double maxDistanceBetweenPageCenters() const;
    [[nodiscard]] double pageContentRectWidth() const;
    [[nodiscard]] platform::Rect contentRectForPageAtIndex(std::size_t index) const;
    [[nodiscard]] std::size_t pageIndexAtContentPoint(platform::Point point) const;
    [[nodiscard]] platform::EdgeInsets pageEdgeInsets() const;
    [[nodiscard]] platform::Rect frameForPageAtIndex(std::size_t index, const platform::Image* image) const;
    [[nodiscard]] platform::Rect frameForPageLabelAtIndex(std::size_t index) const;
    [[nodiscard]] platform::Rect frameForPageShadowAtIndex(std::size_t index) const;
    [[nodiscard]] platform::Rect visibleContentRect() const;
    [[nodiscard]] std::vector<std::size_t> visiblePagesIndexes() const;

    // What is installed.
    [[nodiscard]] std::vector<MPScannedPageViewRef> pageViews() const;
    [[nodiscard]] MPScannedPageViewRef pageViewAtIndex(std::size_t slot) const;
    [[nodiscard]] std::shared_ptr<platform::Label> pageLabelAtIndex(std::size_t slot) const;
    [[nodiscard]] platform::ImageViewRef pageShadowAtIndex(std::size_t slot) const;
    [[nodiscard]] std::set<std::size_t> shownPages() const;

    void setFrame(const platform::Rect& frame) override;
    void layoutSubviews() override;

    // The drag.
    void handleLongPress(platform::GestureRecognizer& recognizer);
    void handleNewMovingPageViewPosition();
    void autoScrollIfNeeded();
    void autoScrollByDistance(double distance);

    static constexpr double kLongPressDuration = 0.2;
    static constexpr double kAutoScrollEdge = 35;
    static constexpr double kAutoScrollInterval = 0.03;
    static constexpr double kSlideDuration = 0.2;

private:
    class ScrollRelay;
    friend class ScrollRelay;

    void setup();
    void updateContentSize();
    void updatePageFrames();
    void updateCurrentPageShadowFrame();
    void installPageViewAtIndex(std::size_t slot);
    void installPageLabelAtIndex(std::size_t slot);
    void installPageShadowAtIndex(std::size_t slot);
    void removeSlot(std::size_t slot);
    void removeAllPageViews();
    void removeGlowView();
    void addGlowView();
    // Removes the slots that left the visible rectangle, installs the ones
    // that entered it, and reports the current page.
    void syncVisiblePages();
    void reportCurrentPage();
    void setScrolling(bool scrolling);
    void dropMovingPage();
    // Gives the lifted page and the pages it passed their slots from
    // before the drag.
    void putMovingPageBack();
    void cancelAutoScroll();

    std::weak_ptr<MPScannedPagesPreviewViewDataSource> m_dataSource;
    std::weak_ptr<MPScannedPagesPreviewViewDelegate> m_pagingDelegate;
    std::shared_ptr<ScrollRelay> m_relay;
    std::size_t m_numberOfPages { 0 };
    std::size_t m_numberOfPagesWithinBounds { 1 };
    std::size_t m_savedCurrentPageIndex { 0 };
    bool m_showsPageLabels { false };
    bool m_showsPageShadows { false };
    bool m_inReorderMode { false };
    bool m_scrolling { false };
    MPScannedPageViewRef m_movingPageView;
    std::size_t m_movingPageViewSourceIndex { 0 };
    platform::Point m_previousTouchLocation;
    platform::ImageViewRef m_currentPageGlowView;
    std::vector<platform::ImageViewRef> m_shownPageShadows;
    std::shared_ptr<platform::LongPressGestureRecognizer> m_longPressRecognizer;
    std::shared_ptr<platform::Timer> m_autoScrollTimer;
};

using MPScannedPagesPreviewViewRef = std::shared_ptr<MPScannedPagesPreviewView>;
