/*
 * Declares a control that stores a double with its limits, 0 to 1 until they are changed, and
 * overrides the tracking and drawing hooks of Control. Flag and tint setters only store what they
 * are given, while value, limits and images go through setters defined out of line.
 */
#pragma once
// A value between a minimum and a maximum, chosen by dragging a thumb along a track.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

class Slider : public Control {
    PLATFORM_CLASS(Slider, Control)

public:
    Slider();
    explicit Slider(Rect frame);
    double value() const { return m_value; }
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double v);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool c) { m_continuous = c; }
    void setMinimumTrackTintColor(std::optional<Color> c) { m_minTint = c; }
    void setMaximumTrackTintColor(std::optional<Color> c) { m_maxTint = c; }
    void setThumbImage(std::shared_ptr<Image> image, unsigned state);
    void setMinimumTrackImage(std::shared_ptr<Image> image, unsigned state);
    void setMaximumTrackImage(std::shared_ptr<Image> image, unsigned state);

    // Both rect methods are const and take the bounds as an argument, so geometry can be worked
    // out for a size or value the slider does not have.
    Rect trackRectForBounds(const Rect& bounds) const;
    Rect thumbRectForBounds(const Rect& bounds, const Rect& track, double value) const;

    // Asks for a height of 31 and states no preferred width, so the width has to come from layout.
    Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, 31 }; }
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void follow(const Touch& touch);
    double m_value { 0 };
    double m_min { 0 };
    double m_max { 1 };
    bool m_continuous { true };
    // Empty until a tint is set; passing an empty optional clears it again.
    std::optional<Color> m_minTint;
    std::optional<Color> m_maxTint;
    std::shared_ptr<Image> m_thumbImage;
    std::shared_ptr<Image> m_minTrackImage;
    std::shared_ptr<Image> m_maxTrackImage;
};

} // namespace platform
