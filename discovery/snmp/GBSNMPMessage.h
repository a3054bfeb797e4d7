#pragma once
// An SNMP version 1 message: version, community and PDU.
// Not thread-safe: used on one thread at a time.

#include <memory>
#include <optional>
#include <string>

#include "discovery/snmp/GBSNMPPDU.h"

class GBSNMPMessage {
public:
    // A null community becomes "public"; a null PDU gives no message.
    static std::shared_ptr<GBSNMPMessage> create(std::optional<std::string> community, std::int32_t version,
        std::shared_ptr<GBSNMPPDU> pdu);
    static std::shared_ptr<GBSNMPMessage> messageForGetRequestWithOID(const std::string& oid);
    static std::shared_ptr<GBSNMPMessage> messageForSetRequest();
    // The decoded message, or null when the bytes are not one.
    static std::shared_ptr<GBSNMPMessage> messageWithData(const platform::Data& data);

    GBSNMPMessage(std::string community, std::int32_t version, std::shared_ptr<GBSNMPPDU> pdu)
        : m_community(std::move(community)), m_version(version), m_pdu(std::move(pdu)) { }

    const std::string& community() const { return m_community; }
    std::int32_t version() const { return m_version; }
    GBSNMPPDU& PDU() const { return *m_pdu; }
    GBSNMPVariablesList& variablesList() const { return m_pdu->variablesList(); }

    platform::Data encode() const;

private:
    std::string m_community;
    std::int32_t m_version;
    std::shared_ptr<GBSNMPPDU> m_pdu;
};
