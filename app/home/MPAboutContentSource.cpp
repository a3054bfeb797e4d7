/*
 * Supplies the settings list with the localized title and the about screen, which is built on
 * first request and kept for later ones.
 */
#include "app/home/MPAboutContentSource.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPAboutContentSource);

std::optional<std::string> MPAboutContentSource::title() const
{
    return platform::Bundle::mainBundle()->localizedString("cAbout", "");
}

platform::ViewControllerRef MPAboutContentSource::contentViewController()
{
    if (!m_contentViewController)
        m_contentViewController = std::make_shared<MPAboutViewController>();
    return m_contentViewController;
}
