#include "devices/MPDevicesAnalytics.h"

#include <mutex>

#include "platform/foundation/UserDefaults.h"

namespace devices_analytics_detail {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

MPDevicesAnalytics::Sink& installedSink()
{
    static MPDevicesAnalytics::Sink sink;
    return sink;
}

} // namespace devices_analytics_detail

void MPDevicesAnalytics::setSink(Sink sink)
{
    std::lock_guard lock(devices_analytics_detail::sinkLock());
    devices_analytics_detail::installedSink() = std::move(sink);
}

bool MPDevicesAnalytics::isEnabled()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable");
}

void MPDevicesAnalytics::send(const MPDevicesAnalyticsEvent& event)
{
    if (!isEnabled())
        return;
    Sink sink;
    {
        std::lock_guard lock(devices_analytics_detail::sinkLock());
        sink = devices_analytics_detail::installedSink();
    }
    if (sink)
        sink(event);
}
