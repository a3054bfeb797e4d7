#pragma once
// A value moved up and down by a step with minus and plus halves.
// Lives on the thread that made it, the main thread, like every view.

#include "platform/ui/Control.h"

namespace platform {

class Stepper : public Control {
    PLATFORM_CLASS(Stepper, Control)

public:
    Stepper();
    double value() const { return m_value; }
    void setValue(double v);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double v);
    double stepValue() const { return m_step; }
    void setStepValue(double v) { m_step = v > 0 ? v : m_step; }
    bool wraps() const { return m_wraps; }
    void setWraps(bool w) { m_wraps = w; }
    bool autorepeat() const { return m_autorepeat; }
    void setAutorepeat(bool a) { m_autorepeat = a; }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool c) { m_continuous = c; }

    Size intrinsicContentSize() const override { return { 94, 29 }; }
    Size sizeThatFits(Size) const override { return { 94, 29 }; }
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    double m_value { 0 };
    double m_min { 0 };
    double m_max { 100 };
    double m_step { 1 };
    bool m_wraps { false };
    bool m_autorepeat { true };
    bool m_continuous { true };
};

} // namespace platform
