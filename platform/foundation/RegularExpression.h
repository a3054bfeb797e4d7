#pragma once
// A regular expression in ICU syntax (the platform's regular expressions),
// compiled once. The first match is the leftmost one the engine reports
// (alternatives tried in order, not the longest). Thread-safe: each match
// uses its own matcher.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RegularExpression {
public:
    struct Range {
        std::size_t location { 0 }; // in bytes of the UTF-8 text
        std::size_t length { 0 };
    };

    // Null when the pattern does not compile.
    static std::shared_ptr<RegularExpression> create(std::string_view pattern, bool caseInsensitive);
    ~RegularExpression();
    RegularExpression(const RegularExpression&) = delete;
    RegularExpression& operator=(const RegularExpression&) = delete;

    const std::string& pattern() const { return m_pattern; }
    // The first match in the whole text, or none.
    std::optional<Range> firstMatch(std::string_view text) const;
    // The first match and its capture groups: element 0 is the whole match,
    // element N group N (none for a group that took no part). None without a match.
    std::optional<std::vector<std::optional<Range>>> firstMatchWithGroups(std::string_view text) const;

private:
    struct Compiled;
    RegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled);

    std::string m_pattern;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace platform
