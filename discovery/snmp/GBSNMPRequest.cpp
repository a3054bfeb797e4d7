/*
 * Implements the life of a request, from address setup through resend bookkeeping to matching an
 * answer, and turns datagrams into answers. A request copies the printer's addresses with the SNMP
 * port put in, and those same bytes later identify its answers. A send counter and the time of the
 * last send together decide whether a request is due for a resend or has timed out. Request bytes
 * are built anew on each call, so a SET reflects its current type and value.
 */
#include "discovery/snmp/GBSNMPRequest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "core/network/NSData+MPSocketAddressExtension.h"
#include "discovery/snmp/GBSNMPCodingInternal.h"
#include "discovery/snmp/GBSNMPMessage.h"

namespace {

// Atomic because requests on different threads may read it while it is being changed.
std::atomic<std::uint16_t> gDestinationPort { 161 };

} // namespace

std::uint16_t GBSNMPRequestBase::destinationPort() { return gDestinationPort; }
void GBSNMPRequestBase::setDestinationPortForTesting(std::uint16_t port) { gDestinationPort = port; }

bool GBSNMPRequestBase::initWithNetService(const IMPNetService& service)
{
    for (const auto& address : service.dataRepresentationsOfAddresses()) {
        // Addresses that give no copy are left out; the request fails only when none remains.
        if (auto copy = NSData_MPSocketAddressExtension::dataByReplacingAddressPort(address, destinationPort()))
            m_addresses.push_back(std::move(*copy));
    }
    if (m_addresses.empty())
        return false;
    m_retriesLeft = kInitialRetries;
    m_lastOperationTime = platform::Date::now();
    return true;
}

// The address must be equal byte for byte, port included. Two pending requests for the same
// identifier and printer both match a single answer.
bool GBSNMPRequestBase::matchesResponce(const GBSNMPResponce& responce) const
{
    if (responce.OID() != OID())
        return false;
    return std::find(m_addresses.begin(), m_addresses.end(), responce.address()) != m_addresses.end();
}

void GBSNMPRequestBase::notifyResponce(const std::shared_ptr<GBSNMPResponce>& responce)
{
    // The local pointer keeps the delegate alive for the length of the call; a delegate already
    // gone is skipped.
    if (auto d = delegate())
        d->SNMPRequestDidObtainResponce(*this, responce);
}

void GBSNMPRequestBase::notifyTimeout()
{
    if (auto d = delegate())
        d->SNMPRequestTimeoutDidExpire(*this);
}

// Counts the first send too: starting from 3, the third send leaves 0, and from then on an elapsed
// interval means time-out, not resend.
void GBSNMPRequestBase::registerLastOperation()
{
    m_lastOperationTime = platform::Date::now();
    --m_retriesLeft;
}

bool GBSNMPRequestBase::lastOperationTimeoutExpired() const
{
    return platform::Date::now().timeIntervalSince(m_lastOperationTime) >= kResendInterval;
}

double GBSNMPRequestBase::timeUntilNextOperation() const
{
    // With 0.4 seconds gone since the last send, 0.6 remain; the result never drops below 0.
    return std::max(kResendInterval - platform::Date::now().timeIntervalSince(m_lastOperationTime), 0.0);
}

std::shared_ptr<GBSNMPRequest> GBSNMPRequest::requestWithNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    auto request = std::make_shared<GBSNMPRequest>();
    if (!request->initWithNetServiceOID(service, std::move(oid)))
        return nullptr;
    return request;
}

bool GBSNMPRequest::initWithNetServiceOID(const IMPNetService& service, std::optional<std::string> oid)
{
    // The identifier is tested first, so without one the service is not asked for its addresses.
    if (!oid || !initWithNetService(service))
        return false;
    m_oid = std::move(*oid);
    return true;
}

platform::Data GBSNMPRequest::requestData() const { return GBSNMPMessage::messageForGetRequestWithOID(m_oid)->encode(); }

std::shared_ptr<MPSNMPSetRequest> MPSNMPSetRequest::create(const IMPNetService& service, std::optional<std::string> oid)
{
    auto request = std::make_shared<MPSNMPSetRequest>();
    if (!request->initWithNetServiceOID(service, std::move(oid)))
        return nullptr;
    return request;
}

platform::Data MPSNMPSetRequest::requestData() const
{
    // The empty result makes the sending service refuse the request.
    if (m_type != GBSNMPValueType::Integer)
        return {}; // only integer values are set; nothing else is sent
    auto message = GBSNMPMessage::messageForSetRequest();
    message->variablesList().addVariable(
        std::make_shared<GBSNMPVariable>(OID(), snmp_coding::kInteger, platform::Value(m_value.integerValue())));
    return message->encode();
}

// Answers ----------------------------------------------------------------------

GBSNMPValueType GBSNMPResponce::valueTypeForTag(std::uint32_t tag)
{
    using namespace snmp_coding;
    // Compares the whole tag byte, so application types such as Gauge32 (0x42) end up as Other.
    switch (tag) {
    case kBitString: case kOctetString: return GBSNMPValueType::String;
    case kBoolean: return GBSNMPValueType::Boolean;
    case kInteger: return GBSNMPValueType::Integer;
    case kSequenceNumber: return GBSNMPValueType::Sequence;
    case kSetNumber: return GBSNMPValueType::Set;
    case kObjectIdentifier: return GBSNMPValueType::ObjectIdentifier;
    case kNull: return GBSNMPValueType::Null;
    default: return GBSNMPValueType::Other;
    }
}

GBSNMPResponce::GBSNMPResponce(platform::Data address, const GBSNMPVariable& variable, std::int32_t errorStatus, std::int32_t errorIndex)
    : m_address(std::move(address)), m_oid(variable.OID()), m_value(variable.value()), m_valueType(valueTypeForTag(variable.type()))
    , m_errorStatus(errorStatus), m_errorIndex(errorIndex)
{
    // Runs after the initialisers have copied the variable, so it overrides the value and type
    // while the identifier stays available for matching.
    if (errorStatus != 0) {
        // The agent echoes the binding it refused; its value is not an answer.
        m_value = platform::Value();
        m_valueType = GBSNMPValueType::Null;
    }
}

// No result means the input was unusable; an empty list means a valid message without usable
// bindings. Each answer carries the error status and index of the whole PDU.
std::optional<std::vector<std::shared_ptr<GBSNMPResponce>>> GBSNMPResponce::responcesListWithData(const platform::Data& datagram,
    const platform::Data& address)
{
    if (datagram.empty() || address.empty())
        return std::nullopt;
    auto message = GBSNMPMessage::messageWithData(datagram);
    if (!message)
        return std::nullopt;
    std::vector<std::shared_ptr<GBSNMPResponce>> answers;
    // A reference into the message, which must stay alive until the loop is done.
    const auto& pdu = message->PDU();
    for (const auto& variable : message->variablesList())
        answers.push_back(std::make_shared<GBSNMPResponce>(address, *variable, pdu.errorStatus(), pdu.errorIndex()));
    return answers;
}

std::string GBSNMPResponce::description() const
{
    std::string address;
    for (auto b : m_address) {
        // Two digits and the terminating zero fit; a byte of 2 is printed as "02".
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", b);
        address += hex;
    }
    return "GBSNMPResponce: (Address: <" + address + ">, OID: " + m_oid + ", value: " + m_value.description() + ")";
}
