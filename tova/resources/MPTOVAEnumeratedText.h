#pragma once
// Enumerated texts of the data model and the small integers they stand for.
// A table is a fixed list of (text, number) rows; a missing or unknown text
// reads as the fallback (usually the table's first value), and a number no
// row carries has no text, so its element is left out when written.
// Pure functions over constant tables; safe from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct MPTOVAEnumeratedTextRow {
    std::string_view text;
    std::int64_t value;
};

namespace MPTOVAEnumeratedText {

inline std::int64_t valueForText(std::span<const MPTOVAEnumeratedTextRow> table,
    const std::optional<std::string>& text, std::int64_t fallback)
{
    if (text)
        for (const auto& row : table)
            if (row.text == *text)
                return row.value;
    return fallback;
}

inline std::optional<std::string_view> textForValue(std::span<const MPTOVAEnumeratedTextRow> table,
    std::int64_t value)
{
    for (const auto& row : table)
        if (row.value == value)
            return row.text;
    return std::nullopt;
}

} // namespace MPTOVAEnumeratedText
