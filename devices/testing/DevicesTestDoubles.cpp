/*
 * Builds services with fixed answers so that device code can be tested without a network. Raw
 * services carry the identity, print services are layered on top of them, and a registration
 * object makes the print service catalogue produce the fake ones while it exists.
 */
#include "devices/testing/DevicesTestDoubles.h"

namespace devices_testing {

FakeRawService::FakeRawService(std::optional<std::string> serial, std::optional<std::string> name, IPAddressList addresses, bool isVirtual)
    : MPRawService(std::move(addresses))
    , m_serial(std::move(serial))
    , m_name(std::move(name))
    , m_virtual(isVirtual)
{
}

std::shared_ptr<FakeRawService> FakeRawService::make(std::optional<std::string> serial, std::optional<std::string> name,
    std::vector<std::string> addresses, bool isVirtual)
{
    IPAddressList list;
    for (const auto& text : addresses)
        list.push_back(address(text));
    return std::make_shared<FakeRawService>(std::move(serial), std::move(name), std::move(list), isVirtual);
}

// Serial and name alone decide equality; addresses, model and the virtual flag do not count.
bool FakeRawService::isEqual(const MPService& other) const
{
    const auto* raw = dynamic_cast<const FakeRawService*>(&other);
    return raw && raw->m_serial == m_serial && raw->m_name == m_name;
}

// Uses the same two fields as isEqual, so equal services hash alike. A missing serial and an empty
// one also share a hash, but isEqual still tells them apart.
std::size_t FakeRawService::hash() const
{
    return std::hash<std::string>()(m_serial.value_or("") + "/" + m_name.value_or(""));
}

std::shared_ptr<FakePrintService> FakePrintService::on(const std::shared_ptr<MPRawService>& raw, int type)
{
    auto service = MPServiceBase::initWithRawService<FakePrintService>(raw);
    // Creation can yield null, which is passed on to the caller.
    if (service)
        service->m_type = type;
    return service;
}

PrintServiceRegistration::PrintServiceRegistration()
{
    MPServiceClassDescriptor descriptor;
    descriptor.serviceClass = &FakePrintService::staticClass();
    // Accepts any raw service, whatever its traits.
    descriptor.isAcceptableForService = [](const MPRawService&, const MPDeviceTraits*) { return true; };
    descriptor.initWithRawService = [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
        return FakePrintService::on(raw);
    };
    GBPrintService::registerServiceClass(descriptor);
}

PrintServiceRegistration::~PrintServiceRegistration()
{
    GBPrintService::unregisterServiceClass(&FakePrintService::staticClass());
}

std::shared_ptr<MPIPAddress> address(const std::string& text, unsigned port)
{
    return MPIPAddress::addressWithString(text, port);
}

} // namespace devices_testing

using devices_testing::FakePrintService;
using devices_testing::FakeRawService;
using devices_testing::FakeScanService;
PLATFORM_DEFINE_CLASS(FakeRawService);
PLATFORM_DEFINE_CLASS(FakePrintService);
PLATFORM_DEFINE_CLASS(FakeScanService);
