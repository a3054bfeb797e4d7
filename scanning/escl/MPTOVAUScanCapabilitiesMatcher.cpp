/*
 * Translates scan-setting words between their eSCL spelling and the program's own, with one table
 * per kind of setting. The tables are keyed by the eSCL text, so reading a device's list is a
 * lookup by key, while writing a setting searches the values and returns the key. The per-kind
 * methods just pick a table and pass it to one of the two static helpers. Nothing changes a table
 * after construction, so calls need no particular order.
 */
#include "scanning/escl/MPTOVAUScanCapabilitiesMatcher.h"

const MPTOVAUScanCapabilitiesMatcher& MPTOVAUScanCapabilitiesMatcher::defaultMatcher()
{
    static const MPTOVAUScanCapabilitiesMatcher matcher;
    return matcher;
}

// Keep the right-hand words distinct within a table, because the reverse lookup can return just
// one key for a word.
MPTOVAUScanCapabilitiesMatcher::MPTOVAUScanCapabilitiesMatcher()
    : m_fileFormats { { "image/jpeg", "Jpeg" }, { "application/pdf", "Pdf" }, { "application/octet-stream", "Raw" } }
    , m_colorModes { { "BlackAndWhite1", "K" }, { "Grayscale8", "Gray" }, { "RGB24", "Color" } }
    , m_contentTypes { { "Text", "Document" }, { "Photo", "Photo" } }
    , m_inputSourceTypes { { "Platen", "Platen" }, { "Feeder", "Adf" }, { "Camera", "Camera" } }
{
}

std::vector<std::string> MPTOVAUScanCapabilitiesMatcher::convertTOVAValues(const std::vector<std::string>& values, const Map& map)
{
    std::vector<std::string> converted;
    for (const auto& value : values) {
        auto found = map.find(value);
        // The result can be shorter than the input, so positions do not line up: { "Unknown",
        // "RGB24" } gives { "Color" }.
        if (found != map.end())
            converted.push_back(found->second);
    }
    return converted;
}

std::vector<std::string> MPTOVAUScanCapabilitiesMatcher::fileFormatsFromTOVAValues(const std::vector<std::string>& values) const
{
    return convertTOVAValues(values, m_fileFormats);
}

std::vector<std::string> MPTOVAUScanCapabilitiesMatcher::colorModesFromTOVAValues(const std::vector<std::string>& values) const
{
    return convertTOVAValues(values, m_colorModes);
}

std::vector<std::string> MPTOVAUScanCapabilitiesMatcher::contentTypesFromTOVAValues(const std::vector<std::string>& values) const
{
    return convertTOVAValues(values, m_contentTypes);
}

std::vector<std::string> MPTOVAUScanCapabilitiesMatcher::inputSourceTypesFromTOVAValues(const std::vector<std::string>& values) const
{
    return convertTOVAValues(values, m_inputSourceTypes);
}

std::optional<std::string> MPTOVAUScanCapabilitiesMatcher::keyForValue(const std::optional<std::string>& value, const Map& map)
{
    if (!value)
        return std::nullopt;
    // The loop runs to the end; if two keys shared a value, the last in key order would win.
    std::optional<std::string> key;
    for (const auto& [eSCL, program] : map)
        if (program == *value)
            key = eSCL;
    return key;
}

std::optional<std::string> MPTOVAUScanCapabilitiesMatcher::TOVAFileFormatFromValue(const std::optional<std::string>& value) const
{
    return keyForValue(value, m_fileFormats);
}

std::optional<std::string> MPTOVAUScanCapabilitiesMatcher::TOVAColorModeFromValue(const std::optional<std::string>& value) const
{
    return keyForValue(value, m_colorModes);
}

std::optional<std::string> MPTOVAUScanCapabilitiesMatcher::TOVAContentTypeFromValue(const std::optional<std::string>& value) const
{
    return keyForValue(value, m_contentTypes);
}

std::optional<std::string> MPTOVAUScanCapabilitiesMatcher::TOVAInputSourceTypeFromValue(const std::optional<std::string>& value) const
{
    return keyForValue(value, m_inputSourceTypes);
}
