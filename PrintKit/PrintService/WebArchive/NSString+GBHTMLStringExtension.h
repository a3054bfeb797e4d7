#pragma once
// Escaping text for XHTML and finding the URL references inside CSS text
// and raw markup. Pure functions; thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBTextRange.h"

namespace NSString_GBHTMLStringExtension {

// "&", "<", ">", "\"" and "'" each replaced once by its entity.
[[nodiscard]] std::string stringByReplacingDisallowedHTMLSymbols(std::string_view text);

// Ranges of the URLs of "@import", "background" and "background-image"
// declarations inside `range` of a CSS text (a style attribute, a rule or
// a whole sheet); inline "data:" values are left out.
[[nodiscard]] std::vector<GBTextRange> referenceURLRangesInStyle(std::string_view text, GBTextRange range);
// The same for one keyword.
[[nodiscard]] std::vector<GBTextRange> referenceURLRangesInStyleForAttribute(std::string_view text, GBTextRange range,
    std::string_view keyword);
// Ranges of the values of "src" attributes in raw markup.
[[nodiscard]] std::vector<GBTextRange> referenceURLRangesInAttributes(std::string_view text, GBTextRange range);

} // namespace NSString_GBHTMLStringExtension
