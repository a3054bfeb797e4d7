/*
 * Gives a device its printer and keeps it in step with the print services that come and go. The
 * first accepted service creates the printer, and later ones are added to that same object. The
 * interface registers itself as the printer's delegate, so printer events return through the
 * printer callbacks and go on as availability notices or job notices. The e-mail printing answers
 * combine the serial number with one favourites object shared by all interfaces, which is read and
 * replaced under a lock. Until a service has been accepted there is no printer, and the queries
 * then fall back to empty or negative answers.
 */
#include "devices/MPPrintInterface.h"

#include <mutex>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "devices/MPInterfaceRegistry.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPPrintInterface);

namespace print_interface_detail {

// Initialising this constant is what registers the interface; its value is not read here.
const bool kRegistered = MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<MPPrintInterface>());

// A local static is built on first use, so the lock is ready even if another file's static
// initialiser installs the favourites.
std::mutex& favoritesLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out the shared slot itself, so the caller must hold favoritesLock() for as long as it uses
// the reference.
std::shared_ptr<MPCloudPrintFavorites>& installedFavorites()
{
    static std::shared_ptr<MPCloudPrintFavorites> favorites;
    return favorites;
}

// The pointer is copied while the lock is held. The caller's copy keeps the object alive if
// another one is installed meanwhile, and calls on it run without the lock.
std::shared_ptr<MPCloudPrintFavorites> favorites()
{
    std::lock_guard lock(favoritesLock());
    return installedFavorites();
}

} // namespace print_interface_detail

// Passing null uninstalls the favourites; after that isWendraActivated() is false and email()
// gives nothing.
void MPPrintInterface::setCloudPrintFavorites(std::shared_ptr<MPCloudPrintFavorites> favorites)
{
    std::lock_guard lock(print_interface_detail::favoritesLock());
    print_interface_detail::installedFavorites() = std::move(favorites);
}

std::shared_ptr<MPCloudPrintFavorites> MPPrintInterface::cloudPrintFavorites()
{
    return print_interface_detail::favorites();
}

MPPrintInterface::~MPPrintInterface()
{
    // The printer is shared and may outlive this interface, so it must not keep a delegate that is
    // gone.
    if (m_printer)
        m_printer->removeDelegate(this);
}

std::vector<std::shared_ptr<MPServiceBase>> MPPrintInterface::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const std::shared_ptr<MPDeviceTraits>& traits) const
{
    return GBPrintService::servicesForRawService(rawService, traits.get());
}

MPInterface::IPAddressList MPPrintInterface::IPAddresses() const
{
    auto service = m_printer ? m_printer->currentPrintService() : nullptr;
    return service ? service->IPAddresses() : IPAddressList();
}

std::optional<std::string> MPPrintInterface::IPAddress() const
{
    auto addresses = IPAddresses();
    // Only the first address counts: if that entry is null the result is nothing, even when others
    // follow.
    if (addresses.empty() || !addresses.front())
        return std::nullopt;
    return addresses.front()->addressString();
}

std::optional<std::string> MPPrintInterface::serialNumber() const
{
    // The printer's own serial number wins; the interface's number covers the time before there is
    // a printer, or a printer that reports none.
    if (m_printer && m_printer->serialNumber())
        return m_printer->serialNumber();
    return MPInterface::serialNumber();
}

bool MPPrintInterface::isWendraActivated() const
{
    auto favorites = print_interface_detail::favorites();
    auto serial = serialNumber();
    return favorites && serial && favorites->isPrinterRegisteredWithSerialNumber(*serial);
}

std::optional<std::string> MPPrintInterface::email() const
{
    auto favorites = print_interface_detail::favorites();
    auto serial = serialNumber();
    return favorites && serial ? favorites->registeredEmailForPrinterSerialNumber(*serial) : std::nullopt;
}

std::shared_ptr<GBPrintService> MPPrintInterface::lastCloudService() const
{
    if (!m_printer)
        return nullptr;
    // Type 2 marks the cloud services. With several of them the last in the printer's list answers
    // for availability and identifier alike.
    auto cloud = m_printer->printServicesOfType(2);
    return cloud.empty() ? nullptr : cloud.back();
}

bool MPPrintInterface::isWendraAvailable() const
{
    auto service = lastCloudService();
    return service && service->isAvailable();
}

std::optional<std::string> MPPrintInterface::WendraerID() const
{
    auto service = lastCloudService();
    return service ? service->WendraerID() : std::nullopt;
}

bool MPPrintInterface::isBeaconingFeatureSupported() const
{
    return m_printer && m_printer->WendraConfig()->isBeaconFeatureSupported();
}

bool MPPrintInterface::addService(const std::shared_ptr<MPService>& service)
{
    if (!isServiceAcceptable(service))
        return false;
    // The cast is unchecked and relies on the acceptance test above, which has to stay first.
    auto printService = std::static_pointer_cast<GBPrintService>(service);
    // A printer that already exists decides itself whether it takes the service, and nothing is
    // announced from here.
    if (m_printer)
        return m_printer->addPrintService(printService);
    m_printer = GBPrinter::initWithPrintService(printService);
    // The new current printer is announced before its availability, so listeners know the printer
    // by the time they hear about its state.
    if (m_printer && belongsToCurrentDevice())
        GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(m_printer, 0);
    notifyAvailabilityChanged();
    // Needs this interface to be owned by a shared pointer. It happens once for each printer,
    // since later services leave through the branch above.
    if (m_printer)
        m_printer->addDelegate(std::dynamic_pointer_cast<GBPrinterDelegate>(shared_from_this()));
    return m_printer != nullptr;
}

bool MPPrintInterface::removeService(const std::shared_ptr<MPService>& service)
{
    if (!isServiceAcceptable(service))
        return false;
    auto printService = std::static_pointer_cast<GBPrintService>(service);
    // The service is told first, and even when there is no printer to remove it from; the result
    // only says whether the printer gave it up.
    printService->printServiceBecameUnavailable();
    return m_printer && m_printer->removzAdadeService(printService);
}

void MPPrintInterface::invalidate()
{
    if (!m_printer)
        return;
    // This is a copy of the list, because the loop removes services from the printer while it
    // walks through them.
    auto services = m_printer->printServices();
    for (const auto& service : services) {
        bool removed = m_printer->removzAdadeService(service);
        (void)removed;
    }
    // The current device keeps its (empty) printer, so the printers
    // manager's current printer stays the same object while services return.
    if (!belongsToCurrentDevice()) {
        m_printer->removeDelegate(this);
        m_printer.reset();
    }
}

void MPPrintInterface::deviceDidBecameCurrent()
{
    MPDeviceFacetFacadeInterface::deviceDidBecameCurrent();
    // Without a printer nothing is announced now; addService() does it when the first service
    // arrives.
    if (m_printer)
        GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(m_printer, 0);
}

void MPPrintInterface::notifyAvailabilityChanged()
{
    GBPrintersManager::defaultManager()->notifyPrinterAvailabilityChanged(m_printer, 2);
    MPInterface::notifyAvailabilityChanged();
}

void MPPrintInterface::cancelCurrentJob()
{
    if (m_printer)
        m_printer->cancelJob();
}

void MPPrintInterface::stopCurrentJob()
{
    if (m_printer)
        m_printer->cancelJob();
}

void MPPrintInterface::printerDidBecomeAvailable(GBPrinter&, bool)
{
    notifyAvailabilityChanged();
}

void MPPrintInterface::printerJobDidStart(GBPrinter&, const std::shared_ptr<GBPrintJob>&)
{
    makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidStartJob(*this); });
}

// The first match decides the message: an error, then a warning, then cancellation. A state with
// none of these, even an empty dictionary, is reported as a document sent to the printer.
void MPPrintInterface::printerJobStateDidChange(GBPrinter&, const std::shared_ptr<GBPrintJob>&, const platform::Value& state)
{
    std::string message;
    bool failed = false;
    if (auto error = state["errorInfo"].as<GBPrintJobErrorInfo>()) {
        message = error->error().localizedDescription();
        failed = true;
    } else if (const std::string* warning = state["warningMessage"].asString()) {
        message = *warning;
    } else {
        message = platform::Bundle::mainBundle()->localizedString(
            state["isCancelled"].boolValue(false) ? "cPrintingIsCanceled" : "cTheDocumentWasSentToThe_Message", "");
    }
    makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidChangeJobStateWithMessage(*this, message); });
    // An error ends the job for the listeners before the printer says so.
    if (failed)
        makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidCompleteJob(*this); });
}

void MPPrintInterface::printerJobDidComplete(GBPrinter&, const std::shared_ptr<GBPrintJob>&)
{
    makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidCompleteJob(*this); });
}
