/*
 * Supplies the home screen tile for the printer settings: its icons and the screen it opens. The
 * screen is made on first demand, chosen by the device idiom, and then kept, so opening the tile
 * and handing it a URL reach the same instance. URLs are not interpreted here but passed on to
 * that screen when it can take them.
 */
#include "tools/settings/MPGeneralSettingsDeviceInfoHolder.h"

#include "app/settings/MPiPadSettingsSplitViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "tools/settings/MPPrinterSettingsTableViewController.h"

PLATFORM_DEFINE_CLASS(MPGeneralSettingsDeviceInfoHolder);

MPGeneralSettingsDeviceInfoHolder::MPGeneralSettingsDeviceInfoHolder()
    : MPDeviceInfoHolder("cPrinterSettings", "")
{
    setPresentationStyle(1);
}

MPDeviceInfoHolder::ImageRef MPGeneralSettingsDeviceInfoHolder::icon() const { return platform::Image::named("icon-printer-settings-normal"); }
MPDeviceInfoHolder::ImageRef MPGeneralSettingsDeviceInfoHolder::highlightedIcon() const
{
    return platform::Image::named("icon-printer-settings-pressed");
}
MPDeviceInfoHolder::ImageRef MPGeneralSettingsDeviceInfoHolder::disabledIcon() const
{
    return platform::Image::named("icon-printer-settings-disabled");
}
MPDeviceInfoHolder::ImageRef MPGeneralSettingsDeviceInfoHolder::footerImage() const
{
    return platform::Image::named("home-button-color-bar-blue");
}

std::shared_ptr<platform::ViewController> MPGeneralSettingsDeviceInfoHolder::contentViewController()
{
    // The idiom is read only while no screen exists; a later change of idiom does not replace the
    // one already made.
    if (!m_contentViewController) {
        if (platform::isPadIdiom())
            m_contentViewController = MPiPadSettingsSplitViewController::create();
        else
            m_contentViewController = std::make_shared<MPiPhonzAdadeerSettingsViewController>();
    }
    return m_contentViewController;
}

bool MPGeneralSettingsDeviceInfoHolder::canHandleURL(const platform::URL& url)
{
    // Asking may itself create the screen. One that is not an MPURLHandler gives a null cast, and
    // the answer is then false.
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->canHandleURL(url);
}

bool MPGeneralSettingsDeviceInfoHolder::handleURL(const platform::URL& url)
{
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->handleURL(url);
}
