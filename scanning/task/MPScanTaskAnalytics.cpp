/*
 * Passes scan events on to the shared analytics environment and sums up a finished scan as three
 * used-or-not events.
 */
#include "scanning/task/MPScanTaskAnalytics.h"

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"

namespace MPScanTaskAnalytics {

void send(const std::string& category, const std::string& action, const std::string& label)
{
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        return;
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0, { { 1, MPGANUniqueUserIdentifier() } });
}

void sendPerformScanEvents()
{
    const auto& info = MPGANEnvironment::environment().scanInfo();
    // Just the key's presence counts, whatever its value: with "Add Page" alone recorded, the
    // labels sent are "not used", "used", "not used".
    const auto usage = [&info](const char* key) { return std::string(info.contains(key) ? "used" : "not used"); };
    send("Perform scan", "Rotation", usage("Rotate Key"));
    send("Perform scan", "Add Page", usage("Add Page"));
    send("Perform scan", "Back to adjust current page", usage("Back To Adjust"));
}

} // namespace MPScanTaskAnalytics
