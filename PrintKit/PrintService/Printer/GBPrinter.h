#pragma once
// One physical printer as the print framework sees it: the print services
// that reach the same device, one of them current. The device's print
// interface builds it from the first acceptable print service and feeds it
// later ones. This is the printer's service set, current-service choice,
// availability and delegate events; printing, capabilities, last-used
// settings and archiving grow here with the print framework.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class GBPrinter;

// Every operation optional. A job is the print framework's job object.
class GBPrinterDelegate {
public:
    virtual ~GBPrinterDelegate() = default;
    virtual void printerDidBecomeAvailable(GBPrinter& printer, bool available) { }
    virtual void printerAttributesDidChange(GBPrinter& printer, const platform::Value& changes) { }
    virtual void printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) { }
    // "errorInfo" (an error object), "warningMessage" (text), "isCancelled" (boolean).
    virtual void printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job,
        const platform::Value& state) { }
    virtual void printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) { }
};

class GBPrinter : public platform::Object, public MPServiceDelegate {
    PLATFORM_CLASS(GBPrinter, platform::Object)
public:
    using PrintServiceList = std::vector<std::shared_ptr<GBPrintService>>;

    static bool isServiceAcceptable(const std::shared_ptr<MPService>& service);
    // Null without a service.
    static std::shared_ptr<GBPrinter> initWithPrintService(const std::shared_ptr<GBPrintService>& service);
    static int defaultServiceType() { return 1; }

    GBPrinter() = default;
    ~GBPrinter() override;

    [[nodiscard]] bool addPrintService(const std::shared_ptr<GBPrintService>& service);
    [[nodiscard]] bool removzAdadeService(const std::shared_ptr<GBPrintService>& service);
    bool containsPrintService(const std::shared_ptr<GBPrintService>& service) const;
    PrintServiceList printServicesOfType(int type) const;
    const PrintServiceList& printServices() const { return m_printServices; }
    std::shared_ptr<GBPrintService> currentPrintService() const { return m_currentPrintService.lock(); }
    void setCurrentPrintService(const std::shared_ptr<GBPrintService>& service);

    std::optional<std::string> name() const;
    std::optional<std::string> humanReadableName() const;
    std::optional<std::string> makeAndModelName() const;
    bool isAvailable() const;
    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
    const platform::Value& savedState() const { return m_savedState; }

    // Cancels the running jobs (none are run through this printer yet).
    void cancelJob();

    void addDelegate(const std::shared_ptr<GBPrinterDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const GBPrinterDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    std::vector<std::shared_ptr<GBPrinterDelegate>> delegates() const { return m_delegatesHolder.delegates(); }

    // Job events, as the printer's jobs report them.
    void jobDidStart(const std::shared_ptr<GBPrintJob>& job);
    void jobStateDidChange(const std::shared_ptr<GBPrintJob>& job, const platform::Value& state);
    void jobDidComplete(const std::shared_ptr<GBPrintJob>& job);

    // MPServiceDelegate.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override { }

    std::string description() const override;

private:
    std::shared_ptr<MPServiceDelegate> selfAsServiceDelegate();
    void updateCurrentPrintService();
    void savePrinterState();
    void notifyAvailability();
    std::optional<std::string> savedString(const char* key) const;

    PrintServiceList m_printServices;
    std::weak_ptr<GBPrintService> m_currentPrintService;
    std::optional<std::string> m_serialNumber;
    platform::Value m_savedState;
    GBDelegateMultiplexer<GBPrinterDelegate> m_delegatesHolder;
    platform::ThreadAffinity m_threadAffinity;
};
