/*
 * Backs two entries of the settings list with screens that are made on first request and then kept
 * by the entry. The settings entry has no URL rules of its own: it passes both the question and
 * the handling to its screen. The help entry picks its screen and its presentation style by the
 * device idiom.
 */
#include "app/settings/MPSettingsContentSources.h"

#include "app/help/MPHelpViewController.h"
#include "app/help/MPiPadHelpSplitViewController.h"
#include "app/settings/MPApplicationSettingsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "ui/MPContainers.h"

PLATFORM_DEFINE_CLASS(MPSettingsContentSource);
PLATFORM_DEFINE_CLASS(MPHelpContentSource);

namespace settings_content_sources_detail {

// A device that reports no idiom is not a phone here, so it gets the split view and the
// full-screen style.
bool isPhone()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone;
}

} // namespace settings_content_sources_detail

std::optional<std::string> MPSettingsContentSource::title() const
{
    return platform::localized("cSettings");
}

platform::ViewControllerRef MPSettingsContentSource::contentViewController()
{
    // The entry keeps the screen alive between showings, so its sections and its last chosen row
    // carry over to the next one.
    if (!m_contentViewController)
        m_contentViewController = std::make_shared<MPApplicationSettingsViewController>();
    return m_contentViewController;
}

bool MPSettingsContentSource::canHandleURL(const platform::URL& url)
{
    // Merely asking about a URL creates the settings screen if it does not exist yet.
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->canHandleURL(url);
}

bool MPSettingsContentSource::handleURL(const platform::URL& url)
{
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->handleURL(url);
}

std::optional<std::string> MPHelpContentSource::title() const
{
    return platform::localized("cHelpCenter");
}

platform::ViewControllerRef MPHelpContentSource::contentViewController()
{
    if (!m_contentViewController) {
        // The idiom is read once, when the screen is made; presentationStyle reads it again at
        // each call.
        if (!settings_content_sources_detail::isPhone()) {
            m_contentViewController = MPiPadHelpSplitViewController::create();
        } else {
            auto container = MPContentNavigationViewController::create(MPHelpViewController::create());
            container->setOwnerNavigationBarHidden(true);
            m_contentViewController = container;
        }
    }
    return m_contentViewController;
}

int MPHelpContentSource::presentationStyle() const
{
    return settings_content_sources_detail::isPhone() ? MPContentPresentationStyleFormSheet : MPContentPresentationStyleFullScreen;
}
