/*
 * Runs one resolution at a time through the installed resolver and keeps the product configuration
 * it yields, which then supplies model name and serial number. resolve() forgets the old
 * configuration first, and an answer ends the resolution before the delegates hear of it. cancel()
 * ends it without telling them.
 */
#include "discovery/service/MPRawService.h"

#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPRawService);

namespace {

MPRawService::Resolver& resolver()
{
    // Shared by all raw services. Being local to the function, it is constructed on first use, so
    // setResolver() works even during static initialisation.
    static MPRawService::Resolver r;
    return r;
}

} // namespace

void MPRawService::setResolver(Resolver r) { resolver() = std::move(r); }

std::optional<std::string> MPRawService::makeAndModelName() const
{
    if (m_productConfig && m_productConfig->makeAndModel)
        return m_productConfig->makeAndModel;
    if (auto info = discoveryInfo())
        return NSDictionary_GBBonjourPrintingAttributes::printerMakeAndModelDescription(*info);
    return std::nullopt;
}

std::optional<std::string> MPRawService::humanReadableName() const
{
    return m_productConfig ? m_productConfig->makeAndModel : std::nullopt;
}

std::optional<std::string> MPRawService::serialNumber() const
{
    return m_productConfig ? m_productConfig->serialNumber : std::nullopt;
}

bool MPRawService::attemptPersistentConnection() const
{
    auto name = makeAndModelName();
    return name && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*name);
}

MPRawService::~MPRawService()
{
    cancel();
}

void MPRawService::resolve()
{
    // A service may change hands between resolutions; a resolution stays
    // on the thread that started it.
    if (!m_resolving)
        m_resolutionAffinity.rebindToCurrentThread();
    m_resolutionAffinity.check();
    if (m_resolving)
        return;
    m_productConfig.reset();
    if (m_IPAddresses.empty() || !resolver()) {
        notifyDidNotResolve(std::nullopt);
        return;
    }
    m_resolving = true;
    const std::uint64_t resolution = ++m_resolution;
    // Needs a service owned by a shared_ptr. The weak reference keeps a pending answer from
    // prolonging its life.
    std::weak_ptr<MPRawService> weakSelf = std::static_pointer_cast<MPRawService>(shared_from_this());
    ResolutionCanceller canceller = resolver()(*this,
        [weakSelf, resolution](std::optional<ProductConfiguration> config, std::optional<platform::Error> error) {
            auto self = weakSelf.lock();
            // Drops late answers: if resolution 1 is cancelled the number becomes 2, the next
            // resolve() makes it 3, and an answer carrying 1 no longer matches.
            if (!self || !self->m_resolving || self->m_resolution != resolution)
                return;
            self->m_resolutionAffinity.check();
            // Cleared before notifying, so that a delegate can call resolve() again from its
            // callback.
            self->m_resolving = false;
            self->m_cancelResolution = nullptr;
            if (config) {
                self->m_productConfig = std::move(config);
                self->notifyDidResolve();
            } else {
                self->notifyDidNotResolve(error);
            }
        });
    // An answer given at once has ended the resolution already.
    if (m_resolving && m_resolution == resolution)
        m_cancelResolution = std::move(canceller);
}

void MPRawService::cancel()
{
    if (m_resolving) {
        m_resolutionAffinity.check();
        m_resolving = false;
        ++m_resolution;
        // Taken out of the member before the call, so a canceller that leads back into cancel() is
        // not run twice.
        if (auto canceller = std::move(m_cancelResolution)) {
            m_cancelResolution = nullptr;
            canceller();
        }
    }
    m_productConfig.reset();
}

std::vector<platform::Data> MPRawService::dataRepresentationsOfAddresses() const
{
    std::vector<platform::Data> records;
    for (const auto& address : m_IPAddresses)
        records.push_back(address->data());
    return records;
}
