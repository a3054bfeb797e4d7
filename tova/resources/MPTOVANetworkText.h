#pragma once
// Network names and pass phrases travel as hexadecimal text of their bytes;
// these give the text shown to a person and the form sent to the printer.
// Pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace MPTOVANetworkText {

// The bytes read as UTF-8; bytes that are not UTF-8 (a name set by an older
// device in a single-byte character set) read as ISO Latin 1, so the result
// is always well-formed UTF-8.
std::string displayTextFromHexadecimal(std::string_view hex);
// Two upper-case hexadecimal digits per UTF-8 byte of the text.
std::string hexadecimalFromText(std::string_view text);

} // namespace MPTOVANetworkText
