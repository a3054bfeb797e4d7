/*
 * Connects the settings-list entries to screens made elsewhere. A request reaches
 * MPScreenContentSource::contentViewController, which calls the entry's makeContentViewController;
 * that runs the maker in a process-wide slot, and the entry keeps the result. A slot must
 * therefore be filled before its entry is first asked for a screen, and changing it later does not
 * affect an entry that already has one.
 */
#include "app/home/MPSettingsListEntries.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "ui/MPContainers.h"
#include "ui/MPNavigationController.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScreenContentSource);
PLATFORM_DEFINE_CLASS(MPSettingsContentSource);
PLATFORM_DEFINE_CLASS(MPHelpContentSource);
PLATFORM_DEFINE_CLASS(MPGuideContentSource);
PLATFORM_DEFINE_CLASS(MPResourceHubContentSource);

namespace settings_entries_detail {

// Calling an empty std::function throws, so a slot nobody has filled yields a null screen instead.
platform::ViewControllerRef make(const MPContentScreenMakers::Maker& maker)
{
    return maker ? maker() : nullptr;
}

} // namespace settings_entries_detail

// Returned by reference so that the screen's owner can assign to it. A function-local static
// exists from its first use, which lets makers be installed during static initialization in any
// order. The other slots work the same way.
MPContentScreenMakers::Maker& MPContentScreenMakers::applicationSettings()
{
    static Maker maker;
    return maker;
}

MPContentScreenMakers::Maker& MPContentScreenMakers::helpSplitView()
{
    static Maker maker;
    return maker;
}

MPContentScreenMakers::Maker& MPContentScreenMakers::help()
{
    static Maker maker;
    return maker;
}

MPContentScreenMakers::Maker& MPContentScreenMakers::guide()
{
    static Maker maker;
    return maker;
}

MPContentScreenMakers::Maker& MPContentScreenMakers::resourceHub()
{
    static Maker maker;
    return maker;
}

platform::ViewControllerRef MPScreenContentSource::contentViewController()
{
    // A null result is not remembered as an answer: the next call tries again and finds a maker
    // installed meanwhile.
    if (!m_contentViewController)
        m_contentViewController = makeContentViewController();
    return m_contentViewController;
}

std::optional<std::string> MPScreenContentSource::localizedTitle(const char* key) const
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

platform::ViewControllerRef MPSettingsContentSource::makeContentViewController()
{
    return settings_entries_detail::make(MPContentScreenMakers::applicationSettings());
}

// Asking is enough to build and keep the screen, since only the screen knows its URLs. A missing
// screen, or one that is no MPURLHandler, gives a null cast and so false.
bool MPSettingsContentSource::canHandleURL(const platform::URL& url)
{
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->canHandleURL(url);
}

bool MPSettingsContentSource::handleURL(const platform::URL& url)
{
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->handleURL(url);
}

int MPHelpContentSource::presentationStyle() const
{
    return platform::isPadIdiom() ? MPContentPresentationStyleFullScreen : MPContentPresentationStyleFormSheet;
}

platform::ViewControllerRef MPHelpContentSource::makeContentViewController()
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone)
        return settings_entries_detail::make(MPContentScreenMakers::helpSplitView());
    auto help = settings_entries_detail::make(MPContentScreenMakers::help());
    // Checked before wrapping: a container around nothing would be non-null, and the base class
    // would keep it for good.
    if (!help)
        return nullptr;
    auto container = MPContentNavigationViewController::create(std::make_shared<MPNavigationController>(help));
    // The help screen comes with a navigation controller of its own, so the owner's bar is hidden.
    container->setOwnerNavigationBarHidden(true);
    return container;
}

bool MPGuideContentSource::canHandleURL(const platform::URL& url)
{
    return url.scheme() == "wexmoor" && url.host() == "tour";
}

platform::ViewControllerRef MPGuideContentSource::makeContentViewController()
{
    return settings_entries_detail::make(MPContentScreenMakers::guide());
}

platform::ViewControllerRef MPResourceHubContentSource::makeContentViewController()
{
    return settings_entries_detail::make(MPContentScreenMakers::resourceHub());
}
