#pragma once
// Translates between eSCL values and the program's scan-setting values:
// file formats, colour modes, content types and input sources. One shared
// instance; its tables are fixed. Thread-safe.

#include <map>
#include <optional>
#include <string>
#include <vector>

class MPTOVAUScanCapabilitiesMatcher {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    static const MPTOVAUScanCapabilitiesMatcher& defaultMatcher();

    const Map& fileFormats() const { return m_fileFormats; }
    const Map& colorModes() const { return m_colorModes; }
    const Map& contentTypes() const { return m_contentTypes; }
    const Map& inputSourceTypes() const { return m_inputSourceTypes; }

    // Each eSCL value through the table, in order; unknown ones left out.
    static std::vector<std::string> convertTOVAValues(const std::vector<std::string>& values, const Map& map);
    std::vector<std::string> fileFormatsFromTOVAValues(const std::vector<std::string>& values) const;
    std::vector<std::string> colorModesFromTOVAValues(const std::vector<std::string>& values) const;
    std::vector<std::string> contentTypesFromTOVAValues(const std::vector<std::string>& values) const;
    std::vector<std::string> inputSourceTypesFromTOVAValues(const std::vector<std::string>& values) const;

    // The eSCL value of one program value; none when it has none.
    static std::optional<std::string> keyForValue(const std::optional<std::string>& value, const Map& map);
    std::optional<std::string> TOVAFileFormatFromValue(const std::optional<std::string>& value) const;
    std::optional<std::string> TOVAColorModeFromValue(const std::optional<std::string>& value) const;
    std::optional<std::string> TOVAContentTypeFromValue(const std::optional<std::string>& value) const;
    std::optional<std::string> TOVAInputSourceTypeFromValue(const std::optional<std::string>& value) const;

private:
    MPTOVAUScanCapabilitiesMatcher();
    Map m_fileFormats;
    Map m_colorModes;
    Map m_contentTypes;
    Map m_inputSourceTypes;
};
