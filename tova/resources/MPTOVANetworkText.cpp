/*
 * Turns the hexadecimal form of network names and pass phrases into displayable UTF-8, and text
 * back into hexadecimal.
 */
#include "tova/resources/MPTOVANetworkText.h"

#include <cstdint>

#include "core/values/NSString+MPExtension.h"
#include "discovery/bonjour/UTF8.h"

namespace MPTOVANetworkText {

std::string displayTextFromHexadecimal(std::string_view hex)
{
    std::string bytes = NSString_MPExtension::humanReadableStringFromHexadecimal(hex);
    if (isValidUTF8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        return bytes;
    // Each byte is one Latin 1 character, and those from 0x80 up take two UTF-8 bytes, hence the
    // doubled reserve: 0xE9 becomes 0xC3 0xA9.
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string hexadecimalFromText(std::string_view text)
{
    return NSString_MPExtension::hexadecimalRepresentationString(text);
}

} // namespace MPTOVANetworkText
