/*
 * Draws a wheel of twelve spokes and turns it by one spoke every twelfth of a second.
 * startAnimating() shows the view and begins a chain in which each delayed call moves the phase,
 * asks for a redraw and schedules the next. stopAnimating() changes the generation, which ends the
 * chain at its next call.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ActivityIndicatorView);

ActivityIndicatorView::ActivityIndicatorView() : ActivityIndicatorView(ActivityIndicatorViewStyle::White) { }

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : m_style(style)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    Size s = intrinsicContentSize();
    setFrame({ 0, 0, s.width, s.height });
    // Matches the defaults, not animating and hiding when stopped; startAnimating() reveals the
    // view.
    setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Color ActivityIndicatorView::color() const
{
    if (m_color)
        return *m_color;
    return m_style == ActivityIndicatorViewStyle::Gray ? Color::gray() : Color::whiteColor();
}

void ActivityIndicatorView::setColor(std::optional<Color> c)
{
    m_color = c;
    setNeedsDisplay();
}

Size ActivityIndicatorView::intrinsicContentSize() const
{
    return m_style == ActivityIndicatorViewStyle::WhiteLarge ? Size { 37, 37 } : Size { 20, 20 };
}

void ActivityIndicatorView::setHidesWhenStopped(bool h)
{
    m_hidesWhenStopped = h;
    setHidden(h && !m_animating);
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    spin(++m_generation);
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    // A delayed call may still be pending here. With start, stop and start again the generation
    // goes 1, 2, 3, so the call holding 1 gives up; otherwise two chains would run and double the
    // speed.
    ++m_generation;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::spin(unsigned generation)
{
    if (!View::hasDeferredCallScheduler())
        return;
    // Weak, so that a pending step does not keep a discarded view alive.
    std::weak_ptr<View> weak = self();
    View::performAfterDelay(1.0 / 12, [weak, generation] {
        auto v = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
        if (!v || !v->m_animating || generation != v->m_generation)
            return;
        v->m_phase = (v->m_phase + 1) % 12;
        v->setNeedsDisplay();
        v->spin(generation);
    });
}

void ActivityIndicatorView::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    Point c = b.center();
    double width = r * 0.22;
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points straight up: -3 * pi / 6 is a quarter turn back from the x axis.
        double angle = (i - 3) * std::numbers::pi / 6;
        // Steps since the head passed spoke i; adding 12 keeps it from going negative. At phase 0,
        // spoke 0 has age 0 and alpha 1.0, spoke 11 age 1 and 0.93, spoke 1 age 11 and 0.23.
        int age = (m_phase - i + 12) % 12;
        Color col = color().withAlpha(1.0 - age * 0.07);
        context.save();
        context.translate(c.x, c.y);
        context.rotate(angle);
        context.setFillColor(col);
        context.fillPath(Path::roundedRect({ r * 0.45, -width / 2, r * 0.55, width }, width / 2));
        context.restore();
    }
}

} // namespace platform
