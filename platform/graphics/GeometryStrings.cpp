#include "platform/graphics/GeometryStrings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>

namespace platform {

namespace geometry_strings_detail {

// Up to N numbers of the text, each after braces, commas and spaces; the
// first thing that is not a number ends the reading.
template <std::size_t N>
std::array<double, N> numbers(std::string_view text)
{
    std::array<double, N> values {};
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        while (at < text.size() && (text[at] == '{' || text[at] == '}' || text[at] == ','
                                    || std::isspace(static_cast<unsigned char>(text[at]))))
            ++at;
        double value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc())
            break;
        values[i] = value;
        at = static_cast<std::size_t>(end - text.data());
    }
    return values;
}

} // namespace geometry_strings_detail

Point pointFromString(std::string_view text)
{
    const auto v = geometry_strings_detail::numbers<2>(text);
    return { v[0], v[1] };
}

Size sizeFromString(std::string_view text)
{
    const auto v = geometry_strings_detail::numbers<2>(text);
    return { v[0], v[1] };
}

Rect rectFromString(std::string_view text)
{
    const auto v = geometry_strings_detail::numbers<4>(text);
    return { v[0], v[1], v[2], v[3] };
}

} // namespace platform
