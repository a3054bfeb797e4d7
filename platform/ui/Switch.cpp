/*
 * Draws a two-state switch of fixed size and flips it when a touch ends inside. Setting the state
 * from code redraws without sending an event, while a touch also sends value-changed.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Switch);

Switch::Switch() : Control(Rect { 0, 0, 51, 31 }) { setOpaque(false); }
// Just the origin of the frame is used; the size stays 51 by 31, which draw relies on.
Switch::Switch(Rect frame) : Control(Rect { frame.x(), frame.y(), 51, 31 }) { setOpaque(false); }

void Switch::setOn(bool on, bool)
{
    m_on = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> c)
{
    m_onTint = c;
    setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<Color> c)
{
    m_thumbTint = c;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch* touch, const Event*)
{
    // A finger that slides off before lifting leaves the state alone.
    if (!touch || !touchIsInside(*touch))
        return;
    m_on = !m_on;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(GraphicsContext& context, const Rect&)
{
    Rect track { 0, 0, 51, 31 };
    Color on = m_onTint.value_or(Color::fromRGB255(76, 217, 100));
    context.setFillColor(m_on ? on : Color::white(0.9));
    context.fillPath(Path::roundedRect(track, 15.5));
    // The thumb keeps 2 points from either end: when on, it spans 22 to 49 of 51.
    Rect thumb = m_on ? Rect { 22, 2, 27, 27 } : Rect { 2, 2, 27, 27 };
    context.setFillColor(Color(0, 0, 0, 0.15));
    context.fillPath(Path::ellipse(thumb.offsetBy(0, 1)));
    context.setFillColor(m_thumbTint.value_or(Color::whiteColor()));
    context.fillPath(Path::ellipse(thumb));
    // Half-transparent white over the finished drawing fades all colours, custom ones included.
    if (!isEnabled()) {
        context.setFillColor(Color(1, 1, 1, 0.5));
        context.fillPath(Path::roundedRect(track, 15.5));
    }
}

} // namespace platform
