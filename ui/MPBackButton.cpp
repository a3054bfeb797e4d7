#include "ui/MPBackButton.h"

#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPBackButton);

MPBackButton::MPBackButton()
    : Button(platform::ButtonType::Custom)
{
    auto image = platform::Image::named("Ctrl_OnlyNavBarArrow_Back");
    setImage(image, platform::ControlStateNormal);
    // A missing arrow image leaves a button of no height, as the design's sizing gives.
    setFrame({ 0, 0, 43.0, image ? image->size().height : 0.0 });
    setExclusiveTouch(true);
    setAutoresizingMask(0);
}
