/*
 * Connects the file-sharing server to the application's analytics and help, then applies the saved
 * sharing configuration.
 */
#include "app/launch/MPLocalFileSharingLaunch.h"

#include "fileserver/sharing/MPLocalStorageSharingManager.h"

namespace MPLocalFileSharingLaunch {

MPWebDAVAnalytics::Sink analyticsSink(MPGANEnvironment& environment)
{
    // Holds the environment by reference, so it must outlive the sink.
    return [&environment](const MPWebDAVAnalyticsEvent& event) {
        (void)environment.trackEvent(event.category, event.action, event.label, event.value);
    };
}

MPGetHTTPRequestProcessor::HelpPageLocator helpPageLocator(std::shared_ptr<MPHelpManager> manager)
{
    return [manager](const std::string& resource, const std::string& locale) -> std::optional<std::string> {
        // A null manager is resolved at each request, not when the locator is made.
        auto help = manager ? manager : MPHelpManager::defaultHelpManager();
        if (!help)
            return std::nullopt;
        // "de_AT" and "de-DE" both give "de"; with no separator the whole locale is kept.
        const auto language = locale.substr(0, locale.find_first_of("-_"));
        auto url = help->helpURLForResource(resource, language);
        if (!url || !url->isFileURL())
            return std::nullopt;
        return url->path();
    };
}

void startLocalFileSharing()
{
    // Sink and locator go in first, so a server started by the synchronization already has both.
    MPWebDAVAnalytics::setSink(analyticsSink(MPGANEnvironment::environment()));
    MPGetHTTPRequestProcessor::setHelpPageLocator(helpPageLocator());
    MPLocalStorageSharingManager::defaultStorageSharingManager()->synchronizeServerWithCurrentConfiguration();
}

} // namespace MPLocalFileSharingLaunch
