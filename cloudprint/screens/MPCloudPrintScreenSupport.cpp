/*
 * Free functions, without state of their own, that the e-mail printing forms use to build their
 * labels and buttons, fill in translated texts and keep the edited entry visible. Texts go from
 * the strings table through format; the device questions and the printer registrations are passed
 * on to the shared device and print interface objects.
 */
#include "cloudprint/screens/MPCloudPrintScreenSupport.h"

#include "core/system/UIDevice+MPExtension.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "ui/UIViewController+UIAdditions.h"

namespace cloudprint_screens {

std::shared_ptr<platform::Label> makeFormLabel(double size, const platform::Color& color)
{
    auto label = platform::makeView<platform::Label>();
    label->setNumberOfLines(0);
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

std::string format(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // At the last character compare sees only one character, so a lone "%" at the end is
        // copied as it is. "Sent to %@ from %@" with the single argument "a" gives "Sent to a from
        // ", and surplus arguments are ignored.
        if (pattern.compare(i, 2, "%@") == 0) {
            if (next < arguments.size())
                text += arguments[next];
            ++next;
            ++i;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

std::string localizedFormat(const std::string& key, const std::vector<std::string>& arguments)
{
    return format(platform::localized(key), arguments);
}

bool isPad()
{
    return UIDevice_MPExtension::iPadInterface();
}

std::string deviceModelName()
{
    return platform::Device::currentDevice()->localizedModel();
}

void setupFormButton(platform::Button& button, const platform::ViewController& screen)
{
    button.setBackgroundImage(platform::Image::named("button-blue-normal"), platform::ControlStateNormal);
    button.setBackgroundImage(platform::Image::named("button-blue-pressed"), platform::ControlStateHighlighted);
    button.setBackgroundImage(platform::Image::named("button-blue-disabled"), platform::ControlStateDisabled);
    button.setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    button.setTitleColor(platform::Color::white(0.9), platform::ControlStateDisabled);
    // Without a theme builder for the screen the button keeps just the artwork and colours set
    // above.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(screen))
        builder->setupButton(button);
}

void revealEntryAboveKeyboard(platform::ScrollView& scrollView, platform::View& entry, const platform::View& field)
{
    if (!field.isFirstResponder())
        return;
    constexpr double kRoom = 12;
    // Pending layout is done first because the entry's frame and the visible height are read next.
    // The negative inset enlarges the frame: an entry at (20, 100) sized 335 by 44 asks for (8,
    // 88) sized 359 by 68.
    scrollView.layoutIfNeeded();
    scrollView.scrollRectToVisible(entry.frame().insetBy(-kRoom, -kRoom), true);
}

void unregisterAllCloudPrintServices()
{
    if (auto favorites = MPPrintInterface::cloudPrintFavorites())
        favorites->unregisterAllPrintServices();
}

} // namespace cloudprint_screens
