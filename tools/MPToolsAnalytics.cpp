/*
 * Both entry points build a hit and hand it to one local helper, so the user's switch and the
 * identifier are handled in a single place and a new kind of hit needs just a builder call.
 */
#include "tools/MPToolsAnalytics.h"

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"

namespace tools_analytics {

// The hit is taken by value, so the dimension is added to the helper's own copy.
void send(MPGANHit hit)
{
    // Read again for every hit: the user may have switched it meanwhile.
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        return;
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    auto client = MPGANEnvironment::environment().client();
    // Without a client or a default tracker the hit is dropped here; it is not kept for later.
    if (auto tracker = client ? client->defaultTracker() : nullptr)
        tracker->send(hit);
}

} // namespace tools_analytics

void MPToolsAnalytics::sendEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value)
{
    tools_analytics::send(MPGANHitBuilder::event(category, action, label, value));
}

void MPToolsAnalytics::sendScreenView(const std::string& screenName)
{
    auto hit = MPGANHitBuilder::screenView();
    hit["&cd"] = screenName;
    tools_analytics::send(std::move(hit));
}
