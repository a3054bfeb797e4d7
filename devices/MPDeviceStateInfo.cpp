#include "devices/MPDeviceStateInfo.h"

#include <functional>

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPDeviceStateInfo);
PLATFORM_DEFINE_CLASS(MPAlertInfo);

MPDeviceStateInfo::MPDeviceStateInfo(std::optional<std::string> name, std::uint32_t stringID)
    : m_name(std::move(name))
    , m_stringID(static_cast<std::int32_t>(stringID))
{
}

std::shared_ptr<MPDeviceStateInfo> MPDeviceStateInfo::stateInfoWithName(std::optional<std::string> name, std::uint32_t stringID)
{
    return std::make_shared<MPDeviceStateInfo>(std::move(name), stringID);
}

std::shared_ptr<MPDeviceStateInfo> MPDeviceStateInfo::readyDeviceStateInfo()
{
    auto state = stateInfoWithName("ready", 0);
    state->setTitle("cReady");
    state->setSeverity(4);
    return state;
}

std::string MPDeviceStateInfo::humanReadableName() const
{
    auto bundle = platform::Bundle::mainBundle();
    if (m_unknown)
        return bundle->localizedString("cSeeControlPanel", "");
    return m_title ? bundle->localizedString(*m_title, "") : std::string();
}

std::optional<std::string> MPDeviceStateInfo::humanReadableDetails() const
{
    if (m_unknown || !m_message)
        return std::nullopt;
    return platform::Bundle::mainBundle()->localizedString(*m_message, "");
}

std::string MPDeviceStateInfo::severityIconName() const
{
    switch (severity()) {
    case 1:
        return "Icon_Error";
    case 2:
    case 3:
        return "Icon_Warning";
    default:
        return "Icon_Info";
    }
}

bool MPDeviceStateInfo::isEqual(const MPDeviceStateInfo& other) const
{
    if (this == &other)
        return true;
    if (!other.isKindOfClass(objectClass()))
        return false;
    if (m_stringID != 0 || other.m_stringID != 0)
        return m_stringID == other.m_stringID;
    return m_name == other.m_name;
}

std::size_t MPDeviceStateInfo::hash() const
{
    return (m_name ? std::hash<std::string>()(*m_name) : 0) ^ static_cast<std::size_t>(m_stringID);
}

std::string MPDeviceStateInfo::description() const
{
    return ">>>>>>> State: " + m_name.value_or("(null)") + ", stringId: " + std::to_string(m_stringID);
}

bool MPAlertInfo::isEqual(const MPDeviceStateInfo& other) const
{
    if (!MPDeviceStateInfo::isEqual(other))
        return false;
    const auto* alert = dynamic_cast<const MPAlertInfo*>(&other);
    return alert && m_priority == alert->m_priority && severity() == alert->severity() && m_details == alert->m_details;
}

std::size_t MPAlertInfo::hash() const
{
    return (name() ? std::hash<std::string>()(*name()) : 0) ^ std::hash<std::string>()(m_details.description())
        ^ std::hash<std::int32_t>()(m_priority) ^ std::hash<std::int32_t>()(severity());
}

std::string MPAlertInfo::description() const
{
    platform::Value record = platform::Value::dictionary({
        { "alertName", name() ? platform::Value(*name()) : platform::Value("[empty]") },
        { "severity", platform::Value(severity()) },
        { "priority", platform::Value(m_priority) },
        { "details", m_details.isNull() ? platform::Value("[empty]") : m_details },
    });
    return MPDeviceStateInfo::description() + " " + record.description();
}
