/*
 * Installs two sinks on the documents storage: one turns a bare category into an event, the other
 * forwards screen events and screen views. Their lambdas hold the environment by reference, and
 * the environment's own opt-in check decides what is sent.
 */
#include "app/analytics/MPGANDocumentsSink.h"

#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "app/analytics/MPGANEnvironment.h"

void MPGANInstallDocumentsAnalyticsSink(MPGANEnvironment& environment)
{
    MPDocumentsStorageAnalytics::setSink([&environment](const std::string& category) {
        (void)environment.trackEvent(category, std::nullopt, std::nullopt, 0);
    });
    MPDocumentsStorageAnalytics::setScreensSink({
        [&environment](const std::string& category, const std::optional<std::string>& action) {
            (void)environment.trackEvent(category, action, std::nullopt, 0);
        },
        [&environment](const std::string& screen) { environment.trackScreenView(screen); },
    });
}
