#include "discovery/service/MPService.h"

#include <algorithm>

#include "discovery/bonjour/NSNetService+GBBonjourPrintingExtension.h"
#include "discovery/ipp/IPPText.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "discovery/service/MPDeviceDescriptor.h"
#include "discovery/service/MPNetRawService.h"
#include "discovery/service/MPServiceBase.h"
#include "platform/net/SocketStreams.h"
#include "platform/net/Stream.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPService);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPRawService);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPServiceBase);
PLATFORM_DEFINE_CLASS(MPNetRawService);
PLATFORM_DEFINE_CLASS(MPDeviceDescriptor);

// Service ------------------------------------------------------------------------

void MPService::notifyDidResolve()
{
    m_delegatesHolder.makeDelegatesPerform([this](MPServiceDelegate& d) { d.serviceDidResolveAttributes(*this); });
}

void MPService::notifyDidNotResolve(const std::optional<platform::Error>& error)
{
    m_delegatesHolder.makeDelegatesPerform([&](MPServiceDelegate& d) { d.serviceDidNotResolve(*this, error); });
}

// Raw service --------------------------------------------------------------------

namespace {

MPRawService::Resolver& resolver()
{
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
    std::weak_ptr<MPRawService> weakSelf = std::static_pointer_cast<MPRawService>(shared_from_this());
    ResolutionCanceller canceller = resolver()(*this,
        [weakSelf, resolution](std::optional<ProductConfiguration> config, std::optional<platform::Error> error) {
            auto self = weakSelf.lock();
            if (!self || !self->m_resolving || self->m_resolution != resolution)
                return;
            self->m_resolutionAffinity.check();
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

// Service base and catalogues ------------------------------------------------------

void MPServiceCatalog::registerServiceClass(const MPServiceClassDescriptor& descriptor)
{
    if (!descriptor.serviceClass)
        return;
    std::lock_guard lock(m_mutex);
    m_classes[descriptor.serviceClass] = descriptor;
}

void MPServiceCatalog::unregisterServiceClass(const platform::ClassObject* serviceClass)
{
    std::lock_guard lock(m_mutex);
    m_classes.erase(serviceClass);
}

std::size_t MPServiceCatalog::count() const
{
    std::lock_guard lock(m_mutex);
    return m_classes.size();
}

bool MPServiceCatalog::contains(const platform::ClassObject* serviceClass) const
{
    std::lock_guard lock(m_mutex);
    return m_classes.contains(serviceClass);
}

std::vector<std::shared_ptr<MPServiceBase>> MPServiceCatalog::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const MPDeviceTraits* traits) const
{
    std::vector<MPServiceClassDescriptor> classes;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [cls, descriptor] : m_classes)
            classes.push_back(descriptor);
    }
    std::vector<std::shared_ptr<MPServiceBase>> services;
    services.reserve(classes.size());
    if (!rawService)
        return services;
    for (const auto& descriptor : classes) {
        if (!descriptor.isAcceptableForService || !descriptor.initWithRawService)
            continue;
        if (!descriptor.isAcceptableForService(*rawService, traits))
            continue;
        if (auto service = descriptor.initWithRawService(rawService))
            services.push_back(std::move(service));
    }
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) { return a->priority() > b->priority(); });
    return services;
}

bool MPServiceBase::isEqual(const MPService& other) const
{
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& base = static_cast<const MPServiceBase&>(other);
    return base.m_rawService && m_rawService && base.m_rawService->isEqual(*m_rawService);
}

std::string MPServiceBase::description() const
{
    std::string text = objectClass().name() + " = {\n    \"discovery-info\" = ";
    if (auto info = discoveryInfo()) {
        text += "{";
        for (const auto& [k, v] : *info)
            text += " " + k + " = " + v + ";";
        text += " }";
    } else {
        text += "(null)";
    }
    text += ";\n    name = " + name().value_or("(null)") + ";\n    priority = " + std::to_string(priority()) + ";\n}";
    return text;
}

// Bonjour raw service --------------------------------------------------------------

std::shared_ptr<MPNetRawService> MPNetRawService::rawServiceWithNetService(std::shared_ptr<platform::NetService> netService)
{
    return std::make_shared<MPNetRawService>(std::move(netService));
}

MPNetRawService::MPNetRawService(std::shared_ptr<platform::NetService> netService)
    : MPRawService(netService ? IPAddressesForNetService(*netService) : IPAddressList {})
    , m_netService(std::move(netService))
{
}

MPService::IPAddressList MPNetRawService::IPAddressesForNetService(const platform::NetService& netService)
{
    auto addresses = NSNetService_GBBonjourPrintingExtension::IPAddresses(netService);
    if (!netService.hostName().empty()) {
        const unsigned port = netService.port() > 0 ? static_cast<unsigned>(netService.port()) : 0;
        if (auto host = MPIPAddress::addressWithHostName(netService.hostName(), addresses, port))
            addresses.insert(addresses.begin(), host);
    }
    return addresses;
}

std::optional<std::string> MPNetRawService::name() const
{
    if (!m_netService)
        return std::nullopt;
    return m_netService->name();
}

std::optional<DiscoveryInfo> MPNetRawService::discoveryInfo() const
{
    if (!m_discoveryInfo && m_netService)
        m_discoveryInfo = NSNetService_GBBonjourPrintingExtension::bonjourDiscoveryInfo(*m_netService);
    return m_discoveryInfo;
}

void MPNetRawService::refresh()
{
    if (m_netService)
        NSNetService_GBBonjourPrintingExtension::reconfirm(*m_netService);
}

bool MPNetRawService::getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output)
{
    if (m_netService && m_netService->getStreams(input, output))
        return true;
    if (m_IPAddresses.empty())
        return false;
    const auto& first = m_IPAddresses.front();
    auto pair = platform::streamPairToAddress(first->data());
    if (input)
        *input = pair.input;
    if (output)
        *output = pair.output;
    return pair.input || pair.output;
}

bool MPNetRawService::isEqual(const MPService& other) const
{
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& o = static_cast<const MPNetRawService&>(other);
    if (!o.m_netService || !m_netService)
        return o.m_netService == m_netService;
    return o.m_netService->type() == m_netService->type() && o.name() == name();
}

std::size_t MPNetRawService::hash() const
{
    if (!m_netService)
        return 0;
    return std::hash<std::string>()(m_netService->name()) ^ std::hash<std::string>()(m_netService->type());
}

std::string MPNetRawService::description() const
{
    std::string text = objectClass().name() + " = {\n    IPAddresses = (";
    for (const auto& address : m_IPAddresses)
        text += joinText({ " ", address->canonicalIPAddressRepresentation() });
    return text + " );\n    name = " + name().value_or("(null)") + ";\n}";
}

// Descriptors ----------------------------------------------------------------------

bool MPDeviceDescriptor::isValid() const
{
    if (m_name && !m_name->empty())
        return true;
    return m_IPAddress != nullptr;
}

bool MPDeviceDescriptor::describesDeviceWithName(const std::optional<std::string>& name) const
{
    return name && m_name && *name == *m_name;
}

bool MPDeviceDescriptor::describesDeviceWithIPAddresses(const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const
{
    if (!m_IPAddress)
        return false;
    return std::any_of(addresses.begin(), addresses.end(), [&](const auto& a) { return a && a->isEqual(*m_IPAddress); });
}

bool MPDeviceDescriptor::describes(const std::optional<std::string>& name, const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const
{
    return describesDeviceWithName(name) || describesDeviceWithIPAddresses(addresses);
}

bool MPDeviceDescriptor::isEqual(const MPDeviceDescriptor& other) const
{
    if (this == &other)
        return true;
    if (!other.isKindOfClass(objectClass()))
        return false;
    if (m_IPAddress != other.m_IPAddress) {
        if (!m_IPAddress || !other.m_IPAddress || m_IPAddress->data() != other.m_IPAddress->data())
            return false;
    }
    return m_name == other.m_name;
}

std::string MPDeviceDescriptor::description() const
{
    return platform::Object::description() + "\n\tName: " + m_name.value_or("(null)") + ",\n\tIP: "
        + (m_IPAddress ? m_IPAddress->addressString() : std::string("(null)"));
}
