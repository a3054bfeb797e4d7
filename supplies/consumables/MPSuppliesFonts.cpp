/*
 * Picks the fonts and the device class for the supplies views; a font request first looks for a
 * screen builder and falls back to the system font of the same size when there is none.
 */
#include "supplies/consumables/MPSuppliesFonts.h"

#include "platform/foundation/Device.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

namespace MPSuppliesFonts {

namespace supplies_fonts {

std::shared_ptr<MPUIScreenBuilding> builder(const platform::ViewController* screen)
{
    // The shared manager is consulted only for a null screen, and it may be null itself, so
    // callers must expect a null builder.
    if (screen)
        return UIViewController_UIAdditions::UIBuilder(*screen);
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

} // namespace supplies_fonts

platform::Font lightFont(const platform::ViewController* screen, double size)
{
    auto builder = supplies_fonts::builder(screen);
    return builder ? builder->lightCustomFontWithSize(size) : platform::Font::systemFont(size);
}

platform::Font regularFont(const platform::ViewController* screen, double size)
{
    auto builder = supplies_fonts::builder(screen);
    return builder ? builder->regularCustomFontWithSize(size) : platform::Font::systemFont(size);
}

bool isTablet()
{
    // Any idiom other than Phone counts as a tablet.
    return platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone;
}

} // namespace MPSuppliesFonts
