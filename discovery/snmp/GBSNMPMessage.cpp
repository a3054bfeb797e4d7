#include "discovery/snmp/GBSNMPMessage.h"

namespace {

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kNull = 0x05;
constexpr std::uint8_t kObjectIdentifier = 0x06;
constexpr std::uint8_t kSequence = 0x30;

platform::Data wrap(std::uint8_t tag, const platform::Data& content)
{
    GBSNMPEncoder encoder;
    encoder.appendDataOfType(content, tag);
    return encoder.data();
}

} // namespace

// Variable ------------------------------------------------------------------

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

// Variables list ----------------------------------------------------------

std::shared_ptr<GBSNMPVariablesList> GBSNMPVariablesList::variablesListWithDecoder(GBSNMPDecoder& decoder)
{
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (!decoder.decodeHeader(tag, length) || !(tag & kSequence))
        return nullptr;
    const std::size_t endLeft = decoder.bytesLeft() - length;
    auto list = std::make_shared<GBSNMPVariablesList>();
    do {
        list->addVariable(GBSNMPVariable::variableWithDecoder(decoder));
    } while (decoder.bytesLeft() > endLeft);
    return list;
}

std::optional<platform::Data> GBSNMPVariablesList::encode() const
{
    platform::Data content;
    for (const auto& variable : m_variables) {
        if (auto bytes = variable->encode())
            content.insert(content.end(), bytes->begin(), bytes->end());
    }
    if (content.empty())
        return std::nullopt;
    return wrap(kSequence, content);
}

// PDU ----------------------------------------------------------------------

GBSNMPVariablesList& GBSNMPPDU::variablesList()
{
    if (!m_list)
        m_list = std::make_shared<GBSNMPVariablesList>();
    return *m_list;
}

std::shared_ptr<GBSNMPPDU> GBSNMPPDU::PDUWithDecoder(GBSNMPDecoder& decoder)
{
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (!decoder.decodeHeader(tag, length))
        return nullptr;
    const std::int32_t command = tag;
    if (!decoder.decodeHeader(tag, length) || !(tag & kInteger))
        return nullptr;
    auto requestID = decoder.decodeIntegerOfLength(length);
    if (!requestID)
        return nullptr;
    if (!decoder.decodeHeader(tag, length) || !(tag & kInteger))
        return nullptr;
    const std::int32_t errorStatus = decoder.decodeIntegerOfLength(length).value_or(0);
    if (!decoder.decodeHeader(tag, length) || !(tag & kInteger))
        return nullptr;
    const std::int32_t errorIndex = decoder.decodeIntegerOfLength(length).value_or(0);
    auto list = GBSNMPVariablesList::variablesListWithDecoder(decoder);
    if (!list)
        return nullptr;
    return std::make_shared<GBSNMPPDU>(command, *requestID, errorStatus, errorIndex, std::move(list));
}

platform::Data GBSNMPPDU::encode() const
{
    GBSNMPEncoder content;
    content.encodeIntValue(m_requestID, kInteger);
    content.encodeIntValue(m_errorStatus, kInteger);
    content.encodeIntValue(m_errorIndex, kInteger);
    if (auto list = variablesList().encode())
        content.appendData(*list);
    return wrap(static_cast<std::uint8_t>(m_command & 0xFF), content.data());
}

// Message -------------------------------------------------------------------

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::create(std::optional<std::string> community, std::int32_t version,
    std::shared_ptr<GBSNMPPDU> pdu)
{
    if (!pdu)
        return nullptr;
    return std::make_shared<GBSNMPMessage>(community.value_or("public"), version, std::move(pdu));
}

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::messageForGetRequestWithOID(const std::string& oid)
{
    auto pdu = GBSNMPPDU::PDUWithCommand(GBSNMPPDU::kGetRequest);
    pdu->variablesList().addVariable(GBSNMPVariable::nullVariableWithOID(oid));
    return create("public", 0, std::move(pdu));
}

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::messageForSetRequest()
{
    return create("public", 0, GBSNMPPDU::PDUWithCommand(GBSNMPPDU::kSetRequest));
}

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::messageWithData(const platform::Data& data)
{
    auto decoder = GBSNMPDecoder::decoderWithData(data);
    if (!decoder)
        return nullptr;
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (!decoder->decodeHeader(tag, length) || !(tag & kSequence))
        return nullptr;
    if (!decoder->decodeHeader(tag, length) || !(tag & kInteger))
        return nullptr;
    auto version = decoder->decodeIntegerOfLength(length);
    if (!version || *version > 1)
        return nullptr;
    if (!decoder->decodeHeader(tag, length) || !(tag & kOctetString))
        return nullptr;
    auto community = decoder->decodeStringOfLength(length);
    if (!community)
        return nullptr;
    auto pdu = GBSNMPPDU::PDUWithDecoder(*decoder);
    if (!pdu)
        return nullptr;
    return create(std::move(*community), *version, std::move(pdu));
}

platform::Data GBSNMPMessage::encode() const
{
    GBSNMPEncoder content;
    content.encodeIntValue(m_version, kInteger);
    content.encodeStringValue(m_community, kOctetString);
    content.appendData(m_pdu->encode());
    return wrap(kSequence, content.data());
}
