/*
 * Keeps a list of the files under the Documents folders of the container and the cloud folder,
 * with their download and upload state. start() watches both folders and posts a first gather() to
 * the run loop. Later changes come from the watch thread, are passed to that loop and are batched
 * by a timer before the list is built again. Callbacks hold the query weakly, so pending work does
 * not keep it alive.
 */
#include "platform/files/UbiquitousMetadataQuery.h"

#include <filesystem>
#include <set>

#include "platform/files/DirectoryWatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace platform {

namespace metadata_query_detail {

// Adds regular files below top with base cut off: for base "/c", "/c/Documents/a.txt" becomes
// "/Documents/a.txt". Results are added to the set, so one set can take in several trees.
void collect(const std::string& top, const std::string& base, std::set<std::string>& relative)
{
    std::error_code error;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(top, options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Hidden folders are not entered, so files inside them stay out too, whatever their
            // own names are.
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error))
            relative.insert(it->path().string().substr(base.size()));
    }
}

} // namespace metadata_query_detail

std::shared_ptr<UbiquitousMetadataQuery> UbiquitousMetadataQuery::create()
{
    std::shared_ptr<UbiquitousMetadataQuery> query(new UbiquitousMetadataQuery());
    query->m_loop = RunLoop::current();
    return query;
}

UbiquitousMetadataQuery::~UbiquitousMetadataQuery()
{
    for (auto& watch : m_watches)
        watch->stop();
    if (m_timer)
        m_timer->invalidate();
}

void UbiquitousMetadataQuery::start()
{
    m_affinity.check();
    if (m_started)
        return;
    m_started = true;
    auto& ubiquity = Ubiquity::shared();
    std::weak_ptr<UbiquitousMetadataQuery> weak = weak_from_this();
    auto loop = m_loop;
    for (auto root : { ubiquity.containerPath(), ubiquity.cloudPath() }) {
        if (!root)
            continue;
        std::string documents = *root + "/Documents";
        std::error_code error;
        // The folder must exist before the watch starts, because only existing folders get a
        // monitor.
        std::filesystem::create_directories(documents, error);
        // This handler runs on the watch thread, so it does no more than post to the loop; the
        // query is locked and used there.
        m_watches.push_back(DirectoryWatch::start(documents, [weak, loop](const std::vector<std::string>&, bool) {
            loop->perform([weak] {
                if (auto query = weak.lock())
                    query->changed();
            });
        }));
    }
    // Posted rather than called, so start() returns before the finish callback runs. The watches
    // are already set, so a change during the first gathering leads to an update. A stop() in
    // between is caught by the m_started check.
    loop->perform([weak] {
        auto query = weak.lock();
        if (!query || !query->m_started)
            return;
        query->gather();
        if (query->m_didFinishGathering)
            query->m_didFinishGathering();
    });
}

void UbiquitousMetadataQuery::stop()
{
    m_affinity.check();
    m_started = false;
    for (auto& watch : m_watches)
        watch->stop();
    m_watches.clear();
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void UbiquitousMetadataQuery::disableUpdates()
{
    ++m_disabled;
}

// Calls nest with disableUpdates(), and surplus ones are ignored. However many batches came due
// meanwhile, one new batch is started when the count reaches zero.
void UbiquitousMetadataQuery::enableUpdates()
{
    if (m_disabled > 0)
        --m_disabled;
    if (m_disabled == 0 && m_pendingUpdate) {
        m_pendingUpdate = false;
        changed();
    }
}

void UbiquitousMetadataQuery::changed()
{
    if (!m_started)
        return;
    // The running timer gathers the whole tree when it fires, so changes that arrive before then
    // need no timer of their own.
    if (m_timer && m_timer->isValid())
        return; // one batch at a time
    std::weak_ptr<UbiquitousMetadataQuery> weak = weak_from_this();
    m_timer = Timer::create(m_batching, false, [weak](Timer&) {
        auto query = weak.lock();
        if (!query || !query->m_started)
            return;
        // Checked when the timer fires, so disabling updates also holds back a batch that was
        // already under way.
        if (query->m_disabled > 0) {
            query->m_pendingUpdate = true;
            return;
        }
        query->gather();
        if (query->m_didUpdate)
            query->m_didUpdate();
    });
    m_loop->addTimer(m_timer, kRunLoopCommonModes);
}

// Rebuilds the list from nothing; it ends up empty when either folder is unavailable.
void UbiquitousMetadataQuery::gather()
{
    auto& ubiquity = Ubiquity::shared();
    auto container = ubiquity.containerPath();
    auto cloud = ubiquity.cloudPath();
    m_results.clear();
    if (!container || !cloud)
        return;
    // A file present in both trees has the same relative path and so appears once, and the set
    // also gives the results a sorted order.
    std::set<std::string> relative;
    metadata_query_detail::collect(*container + "/Documents", *container, relative);
    metadata_query_detail::collect(*cloud + "/Documents", *cloud, relative);
    for (const auto& part : relative) {
        Item item;
        // The path is in the container even for a file found only in the cloud folder.
        item.path = *container + part;
        auto status = ubiquity.downloadingStatus(item.path);
        // A failed status lookup counts as not downloaded. The percentage is either 0 or 100, with
        // no steps between.
        item.downloadingStatus = status.value_or(Ubiquity::DownloadingStatus::NotDownloaded);
        item.percentDownloaded = item.downloadingStatus == Ubiquity::DownloadingStatus::Current ? 100 : 0;
        item.isUploaded = ubiquity.isUploaded(item.path).value_or(false);
        m_results.push_back(std::move(item));
    }
}

} // namespace platform
