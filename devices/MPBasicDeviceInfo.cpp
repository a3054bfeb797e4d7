/*
 * Serves a device's attributes by name, looking first in the holder's own fields, then for a few
 * names in the MPDevice, and last in the MPInfo base. Holders come from an installed factory when
 * there is one, otherwise a plain holder is made and initialized. A request for "status" goes
 * through a separate status info object with this holder as its delegate; the delegate callbacks
 * keep the result and pass it on to this holder's own delegates under the name "status".
 */
#include "devices/MPBasicDeviceInfo.h"

#include <mutex>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"

PLATFORM_DEFINE_CLASS(MPBasicDeviceInfo);

namespace basic_device_info_detail {

std::mutex& factoryLock()
{
    // A function-local static is built on first use, so a registration made during another file's
    // static initialization finds it ready.
    static std::mutex lock;
    return lock;
}

MPBasicDeviceInfo::Factory& installedFactory()
{
    static MPBasicDeviceInfo::Factory factory;
    return factory;
}

platform::Value optionalText(const std::optional<std::string>& text)
{
    return text ? platform::Value(*text) : platform::Value();
}

platform::Value objectValue(const std::shared_ptr<platform::Object>& object)
{
    return object ? platform::Value(object) : platform::Value();
}

template <class List>
platform::Value objectArray(const List& list)
{
    // An empty list becomes null rather than an empty array, so attributeWithName treats it as
    // unset and looks further.
    if (list.empty())
        return {};
    platform::Value array = platform::Value::array();
    for (const auto& item : list)
        array.append(platform::Value(std::static_pointer_cast<platform::Object>(item)));
    return array;
}

} // namespace basic_device_info_detail

bool MPBasicDeviceInfo::registerRealisation(Factory factory)
{
    // A later registration replaces the earlier one. The constant true result lets a static
    // initializer make the call.
    std::lock_guard lock(basic_device_info_detail::factoryLock());
    basic_device_info_detail::installedFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPBasicDeviceInfo> MPBasicDeviceInfo::basicDeviceInfoForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    Factory factory;
    {
        // The factory is copied under the lock but called after its release, since the mutex is
        // not recursive and a factory that came back to these functions would deadlock.
        std::lock_guard lock(basic_device_info_detail::factoryLock());
        factory = basic_device_info_detail::installedFactory();
    }
    // The factory's answer is final: a null from it does not lead to the plain holder.
    if (factory)
        return factory(device);
    auto holder = std::make_shared<MPBasicDeviceInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

std::shared_ptr<MPBasicDeviceInfo> MPBasicDeviceInfo::basicDeviceInfoForCurrentDevice()
{
    return basicDeviceInfoForDevice(MPDevicesManager::defaultManager()->currentDevice());
}

MPBasicDeviceInfo::~MPBasicDeviceInfo()
{
    // The status info is shared and may outlive this holder, so its pending requests are cancelled
    // and the raw delegate pointer is withdrawn before this object goes.
    if (m_statusInfo) {
        m_statusInfo->cancelRetrievingAllAttributes();
        m_statusInfo->removeDelegate(this);
    }
}

std::optional<MPInfo::AttributeNames> MPBasicDeviceInfo::supportedAttributeNames() const
{
    AttributeNames names { "IPAddress", "status" };
    if (auto base = MPInfo::supportedAttributeNames())
        names.insert(base->begin(), base->end());
    return names;
}

void MPBasicDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = supportedAttributeNames();
    // A missing or unsupported name is left to the base class.
    if (!name || !supported || !supported->contains(*name)) {
        MPInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    if (*name == "status") {
        // The status info is made on the first request and reused. The delegate is added only at
        // that point, so repeated requests do not register it again.
        if (!m_statusInfo) {
            m_statusInfo = MPDeviceStatusInfo::deviceStatusInfoWithDevice(device());
            // shared_from_this needs a shared_ptr to own this holder already, so "status" must not
            // be requested from a constructor.
            if (m_statusInfo)
                m_statusInfo->addDelegate(std::dynamic_pointer_cast<MPInfoDelegate>(shared_from_this()));
        }
        if (m_statusInfo)
            m_statusInfo->scheduleRetrievingAttributeWithName(std::string(kMPDeviceStatusInfoTopPriorityStatusKey));
        return;
    }
    // The other supported names need no fetch here, so "IPAddress" for example is announced at
    // once and read on demand.
    postDidRetrieveAttributeWithName(name);
}

platform::Value MPBasicDeviceInfo::attributeWithName(const std::optional<std::string>& name) const
{
    platform::Value value = MPInfo::attributeWithName(name);
    if (!name)
        return value;
    // A value held here wins over the one the base class returned.
    platform::Value own = propertyValueForName(*name);
    if (!own.isNull())
        return own;
    // The device's property of the same name, while the holder has none.
    if (device()) {
        // With m_name unset and a device named "Office", the result is "Office". For these three
        // names the device's answer is returned even when it is null, without going back to the
        // base value.
        if (*name == "name")
            return basic_device_info_detail::optionalText(device()->name());
        if (*name == "serialNumber")
            return basic_device_info_detail::optionalText(device()->serialNumber());
        if (*name == "modelName")
            return basic_device_info_detail::optionalText(device()->modelName());
    }
    return value;
}

platform::Value MPBasicDeviceInfo::propertyValueForName(const std::string& name) const
{
    using namespace basic_device_info_detail;
    if (name == "IPAddress")
        return optionalText(IPAddress());
    if (name == "serialNumber")
        return optionalText(serialNumber());
    if (name == "makeAndModel")
        return optionalText(makeAndModel());
    if (name == "status")
        return objectValue(m_status);
    if (name == "name")
        return optionalText(m_name);
    if (name == "productNumber")
        return optionalText(m_productNumber);
    if (name == "serviceID")
        return optionalText(m_serviceID);
    if (name == "fwVersion")
        return optionalText(m_fwVersion);
    if (name == "language")
        return objectValue(m_language);
    if (name == "region")
        return objectValue(m_region);
    if (name == "supportedLanguages")
        return objectArray(m_supportedLanguages);
    if (name == "countriesAndRegions")
        return objectArray(m_countriesAndRegions);
    if (name == "statusInfo")
        return objectValue(m_statusInfo);
    // Null stands both for an unknown name and for a known one with no value.
    return {};
}

platform::Status MPBasicDeviceInfo::putProductSettings(const platform::Value&)
{
    return platform::Error(kMPInfoDomain, 0,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, "Product settings cannot be written for this device." } }));
}

std::string MPBasicDeviceInfo::description() const
{
    return "DeviceInfo:{ SerialNumber:" + serialNumber().value_or("(null)") + " MakeAndModel:" + makeAndModel().value_or("(null)")
        + " Status:" + (m_status && m_status->name() ? *m_status->name() : std::string("(null)"))
        + " IPAddress:" + IPAddress().value_or("(null)") + " }";
}

std::optional<std::string> MPBasicDeviceInfo::serialNumber() const
{
    if (m_serialNumber)
        return m_serialNumber;
    return device() ? device()->serialNumber() : std::nullopt;
}

std::optional<std::string> MPBasicDeviceInfo::makeAndModel() const
{
    if (m_makeAndModel)
        return m_makeAndModel;
    return device() ? device()->modelName() : std::nullopt;
}

std::optional<std::string> MPBasicDeviceInfo::IPAddress() const
{
    // Only the first address counts: if that entry is null the result is empty, even when later
    // entries exist.
    if (!device() || device()->IPAddresses().empty() || !device()->IPAddresses().front())
        return std::nullopt;
    return device()->IPAddresses().front()->hostString();
}

void MPBasicDeviceInfo::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>&)
{
    // Callbacks from an info object other than the holder's own status info are ignored.
    if (&info != m_statusInfo.get())
        return;
    // The new state is stored before the notification, so a delegate that reads "status" in
    // response gets this value.
    m_status = value.as<MPDeviceStateInfo>();
    postDidRetrieveAttributeWithName(std::string("status"));
}

void MPBasicDeviceInfo::infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>&)
{
    if (&info != m_statusInfo.get())
        return;
    // The error is passed on under "status", the name callers asked for, not the key used with the
    // status info. m_status keeps its last value.
    postDidFailWithError(error, std::string("status"));
}
