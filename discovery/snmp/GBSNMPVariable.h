#pragma once
// One SNMP variable binding: object identifier, value tag and value (a
// number for integer-like values, a string for string-like values, null
// for NULL).
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "discovery/snmp/GBSNMPDecoder.h"
#include "discovery/snmp/GBSNMPEncoder.h"
#include "platform/foundation/Value.h"

class GBSNMPVariable {
public:
    GBSNMPVariable(std::string oid, std::uint32_t type, platform::Value value)
        : m_oid(std::move(oid)), m_type(type), m_value(std::move(value)) { }

    static std::shared_ptr<GBSNMPVariable> nullVariableWithOID(std::string oid);
    // Reads one binding; null when it cannot be read (the read position then
    // stands after the binding, or at the end when its header failed).
    static std::shared_ptr<GBSNMPVariable> variableWithDecoder(GBSNMPDecoder& decoder);

    const std::string& OID() const { return m_oid; }
    std::uint32_t type() const { return m_type; }
    const platform::Value& value() const { return m_value; }

    // Integer (2) and NULL (5) values only.
    bool encodeValueWithEncoder(GBSNMPEncoder& encoder) const;
    std::optional<platform::Data> encode() const;

private:
    std::string m_oid;
    std::uint32_t m_type;
    platform::Value m_value;
};
