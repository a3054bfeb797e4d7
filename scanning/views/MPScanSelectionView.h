#pragma once
// The frame the user drags to choose a scan area or a crop: a stretchable
// border with eight knobs. A long press on a knob resizes the frame, on the
// border moves it; every step is kept inside the canvas and above the
// minimum size the owner asks for, and reported to the owner.
//
// Coordinates: the selection border rectangle, the canvas and the touch
// locations are in the superview's coordinates. The border rectangle is the
// inner rectangle grown by 2 points; the view's frame is the border grown by
// half a knob on every side.
//
// Lives on the main thread, like every view.

#include <array>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "scanning/views/MPKnobView.h"
#include "scanning/views/MPSelectionImageView.h"

class MPScanSelectionView;

// The owner of a selection frame (a page cell, the scan layout).
class MPScanSelectionViewDelegate {
public:
    virtual ~MPScanSelectionViewDelegate() = default;
    // The rectangle (superview coordinates) the selection must stay in.
    [[nodiscard]] virtual platform::Rect selectionViewRequiredCanvasRect() = 0;
    // The smallest selection size.
    [[nodiscard]] virtual platform::Size selectionViewRequiredSelectionMinSize() = 0;
    // The selection changed: the new selection border rectangle, and whether
    // its bottom edge moved down.
    virtual void selectionBorderDidChange(platform::Rect rect, bool rectExpandingDown) = 0;
    // A drag ended.
    virtual void scanSelectionViewDidEndSelection(MPScanSelectionView&) { }
};

class MPScanSelectionView : public platform::View {
    PLATFORM_CLASS(MPScanSelectionView, platform::View)

public:
    MPScanSelectionView();
    explicit MPScanSelectionView(platform::Rect frame);
    ~MPScanSelectionView() override;

    // Places the frame around `rect` (the inner rectangle, superview coordinates).
    void setSelectionBorderRect(const platform::Rect& rect);
    // The border image's frame inset by 2 points, in the superview's coordinates.
    [[nodiscard]] platform::Rect selectionBorderRect() const;
    // Also places the border image half a knob inside the frame.
    void setFrame(const platform::Rect& frame) override;
    void hideKnobs(bool hidden);
    [[nodiscard]] platform::Size knobSize() const;
    void layoutKnobsOnBorderView();

    // Gestures.
    void addLongPressRecognizerToView(platform::View& view, double minDuration);
    [[nodiscard]] std::shared_ptr<platform::LongPressGestureRecognizer> makeGestureRecognizer();
    void longPressRecognized(platform::GestureRecognizer& recognizer);
    void longPressDidBegan(platform::View* view, platform::Point touchLocation);
    void longPressChanged(platform::View* view, platform::Point touchLocation);
    void longPressDidEnd();
    // The wanted location `location` of the dragged view, with each
    // coordinate held back where the step would leave the canvas or make
    // the selection smaller than the minimum.
    [[nodiscard]] platform::Point validateNewLocation(platform::Point location, platform::View* view) const;

    // Properties.
    [[nodiscard]] const MPSelectionImageViewRef& selectionBorder();
    [[nodiscard]] const MPKnobViewRef& leftKnob() const { return m_knobs[MPKnobTypeLeft]; }
    [[nodiscard]] const MPKnobViewRef& topKnob() const { return m_knobs[MPKnobTypeTop]; }
    [[nodiscard]] const MPKnobViewRef& rightKnob() const { return m_knobs[MPKnobTypeRight]; }
    [[nodiscard]] const MPKnobViewRef& bottomKnob() const { return m_knobs[MPKnobTypeBottom]; }
    [[nodiscard]] const MPKnobViewRef& topLeftKnob() const { return m_knobs[MPKnobTypeTopLeft]; }
    [[nodiscard]] const MPKnobViewRef& topRightKnob() const { return m_knobs[MPKnobTypeTopRight]; }
    [[nodiscard]] const MPKnobViewRef& bottomRightKnob() const { return m_knobs[MPKnobTypeBottomRight]; }
    [[nodiscard]] const MPKnobViewRef& bottomLeftKnob() const { return m_knobs[MPKnobTypeBottomLeft]; }
    // The knob of a type (0 to 7).
    [[nodiscard]] const MPKnobViewRef& knob(MPKnobType type) const { return m_knobs[type]; }
    [[nodiscard]] std::shared_ptr<MPScanSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPScanSelectionViewDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] bool centersSelectedArea() const { return m_centersSelectedArea; }
    void setCentersSelectedArea(bool centers) { m_centersSelectedArea = centers; }
    [[nodiscard]] platform::Point startMovingLocation() const { return m_startMovingLocation; }
    void setStartMovingLocation(platform::Point location) { m_startMovingLocation = location; }
    [[nodiscard]] platform::Rect canvas() const { return m_canvas; }
    void setCanvas(const platform::Rect& canvas) { m_canvas = canvas; }

    // How long a press must last before it drags.
    static constexpr double kKnobPressDuration = 0.03;
    static constexpr double kBorderPressDuration = 0.1;

private:
    void setupView();
    [[nodiscard]] MPKnobView* knobFor(const platform::View* view) const;
    void placeBorderImage();

    MPSelectionImageViewRef m_selectionBorder;
    std::array<MPKnobViewRef, 8> m_knobs;
    std::weak_ptr<MPScanSelectionViewDelegate> m_delegate;
    bool m_centersSelectedArea { false };
    platform::Point m_startMovingLocation;
    platform::Rect m_canvas;
};

using MPScanSelectionViewRef = std::shared_ptr<MPScanSelectionView>;
