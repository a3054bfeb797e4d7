/*
 * Keeps a number within a minimum and maximum and moves it by one step when a touch ends on the
 * left or right half. Setting the value from code redraws but sends no event; a touch that changes
 * it does both.
 */
#include "platform/ui/Stepper.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Stepper);

Stepper::Stepper() : Control(Rect { 0, 0, 94, 29 }) { setOpaque(false); }

void Stepper::setValue(double v)
{
    // std::clamp needs low <= high, so a maximum below the minimum counts as the minimum.
    m_value = std::clamp(v, m_min, std::max(m_min, m_max));
    setNeedsDisplay();
}

void Stepper::setMinimumValue(double v)
{
    m_min = v;
    setValue(m_value);
}

void Stepper::setMaximumValue(double v)
{
    m_max = v;
    setValue(m_value);
}

void Stepper::endTracking(const Touch* touch, const Event*)
{
    if (!touch || !bounds().contains(touch->locationInView(this)))
        return;
    bool plus = touch->locationInView(this).x >= bounds().midX();
    double next = m_value + (plus ? m_step : -m_step);
    // With wrapping on, stepping up from a maximum of 100 lands on the minimum; without it the
    // value stays and no event goes out.
    if (next > m_max)
        next = m_wraps ? m_min : m_max;
    if (next < m_min)
        next = m_wraps ? m_max : m_min;
    if (next == m_value)
        return;
    m_value = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Stepper::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds().insetBy(0.5, 0.5);
    Color tint = tintColor();
    context.setStrokeColor(tint);
    context.setLineWidth(1);
    context.strokePath(Path::roundedRect(b, 4));
    context.setFillColor(tint);
    context.fillRect({ b.midX(), 0, 1, b.height() });
    auto bar = [&](double cx, bool vertical, bool enabled) {
        context.setFillColor(enabled ? tint : tint.withAlpha(0.3));
        context.fillRect(vertical ? Rect { cx - 0.5, b.midY() - 7, 1, 14 } : Rect { cx - 7, b.midY() - 0.5, 14, 1 });
    };
    // A sign is dimmed when its direction has nowhere to go, which cannot happen with wrapping on.
    bar(b.width() / 4, false, m_wraps || m_value > m_min);
    bar(b.width() * 3 / 4, false, m_wraps || m_value < m_max);
    bar(b.width() * 3 / 4, true, m_wraps || m_value < m_max);
}

} // namespace platform
