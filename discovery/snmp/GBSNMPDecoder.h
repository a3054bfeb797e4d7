#pragma once
// Reads BER elements from a byte buffer with a moving read position. Every
// read is checked against the bytes left; nothing reads past the end.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class GBSNMPDecoder {
public:
    // Null for empty data.
    static std::unique_ptr<GBSNMPDecoder> decoderWithData(platform::Data data);
    explicit GBSNMPDecoder(platform::Data data) : m_data(std::move(data)) { }

    const platform::Data& data() const { return m_data; }
    std::size_t currentData() const { return m_pos; }
    void setCurrentData(std::size_t position) { m_pos = position > m_data.size() ? m_data.size() : position; }
    std::size_t endData() const { return m_data.size(); }
    std::size_t bytesLeft() const { return m_pos >= m_data.size() ? 0 : m_data.size() - m_pos; }

    // The next `count` bytes, advancing past them; null (and the read
    // position at the end) when fewer are left.
    const std::uint8_t* read(std::size_t count);
    void skipData(std::size_t count);

    // One element header. The tag is stored even when the length fails.
    bool decodeHeader(std::uint8_t& tag, std::size_t& length);

    std::optional<std::int32_t> decodeIntegerOfLength(std::size_t length);
    std::optional<std::string> decodeOIDOfLength(std::size_t length);
    std::optional<std::string> decodeStringOfLength(std::size_t length);

private:
    platform::Data m_data;
    std::size_t m_pos { 0 };
};
