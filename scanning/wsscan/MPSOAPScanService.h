#pragma once
// The scan service of a printer that scans over WS-Scan (device trait
// "kMPSOAPScanDeviceTrait"), priority 90: the last choice when the device
// also offers eSCL or data-model scanning. It resolves by asking the
// scanner for its elements over SOAP and, for the serial number only, the
// printer's product configuration over the data model (optional); it
// answers the capability questions from the scanner configuration, whose
// sizes are in thousandths of an inch (answered in three-hundredths), and
// makes and starts WS-Scan jobs.
// Lives on the main thread; both providers answer there.

#include <memory>
#include <optional>
#include <string>

#include "scanning/MPScanServiceBase.h"
#include "scanning/soap/MPSOAPProvider.h"
#include "tova/MPTOVAProvider.h"

class MPSOAPScanScannerConfiguration;
class MPTOVAProductConfigDyn;

class MPSOAPScanService : public MPScanServiceBase, public MPSOAPProviderDelegate, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPSOAPScanService, MPScanServiceBase)
public:
    // The SOAP time-out of the resolution, in seconds.
    static constexpr double kResolveTimeout = 5;

    ~MPSOAPScanService() override;

    static bool isAcceptableForService(const MPRawService& rawService, const MPDeviceTraits* traits);
    unsigned priority() const override { return kBasePriority - 10; }

    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    std::optional<std::string> serialNumber() const override;
    bool attemptPersistentConnection() const override { return true; }

    const std::shared_ptr<MPSOAPScanScannerConfiguration>& scannerConfiguration() const { return m_scannerConfiguration; }
    // For tests and the demo printer: a configuration known without asking.
    void setScannerConfiguration(std::shared_ptr<MPSOAPScanScannerConfiguration> configuration)
    {
        m_scannerConfiguration = std::move(configuration);
    }
    const std::shared_ptr<MPTOVAProductConfigDyn>& productConfig() const { return m_productConfig; }

    // Each dimension times (target / source), rounded to the nearest whole number.
    [[nodiscard]] static platform::Size convertSize(platform::Size size, double fromDPI, double toDPI);

    // The running job's input source, else "Platen".
    std::string inputSourceType() const;
    std::optional<StringList> inputSources() const override;
    platform::Size minSizeForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size maxSizeForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size minResolutionForInputSource(const std::string& inputSource, bool duplex) const override;
    std::optional<ResolutionList> supportedResolutionsForInputSource(const std::string& inputSource, bool duplex) const override;
    std::optional<StringList> supportedColorModesForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size minSize() const override;
    platform::Size maxSize() const override;
    platform::Size minResolution() const override;
    std::optional<ResolutionList> supportedResolutions() const override;
    std::optional<StringList> supportedColorModes() const override;
    bool isAutoCropSupported() const override { return false; }
    bool isBackgroundNoiseRemovalSupported() const override { return false; }
    platform::Value defaultSettings() const override;

    std::shared_ptr<MPScanJob> newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) override;
    void startScanJob() override;
    void cancelScanJob() override;

    // MPSOAPProviderDelegate.
    void SOAPProviderDidReceiveResponse(MPSOAPProvider* provider, const std::shared_ptr<platform::Object>& response,
        const std::shared_ptr<const MPSOAPObject>& request) override;
    void SOAPProviderDidFailWithError(MPSOAPProvider* provider, const platform::Error& error,
        const std::shared_ptr<const MPSOAPObject>& request) override;
    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPSOAPScanProvider>& SOAPProvider();
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    void TOVAResolve();
    void finishResolving();
    bool isFeeder(const std::string& inputSource) const;

    bool m_resolving { false };
    std::shared_ptr<MPSOAPScanProvider> m_SOAPProvider;
    std::shared_ptr<platform::RunLoop> m_SOAPRunLoop;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::shared_ptr<MPSOAPScanScannerConfiguration> m_scannerConfiguration;
    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfig;
};
