/*
 * Reads device IDs in two independent ways. deviceIDFields splits the text into a map, while
 * isValidPrinterDeviceIDString searches the unsplit text, so the order of the fields does not
 * matter to it.
 */
#include "discovery/bonjour/NSString+NSStringDeviceIDExtension.h"

#include <algorithm>
#include <cctype>

namespace NSString_NSStringDeviceIDExtension {

namespace {

bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        // std::tolower is undefined for negative values, hence the cast of bytes that may be
        // signed.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != haystack.end();
}

} // namespace

std::map<std::string, std::string, std::less<>> deviceIDFields(std::string_view deviceID)
{
    std::map<std::string, std::string, std::less<>> fields;
    std::size_t start = 0;
    // After a closing ";" `start` equals the size, and one more pass sees an empty piece, which
    // has no colon and is dropped.
    while (start <= deviceID.size()) {
        auto end = deviceID.find(';', start);
        if (end == std::string_view::npos)
            end = deviceID.size();
        const std::string_view piece = deviceID.substr(start, end - start);
        const auto colon = piece.find(':');
        // Rejects a second colon, so "URL:a:b" is left out whole, not cut at the first one.
        if (colon != std::string_view::npos && piece.find(':', colon + 1) == std::string_view::npos)
            fields.insert_or_assign(std::string(piece.substr(0, colon)), std::string(piece.substr(colon + 1)));
        start = end + 1;
    }
    return fields;
}

bool isValidPrinterDeviceIDString(std::string_view deviceID)
{
    const bool maker = containsIgnoringCase(deviceID, "MFG:VQ") || containsIgnoringCase(deviceID, "MFG:Marsden-Quilter")
        || containsIgnoringCase(deviceID, "MFG:Marsden Quilter");
    return maker && containsIgnoringCase(deviceID, "CLS:PRINTER");
}

} // namespace NSString_NSStringDeviceIDExtension
