/*
 * Hands analytics events to one process-wide sink, guarded by a mutex, if the user default allows
 * it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"

#include <mutex>

#include "platform/foundation/UserDefaults.h"

namespace trux_print_analytics_detail {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

TRUXPrintAnalytics::Sink& installedSink()
{
    static TRUXPrintAnalytics::Sink sink;
    return sink;
}

} // namespace trux_print_analytics_detail

void TRUXPrintAnalytics::setSink(Sink sink)
{
    std::lock_guard lock(trux_print_analytics_detail::sinkLock());
    trux_print_analytics_detail::installedSink() = std::move(sink);
}

bool TRUXPrintAnalytics::isEnabled()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable");
}

void TRUXPrintAnalytics::send(const TRUXPrintAnalyticsEvent& event)
{
    if (!isEnabled())
        return;
    // The sink is copied under the lock and called after its release. A sink that itself calls
    // setSink or send would otherwise lock the same non-recursive mutex twice.
    Sink sink;
    {
        std::lock_guard lock(trux_print_analytics_detail::sinkLock());
        sink = trux_print_analytics_detail::installedSink();
    }
    if (sink)
        sink(event);
}
