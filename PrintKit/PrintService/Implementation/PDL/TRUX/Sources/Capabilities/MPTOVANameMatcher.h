#pragma once
// The one table between the media size names printers report in their
// data model and the print framework's paper names. Names compare exactly.
// The shared matcher never changes after it is made, so any thread may use it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class MPTOVANameMatcher {
public:
    using Entry = std::pair<std::string, std::string>; // data-model name, paper name

    static const MPTOVANameMatcher& sharedNameMatcher();

    // Every data-model name with its paper name, in the table's order.
    const std::vector<Entry>& paperMatch() const { return m_paperMatch; }

    [[nodiscard]] std::optional<std::string> matchedPaperForTOVAPaper(std::string_view tovaPaper) const;
    // Every data-model name that maps to `paper`, in table order; empty when none.
    [[nodiscard]] std::vector<std::string> matchedTOVAPapersForPaper(std::string_view paper) const;
    // The last of those names, or nothing.
    [[nodiscard]] std::optional<std::string> matchedTOVAPaperForPaper(std::string_view paper) const;

private:
    MPTOVANameMatcher();

    std::vector<Entry> m_paperMatch;
};
