#pragma once
// The print framework's entry to the printers: knows the current printer
// and tells interested screens when the current printer changes or a
// printer's availability changes. The concrete manager is the device
// model's bridge, which installs itself with setDefaultManagerFactory at
// load time and takes the current printer from the current device; without
// one, defaultManager is a plain manager that only relays these events.
// The plain manager browses nothing: start and stop do nothing, it has no
// printers and no active jobs.
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrinter.h"

class GBPrintersManager;

// Both operations optional.
class GBPrintersManagerDelegate {
public:
    virtual ~GBPrintersManagerDelegate() = default;
    virtual void printersManagerCurrentPrinterDidChange(GBPrintersManager& manager,
        const std::shared_ptr<GBPrinter>& printer, int reason) { }
    virtual void printersManagerPrinterAvailabilityDidChange(GBPrintersManager& manager,
        const std::shared_ptr<GBPrinter>& printer, int kind) { }
};

// Which printers may be used for printing; held weakly by the manager.
class MPPrintersFilter {
public:
    virtual ~MPPrintersFilter() = default;
    virtual bool isPrinterAllowedForPrinting(const GBPrinter& printer) const = 0;
    // The reason is set when the printer may not be selected.
    virtual bool canSelectPrinter(const GBPrinter& printer, std::optional<std::string>* failureReason) const = 0;
};

class GBPrintersManager : public platform::Object, public GBPrinterDelegate {
    PLATFORM_CLASS(GBPrintersManager, platform::Object)
public:
    using Factory = std::function<std::shared_ptr<GBPrintersManager>()>;

    // Made on first use by the installed factory.
    static std::shared_ptr<GBPrintersManager> defaultManager();
    static void setDefaultManagerFactory(Factory factory);

    // What a concrete manager provides.
    virtual bool isStarted() const { return false; }
    virtual bool isTrackingPrinterAttributesChanges() const { return false; }
    virtual std::vector<std::shared_ptr<GBPrinter>> printers() const { return {}; }
    virtual std::shared_ptr<MPPrintersFilter> printersFilter() const { return nullptr; }
    virtual void setPrintersFilter(const std::shared_ptr<MPPrintersFilter>& filter) { }
    virtual std::shared_ptr<GBPrinter> currentPrinter() const { return nullptr; }
    virtual bool hasActiveJobs() const { return false; }
    virtual void resetPreviouslySelectedPrinter() { }
    virtual void registerPrintService(const std::shared_ptr<GBPrintService>& service) { }
    virtual void start() { }
    virtual void stop() { }
    virtual void reResolve() { }
    virtual std::shared_ptr<GBPrinter> printerForName(const std::string& name) const { return nullptr; }

    void addDelegate(const std::shared_ptr<GBPrintersManagerDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const GBPrintersManagerDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    std::vector<std::shared_ptr<GBPrintersManagerDelegate>> delegates() const { return m_delegatesHolder.delegates(); }

    void notifyCurrentPrinterChanged(const std::shared_ptr<GBPrinter>& printer, int reason);
    // Nothing for no printer.
    void notifyPrinterAvailabilityChanged(const std::shared_ptr<GBPrinter>& printer, int kind);

private:
    GBDelegateMultiplexer<GBPrintersManagerDelegate> m_delegatesHolder;
};
