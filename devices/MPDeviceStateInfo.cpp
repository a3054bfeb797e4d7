/*
 * Implements the state and alert records: their display texts and icon, their equality and their
 * printed form. Texts are held as localisation keys and looked up in the main bundle when asked
 * for, with the unknown flag taking precedence over title and message. Equality starts from the
 * string identifier or the name; an alert then adds priority, severity and a deep comparison of
 * its details. The severity is read through its virtual getter where an alert may be meant, since
 * an alert keeps its own value.
 */
#include "devices/MPDeviceStateInfo.h"

#include <algorithm>
#include <functional>

#include "platform/foundation/Bundle.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPUserAction.h"

PLATFORM_DEFINE_CLASS(MPDeviceStateInfo);
PLATFORM_DEFINE_CLASS(MPAlertInfo);

namespace device_state_info_detail {

// Alert details compared by what they say: every status answer is read
// afresh, so the user actions and marker colours in it are new objects
// even when the printer reports the same alert.
bool sameDetails(const platform::Value& a, const platform::Value& b)
{
    // Values of different types and plain values go to the ordinary comparison; from here on both
    // sides have the same type.
    if (a.type() != b.type() || (!a.isArray() && !a.isDictionary() && a.type() != platform::Value::Type::Object))
        return a == b;
    if (const auto* list = a.asArray()) {
        const auto* other = b.asArray();
        // The sizes must be compared first, because this form of std::equal reads as many items
        // from the second list as the first one has.
        return list->size() == other->size() && std::equal(list->begin(), list->end(), other->begin(), sameDetails);
    }
    if (const auto* map = a.asDictionary()) {
        const auto* other = b.asDictionary();
        // Pairs are matched by position, key and value together, so this relies on both maps
        // giving equal keys in the same order.
        return map->size() == other->size()
            && std::equal(map->begin(), map->end(), other->begin(),
                [](const auto& x, const auto& y) { return x.first == y.first && sameDetails(x.second, y.second); });
    }
    if (a.asObject() == b.asObject())
        return true;
    // Both sides must be user actions. The name is compared besides the action's own equality, so
    // actions that differ just in name are different.
    if (auto action = a.as<MPUserAction>(), otherAction = b.as<MPUserAction>(); action && otherAction)
        return action->isEqual(*otherAction) && action->name() == otherAction->name();
    if (auto colour = a.as<MPTOVAMarkerColor>(), otherColour = b.as<MPTOVAMarkerColor>(); colour && otherColour)
        return colour->isEqual(*otherColour);
    // Two distinct objects of other kinds, or of mixed kinds, count as different.
    return false;
}

} // namespace device_state_info_detail

// The identifier is kept as a signed number: 0xFFFFFFFF is held as -1.
MPDeviceStateInfo::MPDeviceStateInfo(std::optional<std::string> name, std::uint32_t stringID)
    : m_name(std::move(name))
    , m_stringID(static_cast<std::int32_t>(stringID))
{
}

std::shared_ptr<MPDeviceStateInfo> MPDeviceStateInfo::stateInfoWithName(std::optional<std::string> name, std::uint32_t stringID)
{
    return std::make_shared<MPDeviceStateInfo>(std::move(name), stringID);
}

// Makes a new record on each call, so a caller may change its copy without touching another's.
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
    // Tested before the title, so a title set on an unknown state is not shown.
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
    // Other values, among them the 0 of an alert whose severity was not set yet, get the
    // information icon.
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
    // One identifier other than 0 is enough to decide: "x" with 5 equals "y" with 5, but "x" with
    // 0 differs from "x" with 5. Names count when both are 0, and two states without name are then
    // equal.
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

// Compares what the printer reports. The consolidated alerts, the separate actions and the
// resource fields take no part, so regrouping an alert does not make it a different one.
bool MPAlertInfo::isEqual(const MPDeviceStateInfo& other) const
{
    if (!MPDeviceStateInfo::isEqual(other))
        return false;
    const auto* alert = dynamic_cast<const MPAlertInfo*>(&other);
    return alert && m_priority == alert->m_priority && severity() == alert->severity()
        && device_state_info_detail::sameDetails(m_details, alert->m_details);
}

// Equal alerts have equal hashes: the details, whose objects print their
// addresses, are left out.
std::size_t MPAlertInfo::hash() const
{
    return (name() ? std::hash<std::string>()(*name()) : 0) ^ std::hash<std::int32_t>()(m_priority) ^ std::hash<std::int32_t>()(severity());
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
