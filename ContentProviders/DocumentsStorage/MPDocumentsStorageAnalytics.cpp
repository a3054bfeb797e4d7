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

} // namespace documents_storage_analytics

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
