/*
 * Reads a sequence of bindings into a list and writes it back: variablesListWithDecoder takes
 * variables from the shared decoder until the sequence is used up, and encode joins their bytes
 * under one sequence header.
 */
#include "discovery/snmp/GBSNMPVariablesList.h"

#include "discovery/snmp/GBSNMPCodingInternal.h"

using namespace snmp_coding;

std::shared_ptr<GBSNMPVariablesList> GBSNMPVariablesList::variablesListWithDecoder(GBSNMPDecoder& decoder)
{
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (!decoder.decodeHeader(tag, length) || !(tag & kSequence))
        return nullptr;
    // With 50 bytes left after the header and a length of 20, reading goes on until 30 or fewer
    // are left.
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
