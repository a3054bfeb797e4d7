/*
 * Forwards device-model events, extra dimensions included, to the given environment's trackEvent;
 * the installed lambda holds the environment by reference.
 */
#include "app/analytics/MPGANDevicesSink.h"

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevicesAnalytics.h"

void MPGANInstallDevicesAnalyticsSink(MPGANEnvironment& environment)
{
    MPDevicesAnalytics::setSink([&environment](const MPDevicesAnalyticsEvent& event) {
        (void)environment.trackEvent(event.category, event.action, event.label, event.value, event.dimensions);
    });
}
