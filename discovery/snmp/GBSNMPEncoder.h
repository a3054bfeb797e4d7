#pragma once
// Appends BER elements (the subset SNMP version 1 requests use) to a
// growing byte buffer.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/Data.h"

class GBSNMPEncoder {
public:
    static GBSNMPEncoder encoder() { return {}; }

    const platform::Data& data() const { return m_data; }
    platform::Data& mutableData() { return m_data; }

    void appendData(const platform::Data& bytes) { m_data.insert(m_data.end(), bytes.begin(), bytes.end()); }
    // Tag byte, then the length: one byte up to 127, 0x81 nn up to 255,
    // 0x82 nn nn above. Negative lengths are written as 0.
    void encodeHeaderOfType(std::uint8_t tag, std::int16_t length);
    void appendDataOfType(const platform::Data& bytes, std::uint8_t tag);

    // Dotted decimal identifier; nothing is written for an absent one.
    void encodeOIDValue(std::optional<std::string_view> oid, std::uint8_t tag);
    void encodeIntValue(std::int32_t value, std::uint8_t tag);
    // ASCII text; text that is not ASCII gives empty content.
    void encodeStringValue(std::string_view text, std::uint8_t tag);
    void encodeNulValueOfType(std::uint8_t tag);

    // The content bytes alone, shared by the encoder and its tests.
    static platform::Data integerContent(std::int32_t value);
    static platform::Data oidContent(std::string_view oid);

private:
    platform::Data m_data;
};
