/*
 * Maps a value between a minimum and a maximum to a thumb on a track, and a finger's position back
 * to a value. Tracking goes through follow, which stores the value through setValue. setValue
 * clamps and asks for a redraw without sending an event, so changes made from code stay silent.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Slider);

namespace {
constexpr double kThumb = 28;
}

Slider::Slider() { setOpaque(false); }
Slider::Slider(Rect frame) : Control(frame) { setOpaque(false); }

void Slider::setValue(double value, bool)
{
    // std::clamp needs an upper bound no lower than the lower one; with a minimum of 5 and a
    // maximum of 1 the value becomes 5.
    m_value = std::clamp(value, m_min, std::max(m_min, m_max));
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v)
{
    m_min = v;
    // Setting the value again pulls it into the new range.
    setValue(m_value);
}

void Slider::setMaximumValue(double v)
{
    m_max = v;
    setValue(m_value);
}

void Slider::setThumbImage(std::shared_ptr<Image> image, unsigned) { m_thumbImage = std::move(image); }
void Slider::setMinimumTrackImage(std::shared_ptr<Image> image, unsigned) { m_minTrackImage = std::move(image); }
void Slider::setMaximumTrackImage(std::shared_ptr<Image> image, unsigned) { m_maxTrackImage = std::move(image); }

Rect Slider::trackRectForBounds(const Rect& b) const { return { b.x() + 2, std::round(b.midY() - 1), b.width() - 4, 2 }; }

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, double value) const
{
    Size s = m_thumbImage ? m_thumbImage->size() : Size { kThumb, kThumb };
    // In 100 wide bounds the track is 96 wide, so a 28 wide thumb can travel 72: its left edge
    // runs from 0 to 72, where its right edge meets the bounds at 100.
    double span = std::max(0.0, track.width() - s.width + 4);
    // An empty range puts the thumb at the start instead of dividing by zero.
    double f = m_max > m_min ? (value - m_min) / (m_max - m_min) : 0;
    return { std::round(track.x() - 2 + span * f), std::round(b.midY() - s.height / 2), s.width, s.height };
}

void Slider::follow(const Touch& touch)
{
    Rect track = trackRectForBounds(bounds());
    double x = touch.locationInView(this).x;
    double f = track.width() > 0 ? std::clamp((x - track.x()) / track.width(), 0.0, 1.0) : 0;
    double old = m_value;
    setValue(m_min + f * (m_max - m_min));
    // Compared after clamping, so dragging on past an end sends nothing more.
    if (m_continuous && old != m_value)
        sendActionsForControlEvents(ControlEventValueChanged);
}

bool Slider::beginTracking(const Touch& touch, const Event&)
{
    follow(touch);
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&)
{
    follow(touch);
    return true;
}

void Slider::endTracking(const Touch* touch, const Event*)
{
    if (touch)
        follow(*touch);
    // A slider that is not continuous reports once, here, even when tracking ends without a touch.
    if (!m_continuous)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    Rect track = trackRectForBounds(b);
    Rect thumb = thumbRectForBounds(b, track, m_value);
    // The two parts meet under the middle of the thumb.
    Rect minPart { track.x(), track.y(), thumb.midX() - track.x(), track.height() };
    Rect maxPart { thumb.midX(), track.y(), track.maxX() - thumb.midX(), track.height() };
    if (m_minTrackImage)
        context.drawImage(m_minTrackImage, minPart);
    else {
        context.setFillColor(m_minTint.value_or(tintColor()));
        context.fillPath(Path::roundedRect(minPart, 1));
    }
    if (m_maxTrackImage)
        context.drawImage(m_maxTrackImage, maxPart);
    else {
        context.setFillColor(m_maxTint.value_or(Color::fromRGB255(183, 183, 183)));
        context.fillPath(Path::roundedRect(maxPart, 1));
    }
    if (m_thumbImage) {
        context.drawImage(m_thumbImage, thumb);
        return;
    }
    context.setFillColor(Color(0, 0, 0, 0.15));
    context.fillPath(Path::ellipse(thumb.offsetBy(0, 1)));
    context.setFillColor(Color::whiteColor());
    context.fillPath(Path::ellipse(thumb));
}

} // namespace platform
