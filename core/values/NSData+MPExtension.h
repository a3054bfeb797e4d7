#pragma once
// Digests, hexadecimal forms and text-file loading for byte buffers.
// Thread-safe: functions without shared state.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace NSData_MPExtension {

// 32 lower-case hexadecimal digits; nothing for empty data.
std::optional<std::string> MD5Hash(const platform::Data& data);
// Two upper-case hexadecimal digits per byte.
std::string hexadecimalRepresentationString(const platform::Data& data);

struct TextData {
    platform::Data bytes;   // the file as it is
    std::string encoding;   // IANA name of the encoding it reads in
};
// The bytes of the file at `path` when they read as text: UTF-8 or UTF-16
// with a byte-order mark, else UTF-8, else Shift JIS, else ISO Latin 1.
// Nothing when the file cannot be read.
std::optional<TextData> initTextDataWithContentsOfURL(const std::string& path);

} // namespace NSData_MPExtension
