/*
 * Builds SNMP messages and converts them to and from BER. A message is a sequence of version,
 * community and PDU, and encode and messageWithData handle them in that same order. Parsing passes
 * one decoder along, so each step, the PDU's included, starts where the previous one stopped; the
 * first failure makes the whole result null.
 */
#include "discovery/snmp/GBSNMPMessage.h"

#include "discovery/snmp/GBSNMPCodingInternal.h"

using namespace snmp_coding;

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::create(std::optional<std::string> community, std::int32_t version,
    std::shared_ptr<GBSNMPPDU> pdu)
{
    if (!pdu)
        return nullptr;
    return std::make_shared<GBSNMPMessage>(community.value_or("public"), version, std::move(pdu));
}

std::shared_ptr<GBSNMPMessage> GBSNMPMessage::messageForGetRequestWithOID(const std::string& oid)
{
    // Version 0 on the wire means SNMPv1. The variable carries a null value because a get request
    // only names what it wants.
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
    // Wire value 1 is SNMPv2c; anything higher is refused.
    if (!version || *version > 1)
        return nullptr;
    if (!decoder->decodeHeader(tag, length) || !(tag & kOctetString))
        return nullptr;
    auto community = decoder->decodeStringOfLength(length);
    // decodeStringOfLength gives nothing for zero length, so a message with an empty community is
    // refused too.
    if (!community)
        return nullptr;
    auto pdu = GBSNMPPDU::PDUWithDecoder(*decoder);
    if (!pdu)
        return nullptr;
    return create(std::move(*community), *version, std::move(pdu));
}

platform::Data GBSNMPMessage::encode() const
{
    // The outer header states the content's length, so the fields are encoded into their own
    // buffer before being wrapped.
    GBSNMPEncoder content;
    content.encodeIntValue(m_version, kInteger);
    content.encodeStringValue(m_community, kOctetString);
    content.appendData(m_pdu->encode());
    return wrap(kSequence, content.data());
}
