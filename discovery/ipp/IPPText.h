#pragma once
// Joins texts in one allocation (also keeps GCC's -Wrestrict false alarm
// about `"literal" + std::string` away).

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string joinText(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (auto p : parts)
        size += p.size();
    std::string out;
    out.reserve(size);
    for (auto p : parts)
        out.append(p);
    return out;
}
