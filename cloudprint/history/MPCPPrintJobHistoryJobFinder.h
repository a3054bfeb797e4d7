#pragma once
// Pages through the account's print jobs, newest first, ten to a page, and
// reports each job created inside the time window once. A cycle runs
// every `cycleInterval` seconds (60) from page 1 and ends at the first job
// older than the window, at the page limit, at the last page or at a
// failed page.
// Main thread only (checked in Debug).

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"

class MPCPPrintJobHistoryJobFinder;

class MPCPPrintJobHistoryFinderDelegate {
public:
    virtual ~MPCPPrintJobHistoryFinderDelegate() = default;
    virtual void printJobHistoryFinderDidFindJob(MPCPPrintJobHistoryJobFinder&, const std::shared_ptr<GBCloudPrintPrintJob>&) { }
};

class MPCPPrintJobHistoryJobFinder : public GBCloudPrintServiceManagerDelegate,
                                     public std::enable_shared_from_this<MPCPPrintJobHistoryJobFinder> {
public:
    explicit MPCPPrintJobHistoryJobFinder(std::shared_ptr<GBCloudPrintServiceManager> serviceManager);
    ~MPCPPrintJobHistoryJobFinder() override;

    std::weak_ptr<MPCPPrintJobHistoryFinderDelegate> delegate;
    // Jobs made before now minus this are not wanted; 0: none is.
    double jobsTimeInterval { 0 };
    double cycleInterval { 60.0 };

    void start();
    void stop();
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] std::size_t maxNumberOfPages() const { return m_maxNumberOfPages; }
    // Only ever raised; reopens a finished cycle.
    void setMaxNumberOfPages(std::size_t pages);
    [[nodiscard]] bool containsJob(const GBCloudPrintPrintJob& job) const;
    [[nodiscard]] const std::map<std::string, std::shared_ptr<GBCloudPrintPrintJob>>& jobs() const { return m_jobs; }
    [[nodiscard]] bool allJobsObtained() const { return m_allJobsObtained; }
    [[nodiscard]] std::size_t currentPage() const { return m_currentPage; }

    void onTimer();
    void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>& object) override;
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&,
        const std::shared_ptr<GBCloudPrintObject>&) override;

private:
    void browse();
    void manageJobs(const GBCloudPrintPrintJobs& page);
    void manageJobReference(const std::shared_ptr<GBCloudPrintJobReference>& reference);

    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    std::map<std::string, std::shared_ptr<GBCloudPrintPrintJob>> m_jobs;
    std::shared_ptr<platform::Timer> m_timer;
    std::size_t m_maxNumberOfPages { 1 };
    std::size_t m_currentPage { 1 };
    bool m_allJobsObtained { true };
    bool m_started { false };
    platform::ThreadAffinity m_thread;
};
