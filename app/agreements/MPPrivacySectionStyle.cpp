/*
 * Answers the sections' questions about look without storing anything: each call asks the device,
 * the theme or the screen afresh.
 */
#include "app/agreements/MPPrivacySectionStyle.h"

#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

namespace privacy_section_style {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

platform::Font font(double size, bool light)
{
    // Either the manager or its builder may be absent; both cases fall through to the system font,
    // where light has no effect.
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            return light ? builder->lightCustomFontWithSize(size) : builder->regularCustomFontWithSize(size);
    return platform::Font::systemFont(size);
}

double estimatedWidth()
{
    return isPad() ? 540 : platform::Screen::main().bounds().size.width;
}

} // namespace privacy_section_style
