/*
 * Makes the status label and the cancel button for the scan progress panels; each call returns a
 * new view with autoresizing constraints switched off, ready for the caller to add and constrain.
 */
#include "scanning/progress/ScanProgressLooks.h"

#include "core/system/GBResources.h"

std::shared_ptr<platform::Label> ScanProgressLooks::makeStatusLabel()
{
    auto label = platform::makeView<platform::Label>();
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::white(0.2));
    // Zero means no limit on lines, so a long message wraps instead of being cut.
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

std::shared_ptr<platform::Button> ScanProgressLooks::makeCancelButton()
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    auto normal = GBResources::redButtonImage();
    button->setBackgroundImage(normal, platform::ControlStateNormal);
    button->setBackgroundImage(GBResources::pressedRedButtonImage(), platform::ControlStateHighlighted);
    button->setBackgroundImage(GBResources::disabledRedButtonImage(), platform::ControlStateDisabled);
    // The normal picture alone decides on the plain colour; without it the white title would have
    // no red behind it.
    if (!normal)
        button->setBackgroundColor(platform::Color::fromRGB255(214, 52, 45));
    button->setTitleColor(platform::Color::white(1), platform::ControlStateNormal);
    button->setTitleColor(platform::Color::white(0.85), platform::ControlStateDisabled);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}
