#pragma once
// Fetches the status of one queued job at a time; jobs queued with
// priority (registered by a print job, cancelled by the user) overtake the
// waiting ones. A job is queued once by its identifier.
// Main thread only (checked in Debug).

#include <memory>
#include <optional>
#include <vector>

#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/ThreadAffinity.h"

class MPCPPrintJobHistoryJobResolver;

class MPCPPrintJobHistoryResolverDelegate {
public:
    virtual ~MPCPPrintJobHistoryResolverDelegate() = default;
    virtual void printJobHistoryResolverDidResolveJob(MPCPPrintJobHistoryJobResolver&, const std::shared_ptr<GBCloudPrintPrintJob>&) { }
    virtual void printJobHistoryResolverDidFailToResolveJob(MPCPPrintJobHistoryJobResolver&,
        const std::shared_ptr<GBCloudPrintPrintJob>&, const std::optional<platform::Error>&) { }
};

class MPCPPrintJobHistoryJobResolver : public GBCloudPrintServiceManagerDelegate,
                                       public std::enable_shared_from_this<MPCPPrintJobHistoryJobResolver> {
public:
    explicit MPCPPrintJobHistoryJobResolver(std::shared_ptr<GBCloudPrintServiceManager> serviceManager);
    ~MPCPPrintJobHistoryJobResolver() override;

    std::weak_ptr<MPCPPrintJobHistoryResolverDelegate> delegate;

    void start();
    // Drops the request in flight; the waiting queue stays.
    void stop();
    [[nodiscard]] bool isStarted() const { return m_started; }
    void resolveJob(const std::shared_ptr<GBCloudPrintPrintJob>& job, bool priority);
    [[nodiscard]] const std::vector<std::shared_ptr<GBCloudPrintPrintJob>>& jobsToResolve() const { return m_queue; }

    void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>& object) override;
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
        const std::shared_ptr<GBCloudPrintObject>& object) override;

private:
    void processNextJob();
    void forget(const std::shared_ptr<GBCloudPrintPrintJob>& job);

    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    std::vector<std::shared_ptr<GBCloudPrintPrintJob>> m_queue;
    std::shared_ptr<GBCloudPrintPrintJob> m_resolving;
    bool m_started { false };
    platform::ThreadAffinity m_thread;
};
