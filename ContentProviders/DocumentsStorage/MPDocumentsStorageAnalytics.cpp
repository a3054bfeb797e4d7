/*
 * Hands analytics events to the installed sinks, but only if the "MPGANEnable" default is on at
 * the moment of the call. Storage events and screen events have separate sinks that share one
 * mutex. Each send copies its sink under the lock and calls the copy after releasing it, so a sink
 * may send again or install another without deadlocking.
 */
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"

#include <mutex>

#include "platform/foundation/UserDefaults.h"

namespace documents_storage_analytics {

std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

MPDocumentsStorageAnalytics::Sink& installedSink()
{
    static MPDocumentsStorageAnalytics::Sink sink;
    return sink;
}

MPDocumentsStorageAnalytics::ScreensSink& installedScreensSink()
{
    static MPDocumentsStorageAnalytics::ScreensSink sink;
    return sink;
}

// The screens' sink while analytics are on; an empty one otherwise.
MPDocumentsStorageAnalytics::ScreensSink screensSinkWhileEnabled()
{
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        return {};
    std::lock_guard lock(sinkLock());
    return installedScreensSink();
}

} // namespace documents_storage_analytics

// A send that has already copied the old sink may still call it after this returns, so whatever
// the old sink captured must outlive such calls.
void MPDocumentsStorageAnalytics::setSink(Sink sink)
{
    std::lock_guard lock(documents_storage_analytics::sinkLock());
    documents_storage_analytics::installedSink() = std::move(sink);
}

void MPDocumentsStorageAnalytics::send(const std::string& category)
{
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        return;
    Sink sink;
    {
        std::lock_guard lock(documents_storage_analytics::sinkLock());
        sink = documents_storage_analytics::installedSink();
    }
    if (sink)
        sink(category);
}

void MPDocumentsStorageAnalytics::setScreensSink(ScreensSink sink)
{
    std::lock_guard lock(documents_storage_analytics::sinkLock());
    documents_storage_analytics::installedScreensSink() = std::move(sink);
}

void MPDocumentsStorageAnalytics::sendEvent(const std::string& category, const std::optional<std::string>& action)
{
    // Each function of the sink is tested by itself, so a sink with only one of them set drops the
    // other kind of event.
    if (auto sink = documents_storage_analytics::screensSinkWhileEnabled(); sink.event)
        sink.event(category, action);
}

void MPDocumentsStorageAnalytics::sendScreenView(const std::string& screen)
{
    if (auto sink = documents_storage_analytics::screensSinkWhileEnabled(); sink.screenView)
        sink.screenView(screen);
}
