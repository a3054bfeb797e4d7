#pragma once
// The document preview: the spooled PDF page by page as it will print,
// each page a sheet of the chosen paper (MPPDFPaperView), side by side in a
// horizontally paging scroll view. Only the pages next to the one in view
// exist (at most seven); their images are drawn one at a time on the
// high-priority global queue and handed back on the main queue, the page
// in view first. A double tap zooms into the page at the finger and a
// second one returns to paging. A page range limits the pages shown
// without a new spool.
// Lives on the main thread, like every view; only the drawing of a page
// image leaves it, holding the page (and with it the document).

#include <functional>
#include <memory>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/ScrollView.h"
#include "printui/pdf/MPPDFPaperView.h"

class GBPDFDocumentPreviewView;

// Both optional.
class GBPDFPreviewViewDelegate {
public:
    virtual ~GBPDFPreviewViewDelegate() = default;
    virtual void previewViewDidChangeVisiblePageIndex(GBPDFDocumentPreviewView&, unsigned long) { }
    virtual void previewViewDidScroll(GBPDFDocumentPreviewView&) { }
};

class GBPDFDocumentPreviewView : public platform::ScrollView, public platform::ScrollViewDelegate {
    PLATFORM_CLASS(GBPDFDocumentPreviewView, platform::ScrollView)
public:
    GBPDFDocumentPreviewView() = default;
    using ScrollView::ScrollView;
    ~GBPDFDocumentPreviewView() override;

    // initWithFrame:
    [[nodiscard]] static std::shared_ptr<GBPDFDocumentPreviewView> create(platform::Rect frame);

    // Double-tap zoom and the return to paging.
    static constexpr double kZoomAnimationDuration = 0.5;
    // A new page view fades in.
    static constexpr double kPageFadeDuration = 0.2;
    // The longer side of a page image, in pixels, at most: an ordinary page
    // at twice the widest preview stays well inside it, and a page with an
    // absurd box (a strip 1 x 14,400 points) gets a bitmap of at most
    // 64 MiB instead of one too large to make.
    static constexpr double kMaximumImageSide = 4096;

    const std::shared_ptr<platform::PDFFile>& PDFDocument() const { return m_document; }
    void setPDFDocument(std::shared_ptr<platform::PDFFile> document);
    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    // Rebuilds the pages when the printable size changed by more than a point.
    void setPrintInfo(std::shared_ptr<GBPrintInfo> info);
    // Rebuilds the pages (after a page-range or paper change).
    void updateContent();
    const platform::ViewRef& contentView() const { return m_contentView; }
    std::shared_ptr<GBPDFPreviewViewDelegate> pagingDelegate() const { return m_pagingDelegate.lock(); }
    void setPagingDelegate(std::weak_ptr<GBPDFPreviewViewDelegate> delegate) { m_pagingDelegate = std::move(delegate); }

    // 1 to 4: portrait, upside down, landscape left, landscape right.
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    unsigned long visiblePageIndex() const { return m_visiblePageIndex; }
    void setVisiblePageIndex(unsigned long index);
    platform::Size currentPageSize() const { return m_currentPageSize; }
    bool inSinglePageZoomMode() const { return m_inSinglePageZoomMode; }
    bool inFullScreenMode() const { return m_inFullScreenMode; }
    void setFullScreenMode(bool fullScreen);

    // The pages shown: the selected pages of a page range, else the
    // document's pages, else one empty sheet.
    [[nodiscard]] unsigned long pageCount() const;
    // The zero-based PDF page index of shown page `index`.
    [[nodiscard]] unsigned long documentPageIndexForShownPage(unsigned long index) const;

    // "loadingImage": a page image is being drawn. The observer (the print
    // screen) hears every change.
    bool isLoadingImage() const { return m_loadingImage; }
    void setLoadingImageObserver(std::function<void(bool loading)> observer) { m_loadingImageObserver = std::move(observer); }

    std::shared_ptr<MPPDFPaperView> visiblePaperView() const { return paperViewWithIndex(m_visiblePageIndex); }
    std::shared_ptr<MPPDFPaperView> paperViewWithIndex(unsigned long index) const;
    std::shared_ptr<MPPDFPaperView> pageViewForIndex(unsigned long index) const { return paperViewWithIndex(index); }
    // Locations from `location`, `length` long.
    std::vector<std::shared_ptr<MPPDFPaperView>> pageViewsInRange(unsigned long location, unsigned long length) const;
    void makeAllPaperSubviewsHidden(bool hidden);
    // Whether a view was added.
    bool installPageViewAtIndex(unsigned long index);
    bool installPageViewsInRange(unsigned long location, unsigned long length);
    void removePageViewsInRange(unsigned long location, unsigned long length);

    // The scale a page image is drawn at for a page of `pageSize` points
    // in a preview `previewWidth` wide: twice the width-fitting scale,
    // held so that the longer side stays within kMaximumImageSide pixels.
    // 0 when no image is to be drawn (a page without area, or one whose
    // bitmap would be less than a pixel across).
    [[nodiscard]] static double imageScaleForPage(platform::Size pageSize, double previewWidth);

    // The zoomed content rectangle for a double tap at `touch` (in the
    // preview) on `paperView`: the page grows by f and the touched point
    // stays under the finger.
    [[nodiscard]] platform::Rect calculateZoomedPageBounds(const MPPDFPaperView& paperView, platform::Point touch) const;
    // Lays the content and the paper views out for the page rectangle.
    void updateSubviewsFramesForPageBounds(const platform::Rect& pageBounds);
    [[nodiscard]] platform::Rect contentViewBoundsForBounds(const platform::Rect& newBounds, const platform::Rect& oldBounds) const;
    // The double tap's work; touchesEnded calls it for a tap count of 2.
    void toggleZoomAtPoint(platform::Point touch);

    void setFrame(const platform::Rect& frame) override;
    void setBounds(const platform::Rect& bounds) override;
    // Touches go to the platform's handling, which passes them on to the
    // next responder (the print screen).
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    void didMoveToSuperview() override;

    // Its own scroll-view delegate.
    void scrollViewDidScroll(platform::ScrollView&) override;
    std::shared_ptr<platform::View> viewForZooming(platform::ScrollView&) override { return nullptr; }

private:
    // With the content view's size as it was before a resize.
    [[nodiscard]] platform::Rect contentViewBoundsForBounds(const platform::Rect& newBounds, const platform::Rect& oldBounds,
        platform::Size content) const;
    void rebuildPaperViews();
    void loadImageIfNeeded();
    [[nodiscard]] std::optional<unsigned long> nextPageIndexForLoading() const;
    std::shared_ptr<platform::PDFPage> documentPageForShownPage(unsigned long index) const;
    void setLoadingImage(bool loading);
    void showAnimationDidStop(bool unzoomed);
    std::vector<std::shared_ptr<MPPDFPaperView>> paperViews() const;

    std::shared_ptr<platform::PDFFile> m_document;
    std::shared_ptr<GBPrintInfo> m_printInfo;
    platform::ViewRef m_contentView;
    std::weak_ptr<GBPDFPreviewViewDelegate> m_pagingDelegate;
    int m_orientation { 1 };
    unsigned long m_visiblePageIndex { 0 };
    platform::Size m_currentPageSize;
    bool m_inSinglePageZoomMode { false };
    bool m_inFullScreenMode { false };
    bool m_subviewFramesUpdatePending { false };
    // Inside setFrame: the bounds it sets lay nothing out by themselves.
    bool m_settingFrame { false };
    bool m_loadingImage { false };
    std::function<void(bool)> m_loadingImageObserver;
};
