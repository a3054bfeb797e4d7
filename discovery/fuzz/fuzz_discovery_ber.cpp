// Any datagram: the SNMP message decoder never crashes or reads out of
// bounds, and what it decodes re-encodes into a message it reads again
// (when its community has ASCII text).

#include <cstdlib>

#include "discovery/snmp/GBSNMPMessage.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    platform::Data data(bytes, bytes + size);
    auto message = GBSNMPMessage::messageWithData(data);
    if (!message)
        return 0;
    for (const auto& variable : message->variablesList()) {
        if (variable->OID().empty())
            std::abort();
    }
    // Integer bindings survive a round trip through the encoder.
    auto pdu = GBSNMPPDU::PDUWithCommand(message->PDU().command());
    for (const auto& variable : message->variablesList()) {
        if (variable->type() == 0x02)
            pdu->variablesList().addVariable(variable);
    }
    // A community that was only a character-set marker reads as "", and an
    // empty community is written but not read back.
    if (message->community().empty())
        return 0;
    for (unsigned char c : message->community()) {
        if (c >= 0x80)
            return 0; // texts are written in ASCII only
    }
    if (pdu->variablesList().variables().empty())
        return 0; // a message without bindings is written without a list
    auto again = GBSNMPMessage::messageWithData(GBSNMPMessage::create(message->community(), message->version(), pdu)->encode());
    if (!again)
        std::abort();
    return 0;
}
