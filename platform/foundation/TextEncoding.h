#pragma once
// Text in a named encoding turned into UTF-8. Thread-safe.

#include <optional>
#include <string>

#include "platform/foundation/Data.h"

namespace platform {

// `encoding` is an IANA name ("ISO-8859-1", "Shift_JIS", "UTF-16LE");
// nothing when the bytes do not read in it or the name is unknown.
[[nodiscard]] std::optional<std::string> convertToUTF8(const Data& bytes, const std::string& encoding);

} // namespace platform
