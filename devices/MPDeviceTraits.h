#pragma once
// What a device can do beyond plain raster printing: e-mail printing
// through the maker's cloud service, a consumable subscription, and a set of
// trait strings (scanning over the data model, eSCL or SOAP, copying). The
// traits decide which interfaces a device gets. Archived inside the device.
// A value object: used on one thread at a time.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"

inline constexpr const char* kMPRESTScanDeviceTrait = "kMPRESTScanDeviceTrait";
inline constexpr const char* kMPESCLScanDeviceTrait = "kMPESCLScanDeviceTrait";
inline constexpr const char* kMPSOAPScanDeviceTrait = "kMPSOAPScanDeviceTrait";
inline constexpr const char* kMPBasicCopyDeviceTrait = "kMPBasicCopyDeviceTrait";
inline constexpr const char* kMPTRUXPrintDeviceTrait = "kMPTRUXPrintDeviceTrait";

inline constexpr const char* kMPInterfaceKindPrint = "kMPInterfaceKindPrint";
inline constexpr const char* kMPInterfaceKindBasicCopy = "kMPInterfaceKindBasicCopy";
inline constexpr const char* kMPInterfaceKindScan = "kMPInterfaceKindScan";

class MPDeviceTraits : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(MPDeviceTraits, platform::Object)
public:
    using TraitSet = std::set<std::string, std::less<>>;

    MPDeviceTraits() = default;
    MPDeviceTraits(TraitSet traits, bool WendraSupported, bool consumableSubscriptionSupported);
    static std::shared_ptr<MPDeviceTraits> initWithTraits(TraitSet traits, bool WendraSupported, bool consumableSubscriptionSupported);

    bool isWendraSupported() const { return m_WendraSupported; }
    bool isConsumableSubscriptionSupported() const { return m_consumableSubscriptionSupported; }
    TraitSet traits() const { return m_mutableTraits; }

    bool isDeviceTraitSupported(std::string_view trait) const { return m_mutableTraits.contains(trait); }
    bool isInterfaceKindSupported(std::string_view kind) const;
    // A new immutable traits object: the union of both sets, each flag ORed.
    std::shared_ptr<MPDeviceTraits> traitsCombinedWithTraits(const MPDeviceTraits& other) const;

    // Same class both ways (a mutable and an immutable object differ), equal flags and sets.
    bool isEqual(const MPDeviceTraits& other) const;
    std::size_t hash() const;
    std::string description() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

protected:
    bool m_WendraSupported { false };
    bool m_consumableSubscriptionSupported { false };
    TraitSet m_mutableTraits;
};

class MPMutableDeviceTraits : public MPDeviceTraits {
    PLATFORM_CLASS(MPMutableDeviceTraits, MPDeviceTraits)
public:
    using MPDeviceTraits::MPDeviceTraits;
    void addDeviceTrait(std::string trait) { m_mutableTraits.insert(std::move(trait)); }
    void setWendraSupported(bool value) { m_WendraSupported = value; }
    void setConsumableSubscriptionSupported(bool value) { m_consumableSubscriptionSupported = value; }
};
