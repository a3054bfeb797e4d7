/*
 * Builds analytics events for the device model and hands them to a sink that the application
 * installs. The sink and the consent retriever live in function-local statics behind one shared
 * mutex. Callers copy the function out under the lock and run it after releasing it.
 */
#include "devices/MPDevicesAnalytics.h"

#include <mutex>

#include "devices/MPDevice.h"
#include "platform/foundation/UserDefaults.h"

namespace devices_analytics_detail {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

// Returns a bare reference, so callers must hold sinkLock while they read or assign it. The same
// goes for the retriever below.
MPDevicesAnalytics::Sink& installedSink()
{
    static MPDevicesAnalytics::Sink sink;
    return sink;
}

MPDevicesAnalytics::ConsentSourceRetriever& installedRetriever()
{
    static MPDevicesAnalytics::ConsentSourceRetriever retriever;
    return retriever;
}

} // namespace devices_analytics_detail

void MPDevicesAnalytics::setConsentSourceRetriever(ConsentSourceRetriever retriever)
{
    std::lock_guard lock(devices_analytics_detail::sinkLock());
    devices_analytics_detail::installedRetriever() = std::move(retriever);
}

void MPDevicesAnalytics::retrieveUserConsentSourceForDevice(const std::shared_ptr<MPDevice>& device,
    std::function<void(bool fromApplication)> completion)
{
    // The mutex is not recursive. Calling the retriever on a copy outside the lock lets it install
    // or query things here without deadlocking.
    ConsentSourceRetriever retriever;
    {
        std::lock_guard lock(devices_analytics_detail::sinkLock());
        retriever = devices_analytics_detail::installedRetriever();
    }
    if (retriever)
        retriever(device, std::move(completion));
    else
        completion(false);
}

MPDevicesAnalyticsEvent MPDevicesAnalytics::printerChangedEvent(const MPDevice& device, bool consentFromApplication, bool onDirectNetwork)
{
    MPDevicesAnalyticsEvent event { "Printer", std::string("Printer-changed"), std::nullopt, 0, {} };
    // A device without a model name still gets dimension 3, as an empty string.
    event.dimensions[3] = device.modelName().value_or("");
    event.dimensions[5] = consentFromApplication ? "YES" : "NO";
    event.dimensions[2] = onDirectNetwork ? "Wireless-Direct" : "Wifi";
    return event;
}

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
