/*
 * Turns sizes and points into brace text and back. Writing goes through number for each component,
 * and reading goes through pairFromString, which yields a pair that the callers relabel as width
 * and height or as x and y.
 */
#include "scanning/MPScanGeometry.h"

#include <charconv>
#include <cstdio>

namespace MPScanGeometry {

namespace scan_geometry_detail {

// Uses the shortest text that reads back as the same double, so 300 gives "300" and 20.5 gives
// "20.5".
std::string number(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

std::pair<double, double> pairFromString(std::string_view text)
{
    double first = 0;
    double second = 0;
    std::string copy(text);
    // sscanf needs a terminated string, which a view does not promise, hence the copy. Text with
    // one readable number, such as "{300", gives zero for both.
    if (std::sscanf(copy.c_str(), " {%lf , %lf }", &first, &second) != 2)
        return { 0, 0 };
    return { first, second };
}

} // namespace scan_geometry_detail

std::string stringFromSize(platform::Size size)
{
    // Appended piece by piece: GCC 12's -Wrestrict misreads "{" + string at -O3.
    std::string text = "{";
    text += scan_geometry_detail::number(size.width);
    text += ", ";
    text += scan_geometry_detail::number(size.height);
    return text + "}";
}

std::string stringFromPoint(platform::Point point)
{
    std::string text = "{";
    text += scan_geometry_detail::number(point.x);
    text += ", ";
    text += scan_geometry_detail::number(point.y);
    return text + "}";
}

platform::Size sizeFromString(std::string_view text)
{
    auto [width, height] = scan_geometry_detail::pairFromString(text);
    return { width, height };
}

platform::Point pointFromString(std::string_view text)
{
    auto [x, y] = scan_geometry_detail::pairFromString(text);
    return { x, y };
}

platform::Size sizeFromValue(const platform::Value& value)
{
    const std::string* text = value.asString();
    return text ? sizeFromString(*text) : platform::Size {};
}

} // namespace MPScanGeometry
