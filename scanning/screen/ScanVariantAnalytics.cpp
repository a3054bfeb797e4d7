/*
 * Reports scan and preview starts to the shared analytics environment, reading the scan's settings
 * at the moment of the call and ignoring what trackEvent returns.
 */
#include "scanning/screen/ScanVariantAnalytics.h"

#include "app/analytics/MPGANEnvironment.h"
#include "scanning/MPScanInfo.h"

namespace scan_variant_analytics {

void trackScanStarted(const MPScanInfo& info)
{
    // The second event is sent whatever the first one returned.
    auto& environment = MPGANEnvironment::environment();
    (void)environment.trackEvent(std::string("Perform scan with input type"), info.contentType(), std::nullopt, 0);
    (void)environment.trackEvent(std::string("Perform scan with input source"), info.inputSourceType(), std::nullopt, 0);
}

void trackPreviewStarted()
{
    (void)MPGANEnvironment::environment().trackEvent(std::string("Perform scan preview"), std::nullopt, std::nullopt, 0);
}

} // namespace scan_variant_analytics
