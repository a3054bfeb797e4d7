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
}
