/*
 * Connects a device's scan services to one scanner object and passes that scanner's events on to
 * the interface's job delegates and to the scanners manager. The first accepted service creates
 * the scanner and later ones join it. From then on the interface listens as the scanner's
 * delegate, until it is destroyed or invalidated while its device is not current. Job events
 * become start, message and completion calls.
 */
#include "scanning/MPScanInterface.h"

#include "devices/MPInterfaceRegistry.h"
#include "platform/foundation/Bundle.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScannersManager.h"

PLATFORM_DEFINE_CLASS(MPScanInterface);

namespace scan_interface_detail {

// Initialized for its side effect: registration happens during static initialization, before
// anything asks for the constant.
const bool kRegistered = MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<MPScanInterface>());

// Null when the default manager does not implement the bridge, so callers test the result before
// use.
std::shared_ptr<MPBridgeToDeviceScannersManager> bridge()
{
    return std::dynamic_pointer_cast<MPBridgeToDeviceScannersManager>(MPScannersManager::defaultManager());
}

} // namespace scan_interface_detail

bool MPScanInterface::isSuitableForDeviceTraits(const MPDeviceTraits& traits)
{
    return traits.isInterfaceKindSupported(kMPInterfaceKindScan);
}

// The scanner may outlive this object through other owners, so the delegate entry has to go first.
MPScanInterface::~MPScanInterface()
{
    if (m_scanner)
        m_scanner->removeDelegate(this);
}

std::vector<std::shared_ptr<MPServiceBase>> MPScanInterface::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const std::shared_ptr<MPDeviceTraits>& traits) const
{
    return MPScanService::servicesForRawService(rawService, traits.get());
}

MPInterface::IPAddressList MPScanInterface::IPAddresses() const
{
    auto service = m_scanner ? m_scanner->scanService() : nullptr;
    return service ? service->IPAddresses() : IPAddressList();
}

std::optional<std::string> MPScanInterface::IPAddress() const
{
    auto addresses = IPAddresses();
    if (addresses.empty() || !addresses.front())
        return std::nullopt;
    return addresses.front()->addressString();
}

// The scanner's own number takes precedence over the one from the base class.
std::optional<std::string> MPScanInterface::serialNumber() const
{
    if (m_scanner && m_scanner->serialNumber())
        return m_scanner->serialNumber();
    return MPInterface::serialNumber();
}

bool MPScanInterface::addService(const std::shared_ptr<MPService>& service)
{
    if (!isServiceAcceptable(service))
        return false;
    // The unchecked cast relies on isServiceAcceptable having passed above.
    auto scanService = std::static_pointer_cast<MPScanService>(service);
    if (m_scanner)
        return m_scanner->addScanService(scanService);
    m_scanner = MPScanner::initWithScanService(scanService);
    // Covers a device that was current before its scanner existed; deviceDidBecameCurrent covers
    // the opposite order.
    if (m_scanner && belongsToCurrentDevice())
        if (auto manager = scan_interface_detail::bridge())
            manager->didChangeCurrentScanner(m_scanner);
    notifyAvailabilityChanged();
    // Attached after the direct notification above. shared_from_this requires that a shared_ptr
    // already owns this interface.
    if (m_scanner)
        m_scanner->addDelegate(std::dynamic_pointer_cast<MPScannerDelegate>(shared_from_this()));
    return m_scanner != nullptr;
}

bool MPScanInterface::removeService(const std::shared_ptr<MPService>& service)
{
    if (!isServiceAcceptable(service))
        return false;
    return m_scanner && m_scanner->removeScanService(std::static_pointer_cast<MPScanService>(service));
}

void MPScanInterface::invalidate()
{
    if (m_scanner) {
        m_scanner->resetScanService();
        // Must run before the scanner is dropped below, because the manager is told about
        // m_scanner. A current device keeps its scanner and delegate, so a service added later
        // joins the same object.
        notifyAvailabilityChanged();
        if (!belongsToCurrentDevice()) {
            m_scanner->removeDelegate(this);
            m_scanner.reset();
        }
    }
    MPDeviceFacetFacadeInterface::invalidate();
}

void MPScanInterface::deviceDidBecameCurrent()
{
    MPDeviceFacetFacadeInterface::deviceDidBecameCurrent();
    if (m_scanner)
        if (auto manager = scan_interface_detail::bridge())
            manager->didChangeCurrentScanner(m_scanner);
}

void MPScanInterface::notifyAvailabilityChanged()
{
    MPScannersManager::defaultManager()->notifyScanner(m_scanner, isAvailable());
    MPInterface::notifyAvailabilityChanged();
}

void MPScanInterface::cancelCurrentJob()
{
    if (m_scanner)
        m_scanner->cancelJob();
}

void MPScanInterface::stopCurrentJob()
{
    if (m_scanner)
        m_scanner->stopJob();
}

// The flag passed in is ignored; notifyAvailabilityChanged asks isAvailable again.
void MPScanInterface::scannerDidBecomeAvailable(MPScanner&, bool)
{
    notifyAvailabilityChanged();
}

void MPScanInterface::scannerJobDidStart(MPScanner&, const std::shared_ptr<MPScanJob>&)
{
    makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidStartJob(*this); });
}

// One message at most is sent per state, with an error ahead of a cancellation and that ahead of
// completion. A state with both an error and a cancellation gives the problem message, and one
// with none of the three sends nothing.
void MPScanInterface::scannerJobStateDidChange(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value& state)
{
    using namespace NSDictionary_MPScanJobExtension;
    bool failed = scanJobError(state).has_value();
    bool canceled = isScanJobCanceledByClient(state) || isScanJobCanceledByDevice(state);
    const char* key = failed ? "cThereWasAProblemDuring_Message"
        : canceled           ? "cScanningIsCanceled"
        : state.isDictionary() && !state[kMPScanJobStateIsCompletedKey].isNull() ? "cScanningIsFinished"
                                                                                          : nullptr;
    if (key) {
        std::string message = platform::Bundle::mainBundle()->localizedString(key);
        makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidChangeJobStateWithMessage(*this, message); });
    }
    // A finished state sends only its message here; its completion call comes from
    // scannerJobDidComplete.
    if (failed || canceled)
        makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidCompleteJob(*this); });
}

void MPScanInterface::scannerJobDidComplete(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value&)
{
    makeJobDelegatesPerform([&](MPJobInterfaceDelegate& delegate) { delegate.interfaceDidCompleteJob(*this); });
}
