#pragma once
// The status holder of a device: its states, its alerts and the one state
// most worth showing ("status", "alerts", "topPriorityStatus"), the general
// state for status lights, and the list the notification screens show.
// deviceStatusInfoWithDevice returns the data-model realisation registered
// with registerRealisation; without one, this base holder, which answers
// its current values at once.
// Lives on the main thread.

#include <functional>
#include <memory>
#include <vector>

#include "devices/MPDeviceStateInfo.h"
#include "devices/MPInfo.h"

inline constexpr const char* kMPDeviceStatusInfoTopPriorityStatusKey = "topPriorityStatus";
inline constexpr const char* kMPDeviceStatusInfoAlertsKey = "alerts";
inline constexpr const char* kMPDeviceStatusInfoStatusKey = "status";

// General states (also the status observer's).
enum MPDeviceGeneralState : int {
    kMPDeviceGeneralStateUnavailable = 1,
    kMPDeviceGeneralStateWarning = 2,
    kMPDeviceGeneralStateError = 3,
    kMPDeviceGeneralStateNormal = 4,
};

class MPDeviceStatusInfo : public MPInfo {
    PLATFORM_CLASS(MPDeviceStatusInfo, MPInfo)
public:
    using StateList = std::vector<std::shared_ptr<MPDeviceStateInfo>>;
    using AlertList = std::vector<std::shared_ptr<MPAlertInfo>>;
    using Factory = std::function<std::shared_ptr<MPDeviceStatusInfo>(const std::shared_ptr<MPDevice>& device)>;

    // The realisation a data-model library installs at load time. Returns
    // true, so a static bool can hold the call.
    static bool registerRealisation(Factory factory);
    // Null for no device.
    static std::shared_ptr<MPDeviceStatusInfo> deviceStatusInfoWithDevice(const std::shared_ptr<MPDevice>& device);

    const StateList& status() const { return m_status; }
    void setStatus(StateList value) { m_status = std::move(value); }
    const AlertList& alerts() const { return m_alerts; }
    void setAlerts(AlertList value) { m_alerts = std::move(value); }
    const std::shared_ptr<MPDeviceStateInfo>& topPriorityStatus() const { return m_topPriorityStatus; }
    void setTopPriorityStatus(std::shared_ptr<MPDeviceStateInfo> value) { m_topPriorityStatus = std::move(value); }

    int generalState() const;
    std::optional<AttributeNames> supportedAttributeNames() const override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;

    // The list for the user interface (see the notification screens).
    static StateList filterUIStateWithStatus(const StateList& status, const AlertList& alerts);

private:
    StateList m_status;
    AlertList m_alerts;
    std::shared_ptr<MPDeviceStateInfo> m_topPriorityStatus;
};

// Selections over lists of states or alerts.
namespace NSArray_DeviceStatusInfo_Extension {

using Condition = std::function<bool(const MPDeviceStateInfo&)>;

// The top state: known states beat unknown ones, then the smaller
// severity; an unknown state counts only with a severity below 4.
template <class State>
std::shared_ptr<State> filterTopPriorityStatusWithCondition(const std::vector<std::shared_ptr<State>>& states,
    const Condition& condition = {})
{
    std::shared_ptr<State> best;
    for (const auto& state : states) {
        if (!state || (condition && !condition(*state)) || state->isIgnored())
            continue;
        if (!best) {
            if (!state->isUnknown() || state->severity() < 4)
                best = state;
        } else if (best->isUnknown()) {
            if (!state->isUnknown())
                best = state;
        } else if (!state->isUnknown() && state->severity() < best->severity()) {
            best = state;
        }
    }
    return best;
}

template <class State>
std::vector<std::shared_ptr<State>> filterStatusByName(const std::vector<std::shared_ptr<State>>& states, const std::string& name)
{
    std::vector<std::shared_ptr<State>> result;
    for (const auto& state : states)
        if (state && state->name() == name)
            result.push_back(state);
    return result;
}

} // namespace NSArray_DeviceStatusInfo_Extension
