/*
 * Works out the screen's size in points from the device idiom, swapping width and height in
 * landscape, and keeps one shared Screen.
 */
#include "platform/ui/Screen.h"

#include "platform/graphics/Image.h"

namespace platform {

bool isPadIdiom() { return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

void Screen::setScale(double s)
{
    // Zero, negative and NaN scales become 1, and artwork receives the corrected value.
    m_scale = s > 0 ? s : 1;
    Image::setArtworkScale(m_scale);
}

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Size Screen::portraitSize() const
{
    return isPadIdiom() ? Size { 768, 1024 } : Size { 320, 568 };
}

Rect Screen::bounds() const
{
    Size s = portraitSize();
    if (isLandscape(m_orientation))
        return { 0, 0, s.height, s.width };
    return { 0, 0, s.width, s.height };
}

} // namespace platform
