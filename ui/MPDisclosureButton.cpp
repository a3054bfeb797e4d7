/*
 * Draws an icon on the left with a title filling the rest, and turns the icon over or back as an
 * action is sent. The icon size, taken from the image at set-up or set by the caller, feeds both
 * rect methods, which work from the bounds and ignore the content rect passed in.
 */
#include "ui/MPDisclosureButton.h"

#include <numbers>

#include "platform/graphics/Image.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPDisclosureButton);

namespace disclosure_button_detail {
constexpr const char* kArrowImage = "Ctrl_Arrow_Down";
constexpr double kTurnDuration = 0.25;
constexpr double kArrowInset = 5;
} // namespace disclosure_button_detail

MPDisclosureButton::MPDisclosureButton(Rect frame)
    : Button(frame)
{
    initialSetup();
}

void MPDisclosureButton::initialSetup()
{
    auto arrow = Image::named(disclosure_button_detail::kArrowImage);
    setImage(arrow, ControlStateNormal);
    m_disclosureIconSize = arrow ? arrow->size() : Size {};
}

void MPDisclosureButton::sendAction(const ControlAction& action, const Event* event)
{
    const bool turnUp = !m_disclosed;
    auto arrow = imageViewRef();
    View::animate(disclosure_button_detail::kTurnDuration, [&] {
        arrow->setTransform(turnUp ? AffineTransform::rotation(std::numbers::pi) : AffineTransform::identity());
    });
    m_disclosed = !m_disclosed;
    Button::sendAction(action, event);
}

Rect MPDisclosureButton::imageRectForContentRect(const Rect&) const
{
    const Size icon = m_disclosureIconSize;
    return { disclosure_button_detail::kArrowInset, (bounds().size.height - icon.height) / 2, icon.width, icon.height };
}

Rect MPDisclosureButton::titleRectForContentRect(const Rect&) const
{
    const Rect b = bounds();
    const double x = m_disclosureIconSize.width + 2 * disclosure_button_detail::kArrowInset;
    // One inset lies on each side of the icon and one after the title: with a 12 wide icon in 200,
    // x is 22 and the width 173.
    return { x, b.origin.y, b.size.width - x - disclosure_button_detail::kArrowInset, b.size.height };
}
