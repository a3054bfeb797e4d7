#include "app/shell/MPUIScreenBuilder.h"

#include "core/system/NSLocale+Additions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "ui/MPBackButton.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPUIScreenBuilder);

bool MPUIScreenBuilder::shouldUseBrandFont() const { return NSLocale_Additions::deviceLanguageCode() != "ru"; }

platform::Font MPUIScreenBuilder::lightCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Light" : "ArialMT", size);
}

platform::Font MPUIScreenBuilder::regularCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Regular" : "ArialMT", size);
}

platform::Font MPUIScreenBuilder::boldCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Bold" : "Arial-BoldMT", size);
}

platform::Font MPUIScreenBuilder::lightItalicCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-LightItalic" : "Arial-ItalicMT", size);
}

std::shared_ptr<platform::BarButtonItem> MPUIScreenBuilder::backNavigationBarButtonItemWithTarget(std::function<void()> action) const
{
    auto button = MPBackButton::create();
    if (action)
        button->addAction([action = std::move(action)](platform::Control&) { action(); }, platform::ControlEventTouchUpInside);
    return std::make_shared<platform::BarButtonItem>(button);
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::accessoryDisclosureView() const
{
    auto view = platform::makeView<platform::ImageView>(platform::Image::named("icon-list-arrow-normal"));
    view->setHighlightedImage(platform::Image::named("icon-list-arrow-pressed"));
    return view;
}

std::shared_ptr<platform::View> MPUIScreenBuilder::selectedBackgroundView() const
{
    auto view = platform::makeView<platform::View>();
    view->setBackgroundColor(platform::Color(0.09, 0.6, 0.84, 1.0));
    return view;
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::separatorImageView() const
{
    // The theme's separator picture is an application resource; missing, the view is empty.
    return platform::makeView<platform::ImageView>(platform::Image::named("TableView_Separator"));
}

double MPUIScreenBuilder::heightForRowAtIndexPath(const platform::IndexPath&, platform::TableView&) const
{
    // Self-aligning cells answer their own height once they exist; every other cell is 44.
    return 44.0;
}

void MPUIScreenBuilder::setupBackgroundForCell(platform::TableViewCell&, platform::TableView&, const platform::IndexPath&) const
{
    // The cell background table grows here with the rest of the theme.
}

void MPUIScreenBuilder::setupButton(platform::Button& button) const
{
    UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(button, { 7.0, 7.0, 7.0, 7.0 });
}

void MPUIScreenBuilder::setupNavigationBar(platform::NavigationBar& bar) const
{
    if (auto image = platform::Image::named("NavBar-Basic"))
        bar.setBackgroundImage(image->resizable({ 0, 0, 43.0, 0 }, platform::ImageResizingMode::Tile));
    bar.setTitleFont(lightCustomFontWithSize(22.0));
    bar.setTitleColor(platform::Color::fromRGB255(60, 60, 60, 1.0));
    bar.setShadowImage(nullptr);
    bar.setTranslucent(false);
}

platform::Color MPUIScreenBuilder::buttonTitleColorWithType(unsigned colorType, unsigned state) const
{
    return colorType == 1 ? UIColor_KELColors::controlDarkGrayColorForState(state)
                          : UIColor_KELColors::controlBlueColorForState(state);
}

void MPUIScreenBuilder::setupTitleColorType(unsigned colorType, platform::Button& button) const
{
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
        button.setTitleColor(buttonTitleColorWithType(colorType, state), state);
}
