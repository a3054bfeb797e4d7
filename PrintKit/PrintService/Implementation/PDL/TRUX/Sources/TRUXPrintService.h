#pragma once
// The print service of every network printer of the maker, driven by the
// raster kit: registered for every raw service; resolves the printer (its
// device ID over SNMP, then from its data model the product configuration,
// the e-mail-print configuration and the loaded media sizes) and selects a
// print context for the model; answers the framework's questions from the
// context and the model information; makes raster jobs for images and PDF
// files and starts them on the raw service's streams.
// Lives on the thread that owns its run loop (the main thread).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/TRUXSNMPPrinterCapabilitiesResolver.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAProductConfigDyn;

class TRUXPrintService : public GBPrintServiceBase,
                         public TRUXSNMPPrinterCapabilitiesResolverDelegate,
                         public MPTOVAProviderDelegate {
    PLATFORM_CLASS(TRUXPrintService, GBPrintServiceBase)
public:
    // The demo printer's device ID.
    static const std::string& virtualDeviceID();
    // Every raw service, whatever the device traits.
    static bool isAcceptableForService(const MPRawService&, const MPDeviceTraits*) { return true; }
    [[nodiscard]] static std::shared_ptr<TRUXPrintService> initWithRawService(const std::shared_ptr<MPRawService>& rawService);

    TRUXPrintService() = default;
    ~TRUXPrintService() override;

    int type() const override { return 1; }

    // Resolution.
    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    void applyDeviceID(const std::optional<std::string>& deviceID);
    bool selectPrinterByModelInfo();
    void finishResolving();

    const std::shared_ptr<TRUXPrintContext>& printContext() const { return m_printContext; }
    const std::optional<std::string>& deviceID() const { return m_deviceID; }
    const std::map<std::string, std::string, std::less<>>& parsedDeviceID() const { return m_parsedDeviceID; }
    std::optional<std::string> serialNumber() const override;
    std::optional<std::string> makeAndModelName() const override;
    std::optional<std::string> WendraerID() const override { return m_WendraerID; }
    bool WendraCapable() const override { return m_WendraCapable; }
    const std::optional<std::vector<std::string>>& supportedMediaSizeNames() const { return m_supportedMediaSizeNames; }
    std::shared_ptr<GBModelInfoImpl> modelInfo() const;

    // The framework's questions.
    bool isNumericProgressReportingSupported() const override { return true; }
    bool isPageSizeSelectionSupported() const override { return true; }
    bool isMediaMismatchSupported() const;
    bool isAutoTraySupported() const override;
    std::optional<std::vector<std::string>> supportedTrays() const override;
    bool canPrintDocuments() const override;
    bool shouldTrackInputData() const;
    bool attemptPersistentConnection() const override;
    std::optional<std::vector<std::string>> namesOfChangeableSettings() const override;
    platform::Value defaultSettings() const override;
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo& info) override;
    std::shared_ptr<GBPrintSettingsConstrains> printModesConstrainsForPrintInfo(const GBPrintInfo& info) override;
    platform::EdgeInsets flexibleSizeMargins() const override;
    bool implementsRefreshPresetMarginWithTrayType() const override { return true; }
    void refreshPresetMarginWithTrayType(unsigned trayType) override;

    // The papers some of whose data-model names are among the loaded media
    // sizes; all of them when none is.
    [[nodiscard]] static PaperList papersMatchingLoadedMedia(const PaperList& papers, const std::vector<std::string>& loaded);

    // SNMP resolver and data-model delegate entries.
    void SNMPPrinterCapabilitiesResolverDidObtainDeviceID(TRUXSNMPPrinterCapabilitiesResolver& resolver,
        const std::optional<std::string>& deviceID) override;
    void SNMPPrinterCapabilitiesResolverDidCheckDuplexAvailability(TRUXSNMPPrinterCapabilitiesResolver& resolver, bool available) override;
    void SNMPPrinterCapabilitiesResolverDidFinishResolving(TRUXSNMPPrinterCapabilitiesResolver& resolver) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

protected:
    void startJob(const std::shared_ptr<GBPrintJob>& job) override;
    std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info) override;
    std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info) override;
    std::optional<PaperList> buildAvailablePapers() override;

private:
    enum class Step { None, ProductConfig, WendraDeviceID, DeprecatedWendraDeviceID, MediaCapabilities };

    std::shared_ptr<TRUXPrintService> sharedSelf();
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    void TOVAResolve();
    void resolveProductConfig();
    void resolveWendraDeviceID();
    void resolveMediaCapabilities();
    void didResolveWendraDeviceID(const std::shared_ptr<MPTOVAResponse>& response);
    bool modelCapability(const char* key) const;

    std::shared_ptr<TRUXPrintContext> m_printContext;
    std::optional<std::string> m_deviceID;
    std::map<std::string, std::string, std::less<>> m_parsedDeviceID;
    bool m_resolving { false };
    std::optional<std::string> m_serialNumber;
    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfig;
    std::optional<std::string> m_WendraerID;
    bool m_WendraCapable { false };
    Step m_action { Step::None };
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    bool m_TOVAProviderMade { false };
    std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolver> m_SNMPResolver;
    std::optional<std::vector<std::string>> m_supportedMediaSizeNames;
};
