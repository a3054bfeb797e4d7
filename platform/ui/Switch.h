#pragma once
// An on/off switch: a tap flips it and sends value-changed.
// Lives on the thread that made it, the main thread, like every view.

#include <optional>

#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
    PLATFORM_CLASS(Switch, Control)

public:
    Switch();
    explicit Switch(Rect frame);
    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const std::optional<Color>& onTintColor() const { return m_onTint; }
    void setOnTintColor(std::optional<Color> c);
    void setThumbTintColor(std::optional<Color> c);

    Size sizeThatFits(Size) const override { return { 51, 31 }; }
    Size intrinsicContentSize() const override { return { 51, 31 }; }
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    bool m_on { false };
    std::optional<Color> m_onTint;
    std::optional<Color> m_thumbTint;
};

} // namespace platform
