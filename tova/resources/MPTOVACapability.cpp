/*
 * Turns a setting's capability attributes into access, type and length, then judges candidate
 * values against them. The string capability runs the base decoding first and adds the length; its
 * check needs both, since the type decides how the length is counted. The base check accepts
 * everything, even a missing value.
 */
#include "tova/resources/MPTOVACapability.h"

#include <cstdlib>

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVACapabilityImpl);
PLATFORM_DEFINE_CLASS(MPTOVAStringCapability);

namespace tova_capability_detail {

std::optional<std::string> attribute(const MPXMLCoder& coder, const char* name)
{
    return coder.decodeAttributeForKey(name);
}

// UTF-16 code units of UTF-8 text: one per character, two beyond U+FFFF.
std::uint64_t utf16Length(const std::string& text)
{
    std::uint64_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        // A lead byte of 0xF0 or more opens a four-byte sequence, which UTF-16 writes as a
        // surrogate pair: F0 9F 98 80 counts 2, C3 A9 counts 1.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace tova_capability_detail

bool MPTOVACapabilityImpl::initWithXMLCoder(MPXMLCoder& coder)
{
    auto access = tova_capability_detail::attribute(coder, "access");
    m_access = access == "readWrite" ? MPCapabilityAccessReadWrite
        : access == "writeOnly"      ? MPCapabilityAccessWriteOnly
                                     : MPCapabilityAccessUnknown;
    auto type = tova_capability_detail::attribute(coder, "typeof");
    m_type = type == "dd:String" ? MPCapabilityTypeString
        : type == "xs:hexBinary" ? MPCapabilityTypeHexBinary
                                 : MPCapabilityTypeUnknown;
    return true;
}

bool MPTOVACapabilityImpl::isValidValue(const std::optional<std::string>&) const
{
    return true;
}

bool MPTOVAStringCapability::initWithXMLCoder(MPXMLCoder& coder)
{
    if (!MPTOVACapabilityImpl::initWithXMLCoder(coder))
        return false;
    auto length = tova_capability_detail::attribute(coder, "length");
    m_length = length ? std::uint32_t(std::strtoll(length->c_str(), nullptr, 10)) : kUnlimitedLength;
    return true;
}

bool MPTOVAStringCapability::isValidValue(const std::optional<std::string>& value) const
{
    if (!value)
        return false;
    // Widened before doubling so that a large length cannot wrap in 32 bits; a hex length of 32
    // allows 64 units.
    std::uint64_t limit = type() == MPCapabilityTypeHexBinary ? std::uint64_t(m_length) * 2 : m_length;
    return tova_capability_detail::utf16Length(*value) <= limit;
}
