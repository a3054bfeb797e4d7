#pragma once
// A text encoding named by an IANA character-set name. Texts inside the IPP
// client are UTF-8; this converts them to and from the wire encoding.
// Thread-safe: an encoding is a name; each conversion opens its own
// converter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

class IPPTextEncoding {
public:
    enum class Kind { UTF8, ASCII, Latin1, Other };

    static IPPTextEncoding utf8() { return IPPTextEncoding(Kind::UTF8, "utf-8"); }
    static IPPTextEncoding ascii() { return IPPTextEncoding(Kind::ASCII, "us-ascii"); }
    static IPPTextEncoding latin1() { return IPPTextEncoding(Kind::Latin1, "iso-8859-1"); }
    // The encoding of an IANA character-set name, or nothing when unknown.
    static std::optional<IPPTextEncoding> fromIANAName(std::string_view name);

    Kind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }

    // UTF-8 text of the bytes; nothing when they are not valid in this encoding.
    std::optional<std::string> decode(const std::uint8_t* bytes, std::size_t length) const;
    // The bytes of UTF-8 text in this encoding; nothing when it cannot be converted.
    std::optional<platform::Data> encode(std::string_view utf8) const;

    bool operator==(const IPPTextEncoding& other) const { return m_kind == other.m_kind && m_name == other.m_name; }

private:
    IPPTextEncoding(Kind kind, std::string name) : m_kind(kind), m_name(std::move(name)) { }
    Kind m_kind;
    std::string m_name;
};

// Number of characters (code points) of UTF-8 text.
std::size_t utf8CharacterCount(std::string_view text);
