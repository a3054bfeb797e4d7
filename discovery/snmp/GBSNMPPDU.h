/*
 * Keeps the fields of one PDU together with a shared list of bindings that may be created late. A
 * PDU is either started from a command, with zeros and no list yet, or decoded with everything
 * filled in.
 */
#pragma once
// An SNMP PDU: command (its tag byte), request id, error status, error
// index and bindings.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <memory>

#include "discovery/snmp/GBSNMPVariablesList.h"

class GBSNMPPDU {
public:
    // Each tag is 0xA0 plus the PDU number, so 0xA3 is number 3.
    static constexpr std::int32_t kGetRequest = 0xA0;
    static constexpr std::int32_t kGetResponse = 0xA2;
    static constexpr std::int32_t kSetRequest = 0xA3;

    explicit GBSNMPPDU(std::int32_t command) : m_command(command) { }
    GBSNMPPDU(std::int32_t command, std::int32_t requestID, std::int32_t errorStatus, std::int32_t errorIndex,
        std::shared_ptr<GBSNMPVariablesList> list)
        : m_command(command), m_requestID(requestID), m_errorStatus(errorStatus), m_errorIndex(errorIndex)
        , m_list(std::move(list)) { }
    static std::shared_ptr<GBSNMPPDU> PDUWithCommand(std::int32_t command) { return std::make_shared<GBSNMPPDU>(command); }
    static std::shared_ptr<GBSNMPPDU> PDUWithDecoder(GBSNMPDecoder& decoder);

    std::int32_t command() const { return m_command; }
    std::int32_t requestID() const { return m_requestID; }
    std::int32_t errorStatus() const { return m_errorStatus; }
    std::int32_t errorIndex() const { return m_errorIndex; }
    GBSNMPVariablesList& variablesList();
    // Casts const away because the list may have to be created here; even encode() can therefore
    // change m_list.
    const GBSNMPVariablesList& variablesList() const { return const_cast<GBSNMPPDU*>(this)->variablesList(); }

    platform::Data encode() const;

private:
    std::int32_t m_command;
    std::int32_t m_requestID { 0 };
    std::int32_t m_errorStatus { 0 };
    std::int32_t m_errorIndex { 0 };
    // Null until variablesList() is first called on a PDU made from a command alone.
    std::shared_ptr<GBSNMPVariablesList> m_list;
};
