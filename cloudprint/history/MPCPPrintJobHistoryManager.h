#pragma once
// The signed-in account's cloud print jobs with their current states,
// newest first. The finder pages through the account's jobs of the time
// window, the resolver fetches each one's status; while started the
// states of the jobs in the refresh range (the rows on screen) are fetched
// again every `refreshInterval` seconds (5), one request at a time and only
// for unfinished jobs. Jobs can be cancelled: the job shows "Canceling"
// until the service reports it finished; a cancel the service refuses puts
// the job's state back and is reported.
// Main thread only (checked in Debug).

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "cloudprint/history/MPCPPrintJobHistoryJobFinder.h"
#include "cloudprint/history/MPCPPrintJobHistoryJobResolver.h"

class MPCPPrintJobHistoryManager;

inline constexpr std::size_t kMPNotFound = 2147483647;

struct MPRange {
    std::size_t location { 0 };
    std::size_t length { 0 };
    bool operator==(const MPRange&) const = default;
};

// Every operation optional.
class MPCPPrintJobHistoryManagerDelegate {
public:
    virtual ~MPCPPrintJobHistoryManagerDelegate() = default;
    virtual void printJobHistoryManagerDidStart(MPCPPrintJobHistoryManager&) { }
    virtual void printJobHistoryManagerDidStop(MPCPPrintJobHistoryManager&) { }
    virtual void printJobHistoryManagerDidAddJob(MPCPPrintJobHistoryManager&, const std::shared_ptr<GBCloudPrintPrintJob>&) { }
    virtual void printJobHistoryManagerJobStatusDidChange(MPCPPrintJobHistoryManager&, const std::shared_ptr<GBCloudPrintPrintJob>&) { }
    // The service refused a cancel; the job's state is as before.
    virtual void printJobHistoryManagerDidFailToCancelJob(MPCPPrintJobHistoryManager&,
        const std::shared_ptr<GBCloudPrintPrintJob>&, const platform::Error&) { }
};

class MPCPPrintJobHistoryManager : public GBCloudPrintServiceManagerDelegate,
                                   public MPCPPrintJobHistoryFinderDelegate,
                                   public MPCPPrintJobHistoryResolverDelegate,
                                   public std::enable_shared_from_this<MPCPPrintJobHistoryManager> {
public:
    [[nodiscard]] static std::shared_ptr<MPCPPrintJobHistoryManager> sharedPrintJobHistoryManager();
    // A manager of its own (tests, or another service root).
    [[nodiscard]] static std::shared_ptr<MPCPPrintJobHistoryManager> managerWithServiceManager(
        std::shared_ptr<GBCloudPrintServiceManager> serviceManager);
    ~MPCPPrintJobHistoryManager() override;

    static constexpr const char* kDateKey = "dateKey";
    static constexpr const char* kStateInfoKey = "stateInfoKey";

    double refreshInterval { 5.0 };
    // The finder's cycle, for the finder made next.
    double findInterval { 60.0 };

    void addDelegate(const std::shared_ptr<MPCPPrintJobHistoryManagerDelegate>& delegate);
    void removeDelegate(const MPCPPrintJobHistoryManagerDelegate* delegate);

    void start();
    void stop();
    [[nodiscard]] bool isStarted() const { return m_started; }
    // Forgets everything: stopped, empty, new finder and resolver.
    void reset();

    [[nodiscard]] const std::vector<std::shared_ptr<GBCloudPrintPrintJob>>& jobs() const { return m_jobs; }
    void registerJob(const std::shared_ptr<GBCloudPrintPrintJob>& job);
    [[nodiscard]] std::size_t jobsLimit() const { return m_jobsLimit; }
    void setJobsLimit(std::size_t limit);
    [[nodiscard]] double jobsTimeInterval() { return finder().jobsTimeInterval; }
    void setJobsTimeInterval(double seconds) { finder().jobsTimeInterval = seconds; }
    [[nodiscard]] std::size_t numberOfFailedJobs() const { return m_failedJobs; }
    [[nodiscard]] MPRange refreshRange() const { return m_refreshRange; }

    // Stores the range and refreshes at once the part of it not refreshed
    // with the range before.
    void refreshJobsInRange(MPRange range);
    // The part refreshRange() = `stored` leaves to refresh of `requested`.
    [[nodiscard]] static MPRange rangeToRefresh(MPRange requested, MPRange stored);
    void refreshJobs(MPRange range);
    // The jobs refreshJobs(range) would take, by index.
    [[nodiscard]] MPRange clampedRange(MPRange range) const;
    void cancelJob(const std::shared_ptr<GBCloudPrintPrintJob>& job);

    MPCPPrintJobHistoryJobFinder& finder();
    MPCPPrintJobHistoryJobResolver& resolver();

    void printJobHistoryFinderDidFindJob(MPCPPrintJobHistoryJobFinder&, const std::shared_ptr<GBCloudPrintPrintJob>& job) override;
    void printJobHistoryResolverDidResolveJob(MPCPPrintJobHistoryJobResolver&, const std::shared_ptr<GBCloudPrintPrintJob>& job) override;
    void printJobHistoryResolverDidFailToResolveJob(MPCPPrintJobHistoryJobResolver&, const std::shared_ptr<GBCloudPrintPrintJob>& job,
        const std::optional<platform::Error>& error) override;
    void serviceManagerDidPerformAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>& action) override;
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
        const std::shared_ptr<GBCloudPrintObject>& object) override;

private:
    explicit MPCPPrintJobHistoryManager(std::shared_ptr<GBCloudPrintServiceManager> serviceManager);
    [[nodiscard]] std::shared_ptr<GBCloudPrintPrintJob> jobWithID(const std::optional<std::string>& id) const;
    void insertSorted(const std::shared_ptr<GBCloudPrintPrintJob>& job);
    void updatePageLimit();
    void forEachDelegate(const std::function<void(MPCPPrintJobHistoryManagerDelegate&)>& call);

    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    std::shared_ptr<MPCPPrintJobHistoryJobFinder> m_finder;
    std::shared_ptr<MPCPPrintJobHistoryJobResolver> m_resolver;
    std::vector<std::weak_ptr<MPCPPrintJobHistoryManagerDelegate>> m_delegates;
    std::vector<std::shared_ptr<GBCloudPrintPrintJob>> m_jobs;
    std::shared_ptr<platform::Timer> m_timer;
    std::size_t m_jobsLimit { kMPNotFound };
    std::size_t m_failedJobs { 0 };
    MPRange m_refreshRange;
    bool m_started { false };
    platform::ThreadAffinity m_thread;
};
