/*
 * Makes the one shared printers manager and passes printer events on to its delegates. A concrete
 * manager's factory has to be installed before the first call of defaultManager, whose result is
 * then kept for the rest of the process. The mutex guards the installed factory, not the delivery
 * to delegates.
 */
#include "PrintKit/PrintService/Printer/GBPrintersManager.h"

#include <mutex>

PLATFORM_DEFINE_CLASS(GBPrintersManager);

namespace gb_printers_manager_detail {

// Function-local statics are made on first call, so a factory can be installed while other globals
// are still being set up.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

GBPrintersManager::Factory& installedFactory()
{
    static GBPrintersManager::Factory factory;
    return factory;
}

} // namespace gb_printers_manager_detail

void GBPrintersManager::setDefaultManagerFactory(Factory factory)
{
    std::lock_guard lock(gb_printers_manager_detail::factoryLock());
    gb_printers_manager_detail::installedFactory() = std::move(factory);
}

std::shared_ptr<GBPrintersManager> GBPrintersManager::defaultManager()
{
    // The factory runs with the lock held, so it must not call setDefaultManagerFactory or
    // defaultManager. With no factory, or one that returns null, the plain manager is used.
    static std::shared_ptr<GBPrintersManager> manager = [] {
        std::lock_guard lock(gb_printers_manager_detail::factoryLock());
        auto& factory = gb_printers_manager_detail::installedFactory();
        auto made = factory ? factory() : nullptr;
        return made ? made : std::make_shared<GBPrintersManager>();
    }();
    return manager;
}

void GBPrintersManager::notifyCurrentPrinterChanged(const std::shared_ptr<GBPrinter>& printer, int reason)
{
    m_delegatesHolder.makeDelegatesPerform(
        [&](GBPrintersManagerDelegate& delegate) { delegate.printersManagerCurrentPrinterDidChange(*this, printer, reason); });
}

void GBPrintersManager::notifyPrinterAvailabilityChanged(const std::shared_ptr<GBPrinter>& printer, int kind)
{
    if (!printer)
        return;
    m_delegatesHolder.makeDelegatesPerform(
        [&](GBPrintersManagerDelegate& delegate) { delegate.printersManagerPrinterAvailabilityDidChange(*this, printer, kind); });
}
