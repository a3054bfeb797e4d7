/*
 * Draws and drags a selection frame made of three nested rectangles: the selected area, the border
 * around it, and the view's own frame, which reaches half a knob further out. Long presses on the
 * knobs and the border all arrive in one handler. The start of a press records the touch and the
 * allowed canvas; each later step measures the move since the last touch, limits it, sets the new
 * frame and reports the selected area to the delegate. Limits rest on the last touch location, so
 * that must be stored before they are worked out.
 */
#include "scanning/views/MPScanSelectionView.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(MPScanSelectionView);

namespace scan_selection_detail {

// The border rectangle lies 2 points outside the inner (selected) one.
constexpr double kBorderOutset = 2;
// Knobs sit this far inside the selection view's edges.
constexpr double kKnobInset = 1;

// Negative insets push the edges outward: (50, 200, 200, 200) grown by 2 is (48, 198, 204, 204).
platform::Rect grown(const platform::Rect& rect, double dx, double dy)
{
    return rect.insetBy(-dx, -dy);
}

} // namespace scan_selection_detail

MPScanSelectionView::MPScanSelectionView()
{
    setupView();
}

MPScanSelectionView::MPScanSelectionView(platform::Rect frame)
    : platform::View(frame)
{
    setupView();
    // The border was first placed before any knob existed, with a knob size of zero, so it has to
    // be placed again now.
    placeBorderImage();
    layoutKnobsOnBorderView();
}

MPScanSelectionView::~MPScanSelectionView()
{
    // The recognisers call back into this view; the knobs may outlive it.
    for (const auto& knob : m_knobs)
        for (const auto& recognizer : std::vector(knob->gestureRecognizers()))
            knob->removeGestureRecognizer(recognizer.get());
    if (m_selectionBorder)
        for (const auto& recognizer : std::vector(m_selectionBorder->gestureRecognizers()))
            m_selectionBorder->removeGestureRecognizer(recognizer.get());
}

void MPScanSelectionView::setupView()
{
    (void)selectionBorder();
    // Needs the knob types to run from 0 to 7 without gaps, as the value is also the index into
    // the array. The knobs are added after the border, so they lie above it and get the touch
    // where both overlap.
    for (std::int32_t type = MPKnobTypeLeft; type <= MPKnobTypeBottomLeft; ++type) {
        auto knob = platform::makeView<MPKnobView>(type);
        m_knobs[static_cast<std::size_t>(type)] = knob;
        addSubview(knob);
        addLongPressRecognizerToView(*knob, kKnobPressDuration);
    }
    addLongPressRecognizerToView(*m_selectionBorder, kBorderPressDuration);
    layoutKnobsOnBorderView();
}

const MPSelectionImageViewRef& MPScanSelectionView::selectionBorder()
{
    if (!m_selectionBorder) {
        m_selectionBorder = platform::makeView<MPSelectionImageView>();
        m_selectionBorder->setUserInteractionEnabled(true);
        insertSubview(m_selectionBorder, 0);
        placeBorderImage();
    }
    return m_selectionBorder;
}

// The left knob stands for all in the frame arithmetic, even if corner knobs are larger. The size
// is zero while the knobs are not yet made.
platform::Size MPScanSelectionView::knobSize() const
{
    return m_knobs[MPKnobTypeLeft] ? m_knobs[MPKnobTypeLeft]->frame().size : platform::Size {};
}

// Border and knobs are placed at once instead of in a layout pass; a drag step reads
// selectionBorderRect right after setting the frame and needs the new values.
void MPScanSelectionView::setFrame(const platform::Rect& frame)
{
    platform::View::setFrame(frame);
    placeBorderImage();
    layoutKnobsOnBorderView();
}

void MPScanSelectionView::placeBorderImage()
{
    if (!m_selectionBorder)
        return;
    const auto knob = knobSize();
    const auto size = bounds().size;
    // With a 24-point knob and a view 228 wide, the border starts at 12 and is 204 wide.
    m_selectionBorder->setFrame({ knob.width / 2, knob.height / 2, size.width - knob.width, size.height - knob.height });
}

void MPScanSelectionView::layoutKnobsOnBorderView()
{
    using scan_selection_detail::kKnobInset;
    const auto size = bounds().size;
    for (const auto& knob : m_knobs) {
        if (!knob)
            continue;
        const auto k = knob->frame().size;
        // In a view 228 wide a 24-point knob goes to x 1 at the left, 203 at the right and 102 in
        // the middle. Each knob uses its own size here, so large corners keep the same inset.
        const double left = kKnobInset;
        const double right = size.width - kKnobInset - k.width;
        const double midX = (size.width - k.width) / 2;
        const double top = kKnobInset;
        const double bottom = size.height - kKnobInset - k.height;
        const double midY = (size.height - k.height) / 2;
        const double x = knob->movesLeftEdge() ? left : knob->movesRightEdge() ? right : midX;
        const double y = knob->movesTopEdge() ? top : knob->movesBottomEdge() ? bottom : midY;
        knob->setFrame({ { x, y }, k });
    }
}

// Works from the inside out. With 24-point knobs, (50, 200, 200, 200) becomes the border (48, 198,
// 204, 204) and then the frame (36, 186, 228, 228). selectionBorderRect undoes these steps, so
// both must change together.
void MPScanSelectionView::setSelectionBorderRect(const platform::Rect& rect)
{
    using namespace scan_selection_detail;
    const auto border = grown(rect, kBorderOutset, kBorderOutset);
    const auto knob = knobSize();
    setFrame(grown(border, knob.width / 2, knob.height / 2));
}

platform::Rect MPScanSelectionView::selectionBorderRect() const
{
    using scan_selection_detail::kBorderOutset;
    if (!m_selectionBorder)
        return {};
    const auto inner = m_selectionBorder->frame().insetBy(kBorderOutset, kBorderOutset);
    // The result is in the parent's coordinates; without a parent the frame's origin is added
    // instead.
    if (auto* parent = superview())
        return convertRectTo(inner, parent);
    return inner.offsetBy(frame().x(), frame().y());
}

void MPScanSelectionView::hideKnobs(bool hidden)
{
    for (const auto& knob : m_knobs)
        knob->setHidden(hidden);
}

std::shared_ptr<platform::LongPressGestureRecognizer> MPScanSelectionView::makeGestureRecognizer()
{
    // The view owns the knobs that hold the recognisers and detaches them
    // when it goes, so the recognisers never outlive it.
    return std::make_shared<platform::LongPressGestureRecognizer>(
        [this](platform::GestureRecognizer& recognizer) { longPressRecognized(recognizer); });
}

void MPScanSelectionView::addLongPressRecognizerToView(platform::View& view, double minDuration)
{
    auto recognizer = makeGestureRecognizer();
    recognizer->setMinimumPressDuration(minDuration);
    view.addGestureRecognizer(recognizer);
}

void MPScanSelectionView::longPressRecognized(platform::GestureRecognizer& recognizer)
{
    // Measured in the parent, because this view moves and resizes during the drag, and a location
    // in its own coordinates would shift along with it.
    const auto location = recognizer.locationInView(superview());
    switch (recognizer.state()) {
    case platform::GestureState::Began:
        longPressDidBegan(recognizer.view(), location);
        break;
    case platform::GestureState::Changed:
        longPressChanged(recognizer.view(), location);
        break;
    case platform::GestureState::Ended:
        longPressDidEnd();
        break;
    default:
        break;
    }
}

// Gives null for the border and for a null view, which is how the callers tell a knob from the
// rest.
MPKnobView* MPScanSelectionView::knobFor(const platform::View* view) const
{
    for (const auto& knob : m_knobs)
        if (knob.get() == view)
            return knob.get();
    return nullptr;
}

void MPScanSelectionView::longPressDidBegan(platform::View* view, platform::Point touchLocation)
{
    using namespace scan_selection_detail;
    if (auto* knob = knobFor(view))
        knob->setPosition(touchLocation);
    else if (view && view == m_selectionBorder.get())
        m_selectionBorder->setPosition(touchLocation);
    auto owner = delegate();
    // Read once per press and kept for the whole drag. It is grown by the border's outset because
    // the limits compare it with the border, so the selected area itself can reach the canvas edge
    // exactly.
    m_canvas = owner ? grown(owner->selectionViewRequiredCanvasRect(), kBorderOutset, kBorderOutset) : platform::Rect {};
}

void MPScanSelectionView::longPressChanged(platform::View* view, platform::Point touchLocation)
{
    auto* knob = knobFor(view);
    const bool isBorder = view && view == m_selectionBorder.get();
    if (knob) {
        // The previous touch becomes the start of this step, and the raw touch, not the limited
        // one, is kept for the next. An edge held at a limit thus follows as soon as the finger
        // turns back.
        m_startMovingLocation = knob->position();
        knob->setPosition(touchLocation);
    } else if (isBorder) {
        m_startMovingLocation = m_selectionBorder->position();
        m_selectionBorder->setPosition(touchLocation);
    } else {
        return;
    }

    // Comes after the start location is set, since the check measures from it. Getting that same
    // location back means that nothing may move.
    const auto location = validateNewLocation(touchLocation, view);
    if (location == m_startMovingLocation)
        return;
    const double dx = location.x - m_startMovingLocation.x;
    const double dy = location.y - m_startMovingLocation.y;
    const auto old = frame();
    platform::Rect moved = old;
    bool expandingDown = false;

    if (isBorder) {
        // A centred selection stays where it is.
        if (m_centersSelectedArea)
            return;
        moved = old.offsetBy(dx, dy);
        expandingDown = moved.maxY() > old.maxY();
    } else {
        // When centred, a side edge takes its opposite along: a left knob moved by 10 gives x + 10
        // and width - 20, a right knob moved by 10 gives x - 10 and width + 20. Heights are not
        // mirrored.
        const double m = m_centersSelectedArea ? 2 : 1;
        const double c = m_centersSelectedArea ? dx : 0;
        double x = old.x(), y = old.y(), w = old.width(), h = old.height();
        if (knob->movesLeftEdge()) {
            x += dx;
            w -= m * dx;
        }
        if (knob->movesRightEdge()) {
            x -= c;
            w += m * dx;
        }
        if (knob->movesTopEdge()) {
            y += dy;
            h -= dy;
        }
        if (knob->movesBottomEdge()) {
            h += dy;
            expandingDown = true;
        }
        moved = { x, y, w, h };
    }
    // The step is applied to the outer frame; as the padding around the selected area is constant,
    // that area changes by the same amount. The delegate is told afterwards, so it gets the new
    // rectangle.
    setFrame(moved);
    if (auto owner = delegate())
        owner->selectionBorderDidChange(selectionBorderRect(), expandingDown);
}

void MPScanSelectionView::longPressDidEnd()
{
    if (auto owner = delegate())
        owner->scanSelectionViewDidEndSelection(*this);
}

// Returns the touch location, pulled back where the step would push the border out of the canvas
// or make it smaller than the minimum. The two axes are limited separately, so a drag blocked in
// one direction can still slide in the other.
platform::Point MPScanSelectionView::validateNewLocation(platform::Point location, platform::View* view) const
{
    using scan_selection_detail::kBorderOutset;
    const auto s = m_startMovingLocation;
    auto p = location;
    auto owner = delegate();
    const auto minimum = owner ? owner->selectionViewRequiredSelectionMinSize() : platform::Size {};
    // The minimum is meant for the selected area, while the border is 2 points larger on each
    // side: 20 becomes 24.
    const double minW = minimum.width + 2 * kBorderOutset;
    const double minH = minimum.height + 2 * kBorderOutset;
    // Both rectangles in this view's coordinates; only their distances count.
    const auto canvas = superview() ? convertRectFrom(m_canvas, superview()) : m_canvas.offsetBy(-frame().x(), -frame().y());
    const auto border = m_selectionBorder ? m_selectionBorder->frame() : platform::Rect {};
    const double w = border.width();
    const double h = border.height();
    const double dx = location.x - s.x;
    const double dy = location.y - s.y;
    const double m = m_centersSelectedArea ? 2 : 1;

    if (view && view == m_selectionBorder.get()) {
        // No limit is needed, as longPressChanged drops border moves while centred.
        if (m_centersSelectedArea)
            return p;
        // With the border's top at 12, the canvas's at 2 and a step of -15, the top would land at
        // -3; the step is cut to -10, which puts the two tops level.
        if (dy < 0 && canvas.minY() > border.minY() + dy)
            p.y = s.y - (border.minY() - canvas.minY());
        if (dy > 0 && canvas.maxY() < border.maxY() + dy)
            p.y = s.y + (canvas.maxY() - border.maxY());
        if (dx > 0 && canvas.maxX() < border.maxX() + dx)
            p.x = s.x + (canvas.maxX() - border.maxX());
        if (dx < 0 && canvas.minX() > border.minX() + dx)
            p.x = s.x - (border.minX() - canvas.minX());
        return p;
    }

    auto* knob = knobFor(view);
    if (!knob)
        return p;
    if (knob->movesTopEdge()) {
        // Shrinking stops at the minimum: height 50, minimum 24 and a step of 30 leave a step of
        // 26. Growing stops at the canvas edge.
        if (dy > 0 && minH > h - dy)
            p.y = s.y + (h - minH);
        else if (dy < 0 && canvas.minY() > border.minY() + dy)
            p.y = s.y - (border.minY() - canvas.minY());
    }
    if (knob->movesBottomEdge()) {
        if (dy > 0 && canvas.maxY() < border.maxY() + dy)
            p.y = s.y + (canvas.maxY() - border.maxY());
        else if (dy < 0 && minH > h + dy)
            p.y = s.y - (h - minH);
    }
    // While centred, the opposite side edge moves by the same distance the
    // other way, so it must stay in the canvas too.
    const double roomLeft = border.minX() - canvas.minX();
    const double roomRight = canvas.maxX() - border.maxX();
    if (knob->movesLeftEdge()) {
        // Centred, the width changes by twice the step, and a step that would go below the minimum
        // is refused whole. From 100 with a minimum of 24, a step of 40 would leave 20, so nothing
        // moves; uncentred it leaves 60 and passes.
        if (dx > 0 && minW > w - m * dx) {
            p.x = m_centersSelectedArea ? s.x : s.x + (w - minW);
        } else if (dx < 0) {
            // The smaller room counts when centred: with 30 at the left, 10 at the right and a
            // step of -25, the knob moves by -10. The floor of zero keeps an opposite edge already
            // outside the canvas from turning the step around.
            double room = roomLeft;
            if (m_centersSelectedArea && roomRight < room)
                room = std::max(0.0, roomRight);
            if (-dx > room)
                p.x = s.x - room;
        }
    }
    // Mirrors the left edge: moving left shrinks, moving right grows into the room on that side.
    if (knob->movesRightEdge()) {
        if (dx < 0 && minW > w + m * dx) {
            p.x = m_centersSelectedArea ? s.x : s.x - (w - minW);
        } else if (dx > 0) {
            double room = roomRight;
            if (m_centersSelectedArea && roomLeft < room)
                room = std::max(0.0, roomLeft);
            if (dx > room)
                p.x = s.x + room;
        }
    }
    return p;
}
