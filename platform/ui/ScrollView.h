#pragma once
// A view whose content is larger than itself: dragging, the wheel or code
// move the content offset (the bounds origin), within the content size and
// insets; optional paging and pinch zoom.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
    virtual std::shared_ptr<View> viewForZooming(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) { }
    virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) { }
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
};

enum class ScrollIndicatorStyle { Default, Black, White };

class ScrollView : public View {
    PLATFORM_CLASS(ScrollView, View)

public:
    ScrollView();
    explicit ScrollView(Rect frame);

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    const EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& insets);
    const EdgeInsets& scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(const EdgeInsets& i) { m_indicatorInsets = i; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool e);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool e) { m_pagingEnabled = e; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool b) { m_bounces = b; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool b) { m_alwaysBounceVertical = b; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool b) { m_alwaysBounceHorizontal = b; }
    bool showsHorizontalScrollIndicator() const { return m_showsH; }
    void setShowsHorizontalScrollIndicator(bool s) { m_showsH = s; }
    bool showsVerticalScrollIndicator() const { return m_showsV; }
    void setShowsVerticalScrollIndicator(bool s) { m_showsV = s; }
    void setIndicatorStyle(ScrollIndicatorStyle s) { m_indicatorStyle = s; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool s) { m_scrollsToTop = s; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool d) { m_delaysContentTouches = d; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return false; }
    bool isTracking() const { return m_dragging; }

    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minZoom; }
    void setMinimumZoomScale(double s);
    double maximumZoomScale() const { return m_maxZoom; }
    void setMaximumZoomScale(double s);
    bool isZooming() const { return m_zooming; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }

    // Scrolls so that `rect` (content coordinates) is visible.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The offsets the content may take.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // The wheel, in points (positive moves the content up / left).
    void scrollBy(double dx, double dy);
    void flashScrollIndicators() { }

    void drawOverlay(GraphicsContext& context) override;

protected:
    virtual void contentOffsetDidChange() { }

private:
    void init();
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    Point clamp(Point offset) const;
    void applyOffset(Point offset);

    Size m_contentSize;
    EdgeInsets m_contentInset;
    EdgeInsets m_indicatorInsets;
    bool m_scrollEnabled { true };
    bool m_pagingEnabled { false };
    bool m_bounces { true };
    bool m_alwaysBounceVertical { false };
    bool m_alwaysBounceHorizontal { false };
    bool m_showsH { true };
    bool m_showsV { true };
    bool m_scrollsToTop { true };
    bool m_delaysContentTouches { true };
    ScrollIndicatorStyle m_indicatorStyle { ScrollIndicatorStyle::Default };
    bool m_dragging { false };
    Point m_dragStartOffset;
    double m_zoomScale { 1 };
    double m_minZoom { 1 };
    double m_maxZoom { 1 };
    bool m_zooming { false };
    double m_pinchStartScale { 1 };
    std::weak_ptr<ScrollViewDelegate> m_delegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<PinchGestureRecognizer> m_pinch;
};

using ScrollViewRef = std::shared_ptr<ScrollView>;

} // namespace platform
