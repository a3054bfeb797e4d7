/*
 * Provides the status holder of a device, made either by an installed factory or as the plain base
 * holder. The holder answers attribute requests from the lists it was given, and derives the
 * general state from its alerts, not from its states or the stored top state. The list for the
 * screens is built separately from the arguments passed in: active alerts replace the states
 * altogether, and alerts of one group are gathered under the first of them. That step writes to
 * the alert records themselves, so whoever shares them sees the new grouping.
 */
#include "devices/MPDeviceStatusInfo.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "devices/MPDevice.h"

PLATFORM_DEFINE_CLASS(MPDeviceStatusInfo);

namespace device_status_info_detail {

// Guards the installed factory. Being a local static it is constructed on first use, so a
// registration during the loading of another file finds it ready.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

// Use the reference with factoryLock held; it is the shared object and not a copy.
MPDeviceStatusInfo::Factory& installedFactory()
{
    static MPDeviceStatusInfo::Factory factory;
    return factory;
}

// An empty list gives an empty array, not a null value.
template <class List>
platform::Value arrayOf(const List& list)
{
    platform::Value array = platform::Value::array();
    for (const auto& item : list)
        array.append(platform::Value(std::static_pointer_cast<platform::Object>(item)));
    return array;
}

} // namespace device_status_info_detail

bool MPDeviceStatusInfo::registerRealisation(Factory factory)
{
    std::lock_guard lock(device_status_info_detail::factoryLock());
    // A later registration replaces the earlier one.
    device_status_info_detail::installedFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPDeviceStatusInfo> MPDeviceStatusInfo::deviceStatusInfoWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    Factory factory;
    {
        // The factory is copied under the lock and called after it is released. The mutex is not
        // recursive, so a factory that itself came back here would otherwise block.
        std::lock_guard lock(device_status_info_detail::factoryLock());
        factory = device_status_info_detail::installedFactory();
    }
    if (factory)
        return factory(device);
    auto holder = std::make_shared<MPDeviceStatusInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

int MPDeviceStatusInfo::generalState() const
{
    // Availability comes first: alerts still held for an unreachable device do not show in its
    // general state.
    if (!device() || !device()->isAvailable())
        return kMPDeviceGeneralStateUnavailable;
    if (m_alerts.empty())
        return kMPDeviceGeneralStateNormal;
    auto top = NSArray_DeviceStatusInfo_Extension::filterTopPriorityStatusWithCondition(m_alerts);
    // There are alerts but none counts, for example when all are ignored.
    if (!top)
        return kMPDeviceGeneralStateNormal;
    switch (top->severity()) {
    case 1:
        return kMPDeviceGeneralStateError;
    case 2:
    case 3:
        return kMPDeviceGeneralStateWarning;
    default:
        return kMPDeviceGeneralStateNormal;
    }
}

std::optional<MPInfo::AttributeNames> MPDeviceStatusInfo::supportedAttributeNames() const
{
    return AttributeNames { kMPDeviceStatusInfoTopPriorityStatusKey, kMPDeviceStatusInfoAlertsKey, kMPDeviceStatusInfoStatusKey };
}

platform::Value MPDeviceStatusInfo::attributeWithName(const std::optional<std::string>& name) const
{
    if (!name)
        return {};
    if (*name == kMPDeviceStatusInfoTopPriorityStatusKey)
        return m_topPriorityStatus ? platform::Value(std::static_pointer_cast<platform::Object>(m_topPriorityStatus)) : platform::Value();
    if (*name == kMPDeviceStatusInfoAlertsKey)
        return device_status_info_detail::arrayOf(m_alerts);
    if (*name == kMPDeviceStatusInfoStatusKey)
        return device_status_info_detail::arrayOf(m_status);
    return {};
}

void MPDeviceStatusInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = supportedAttributeNames();
    // The current values are the answer, so the retrieval is reported as done at once; other names
    // are left to the base class.
    if (name && supported && supported->contains(*name))
        postDidRetrieveAttributeWithName(name);
    else
        MPInfo::scheduleRetrievingAttributeWithName(name);
}

MPDeviceStatusInfo::StateList MPDeviceStatusInfo::filterUIStateWithStatus(const StateList& status, const AlertList& alerts)
{
    AlertList activeAlerts;
    for (const auto& alert : alerts)
        if (alert && !alert->isIgnored())
            activeAlerts.push_back(alert);
    // One alert that is not ignored is enough to keep all states off the list.
    bool alertMode = !activeAlerts.empty();

    StateList result;
    if (alertMode) {
        std::map<std::int32_t, std::shared_ptr<MPAlertInfo>> groupHeads;
        std::shared_ptr<MPAlertInfo> reservedUnknown;
        for (const auto& alert : activeAlerts) {
            if (alert->isUnknown()) {
                // Of the unknown alerts one is kept, the most severe; the strict comparison keeps
                // the earlier of two equals. Unknown alerts skip the grouping below.
                if (!reservedUnknown || alert->severity() < reservedUnknown->severity())
                    reservedUnknown = alert;
                continue;
            }
            if (alert->consolidatedGroup() != 0) {
                auto head = groupHeads.find(alert->consolidatedGroup());
                // The first alert of a group becomes its head and stays so, even if a later member
                // is more severe.
                if (head == groupHeads.end()) {
                    groupHeads.emplace(alert->consolidatedGroup(), alert);
                    // The records outlive this call, so the head's list is emptied first; without
                    // this a second run would add the same members again.
                    alert->setConsolidated({});
                    result.push_back(alert);
                } else {
                    auto consolidated = head->second->consolidated();
                    consolidated.push_back(alert);
                    head->second->setConsolidated(std::move(consolidated));
                }
                continue;
            }
            result.push_back(alert);
        }
        if (reservedUnknown)
            result.push_back(reservedUnknown);
    } else {
        for (const auto& state : status)
            if (state && !state->isIgnored() && !state->isUnknown())
                result.push_back(state);
    }
    // Reached with an empty list only when no alert is active, since an active alert always leaves
    // an entry.
    if (result.empty())
        result.push_back(MPDeviceStateInfo::readyDeviceStateInfo());
    // Stable, so equal severities keep their order and the unknown alert, added last, follows
    // known ones of its severity. States are not sorted.
    if (alertMode && result.size() >= 2)
        std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a->severity() < b->severity(); });
    return result;
}
