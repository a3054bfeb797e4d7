/*
 * Keeps one process-wide sink and two transfer counters behind static methods. The sink is
 * replaced and read under a mutex, while the counters are atomics and need no lock. Sending checks
 * the user default first, then takes the sink and calls it.
 */
#include "fileserver/processors/MPWebDAVAnalytics.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/UserDefaults.h"

namespace webdav_analytics_detail {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

MPWebDAVAnalytics::Sink& installedSink()
{
    static MPWebDAVAnalytics::Sink sink;
    return sink;
}

std::atomic<std::uint32_t> files { 0 };
std::atomic<std::uint32_t> folders { 0 };

} // namespace webdav_analytics_detail

void MPWebDAVAnalytics::setSink(Sink sink)
{
    std::lock_guard lock(webdav_analytics_detail::sinkLock());
    webdav_analytics_detail::installedSink() = std::move(sink);
}

bool MPWebDAVAnalytics::isEnabled()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable");
}

void MPWebDAVAnalytics::send(const MPWebDAVAnalyticsEvent& event)
{
    if (!isEnabled())
        return;
    // The sink is copied under the lock and called after it is released, so a sink that itself
    // calls setSink or send does not deadlock on the non-recursive mutex.
    Sink sink;
    {
        std::lock_guard lock(webdav_analytics_detail::sinkLock());
        sink = webdav_analytics_detail::installedSink();
    }
    if (sink)
        sink(event);
}

std::uint32_t MPWebDAVAnalytics::transferedFiles() { return webdav_analytics_detail::files.load(); }
std::uint32_t MPWebDAVAnalytics::transferedFolders() { return webdav_analytics_detail::folders.load(); }
void MPWebDAVAnalytics::countTransferedFile() { ++webdav_analytics_detail::files; }
void MPWebDAVAnalytics::countTransferedFolder() { ++webdav_analytics_detail::folders; }

void MPWebDAVAnalytics::resetTransferCounters()
{
    webdav_analytics_detail::files = 0;
    webdav_analytics_detail::folders = 0;
}
