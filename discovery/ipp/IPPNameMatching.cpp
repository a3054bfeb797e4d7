/*
 * Matches a whole name against a pattern in one forward scan, returning only to the latest "*"
 * when a later character fails.
 */
#include "discovery/ipp/IPPNameMatching.h"

#include <cctype>

namespace {

bool sameLetter(char a, char b)
{
    // The casts matter because std::tolower is undefined for negative char values.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

bool ippNameMatches(std::string_view pattern, std::string_view name)
{
    // Iterative glob with one backtrack point: linear in practice.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && sameLetter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Widen the last "*" by one character and retry: "a*c" on "abcc" first ends at the
            // third letter, then the star grows to "bc".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
