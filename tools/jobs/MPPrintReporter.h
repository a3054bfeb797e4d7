#pragma once
// Asks a printer which reports it can print (the job types of its internal
// print capability, in the printer's order, names the application may not
// know included) and starts a report job by name. Each retrieval gets its
// own answer; a printer that offers no internal print never answers, so
// callers keep a time-out of their own.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); listeners are held weakly and told on that thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

class MPPrintReporter;
class MPTOVAPrintReportJob;

class MPPrintReporterDelegate {
public:
    virtual ~MPPrintReporterDelegate() = default;
    virtual void printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& reports) { }
    virtual void printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error& error) { }
};

class MPPrintReporter : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPPrintReporter, platform::Object)
public:
    // Null for a null device.
    static std::shared_ptr<MPPrintReporter> printReporterForDevice(const std::shared_ptr<MPDevice>& device);
    explicit MPPrintReporter(std::shared_ptr<MPDevice> device);
    ~MPPrintReporter() override;

    void addDelegate(const std::shared_ptr<MPPrintReporterDelegate>& delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(const MPPrintReporterDelegate* delegate) { m_delegates.removeDelegate(delegate); }
    std::vector<std::shared_ptr<MPPrintReporterDelegate>> delegates() const { return m_delegates.delegates(); }

    void scheduleRetrievingAvailableReports();
    // The running job; null for a null name. Listeners added right after
    // this returns hear every event.
    std::shared_ptr<MPTOVAPrintReportJob> startPrintJobWithPrintReportName(const std::optional<std::string>& name);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // The last list read; empty until one was.
    const std::optional<std::vector<std::string>>& availableReports() const { return m_availableReports; }
    // Made on first use; null for a device without addresses.
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    bool m_providerMade { false };
    GBDelegateMultiplexer<MPPrintReporterDelegate> m_delegates;
    std::optional<std::vector<std::string>> m_availableReports;
    platform::ThreadAffinity m_threadAffinity;
};
