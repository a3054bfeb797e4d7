/*
 * Forwards font and shadow settings to the button's title label, and replaces background pictures,
 * state by state, with stretchable ones.
 */
#include "ui/UIButton+GBCompatibilityExtension.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"

namespace UIButton_GBCompatibilityExtension {

platform::Size gb_titleShadowOffset(platform::Button& button) { return button.titleLabel().shadowOffset(); }
void setGb_titleShadowOffset(platform::Button& button, platform::Size offset) { button.titleLabel().setShadowOffset(offset); }
platform::Font gb_font(platform::Button& button) { return button.titleLabel().font(); }
void setGb_font(platform::Button& button, const platform::Font& font) { button.titleLabel().setFont(font); }

void makeBackgroundStretchableWithCapInsets(platform::Button& button, const platform::EdgeInsets& insets)
{
    // Normal has to come first: the other states are then compared with the image it has after
    // stretching. A state that was given the old normal picture itself no longer matches and gets
    // its own stretched copy.
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateSelected,
             platform::ControlStateDisabled })
        makeBackgroundStretchableWithCapInsetsForState(button, insets, state);
}

void makeBackgroundStretchableWithCapInsetsForState(platform::Button& button, const platform::EdgeInsets& insets, unsigned state)
{
    auto image = button.backgroundImageForState(state);
    // A state that merely shows the normal image gets none of its own.
    if (state != platform::ControlStateNormal && image == button.backgroundImageForState(platform::ControlStateNormal))
        return;
    // Nothing is set for a state without a picture.
    if (!image)
        return;
    button.setBackgroundImage(image->resizable(insets, platform::ImageResizingMode::Stretch), state);
}

} // namespace UIButton_GBCompatibilityExtension
