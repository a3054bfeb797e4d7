/*
 * Gives the selection screens one place to reach the app's shared services, two of which can be
 * replaced. The devices manager and the start of browsing are looked up at each call: a value
 * stored by a test setter wins, and without one the call goes to the default manager or the device
 * environment. Fonts come from the theme builder if there is one and from the system otherwise.
 * The text, analytics and view helpers keep no state here.
 */
#include "discovery/screens/MPSelectionScreensSupport.h"

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDeviceEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"

namespace selection_screens {

namespace selection_support_detail {
// A function-local static is built at first use, so it is ready even for a caller that runs during
// static initialisation; getter and setter share it through the returned reference.
std::shared_ptr<MPDevicesManager>& installedManager()
{
    static std::shared_ptr<MPDevicesManager> manager;
    return manager;
}
std::function<void()>& browsingStarter()
{
    static std::function<void()> starter;
    return starter;
}
} // namespace selection_support_detail

void startDevicesBrowsing()
{
    if (auto& starter = selection_support_detail::browsingStarter())
        starter();
    else
        MPDeviceEnvironment::environment()->startDevicesBrowsing();
}

void setStartDevicesBrowsingForTesting(std::function<void()> start)
{
    selection_support_detail::browsingStarter() = std::move(start);
}

std::string localized(std::string_view key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// Copies the format byte by byte and puts the model in for each %@: with the model "Tablet", "Your
// %@ here" becomes "Your Tablet here". The model goes straight to the output, so a %@ inside it is
// not expanded.
std::string localizedWithModel(std::string_view key)
{
    std::string format = localized(key);
    const std::string model = platform::Device::currentDevice()->localizedModel();
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%@") == 0) {
            out += model;
            // Steps over the @; the loop's own increment passes the %.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

bool isPadIdiom()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<MPDevicesManager> devicesManager()
{
    if (auto manager = selection_support_detail::installedManager())
        return manager;
    return MPDevicesManager::defaultManager();
}

void setDevicesManagerForTesting(std::shared_ptr<MPDevicesManager> manager)
{
    selection_support_detail::installedManager() = std::move(manager);
}

std::shared_ptr<MPUIScreenBuilding> defaultBuilder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

platform::Font boldFont(double size)
{
    auto builder = defaultBuilder();
    return builder ? builder->boldCustomFontWithSize(size) : platform::Font::boldSystemFont(size);
}

platform::Font regularFont(double size)
{
    auto builder = defaultBuilder();
    return builder ? builder->regularCustomFontWithSize(size) : platform::Font::systemFont(size);
}

// The fallback has no light weight: without a builder this gives the same system font as
// regularFont.
platform::Font lightFont(double size)
{
    auto builder = defaultBuilder();
    return builder ? builder->lightCustomFontWithSize(size) : platform::Font::systemFont(size);
}

void trackEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label)
{
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0);
}

void trackScreenView(const std::string& screen)
{
    MPGANEnvironment::environment().trackScreenView(screen);
}

void saveView(const std::string& screen)
{
    MPGANEnvironment::environment().saveView(screen);
}

} // namespace selection_screens

namespace selection_screens {

std::optional<platform::URL> tapOnlyLinkURL()
{
    if (auto empty = platform::URL::parse(""))
        return empty;
    return platform::URL::parse("about:blank");
}

void addTapOnlyLink(MPLinkLabel& label)
{
    label.setUserInteractionEnabled(true);
    // The range is measured from the present text, so the label needs its text before this call.
    label.addLinkForRange(0, label.text().size(), tapOnlyLinkURL());
}

void loadLayoutView(platform::ViewController& controller)
{
    auto view = platform::makeView<platform::View>(platform::Screen::main().bounds());
    view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view->setBackgroundColor(platform::Color::whiteColor());
    controller.setView(view);
}

} // namespace selection_screens
