#pragma once
// The string vocabulary every subsystem shares: the document-type table,
// escaping of the five predefined XML entities, percent encoding, UUIDs and
// nonces, MD5 digests, key=value lists, e-mail and IP address checks and
// hexadecimal conversions. Strings are UTF-8.
// Thread-safe: functions without shared state.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"

// The kind of a file or MIME type.
using MPDocumentType = unsigned;
inline constexpr MPDocumentType MPDocumentTypeUnknown = 0;
inline constexpr MPDocumentType MPDocumentTypeImage = 1;
inline constexpr MPDocumentType MPDocumentTypePDF = 2;
inline constexpr MPDocumentType MPDocumentTypeWebPage = 3;
inline constexpr MPDocumentType MPDocumentTypeWordProcessing = 4;
inline constexpr MPDocumentType MPDocumentTypeSpreadsheet = 5;
inline constexpr MPDocumentType MPDocumentTypePresentation = 6;
inline constexpr MPDocumentType MPDocumentTypePlainText = 9;

namespace NSString_MPExtension {

struct DocumentTypeRow {
    std::string_view MIMEType;
    std::string_view pathExtension; // lower case, no dot
    MPDocumentType type;
};

// The document-type table, in its fixed order; where a key has several rows
// the last one wins.
const std::vector<DocumentTypeRow>& documentTypeMap();

// 36 upper-case hexadecimal characters in 8-4-4-4-12 groups.
std::string generateUUID();
// A fresh UUID in lower case with its hyphens replaced by "a".
std::string generateNonce();

// Dates with a caller's pattern ("yyyy-MM-dd HH.mm"), in the local zone.
std::optional<platform::Date> dateWithFormat(std::string_view text, std::string_view format);
std::string stringByAppendingDate(std::string_view text, platform::Date date, std::string_view format);

// Percent-encodes every UTF-8 byte except letters, digits, "-", ".", "_", "~".
std::string persentEncodedString(std::string_view text);
// Nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> persentDecodedString(std::string_view text);

// Character → entity for "<", "&", ">", the double quote and the apostrophe.
const std::map<char, std::string_view>& predefinedEntityReferences();
std::string stringByResolvingXMLEntities(std::string_view text, std::string_view characters);
std::string stringByResolvingAllXMLEntities(std::string_view text);
std::string stringByUnresolvingXMLEntities(std::string_view text, std::string_view characters);
std::string stringByUnresolvingAllXMLEntities(std::string_view text);

// Replaces each code point for which `replacement` answers a string.
// Invalid UTF-8 bytes are passed to the function one at a time.
std::string stringByReplacingCharactersUsingFunction(std::string_view text,
    const std::function<std::optional<std::string>(char32_t)>& replacement);

// 32 lower-case hexadecimal digits; nothing for an empty string.
std::optional<std::string> MD5Hash(std::string_view text);

// "a=1, b=\"x,y\"" → {a: 1, b: x,y}. Dividers inside double quotes do not
// split. Nothing when the divider or separator is empty or the text is
// shorter than the separator.
std::optional<std::map<std::string, std::string>> parseKeyValuePairs(std::string_view text,
    std::string_view divider, std::string_view separator);

bool isValidEmailAddress(std::string_view text);
bool isValidIPAddress(std::string_view text);

std::string hexadecimalRepresentationString(std::string_view text);
// Pairs of hexadecimal digits → bytes; a last odd digit is ignored.
std::string humanReadableStringFromHexadecimal(std::string_view hex);
// Drops trailing "20" pairs (encoded spaces) from even-length hexadecimal text.
std::string hexdecimalStringByStripHexdecimalString(std::string_view hex);

enum CompareOptions : unsigned {
    kCaseInsensitiveSearch = 1,
    kBackwardsSearch = 4,
    kAnchoredSearch = 8,
};
bool containsSubstring(std::string_view text, std::string_view part, unsigned options = 0);

// The text after the last dot of the last path component, or empty.
std::string_view pathExtension(std::string_view path);

// A localised format with its arguments, already written as text, put in
// place: "%N$d", "%N$D", "%N$@" and "%N$s" take the N-th argument, a lone
// "%d" or "%@" the first, and "%%" is a percent sign. A value is never read
// again as a format.
std::string stringWithPositionalArguments(std::string_view format, const std::vector<std::string>& arguments);

} // namespace NSString_MPExtension
