/*
 * Places, draws and resizes an arrowed panel around a presented controller's view. makeContainer()
 * finds the anchor in window coordinates, lets panelFrame() pick the arrow's side and the frame,
 * then stacks the background and the content in a new panel. Weak references to the panel, content
 * and window let preferredContentSizeDidChange() run the same geometry again on the live views. A
 * direction names the side of the panel that carries the arrow, so Up means the panel hangs below
 * its anchor.
 */
#include "platform/ui/PopoverPresentationController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(PopoverBackgroundView);
PLATFORM_DEFINE_CLASS(PopoverPresentationController);

namespace {
// Points kept free along the window's edges when panelFrame() measures room and slides the panel
// sideways.
constexpr double kScreenMargin = 10;

// Searches depth first and gives the first bar view found for the item. A bar that does not know
// the item is not the end: its subviews are searched too. Null means no bar under the root shows
// it.
std::shared_ptr<View> findItemView(View& root, const BarButtonItem* item)
{
    if (auto* bar = dynamic_cast<NavigationBar*>(&root))
        if (auto v = bar->viewForItem(item))
            return v;
    if (auto* bar = dynamic_cast<Toolbar*>(&root))
        if (auto v = bar->viewForItem(item))
            return v;
    for (auto& s : root.subviews())
        if (auto v = findItemView(*s, item))
            return v;
    return nullptr;
}
} // namespace

namespace popover_presentation_detail {
// How long a shown popover takes to follow a new preferred size.
constexpr double kResizeDuration = 0.25;
} // namespace popover_presentation_detail

// The offset runs from the middle of the arrow's edge, positive to the right or downwards. Layout
// and drawing are both requested because subclasses may place subviews while the base class
// paints.
void PopoverBackgroundView::setArrowOffset(double offset)
{
    m_arrowOffset = offset;
    setNeedsLayout();
    setNeedsDisplay();
}

void PopoverBackgroundView::setArrowDirection(PopoverArrowDirection direction)
{
    m_arrowDirection = direction;
    setNeedsLayout();
    setNeedsDisplay();
}

void PopoverBackgroundView::draw(GraphicsContext& context, const Rect&)
{
    // The panel is drawn by the platform's own look only when the class is
    // not replaced; replacements draw with their subviews.
    if (objectClass().name() != "PopoverBackgroundView")
        return;
    const Rect b = bounds();
    const double h = arrowHeight(), base = arrowBase();
    Rect panel = b;
    Path arrow;
    switch (m_arrowDirection) {
    // With the default 13 by 32 arrow, a 320 x 213 view and offset -65, the panel starts at y 13,
    // the tip is at (95, 0) and the base runs from x 79 to 111 at y 14. The base sits one point
    // inside the panel so the two fills overlap rather than just meet; the other sides mirror
    // this.
    case PopoverArrowDirectionUp: {
        panel = { b.x(), b.y() + h, b.width(), b.height() - h };
        double c = b.midX() + m_arrowOffset;
        arrow.moveTo({ c - base / 2, panel.y() + 1 });
        arrow.lineTo({ c, b.y() });
        arrow.lineTo({ c + base / 2, panel.y() + 1 });
        break;
    }
    case PopoverArrowDirectionDown: {
        panel = { b.x(), b.y(), b.width(), b.height() - h };
        double c = b.midX() + m_arrowOffset;
        arrow.moveTo({ c - base / 2, panel.maxY() - 1 });
        arrow.lineTo({ c, b.maxY() });
        arrow.lineTo({ c + base / 2, panel.maxY() - 1 });
        break;
    }
    case PopoverArrowDirectionLeft: {
        panel = { b.x() + h, b.y(), b.width() - h, b.height() };
        double c = b.midY() + m_arrowOffset;
        arrow.moveTo({ panel.x() + 1, c - base / 2 });
        arrow.lineTo({ b.x(), c });
        arrow.lineTo({ panel.x() + 1, c + base / 2 });
        break;
    }
    case PopoverArrowDirectionRight: {
        panel = { b.x(), b.y(), b.width() - h, b.height() };
        double c = b.midY() + m_arrowOffset;
        arrow.moveTo({ panel.maxX() - 1, c - base / 2 });
        arrow.lineTo({ b.maxX(), c });
        arrow.lineTo({ panel.maxX() - 1, c + base / 2 });
        break;
    }
    default: break;
    }
    arrow.close();
    context.setFillColor(Color(0, 0, 0, 0.15));
    // The faint shape is one point larger on every side and must be filled first: the panel then
    // covers all but a thin rim. Radius 14 is the panel's 13 plus that point, which keeps the
    // corners parallel.
    context.fillPath(Path::roundedRect(panel.insetBy(-1, -1), 14));
    context.setFillColor(Color::white(0.98));
    context.fillPath(Path::roundedRect(panel, 13));
    if (!arrow.empty())
        context.fillPath(arrow);
}

// Views that have gone away are left out, so the result can be shorter than the list that was set.
std::vector<std::shared_ptr<View>> PopoverPresentationController::passthroughViews() const
{
    std::vector<std::shared_ptr<View>> out;
    for (auto& w : m_passthrough)
        if (auto v = w.lock())
            out.push_back(v);
    return out;
}

void PopoverPresentationController::setPassthroughViews(const std::vector<std::shared_ptr<View>>& views)
{
    m_passthrough.assign(views.begin(), views.end());
}

Rect PopoverPresentationController::panelFrame(Rect anchor, Size content, Rect bounds, PopoverArrowDirection& direction,
    unsigned permitted, double h, double& arrowOffset)
{
    // For a 768 x 1024 window and an anchor at (100, 300, 10, 10) the room is 704 for Up, 290 for
    // Down, 648 for Left and 90 for Right.
    const Rect area = bounds.insetBy(kScreenMargin, kScreenMargin);
    struct Option {
        PopoverArrowDirection d;
        double room;
    } options[] = {
        { PopoverArrowDirectionUp, area.maxY() - anchor.maxY() },
        { PopoverArrowDirectionDown, anchor.minY() - area.minY() },
        { PopoverArrowDirectionLeft, area.maxX() - anchor.maxX() },
        { PopoverArrowDirectionRight, anchor.minX() - area.minX() },
    };
    direction = PopoverArrowDirectionUnknown;
    // The first permitted side that fits wins, not the roomiest, so the order of the options is
    // the order of preference. Only the axis the arrow points along has to fit, arrow included;
    // the other is cut to the window further down.
    for (auto& o : options) {
        bool vertical = o.d == PopoverArrowDirectionUp || o.d == PopoverArrowDirectionDown;
        double need = (vertical ? content.height : content.width) + h;
        if ((permitted & o.d) && o.room >= need) {
            direction = o.d;
            break;
        }
    }
    if (direction == PopoverArrowDirectionUnknown) {
        // None fits: the side with the most room, shrinking the content.
        double best = -1;
        // The strict comparison gives a tie to the earlier option. Content of 5000 x 5000 fits
        // nowhere in the example above, so Up is taken for its 704 points.
        for (auto& o : options)
            if ((permitted & o.d) && o.room > best) {
                best = o.room;
                direction = o.d;
            }
        // Reached when no direction is permitted, or when the anchor lies so far outside that each
        // permitted side has negative room; Up is then used even if it was not permitted.
        if (direction == PopoverArrowDirectionUnknown)
            direction = PopoverArrowDirectionUp;
    }
    Rect f;
    switch (direction) {
    case PopoverArrowDirectionUp:
    case PopoverArrowDirectionDown: {
        double w = std::min(content.width, area.width());
        double hh = std::min(content.height + h, direction == PopoverArrowDirectionUp ? area.maxY() - anchor.maxY() : anchor.minY() - area.minY());
        // Centred on the anchor, then pushed inside the margins: an anchor centre of 105 and width
        // 320 give -55, held at 10. The width was capped first, which keeps the clamp's lower
        // bound from passing its upper one.
        double x = std::clamp(anchor.midX() - w / 2, area.minX(), area.maxX() - w);
        double y = direction == PopoverArrowDirectionUp ? anchor.maxY() : anchor.minY() - hh;
        // The height includes the arrow; the floor of h + 10 leaves the content at least 10 points
        // when the anchor is close to the edge.
        f = { std::round(x), std::round(y), w, std::max(hh, h + 10) };
        // Taken from the rounded and clamped frame, so the arrow still points at the anchor after
        // the panel was pushed aside: 105 - 170 = -65.
        arrowOffset = anchor.midX() - f.midX();
        break;
    }
    // Left and Right swap the axes: the arrow adds to the width, and the panel slides vertically.
    default: {
        double hh = std::min(content.height, area.height());
        double w = std::min(content.width + h, direction == PopoverArrowDirectionLeft ? area.maxX() - anchor.maxX() : anchor.minX() - area.minX());
        double y = std::clamp(anchor.midY() - hh / 2, area.minY(), area.maxY() - hh);
        double x = direction == PopoverArrowDirectionLeft ? anchor.maxX() : anchor.minX() - w;
        f = { std::round(x), std::round(y), std::max(w, h + 10), hh };
        arrowOffset = anchor.midY() - f.midY();
        break;
    }
    }
    return f;
}

Size PopoverPresentationController::usableContentSize(Size preferred)
{
    auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    // One bad side discards both: -50 x 300 becomes 320 x 480, not 320 x 300. Infinity counts as
    // bad too.
    if (!usable(preferred.width) || !usable(preferred.height))
        return { 320, 480 };
    return preferred;
}

Rect PopoverPresentationController::anchorIn(Window& window) const
{
    // One point at the window's centre stands in when there is no live item or source view. An
    // item takes precedence over a source view, and an item that no bar shows keeps this centre
    // instead of trying the source.
    Rect anchor = rectFromCenter(window.bounds().center(), { 1, 1 });
    if (auto item = barButtonItem()) {
        if (auto v = findItemView(window, item.get()))
            anchor = v->convertRectTo(v->bounds(), &window);
    } else if (auto source = sourceView()) {
        anchor = source->convertRectTo(m_sourceRect, &window);
    }
    return anchor;
}

// Takes the arrow's depth off the side that carries it: a 320 x 213 panel with a 13-point arrow on
// top leaves the content (0, 13, 320, 200).
Rect PopoverPresentationController::contentFrame(Rect b, PopoverArrowDirection direction, double arrowHeight)
{
    Rect inner = { 0, 0, b.width(), b.height() };
    switch (direction) {
    case PopoverArrowDirectionUp: inner = { 0, arrowHeight, inner.width(), inner.height() - arrowHeight }; break;
    case PopoverArrowDirectionDown: inner = { 0, 0, inner.width(), inner.height() - arrowHeight }; break;
    case PopoverArrowDirectionLeft: inner = { arrowHeight, 0, inner.width() - arrowHeight, inner.height() }; break;
    case PopoverArrowDirectionRight: inner = { 0, 0, inner.width() - arrowHeight, inner.height() }; break;
    default: break;
    }
    return inner;
}

std::shared_ptr<View> PopoverPresentationController::makeContainer(Window& window, const std::shared_ptr<View>& content, Size size)
{
    // Asked before anything is read, so the delegate can still change the anchor, the permitted
    // directions or the background.
    if (auto d = delegate())
        d->prepareForPopoverPresentation(*this);
    Rect anchor = anchorIn(window);
    m_background = m_backgroundFactory ? m_backgroundFactory() : makeView<PopoverBackgroundView>();
    double arrowHeight = m_background->arrowHeight();
    double offset = 0;
    PopoverArrowDirection direction;
    Rect frame = panelFrame(anchor, usableContentSize(size), window.bounds(), direction, m_permitted, arrowHeight, offset);
    m_arrowDirection = direction;
    auto panel = makeView<View>(frame);
    // The background covers the whole panel including the arrow's strip, and is added before the
    // content so that it lies behind it.
    m_background->setFrame(panel->bounds());
    m_background->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_background->setArrowDirection(direction);
    m_background->setArrowOffset(offset);
    panel->addSubview(m_background);
    content->setFrame(contentFrame(panel->bounds(), direction, arrowHeight));
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    content->setCornerRadius(13);
    content->setClipsToBounds(true);
    if (m_backgroundColor)
        content->setBackgroundColor(m_backgroundColor);
    panel->addSubview(content);
    // Held weakly so this object does not keep the views alive; a later size change finds out here
    // whether they still exist.
    m_panel = panel;
    m_content = content;
    m_window = window.self();
    return panel;
}

void PopoverPresentationController::preferredContentSizeDidChange(bool animated)
{
    auto panel = m_panel.lock();
    auto content = m_content.lock();
    auto window = std::dynamic_pointer_cast<Window>(m_window.lock());
    // The superview test covers content that has since been moved out of this panel; its frame
    // must then be left alone.
    if (!panel || !content || !window || !m_presented || !m_background || content->superview() != panel.get())
        return;
    const double arrowHeight = m_background->arrowHeight();
    double offset = 0;
    PopoverArrowDirection direction;
    // The side is chosen afresh, so a popover that outgrows the room on its side can move to
    // another side of the anchor.
    Rect frame = panelFrame(anchorIn(*window), usableContentSize(m_presented->preferredContentSize()), window->bounds(), direction,
        m_permitted, arrowHeight, offset);
    if (frame == panel->frame() && direction == m_arrowDirection)
        return;
    m_arrowDirection = direction;
    auto resize = [&] {
        panel->setFrame(frame);
        m_background->setFrame(panel->bounds());
        m_background->setArrowDirection(direction);
        m_background->setArrowOffset(offset);
        content->setFrame(contentFrame(panel->bounds(), direction, arrowHeight));
        // Laid out inside the block so that subviews move together with the panel.
        panel->layoutIfNeeded();
    };
    if (animated)
        View::animate(popover_presentation_detail::kResizeDuration, resize);
    else
        View::performWithoutAnimation(resize);
}

void PopoverPresentationController::outsideTapped()
{
    // The delegate or the dismissal may drop the last outside reference, so one is held for the
    // length of the call. This needs the object to be owned by a shared_ptr.
    auto keep = shared_from_this();
    // Content that is modal in its popover ignores the tap before the delegate is even asked.
    if (m_presented && m_presented->isModalInPopover())
        return;
    auto d = delegate();
    if (d && !d->shouldDismissPopover(*this))
        return;
    if (!m_presented)
        return;
    std::weak_ptr<PopoverPresentationControllerDelegate> weak = m_delegate;
    auto self = std::static_pointer_cast<PopoverPresentationController>(keep);
    // The completion holds this object strongly, since the delegate receives a reference to it,
    // but the delegate weakly, so a pending dismissal does not prolong the delegate's life.
    m_presented->dismissViewController(true, [weak, self] {
        if (auto d = weak.lock())
            d->didDismissPopover(*self);
    });
}

} // namespace platform
