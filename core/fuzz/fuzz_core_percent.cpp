// Any bytes: percent and entity forms round-trip, decoders never misread.

#include <cstdlib>
#include <string>

#include "core/values/NSString+MPExtension.h"

using namespace NSString_MPExtension;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // The explicit length keeps NUL bytes inside the text instead of ending it at the first one.
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    auto decoded = persentDecodedString(text);
    // Compares decoded values rather than spellings: "%41" and "A" both decode to "A", so encoding
    // again need not give back the input.
    if (decoded && persentDecodedString(persentEncodedString(*decoded)) != decoded)
        std::abort();
    const std::string encoded = persentEncodedString(text);
    if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%") != std::string::npos)
        std::abort();

    if (stringByUnresolvingAllXMLEntities(stringByResolvingAllXMLEntities(text)) != text)
        std::abort();

    // Splitting at the input's own first byte makes sure the divider occurs in the text; empty
    // input falls back to a comma.
    std::string divider = size > 0 ? text.substr(0, 1) : ",";
    parseKeyValuePairs(text, divider, "=");
    parseKeyValuePairs(text, ",", "=");
    humanReadableStringFromHexadecimal(text);
    hexdecimalStringByStripHexdecimalString(text);
    isValidEmailAddress(text);
    isValidIPAddress(text);
    return 0;
}
