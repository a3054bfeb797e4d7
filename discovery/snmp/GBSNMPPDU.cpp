/*
 * Turns a PDU into bytes and back. Decoding takes the fields in wire order from a shared decoder,
 * each step starting where the last one stopped, and ends with the bindings. Encoding collects the
 * same fields first, because the enclosing header needs their total length.
 */
#include "discovery/snmp/GBSNMPPDU.h"

#include "discovery/snmp/GBSNMPCodingInternal.h"

using namespace snmp_coding;

GBSNMPVariablesList& GBSNMPPDU::variablesList()
{
    // Created on first use, so callers can add bindings to a PDU made from a command alone.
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
    // Unlike the request id, an error status or index that cannot be decoded counts as 0 and does
    // not reject the PDU.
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
