#pragma once
// The scanner of one device: the scan services that reach it (one per
// protocol), the current one being the service of highest priority. Every
// capability question and job request goes to the current service; the
// events of the scanner's job reach the scanner's delegates with the
// scanner put first. The scanner also keeps the last-used settings of its
// device, by serial number, in the user default
// "scanner-last-used-settings".
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "scanning/MPScanJob.h"
#include "scanning/MPScanService.h"

class MPScanner;
class MPScanInfo;

// Every operation optional.
class MPScannerDelegate {
public:
    virtual ~MPScannerDelegate() = default;
    virtual void scannerDidBecomeAvailable(MPScanner& scanner, bool available) { }
    virtual void scannerJobDidStart(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job) { }
    virtual void scannerJobDidReceiveData(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Data& data) { }
    virtual void scannerJobStateDidChange(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) { }
    virtual void scannerJobDidComplete(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) { }
};

class MPScanner : public platform::Object, public MPScanJobDelegate {
    PLATFORM_CLASS(MPScanner, platform::Object)
public:
    static constexpr const char* kLastUsedSettingsDefault = "scanner-last-used-settings";
    static constexpr const char* kLastUsedScanInfoKey = "last-used-scan-info";

    static const platform::ClassObject& servicesFactory() { return MPScanService::staticClass(); }
    static bool isServiceAcceptable(const std::shared_ptr<MPService>& service);
    // Null without a service.
    static std::shared_ptr<MPScanner> initWithScanService(const std::shared_ptr<MPScanService>& service);

    MPScanner() = default;
    ~MPScanner() override;

    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& humanReadableName() const { return m_humanReadableName; }
    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }

    const std::vector<std::shared_ptr<MPScanService>>& services() const { return m_services; }
    std::shared_ptr<MPScanService> scanService() const { return m_scanService.lock(); }
    [[nodiscard]] bool addScanService(const std::shared_ptr<MPScanService>& service);
    [[nodiscard]] bool removeScanService(const std::shared_ptr<MPScanService>& service);
    // Drops every service without telling the delegates.
    void resetScanService();

    bool isAvailable() const { return scanService() != nullptr; }
    bool isScanning() const;

    // The job of the last start request (null when it made none). Held
    // weakly: the job's settings hold the scanner, and the service holds
    // the running job.
    std::shared_ptr<MPScanJob> scanJob() const { return m_scanJob.lock(); }
    std::shared_ptr<MPScanJob> startJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info);
    void cancelJob();
    void stopJob();

    void addDelegate(const std::shared_ptr<MPScannerDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const MPScannerDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }

    // Capabilities of the current service.
    platform::Size minSize();
    platform::Size maxSize();
    platform::Size minResolution();
    std::optional<MPScanService::ResolutionList> supportedResolutions() const;
    std::optional<MPScanService::StringList> supportedColorModes() const;
    std::optional<MPScanService::StringList> inputSources() const;
    bool isLargeFormatScanner() const;
    bool isAutoCropSupported() const;
    bool isBackgroundNoiseRemovalSupported() const;
    platform::Size minResolutionForScanInfo(const MPScanInfo& info) const;
    platform::Size minSizeForScanInfo(const MPScanInfo& info) const;
    platform::Size maxSizeForScanInfo(const MPScanInfo& info) const;
    std::optional<MPScanService::ResolutionList> supportedResolutionsForScanInfo(const MPScanInfo& info) const;
    bool isOnlyADFInputSource() const;
    bool isOnlyGlassInputSource() const;
    platform::Value defaultSettings() const { return {}; }

    // Last-used settings. A scanner without a serial number keeps none:
    // such scanners cannot be told apart.
    std::shared_ptr<MPScanInfo> lastUsedScanInfo() const;
    void saveScanInfoAsLastUsed(const MPScanInfo& info);
    void mergeScanInfoWithLastUsed(MPScanInfo& info) const;

    // Same object, or equal current services. The hash follows the
    // current service, so equal scanners hash alike.
    bool isEqual(const MPScanner& other) const;
    std::size_t hash() const;

    // MPScanJobDelegate.
    void jobDidStart(MPScanJob& job) override;
    void jobDidReceiveData(MPScanJob& job, const platform::Data& data) override;
    void jobStateDidChange(MPScanJob& job, const platform::Value& state) override;
    void jobDidComplete(MPScanJob& job, const platform::Value& state) override;

private:
    void updateCurrentService();
    void notifyAvailabilityChanged();
    std::shared_ptr<MPScanJob> sharedJob(MPScanJob& job) const;

    std::optional<std::string> m_name;
    std::optional<std::string> m_humanReadableName;
    std::optional<std::string> m_serialNumber;
    std::vector<std::shared_ptr<MPScanService>> m_services;
    std::weak_ptr<MPScanService> m_scanService;
    std::weak_ptr<MPScanJob> m_scanJob;
    GBDelegateMultiplexer<MPScannerDelegate> m_delegatesHolder;
    platform::Size m_minSize;
    platform::Size m_maxSize;
    platform::Size m_minResolution;
};
