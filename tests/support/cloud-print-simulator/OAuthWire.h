#pragma once
// What the simulators of the maker's services read and write on the wire:
// RFC 3986 percent-encoding, query and form pairs, and the parameters of an
// OAuth 1.0 "Authorization" header (RFC 5849 section 3.5.1). Written here
// apart from the program's own code, so the tests check it against another
// reading. Thread-safe: functions only.

#include <map>
#include <optional>
#include <string>

namespace testsupport::oauth_wire {
// Letters, digits and "-._~" stay; every other byte becomes %XX.
std::string percentEncoded(const std::string& text);
// None for a malformed escape.
std::optional<std::string> percentDecoded(const std::string& text);
// name=value pairs joined by "&", values decoded ("+" is a space in forms);
// pieces without exactly one "=" or with a bad escape are left out.
std::map<std::string, std::string> queryItems(const std::string& query, bool plusIsSpace = false);
// The decoded parameters of an "OAuth ..." header; none when it is not one.
std::optional<std::map<std::string, std::string>> oauthParameters(const std::string& header);
} // namespace testsupport::oauth_wire
