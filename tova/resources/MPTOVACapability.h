#pragma once
// A capability as the data model writes it: the attributes "access",
// "typeof" and, for strings, "length" of the setting's element in a
// capabilities resource.
// Values: made on any thread and not changed afterwards.

#include <cstdint>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/resources/IMPCapability.h"

class MPTOVACapabilityImpl : public platform::Object, public MPXMLCoding, public virtual IMPCapability {
    PLATFORM_CLASS(MPTOVACapabilityImpl, platform::Object)
public:
    MPTOVACapabilityImpl() = default;
    MPTOVACapabilityImpl(MPCapabilityType type, MPCapabilityAccess access) : m_access(access), m_type(type) { }

    // "access": "readWrite" 1, "writeOnly" 2; "typeof": "dd:String" 1,
    // "xs:hexBinary" 2; exact texts, anything else 0.
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // Any value.
    bool isValidValue(const std::optional<std::string>& value) const override;
    MPCapabilityAccess access() const override { return m_access; }
    MPCapabilityType type() const override { return m_type; }

private:
    MPCapabilityAccess m_access { MPCapabilityAccessUnknown };
    MPCapabilityType m_type { MPCapabilityTypeUnknown };
};

class MPTOVAStringCapability : public MPTOVACapabilityImpl, public IMPStringCapability {
    PLATFORM_CLASS(MPTOVAStringCapability, MPTOVACapabilityImpl)
public:
    static constexpr std::uint32_t kUnlimitedLength = 2147483647;

    MPTOVAStringCapability() = default;
    MPTOVAStringCapability(MPCapabilityType type, MPCapabilityAccess access, std::uint32_t length)
        : MPTOVACapabilityImpl(type, access), m_length(length)
    {
    }

    // As the base, plus "length" (unlimited when absent).
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // A string of at most `length` UTF-16 code units, twice that for
    // hexadecimal text.
    bool isValidValue(const std::optional<std::string>& value) const override;
    MPCapabilityAccess access() const override { return MPTOVACapabilityImpl::access(); }
    MPCapabilityType type() const override { return MPTOVACapabilityImpl::type(); }
    std::uint32_t length() const override { return m_length; }

private:
    std::uint32_t m_length { kUnlimitedLength };
};
