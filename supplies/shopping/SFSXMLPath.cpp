#include "supplies/shopping/SFSXMLPath.h"

#include <algorithm>
#include <cctype>

std::string SFSLowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::optional<std::string> SFSXMLPath::formatName(const char* localName, const char* prefix)
{
    if (!localName)
        return std::nullopt;
    if (prefix)
        return std::string(prefix) + ":" + localName;
    return std::string(localName);
}

std::optional<std::string> SFSXMLPath::appendXMLElement(const char* localName, const char* prefix)
{
    auto name = formatName(localName, prefix);
    if (!name)
        return std::nullopt;
    m_path += '/';
    m_path += SFSLowercase(*name);
    return name;
}

std::optional<std::string> SFSXMLPath::removeXMLElement(const char* localName, const char* prefix)
{
    auto name = formatName(localName, prefix);
    if (!name)
        return std::nullopt;
    const std::string lower = SFSLowercase(*name);
    if (m_path.size() < lower.size() + 1 || m_path.compare(m_path.size() - lower.size(), lower.size(), lower) != 0)
        return std::nullopt;
    m_path.erase(m_path.size() - lower.size() - 1);
    return name;
}

bool SFSXMLPath::isEqualToString(const std::string& path) const
{
    return !m_path.empty() && SFSLowercase(m_path) == SFSLowercase(path);
}
