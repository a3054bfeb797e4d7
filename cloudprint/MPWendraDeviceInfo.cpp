/*
 * Answers whether e-mail printing is active for a device and under which address, reading both
 * from the device's print interface. WendraDeviceInfoForDevice hands the device to an installed
 * factory, or else builds the holder here, initialises it and calls bind, which subscribes it to
 * the device and takes the interface. Activation is read live at each question, while the address
 * is a cached copy renewed by an "email" request or an availability event. The device may have no
 * print interface at first, so state changes retry until one is found.
 */
#include "cloudprint/MPWendraDeviceInfo.h"

#include <mutex>

#include "devices/MPDevicesManager.h"

PLATFORM_DEFINE_CLASS(MPWendraDeviceInfo);

namespace wendra_device_info_detail {

constexpr const char* kActivated = "isWendraActivated";
constexpr const char* kEmail = "email";

// A function-local static is built on first use, so a static initialiser in another source file
// can register before this file's own statics would have been set up.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

MPWendraDeviceInfo::Factory& installedFactory()
{
    static MPWendraDeviceInfo::Factory factory;
    return factory;
}

} // namespace wendra_device_info_detail

bool MPWendraDeviceInfo::registerRealisation(Factory factory)
{
    std::lock_guard lock(wendra_device_info_detail::factoryLock());
    wendra_device_info_detail::installedFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPWendraDeviceInfo> MPWendraDeviceInfo::WendraDeviceInfoForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    Factory factory;
    {
        // The factory is copied under the lock and called after it is released. The mutex is not
        // recursive, so a factory that itself called registerRealisation while the lock was held
        // would deadlock.
        std::lock_guard lock(wendra_device_info_detail::factoryLock());
        factory = wendra_device_info_detail::installedFactory();
    }
    if (factory)
        return factory(device);
    auto info = std::make_shared<MPWendraDeviceInfo>();
    if (!info->initWithDevice(device))
        return nullptr;
    // Kept out of the constructor because bind uses shared_from_this, which needs a shared_ptr
    // that already owns the object.
    info->bind();
    return info;
}

std::shared_ptr<MPWendraDeviceInfo> MPWendraDeviceInfo::WendraDeviceInfoForCurrentDevice()
{
    return WendraDeviceInfoForDevice(MPDevicesManager::defaultManager()->currentDevice());
}

MPWendraDeviceInfo::~MPWendraDeviceInfo()
{
    if (m_deviceInterface)
        m_deviceInterface->removeDelegate(this);
    if (device())
        device()->removeDelegate(this);
}

void MPWendraDeviceInfo::bind()
{
    device()->addDelegate(std::static_pointer_cast<MPWendraDeviceInfo>(shared_from_this()));
    takePrintInterface();
}

void MPWendraDeviceInfo::takePrintInterface()
{
    // The cast gives null both for a missing interface and for one of another type; the readers
    // below then answer false or no address.
    m_deviceInterface = std::dynamic_pointer_cast<MPPrintInterface>(device()->interfaceForIdentifier(MPPrintInterface::kIdentifier));
    if (m_deviceInterface)
        m_deviceInterface->addDelegate(std::static_pointer_cast<MPWendraDeviceInfo>(shared_from_this()));
}

std::optional<MPInfo::AttributeNames> MPWendraDeviceInfo::supportedAttributeNames() const
{
    AttributeNames names { wendra_device_info_detail::kActivated, wendra_device_info_detail::kEmail };
    if (auto base = MPInfo::supportedAttributeNames())
        names.insert(base->begin(), base->end());
    return names;
}

void MPWendraDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    const auto names = supportedAttributeNames();
    if (!name || !names->contains(*name)) {
        MPInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    if (*name == wendra_device_info_detail::kEmail)
        m_email = emailInPrintInterface();
    postDidRetrieveAttributeWithName(name);
}

platform::Value MPWendraDeviceInfo::attributeWithName(const std::optional<std::string>& name) const
{
    if (name == wendra_device_info_detail::kActivated)
        return platform::Value(isWendraActivated());
    // With no cached address this falls through to the null value, so an "email" request is still
    // answered, with null, rather than failed.
    if (name == wendra_device_info_detail::kEmail && m_email)
        return platform::Value(*m_email);
    return {};
}

bool MPWendraDeviceInfo::isWendraActivated() const
{
    return m_deviceInterface && m_deviceInterface->isWendraActivated();
}

bool MPWendraDeviceInfo::isWendraCapable() const
{
    return device() && device()->isWendraCapable();
}

bool MPWendraDeviceInfo::isWendraAvailable() const
{
    return emailInPrintInterface().has_value();
}

bool MPWendraDeviceInfo::isBeaconingFeatureSupported() const
{
    return m_deviceInterface && m_deviceInterface->isBeaconingFeatureSupported();
}

std::optional<std::string> MPWendraDeviceInfo::emailInPrintInterface() const
{
    return m_deviceInterface ? m_deviceInterface->email() : std::nullopt;
}

void MPWendraDeviceInfo::deviceStateDidChange(MPDevice&)
{
    // An interface once taken is kept, which also keeps this holder from being added to it as a
    // delegate a second time.
    if (m_deviceInterface)
        return;
    takePrintInterface();
    if (!m_deviceInterface)
        resetCachedData();
}

void MPWendraDeviceInfo::interfaceDidBecomeAvailable(MPInterface&, bool)
{
    // The event's own flag is ignored: the presence of an address in the interface decides between
    // refreshing and dropping.
    if (isWendraAvailable())
        m_email = emailInPrintInterface();
    else
        resetCachedData();
}
