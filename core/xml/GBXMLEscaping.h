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

// UTF-8 made only of characters XML can carry.
bool isValidText(std::string_view text);

// A name XML accepts (colons allowed anywhere, as the namespace-unaware
// reader reads names).
bool isValidName(std::string_view name);
// A name without colon (processing-instruction targets).
bool isValidNCName(std::string_view name);

} // namespace GBXMLEscaping
