/*
 * Looks up the default UI builder on every call and asks it for a font, falling back to a system
 * font of the same size. Nothing is cached, so a builder installed later is used from the next
 * call on.
 */
#include "ui/MPCellTheme.h"

#include "core/system/UIDevice+MPExtension.h"
#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

namespace MPCellTheme {

namespace cell_theme_detail {

// Null when there is no manager, or when the manager has no builder; the callers test for it.
std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

} // namespace cell_theme_detail

Font lightCustomFontWithSize(double size)
{
    auto b = cell_theme_detail::builder();
    return b ? b->lightCustomFontWithSize(size) : Font::systemFont(size);
}

Font regularCustomFontWithSize(double size)
{
    auto b = cell_theme_detail::builder();
    return b ? b->regularCustomFontWithSize(size) : Font::systemFont(size);
}

Font boldCustomFontWithSize(double size)
{
    auto b = cell_theme_detail::builder();
    return b ? b->boldCustomFontWithSize(size) : Font::boldSystemFont(size);
}

Font lightItalicCustomFontWithSize(double size)
{
    auto b = cell_theme_detail::builder();
    return b ? b->lightItalicCustomFontWithSize(size) : Font::italicSystemFont(size);
}

bool isPad()
{
    return UIDevice_MPExtension::iPadInterface();
}

double defaultOffset()
{
    return isPad() ? 20 : 15;
}

} // namespace MPCellTheme
