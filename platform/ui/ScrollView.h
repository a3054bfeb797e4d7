#pragma once
// A view whose content is larger than itself: dragging, the wheel or code
// move the content offset (the bounds origin), within the content size and
// insets; optional paging and pinch zoom.
//
// Physics: a drag past an edge stretches (rubber band) when the view
// bounces; after release the content glides on, slowing down by the
// deceleration rate per millisecond, and springs back to the edge it ran
// past. The motion runs on the run loop of the thread that made the view
// (a 60 Hz timer); the scroll indicators fade out once it has stopped.
// Delegate order on a fling: will begin dragging, did scroll..., will end
// dragging (velocity, target offset), did end dragging (decelerate), will
// begin decelerating, did scroll..., did end decelerating. An animated
// `setContentOffset` ends with did end scrolling animation.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class Timer;

// The platform's deceleration rates (the share of speed kept per millisecond).
inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    // `velocity` in points per second (content moving up or left is
    // positive); the delegate may change where the content comes to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) { }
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
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    // A negative size counts as none.
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Any offset is taken, even outside the content; animated (while the
    // window host runs) it eases there and tells the delegate at the end.
    void setContentOffset(Point offset, bool animated = false);
    const EdgeInsets& contentInset() const { return m_contentInset; }
    // At rest, the offset is brought back inside the new limits (inside an
    // animation block, that move animates); while dragging or gliding the
    // motion heads for the new limits instead.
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
    bool isDecelerating() const { return m_motion == Motion::Decelerating; }
    bool isTracking() const { return m_dragging; }
    // Whether the content moves: dragged, gliding, springing back or
    // animating to an offset.
    bool isMoving() const { return m_dragging || m_motion != Motion::None; }
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate);
    // How visible the scroll indicators are now (0 to 1).
    double scrollIndicatorAlpha() const;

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
    void flashScrollIndicators();

    void setBounds(const Rect& bounds) override;
    void drawOverlay(GraphicsContext& context) override;

protected:
    virtual void contentOffsetDidChange() { }

private:
    void init();
    enum class Motion { None, Decelerating, Animating };
    // One axis of a motion after release or of an animated offset change.
    struct AxisMotion {
        enum class Phase { Idle, Glide, Spring, Ease } phase { Phase::Idle };
        double start { 0 };
        double origin { 0 };
        double velocity { 0 };
        double target { 0 }; // the spring's edge, or the eased end
        double rate { 0 }; // the glide's decay per second, or the spring's stiffness
        double duration { 0 };
        int side { 0 }; // the edge a spring holds to: -1 the least offset, +1 the greatest
    };

    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    void beginDrag();
    void trackDrag(Point translation);
    void endDrag(Point fingerVelocity);
    Point clamp(Point offset) const;
    void applyOffset(Point offset);
    void keepOffsetInside();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    bool bouncesHorizontally() const;
    bool bouncesVertically() const;
    double glideRate() const;
    Point pagingTarget(Point offset, Point velocity) const;
    AxisMotion releaseMotion(double offset, double velocity, double min, double max, double now) const;
    void startMotion(Motion kind);
    void stopMotion();
    // Advances the motion to `now`; answers whether it still runs.
    bool stepMotion(double now);
    static double stepAxis(AxisMotion& axis, double min, double max, bool bounces, double dimension, double now);
    void motionTick();
    void noteActivity();

    Size usableContentSize() const;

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
    bool m_releasing { false };
    bool m_applyingOffset { false };
    Point m_dragStartOffset; // where the finger's translation counts from, unstretched
    double m_decelerationRate { kScrollViewDecelerationRateNormal };
    Motion m_motion { Motion::None };
    AxisMotion m_motionX;
    AxisMotion m_motionY;
    std::shared_ptr<Timer> m_timer;
    double m_lastActivity { -1e9 };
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
