/*
 * Makes the views that the phone and tablet toolbars have in common, so that both look alike.
 * Every view is new and has its autoresizing mask translation turned off, because the caller's
 * constraints would otherwise conflict with it. The background is attached to the toolbar here,
 * while the label and buttons come back without a parent for the caller to add.
 */
#include "scanning/toolbar/ScanToolbarLooks.h"

#include "core/system/GBResources.h"
#include "ui/UIView+MPExtension.h"

namespace ScanToolbarLooks {

std::shared_ptr<platform::ImageView> makeBackground(platform::View& toolbar)
{
    auto background = platform::makeView<platform::ImageView>();
    background->setImage(platform::Image::named("toolbar_bottom_white"));
    background->setBackgroundColor(platform::Color::white(1));
    background->setTranslatesAutoresizingMaskIntoConstraints(false);
    toolbar.addSubview(background);
    // Has to follow addSubview, since there is no superview to fill before that.
    UIView_MPExtension::fillInSuperview(*background);
    return background;
}

std::shared_ptr<platform::Label> makeSummaryLabel()
{
    auto label = platform::makeView<platform::Label>();
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.35));
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

} // namespace ScanToolbarLooks

namespace scan_toolbar_looks_detail {

std::shared_ptr<platform::Button> makeButton(const GBResources::ImageRef& normal, const GBResources::ImageRef& pressed,
    platform::Color fallback, platform::Color titleColor)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setBackgroundImage(normal, platform::ControlStateNormal);
    button->setBackgroundImage(pressed, platform::ControlStateHighlighted);
    // The plain colour stands in only when the normal image is missing, so the title stays
    // readable against something.
    if (!normal)
        button->setBackgroundColor(fallback);
    button->setTitleColor(titleColor, platform::ControlStateNormal);
    // Both buttons share this disabled title colour, whatever their normal one is.
    button->setTitleColor(platform::Color::white(0.6), platform::ControlStateDisabled);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace scan_toolbar_looks_detail

std::shared_ptr<platform::Button> ScanToolbarLooks::makeScanButton()
{
    return scan_toolbar_looks_detail::makeButton(GBResources::blueButtonImage(), GBResources::pressedBlueButtonImage(),
        platform::Color::fromRGB255(26, 150, 214), platform::Color::white(1));
}

std::shared_ptr<platform::Button> ScanToolbarLooks::makePreviewButton()
{
    // The dark title, white at 0.2, goes with the light gray fallback, as the white title does
    // with Scan's blue.
    return scan_toolbar_looks_detail::makeButton(GBResources::grayButtonImage(), GBResources::pressedGrayButtonImage(),
        platform::Color::white(0.85), platform::Color::white(0.2));
}
