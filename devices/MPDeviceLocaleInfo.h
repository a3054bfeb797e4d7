#pragma once
// A printer's own code for its display language or its country or region,
// with a readable text and an ISO code from a table among the resources
// ("Languages.plist", "CountriesAndRegions.plist": printer code to
// {"humanReadableFormat": localisation key, "ISOFormat": ISO code}). A code
// or entry missing from the table reads as the printer code itself.
// Value objects; the tables are loaded once, thread-safely.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPDeviceLocaleInfo : public platform::Object {
    PLATFORM_CLASS(MPDeviceLocaleInfo, platform::Object)
public:
    MPDeviceLocaleInfo() = default;
    explicit MPDeviceLocaleInfo(std::string deviceRep) : m_deviceRep(std::move(deviceRep)) { }

    const std::string& deviceRep() const { return m_deviceRep; }
    std::string humanReadableRep() const;
    std::string ISOCodedRep() const;
    // The class's table; null for the base class.
    virtual platform::Value deviceLocaleRepresentationsMap() const { return {}; }

    bool isEqual(const MPDeviceLocaleInfo& other) const
    {
        return &objectClass() == &other.objectClass() && m_deviceRep == other.m_deviceRep;
    }
    std::string description() const override { return m_deviceRep; }

protected:
    static platform::Value loadTable(const char* resourceName);

private:
    std::string m_deviceRep;
};

class MPDeviceLanguageInfo : public MPDeviceLocaleInfo {
    PLATFORM_CLASS(MPDeviceLanguageInfo, MPDeviceLocaleInfo)
public:
    using MPDeviceLocaleInfo::MPDeviceLocaleInfo;
    // Null for no code.
    static std::shared_ptr<MPDeviceLanguageInfo> initWithDeviceLocaleRep(const std::optional<std::string>& code);
    platform::Value deviceLocaleRepresentationsMap() const override;
};

class MPDeviceRegionInfo : public MPDeviceLocaleInfo {
    PLATFORM_CLASS(MPDeviceRegionInfo, MPDeviceLocaleInfo)
public:
    using MPDeviceLocaleInfo::MPDeviceLocaleInfo;
    static std::shared_ptr<MPDeviceRegionInfo> initWithDeviceLocaleRep(const std::optional<std::string>& code);
    platform::Value deviceLocaleRepresentationsMap() const override;
};
