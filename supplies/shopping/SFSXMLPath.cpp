/*
 * Keeps a slash-separated path of open element names in step with a parser, in lower case so that
 * lookups need no case folding. An element goes on through an appending method and comes off
 * through a removing one given the same name and prefix, last opened first. One pair returns the
 * name as written; the other works directly on the path string and reports just success.
 */
#include "supplies/shopping/SFSXMLPath.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string SFSLowercase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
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
    // The size test comes first, since the subtraction would wrap for a name longer than the path.
    if (m_path.size() < lower.size() + 1 || m_path.compare(m_path.size() - lower.size(), lower.size(), lower) != 0)
        return std::nullopt;
    m_path.erase(m_path.size() - lower.size() - 1);
    return name;
}

bool SFSXMLPath::isEqualToString(const std::string& path) const
{
    // An empty current path equals nothing, not even an empty argument.
    return !m_path.empty() && SFSLowercase(m_path) == SFSLowercase(path);
}

namespace sfs_xml_path {

// ASCII lower case (names are compared without regard to ASCII case).
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `text` ends with the lower-cased "prefix:local" (or "local").
bool endsWithName(const std::string& text, const char* localName, const char* prefix)
{
    const std::size_t localLength = std::strlen(localName);
    const std::size_t prefixLength = prefix ? std::strlen(prefix) + 1 : 0;
    const std::size_t length = prefixLength + localLength;
    if (text.size() < length + 1)
        return false;
    // For "/shop/b:item" and the name b:item, length is 6 and the comparison starts at 12 - 6 = 6,
    // just after the slash.
    std::size_t at = text.size() - length;
    if (prefix) {
        for (const char* c = prefix; *c; ++c)
            if (text[at++] != lower(*c))
                return false;
        if (text[at++] != ':')
            return false;
    }
    for (const char* c = localName; *c; ++c)
        if (text[at++] != lower(*c))
            return false;
    return true;
}

} // namespace sfs_xml_path

bool SFSXMLPath::append(const char* localName, const char* prefix)
{
    if (!localName)
        return false;
    const std::size_t localLength = std::strlen(localName);
    const std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    std::size_t at = m_path.size();
    // Grown before data() is taken, since resizing may move the buffer. "/shop" plus prefix b and
    // local name Item goes from 5 to 5 + 1 + 2 + 4 = 12 characters.
    m_path.resize(at + 1 + (prefix ? prefixLength + 1 : 0) + localLength);
    char* out = m_path.data();
    out[at++] = '/';
    if (prefix) {
        for (std::size_t i = 0; i < prefixLength; ++i)
            out[at++] = sfs_xml_path::lower(prefix[i]);
        out[at++] = ':';
    }
    for (std::size_t i = 0; i < localLength; ++i)
        out[at++] = sfs_xml_path::lower(localName[i]);
    return true;
}

bool SFSXMLPath::remove(const char* localName, const char* prefix)
{
    if (!localName || !sfs_xml_path::endsWithName(m_path, localName, prefix))
        return false;
    const std::size_t length = std::strlen(localName) + (prefix ? std::strlen(prefix) + 1 : 0);
    // The extra 1 takes the separator along: "/shop/b:item" is cut at 12 - 6 - 1 = 5, leaving
    // "/shop".
    m_path.erase(m_path.size() - length - 1);
    return true;
}
