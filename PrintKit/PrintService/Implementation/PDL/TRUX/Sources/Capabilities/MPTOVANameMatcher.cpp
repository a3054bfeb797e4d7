/*
 * Translates media size names to paper names and back by scanning one small table in order.
 * Several data-model names can share a paper, so the reverse lookup collects them all, and the
 * single-name form takes the last of that list.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/MPTOVANameMatcher.h"

const MPTOVANameMatcher& MPTOVANameMatcher::sharedNameMatcher()
{
    // A function-local static: made once even when two threads ask first.
    static const MPTOVANameMatcher matcher;
    return matcher;
}

// Row order matters: the last row of a paper is its single reverse answer. As listed, "na-letter"
// gives back "letter" and "unknown" gives back "any"; a row added after those would change the
// answer.
MPTOVANameMatcher::MPTOVANameMatcher()
    : m_paperMatch {
        { "na-letter", "na-letter" },
        { "na_letter_8.5x11in", "na-letter" },
        { "letter", "na-letter" },
        { "a4", "iso-a4" },
        { "iso-a4", "iso-a4" },
        { "iso_a4_210x297mm", "iso-a4" },
        { "legal", "na-legal" },
        { "na-legal", "na-legal" },
        { "na_legal_8.5x14in", "na-legal" },
        { "na_index-4x6_4x6in", "photo-4x6-10x15" },
        { "index-4x6", "photo-4x6-10x15" },
        { "5x7", "photo-5x7-13x18" },
        { "na_5x7_5x7in", "photo-5x7-13x18" },
        { "om_photo_89x127mm", "photo-l-35x5" },
        { "unknown", "unknown" },
        { "any", "unknown" },
    }
{
}

std::optional<std::string> MPTOVANameMatcher::matchedPaperForTOVAPaper(std::string_view tovaPaper) const
{
    for (const auto& [tova, paper] : m_paperMatch) {
        // Each data-model name is listed once, so the first match is the only one.
        if (tova == tovaPaper)
            return paper;
    }
    return std::nullopt;
}

std::vector<std::string> MPTOVANameMatcher::matchedTOVAPapersForPaper(std::string_view paper) const
{
    std::vector<std::string> names;
    for (const auto& [tova, matched] : m_paperMatch) {
        if (matched == paper)
            names.push_back(tova);
    }
    return names;
}

std::optional<std::string> MPTOVANameMatcher::matchedTOVAPaperForPaper(std::string_view paper) const
{
    auto names = matchedTOVAPapersForPaper(paper);
    if (names.empty())
        return std::nullopt;
    return names.back();
}
