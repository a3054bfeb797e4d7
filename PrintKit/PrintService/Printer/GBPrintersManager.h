#pragma once
// The print framework's entry to the printers: tells interested screens
// when the current printer changes or a printer's availability changes.
// The concrete manager is the device model's bridge, which installs itself
// with setDefaultManagerFactory at load time; without one, defaultManager
// is a plain manager that only relays these events.
// Lives on the main thread.

#include <functional>
#include <memory>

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

class GBPrintersManager : public platform::Object, public GBPrinterDelegate {
    PLATFORM_CLASS(GBPrintersManager, platform::Object)
public:
    using Factory = std::function<std::shared_ptr<GBPrintersManager>()>;

    // Made on first use by the installed factory.
    static std::shared_ptr<GBPrintersManager> defaultManager();
    static void setDefaultManagerFactory(Factory factory);

    void addDelegate(const std::shared_ptr<GBPrintersManagerDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const GBPrintersManagerDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    std::vector<std::shared_ptr<GBPrintersManagerDelegate>> delegates() const { return m_delegatesHolder.delegates(); }

    void notifyCurrentPrinterChanged(const std::shared_ptr<GBPrinter>& printer, int reason);
    // Nothing for no printer.
    void notifyPrinterAvailabilityChanged(const std::shared_ptr<GBPrinter>& printer, int kind);

private:
    GBDelegateMultiplexer<GBPrintersManagerDelegate> m_delegatesHolder;
};
