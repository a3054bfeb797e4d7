#pragma once
// A stretch of a text: a location and a length, counted in bytes of the
// UTF-8 text it belongs to. The not-found location means no range. Ranges
// order by location, then length, so they can key a map. A value type.

#include <cstddef>
#include <limits>

struct GBTextRange {
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

    std::size_t location { kNotFound };
    std::size_t length { 0 };

    [[nodiscard]] bool isNotFound() const { return location == kNotFound; }
    [[nodiscard]] std::size_t end() const { return location + length; }
    friend bool operator==(const GBTextRange&, const GBTextRange&) = default;
    friend bool operator<(const GBTextRange& a, const GBTextRange& b)
    {
        return a.location != b.location ? a.location < b.location : a.length < b.length;
    }
};
