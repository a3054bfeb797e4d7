#include "platform/ui/Screen.h"

#include <cstdlib>
#include <cstring>

namespace platform {

Device::Device()
{
    if (const char* idiom = std::getenv("STEWARD_IDIOM"); idiom && std::strcmp(idiom, "pad") == 0)
        m_idiom = UserInterfaceIdiom::Pad;
}

Device& Device::current()
{
    static Device device;
    return device;
}

void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    m_idiom = idiom;
}

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Size Screen::portraitSize() const
{
    return Device::current().isPad() ? Size { 768, 1024 } : Size { 320, 568 };
}

Rect Screen::bounds() const
{
    Size s = portraitSize();
    if (isLandscape(m_orientation))
        return { 0, 0, s.height, s.width };
    return { 0, 0, s.width, s.height };
}

} // namespace platform
