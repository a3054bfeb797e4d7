/*
 * Forwards each raster print event to the environment's trackEvent without extra dimensions, so
 * the environment's opt-in state decides whether it leaves.
 */
#include "app/analytics/MPGANPrintSink.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "app/analytics/MPGANEnvironment.h"

void MPGANInstallPrintAnalyticsSink(MPGANEnvironment& environment)
{
    TRUXPrintAnalytics::setSink([&environment](const TRUXPrintAnalyticsEvent& event) {
        (void)environment.trackEvent(event.category, event.action, event.label, event.value, {});
    });
}
