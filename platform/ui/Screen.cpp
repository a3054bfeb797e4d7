#include "platform/ui/Screen.h"


namespace platform {

bool isPadIdiom() { return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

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
