#pragma once
// A document of `depth` nested empty elements, for the nesting limit
// (test helper).

#include <cstddef>
#include <string>

inline std::string nestedXML(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "<d>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</d>";
    return text;
}
