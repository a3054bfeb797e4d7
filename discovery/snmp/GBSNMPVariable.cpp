/*
 * Turns one SNMP variable binding into bytes and back. Reading takes the sequence header, the
 * identifier and then the value, whose tag is kept as the type. Once the sequence header is read,
 * a failure moves the decoder past the binding, so the next one can still be read. Writing puts
 * identifier and value into one encoder and wraps them as a sequence.
 */
#include "discovery/snmp/GBSNMPVariable.h"

#include "discovery/snmp/GBSNMPCodingInternal.h"

using namespace snmp_coding;

std::shared_ptr<GBSNMPVariable> GBSNMPVariable::nullVariableWithOID(std::string oid)
{
    return std::make_shared<GBSNMPVariable>(std::move(oid), kNull, platform::Value());
}

std::shared_ptr<GBSNMPVariable> GBSNMPVariable::variableWithDecoder(GBSNMPDecoder& decoder)
{
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (!decoder.decodeHeader(tag, length))
        return nullptr;
    if (!(tag & kSequence)) {
        decoder.skipData(length);
        return nullptr;
    }
    // Worked out now because the inner headers overwrite length.
    const std::size_t end = decoder.currentData() + length;
    auto fail = [&]() -> std::shared_ptr<GBSNMPVariable> {
        decoder.setCurrentData(end);
        return nullptr;
    };
    if (!decoder.decodeHeader(tag, length) || !(tag & (kInteger | kOctetString)))
        return fail();
    auto oid = decoder.decodeOIDOfLength(length);
    if (!oid)
        return fail();
    if (!decoder.decodeHeader(tag, length))
        return fail();
    platform::Value value;
    // Tags are told by their bits, the string bit first. Gauge32, 0x42, has 0x02 but not 0x04, so
    // it is read as a number.
    if (tag & kOctetString) {
        auto text = decoder.decodeStringOfLength(length);
        if (!text)
            return fail();
        value = std::move(*text);
    } else if (tag & kInteger) {
        auto number = decoder.decodeIntegerOfLength(length);
        if (!number)
            return fail();
        value = *number;
    } else {
        return fail();
    }
    return std::make_shared<GBSNMPVariable>(std::move(*oid), tag, std::move(value));
}

bool GBSNMPVariable::encodeValueWithEncoder(GBSNMPEncoder& encoder) const
{
    if (m_type == kInteger) {
        encoder.encodeIntValue(static_cast<std::int32_t>(m_value.integerValue()), kInteger);
        return true;
    }
    if (m_type == kNull) {
        encoder.encodeNulValueOfType(kNull);
        return true;
    }
    return false;
}

std::optional<platform::Data> GBSNMPVariable::encode() const
{
    GBSNMPEncoder content;
    content.encodeOIDValue(m_oid, kObjectIdentifier);
    if (!encodeValueWithEncoder(content))
        return std::nullopt;
    return wrap(kSequence, content.data());
}
