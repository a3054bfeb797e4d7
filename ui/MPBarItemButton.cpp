/*
 * Builds a themed text button from a colour type, a title and a callback. The default UI builder
 * supplies the font and title colours; with no builder the button still works in its default look.
 */
#include "ui/MPBarItemButton.h"

#include "platform/ui/Label.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPBarItemButton);

std::shared_ptr<MPBarItemButton> MPBarItemButton::create(unsigned colorType, const std::string& title,
    std::function<void()> action)
{
    auto button = platform::makeView<MPBarItemButton>();
    button->setExclusiveTouch(true);
    auto manager = MPUIManaging::sharedManager();
    auto builder = manager ? manager->defaultUIBuilder() : nullptr;
    // The font goes first because setTitle() below sizes the button to its text.
    if (builder)
        button->titleLabel().setFont(builder->lightCustomFontWithSize(18.0));
    if (action)
        button->addAction([action = std::move(action)](platform::Control&) { action(); }, platform::ControlEventTouchUpInside);
    button->setTitle(title, platform::ControlStateNormal);
    button->setTitleColorType(colorType);
    return button;
}

void MPBarItemButton::setTitle(const std::string& title, unsigned)
{
    Button::setTitle(title, platform::ControlStateNormal);
    sizeToFit();
}

void MPBarItemButton::setTitleColorType(unsigned type)
{
    // Kept even without a builder, but this class does not reapply it when one arrives.
    m_titleColorType = type;
    auto manager = MPUIManaging::sharedManager();
    if (auto builder = manager ? manager->defaultUIBuilder() : nullptr)
        builder->setupTitleColorType(type, *this);
}
