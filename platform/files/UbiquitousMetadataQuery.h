#pragma once
// The metadata query over the ubiquitous documents (every document of the
// container's "Documents" folder and of the cloud's copy of it, hidden
// entries left out), fed by kernel watches on both trees. Results come
// once gathered and again after changes, at most once per batching
// interval.
//
// Lives on the thread that makes it; it reports on that thread's run loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Ubiquity.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

class DirectoryWatch;
class RunLoop;
class Timer;

class UbiquitousMetadataQuery : public std::enable_shared_from_this<UbiquitousMetadataQuery> {
public:
    struct Item {
        std::string path; // where the document is (or will be) in the container
        Ubiquity::DownloadingStatus downloadingStatus { Ubiquity::DownloadingStatus::NotDownloaded };
        double percentDownloaded { 0 };
        bool isUploaded { false };
    };

    static std::shared_ptr<UbiquitousMetadataQuery> create();
    ~UbiquitousMetadataQuery();

    void setNotificationBatchingInterval(double seconds) { m_batching = seconds; }
    void setDidFinishGatheringHandler(std::function<void()> handler) { m_didFinishGathering = std::move(handler); }
    void setDidUpdateHandler(std::function<void()> handler) { m_didUpdate = std::move(handler); }

    // Starting a running query does nothing.
    void start();
    void stop();
    bool isStarted() const { return m_started; }
    void disableUpdates();
    void enableUpdates();
    std::vector<Item> results() const { return m_results; }

private:
    UbiquitousMetadataQuery() = default;
    void gather();
    void changed();
    ThreadAffinity m_affinity;
    std::shared_ptr<RunLoop> m_loop;
    double m_batching { 10 };
    bool m_started { false };
    int m_disabled { 0 };
    bool m_pendingUpdate { false };
    std::vector<Item> m_results;
    std::function<void()> m_didFinishGathering;
    std::function<void()> m_didUpdate;
    std::vector<std::shared_ptr<DirectoryWatch>> m_watches;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform
