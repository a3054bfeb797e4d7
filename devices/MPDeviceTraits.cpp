/*
 * Holds a device's trait strings and two flags, answers which interface kinds they allow, merges
 * two such objects, and moves them to and from a keyed archive. Interface queries and the text
 * description both go through isDeviceTraitSupported, so the string set is their common source.
 * Combining leaves both operands untouched and returns a new object, while decode overwrites the
 * object it is called on.
 */
#include "devices/MPDeviceTraits.h"

#include <functional>

PLATFORM_DEFINE_CLASS(MPDeviceTraits);
PLATFORM_DEFINE_CODABLE(MPDeviceTraits);
PLATFORM_DEFINE_CLASS(MPMutableDeviceTraits);
// Discovered printers carry these; the remembered current device is archived with them.
PLATFORM_DEFINE_CODABLE(MPMutableDeviceTraits);

namespace device_traits_detail {

// encode and decode share these strings. Changing one would leave the values in existing archives
// unread.
constexpr const char* kWendraKey = "kMPDeviceTraitsIsWendraSupportedKey";
constexpr const char* kConsumableSubscriptionKey = "kMPDeviceTraitsIsConsumableSubscriptionSupportedKey";
constexpr const char* kTraitsKey = "Traits";

} // namespace device_traits_detail

MPDeviceTraits::MPDeviceTraits(TraitSet traits, bool WendraSupported, bool consumableSubscriptionSupported)
    : m_WendraSupported(WendraSupported)
    , m_consumableSubscriptionSupported(consumableSubscriptionSupported)
    , m_mutableTraits(std::move(traits))
{
}

std::shared_ptr<MPDeviceTraits> MPDeviceTraits::initWithTraits(TraitSet traits, bool WendraSupported, bool consumableSubscriptionSupported)
{
    return std::make_shared<MPDeviceTraits>(std::move(traits), WendraSupported, consumableSubscriptionSupported);
}

bool MPDeviceTraits::isInterfaceKindSupported(std::string_view kind) const
{
    if (kind == kMPInterfaceKindPrint)
        return isDeviceTraitSupported(kMPTRUXPrintDeviceTrait);
    if (kind == kMPInterfaceKindBasicCopy)
        return isDeviceTraitSupported(kMPBasicCopyDeviceTrait);
    // Any one of the three scan protocols is enough, so a set holding just the SOAP trait gives
    // true. An unknown kind falls through to false, whatever the set holds.
    if (kind == kMPInterfaceKindScan)
        return isDeviceTraitSupported(kMPRESTScanDeviceTrait) || isDeviceTraitSupported(kMPESCLScanDeviceTrait)
            || isDeviceTraitSupported(kMPSOAPScanDeviceTrait);
    return false;
}

std::shared_ptr<MPDeviceTraits> MPDeviceTraits::traitsCombinedWithTraits(const MPDeviceTraits& other) const
{
    // Works on a copy, which keeps this const method from changing its own set. The insert skips
    // duplicates: {REST} with {REST, SOAP} gives two entries, not three.
    TraitSet combined = m_mutableTraits;
    combined.insert(other.m_mutableTraits.begin(), other.m_mutableTraits.end());
    return initWithTraits(std::move(combined), m_WendraSupported || other.m_WendraSupported,
        m_consumableSubscriptionSupported || other.m_consumableSubscriptionSupported);
}

bool MPDeviceTraits::isEqual(const MPDeviceTraits& other) const
{
    if (this == &other)
        return true;
    // Class descriptors are compared by address, so the test needs one descriptor per class. The
    // set comes last because comparing it walks the strings.
    return &objectClass() == &other.objectClass() && m_WendraSupported == other.m_WendraSupported
        && m_consumableSubscriptionSupported == other.m_consumableSubscriptionSupported && m_mutableTraits == other.m_mutableTraits;
}

std::size_t MPDeviceTraits::hash() const
{
    // XOR makes the result independent of visiting order. The class is not mixed in, so a mutable
    // and an immutable object with the same content share a hash although isEqual tells them
    // apart.
    std::size_t setHash = m_mutableTraits.size();
    for (const auto& trait : m_mutableTraits)
        setHash ^= std::hash<std::string>()(trait);
    // The shift keeps the flags distinguishable by position; without it, true/false and false/true
    // would cancel to the same value.
    return std::hash<bool>()(m_WendraSupported) ^ (std::hash<bool>()(m_consumableSubscriptionSupported) << 1) ^ setHash;
}

std::string MPDeviceTraits::description() const
{
    auto flag = [](bool value) { return value ? std::string("1") : std::string("0"); };
    return platform::Object::description() + ",{\n Wendra:" + flag(m_WendraSupported) + "\n Consumable Subscription:"
        + flag(m_consumableSubscriptionSupported) + "\n REST Scan: " + flag(isDeviceTraitSupported(kMPRESTScanDeviceTrait))
        + "\n eSCL Scan: " + flag(isDeviceTraitSupported(kMPESCLScanDeviceTrait))
        + "\n SOAP scan: " + flag(isDeviceTraitSupported(kMPSOAPScanDeviceTrait))
        + "\n basicCopy: " + flag(isDeviceTraitSupported(kMPBasicCopyDeviceTrait))
        + "\n basicTRUX: " + flag(isDeviceTraitSupported(kMPTRUXPrintDeviceTrait)) + "\n}";
}

void MPDeviceTraits::encode(platform::Coder& coder) const
{
    coder.encodeBool(m_WendraSupported, device_traits_detail::kWendraKey);
    coder.encodeBool(m_consumableSubscriptionSupported, device_traits_detail::kConsumableSubscriptionKey);
    platform::Value traits = platform::Value::array();
    for (const auto& trait : m_mutableTraits)
        traits.append(trait);
    coder.encodeValue(traits, device_traits_detail::kTraitsKey);
}

bool MPDeviceTraits::decode(platform::Decoder& decoder)
{
    m_WendraSupported = decoder.decodeBool(device_traits_detail::kWendraKey);
    m_consumableSubscriptionSupported = decoder.decodeBool(device_traits_detail::kConsumableSubscriptionKey);
    // Drops what the object held before, so decoding replaces the set instead of merging into it.
    m_mutableTraits.clear();
    platform::Value traits = decoder.decodeValue(device_traits_detail::kTraitsKey);
    // A missing or non-array value leaves the set empty, and elements that are not strings are
    // skipped. Neither makes the decode fail.
    if (const auto* list = traits.asArray())
        for (const auto& trait : *list)
            if (const std::string* text = trait.asString())
                m_mutableTraits.insert(*text);
    return true;
}
