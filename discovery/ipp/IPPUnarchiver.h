#pragma once
// Reads IPP messages in the binary form. Every read is exact: a short read,
// a negative block length or a bad value field raises IPPDecodingError,
// which the message decoder catches so that the whole message is refused.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "discovery/ipp/IPPBytesReader.h"
#include "discovery/ipp/IPPTextEncoding.h"

class IPPValue;
class IPPAttribute;
class IPPAttributeGroup;

// Internal to the decoder: never leaves the library.
class IPPDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IPPUnarchiver {
public:
    // Collections nested deeper than this refuse the message.
    static constexpr int kMaximumCollectionDepth = 32;

    explicit IPPUnarchiver(std::unique_ptr<IPPBytesReader> reader) : m_reader(std::move(reader)) { }
    // Null when the reader is null.
    static std::unique_ptr<IPPUnarchiver> withBytesReader(std::unique_ptr<IPPBytesReader> reader);
    static std::unique_ptr<IPPUnarchiver> forReadingWithData(platform::Data data);
    static std::unique_ptr<IPPUnarchiver> forReadingWithFileHandle(int fd);

    int currentTag() const { return m_currentTag; }
    const IPPTextEncoding& naturalLanguageEncoding() const { return m_naturalLanguage; }
    void setNaturalLanguageEncoding(IPPTextEncoding encoding) { m_naturalLanguage = std::move(encoding); }
    void installCharsetArrived(std::string_view charset);

    // Exactly `length` bytes, valid until the next read.
    const std::uint8_t* readData(std::size_t length);
    std::uint8_t decodeByte() { return *readData(1); }
    std::int16_t decodeInt16();
    std::int32_t decodeInt32();
    // A block with a 16-bit length; null for length 0.
    const std::uint8_t* decodeBytes(std::size_t& length);
    std::optional<std::string> decodeStringUsingEncoding(const IPPTextEncoding& encoding);
    std::optional<std::string> decodeASCIIString() { return decodeStringUsingEncoding(IPPTextEncoding::ascii()); }
    std::optional<std::string> decodeOctetString() { return decodeStringUsingEncoding(IPPTextEncoding::utf8()); }
    // The empty string instead of nothing.
    std::string decodeNaturalLanguageString();
    int decodeIPPTag();

    std::shared_ptr<const IPPValue> decodeIPPValue();
    std::shared_ptr<IPPAttribute> decodeIPPAttribute();
    // The groups up to the end-of-attributes tag; nothing on any error.
    std::optional<std::vector<std::shared_ptr<IPPAttributeGroup>>> decodeIPPGroups();
    bool isAtEnd() const { return m_currentTag == 0x03; }

    // Collection nesting, kept by the collection decoder.
    void enterCollection();
    void leaveCollection() { --m_depth; }

private:
    std::vector<std::shared_ptr<IPPAttributeGroup>> decodeGroupsOrRaise();

    std::unique_ptr<IPPBytesReader> m_reader;
    std::vector<std::uint8_t> m_block;
    int m_currentTag { 0 };
    int m_depth { 0 };
    IPPTextEncoding m_naturalLanguage { IPPTextEncoding::utf8() };
};
