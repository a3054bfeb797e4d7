#pragma once
// The print service of one cloud printer: a printer registered at the
// maker's cloud print service for e-mail printing, reached only through
// that service (service type 2). Everything known of the printer is one
// attribute dictionary ("link", "email", "name", "makeAndModel",
// "serialNumber", "ID", "processingElements", "status", …), filled by the
// printer attributes resolver; from it come the papers, the changeable
// settings and the constraints. Archived without its status, so a service
// read back is unavailable until resolved again.
//
// Thread use: a browser may resolve the service on its own thread (the
// resolver lives on the thread of the first resolve, whose run loop must
// run, and the listeners are told there) while the print screens read it
// on the main thread. Every read and write of the attribute dictionary and
// the making of the name matcher are under the service's lock; the job
// list and the paper cache of the base are the main thread's.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "cloudprint/printers/GBCPNameMatcher.h"
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"
#include "cloudprint/printers/GBCloudPrintSettingsConstrains.h"
#include "platform/foundation/Coding.h"

class GBCPPrintService : public GBPrintServiceBase, public GBCPPrinterAttributesResolverDelegate, public platform::Coding {
    PLATFORM_CLASS(GBCPPrintService, GBPrintServiceBase)
public:
    static constexpr int kServiceType = 2;

    GBCPPrintService() = default;
    ~GBCPPrintService() override;

    // A plain service: a cloud service takes nothing from a network service.
    [[nodiscard]] static std::shared_ptr<GBCPPrintService> initWithRawService(const std::shared_ptr<MPRawService>& rawService);
    // Each null without its argument.
    [[nodiscard]] static std::shared_ptr<GBCPPrintService> serviceWithEmail(const std::optional<std::string>& email);
    [[nodiscard]] static std::shared_ptr<GBCPPrintService> serviceWithLink(const std::optional<std::string>& link);
    // The link "/devices/printers/<identifier>/".
    [[nodiscard]] static std::shared_ptr<GBCPPrintService> serviceWithID(const std::optional<std::string>& identifier);
    // The model number stands as the make and model until resolved.
    [[nodiscard]] static std::shared_ptr<GBCPPrintService> serviceWithLink(const std::optional<std::string>& link,
        const std::optional<std::string>& name, const std::optional<std::string>& modelNumber,
        const std::optional<std::string>& serialNumber);

    // A new service with this one's attributes (the status too) and
    // resolving-e-mail flag, but nothing of its resolution or listeners:
    // what one thread hands to another that keeps it as its own.
    [[nodiscard]] std::shared_ptr<GBCPPrintService> copyWithAttributes() const;

    // A copy taken under the lock.
    [[nodiscard]] platform::Value attributes() const;
    [[nodiscard]] std::optional<std::string> link() const;
    // None removes the key.
    void setLink(const std::optional<std::string>& link);
    std::optional<std::string> email() const override;
    void setEmail(const std::optional<std::string>& email);

    // The service's answers.
    std::optional<std::string> name() const override { return email(); }
    std::optional<std::string> suggestedDeviceName() const override { return std::nullopt; }
    std::optional<std::string> humanReadableName() const override { return makeAndModel(); }
    std::optional<std::string> makeAndModelName() const override { return makeAndModel(); }
    int type() const override { return kServiceType; }
    std::optional<std::string> serialNumber() const override;
    bool WendraCapable() const override { return true; }
    std::optional<std::string> WendraerID() const override;
    bool isPageSizeSelectionSupported() const override { return true; }
    // The status's "connection" flag; false without a status.
    bool isAvailable() const override;
    IPAddressList IPAddresses() const override { return {}; }
    std::optional<DiscoveryInfo> discoveryInfo() const override { return std::nullopt; }
    bool attemptPersistentConnection() const override { return false; }
    bool isVirtual() const override { return false; }
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }
    [[nodiscard]] std::shared_ptr<GBModelInfoImpl> modelInfo() const;
    std::optional<std::vector<std::string>> supportedTrays() const override;
    // Made once, under the lock, for the make and model known then.
    [[nodiscard]] std::shared_ptr<const GBCPNameMatcher> nameMatcher() const;

    // Another print service of the same type and cloud identifier; a
    // service without identifier equals only itself.
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    // Capabilities.
    std::optional<std::vector<std::string>> namesOfChangeableSettings() const override;
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo& info) override;
    // Its name without "-borderless" is one of the three photo sizes.
    [[nodiscard]] static bool isPhotoPaper(const GBPaper& paper);

    // Resolution: once at a time; the processing elements are fetched once,
    // the e-mail address only when resolvingEmail is set.
    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    [[nodiscard]] bool isResolvingEmail() const { return m_resolvingEmail; }
    void setResolvingEmail(bool resolving) { m_resolvingEmail = resolving; }
    [[nodiscard]] const std::shared_ptr<GBCPPrinterAttributesResolver>& attributesResolver() const { return m_attributesResolver; }

    // GBCPPrinterAttributesResolverDelegate.
    bool printerAttributesResolverShouldResolveStatus(GBCPPrinterAttributesResolver&) override { return true; }
    bool printerAttributesResolverShouldResolveProcessingElements(GBCPPrinterAttributesResolver&) override;
    bool printerAttributesResolverShouldResolveEmail(GBCPPrinterAttributesResolver&) override { return m_resolvingEmail; }
    void printerAttributesResolverDidResolveAttributes(GBCPPrinterAttributesResolver&, const platform::Value& attributes) override;
    void printerAttributesResolverDidFinishWithError(GBCPPrinterAttributesResolver&, const std::optional<platform::Error>& error) override;

    // A new cloud print preview job (MPCPPrintPreviewJob) of the type for
    // this service.
    std::shared_ptr<platform::Object> previewJobWithMIMEType(const std::string& MIMEType) override;

    // Archive: the attributes without "status" under "attributes", and "link".
    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

protected:
    // Submits a cloud print job; any other job is ignored. Sends the
    // submitted-job events while analytics are on.
    void startJob(const std::shared_ptr<GBPrintJob>& job) override;
    // A cloud print job of the image or PDF file; none without an e-mail
    // address. A print info without job name is given "cImage" or
    // "cDocument".
    std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info) override;
    std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info) override;
    // Only for a cloud print preview job: a print job over its processing
    // job, which the preview job lets go of.
    std::shared_ptr<GBPrintJob> newJobWithPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
        const std::shared_ptr<GBPrintInfo>& info) override;
    std::optional<PaperList> buildAvailablePapers() override;

private:
    [[nodiscard]] std::optional<std::string> stringAttribute(std::string_view key) const;
    void setStringAttribute(std::string_view key, const std::optional<std::string>& value);
    // Under the lock, on a new dictionary that then replaces the old one.
    void changeAttributes(const std::function<void(platform::Value::Dictionary&)>& change);
    [[nodiscard]] std::optional<std::string> makeAndModel() const { return stringAttribute("makeAndModel"); }
    // The constraints for a paper, with the legal-paper duplex rule; null
    // without processing elements.
    [[nodiscard]] std::shared_ptr<GBCloudPrintSettingsConstrains> constrainsForPaper(std::shared_ptr<GBPaper> paper) const;

    mutable std::mutex m_lock;
    platform::Value m_mutableAttributes;
    mutable std::shared_ptr<const GBCPNameMatcher> m_nameMatcher;
    std::shared_ptr<GBCPPrinterAttributesResolver> m_attributesResolver;
    std::atomic<bool> m_resolving { false };
    std::atomic<bool> m_resolvingEmail { false };
};
