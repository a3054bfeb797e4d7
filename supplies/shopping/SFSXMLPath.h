#pragma once
// The shop-for-supplies reader's current element path: "/" and each open
// element's name ("prefix:local", or the local name alone), in lower case.
// Used by one thread at a time.

#include <optional>
#include <string>

class SFSXMLPath {
public:
    // The element's name as written; none without a local name.
    [[nodiscard]] static std::optional<std::string> formatName(const char* localName, const char* prefix);

    // Appends the element; returns its name as written, or none (and
    // changes nothing) without a local name.
    std::optional<std::string> appendXMLElement(const char* localName, const char* prefix);
    // The same without making the name: false without a local name.
    bool append(const char* localName, const char* prefix);
    // removeXMLElement without making the name: false (and nothing
    // changed) when the path does not end with the element.
    bool remove(const char* localName, const char* prefix);
    // Removes the element when the path ends with it (after a "/");
    // returns its name, or none and changes nothing.
    std::optional<std::string> removeXMLElement(const char* localName, const char* prefix);
    // Equal to `path` without regard to case.
    [[nodiscard]] bool isEqualToString(const std::string& path) const;
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// ASCII lower case of a text.
[[nodiscard]] std::string SFSLowercase(std::string text);
