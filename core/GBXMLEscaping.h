#pragma once
// What the XML writer puts around names and values so that everything it
// writes is well-formed, whatever the values hold.

#include <string>
#include <string_view>

namespace GBXMLEscaping {

// Appends `text` with the five predefined entities escaped. In attribute
// values, tab, line feed and carriage return are written as character
// references so that they survive attribute-value normalisation; in text,
// the carriage return is. Characters XML cannot carry (most control
// characters, bytes that are not UTF-8) become U+FFFD.
// Processing-instruction data is written without entities (it has none).
enum class Context { Text, Attribute, ProcessingInstruction };
void appendEscaped(std::string& out, std::string_view text, Context context);

// A qualified name (prefix:local or local) that XML accepts.
bool isValidQName(std::string_view name);
// A name without colon.
bool isValidNCName(std::string_view name);

} // namespace GBXMLEscaping
