#include "ui/MPCellTheme.h"

#include "core/system/UIDevice+MPExtension.h"

using namespace platform;

namespace MPCellTheme {

Font lightCustomFontWithSize(double size)
{
    return Font::systemFont(size);
}

Font regularCustomFontWithSize(double size)
{
    return Font::systemFont(size);
}

Font boldCustomFontWithSize(double size)
{
    return Font::boldSystemFont(size);
}

Font lightItalicCustomFontWithSize(double size)
{
    return Font::italicSystemFont(size);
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
