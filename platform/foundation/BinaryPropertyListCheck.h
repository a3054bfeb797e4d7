#pragma once
// Structural check of a binary property list ("bplist00") before it is
// handed to the parser: every offset and reference in range, no cycles, no
// nesting deeper than a limit and no more expanded nodes than a limit (a
// small file whose shared references would expand to billions of nodes).

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::detail {

// An empty text when the structure is sound, else the reason it is not.
std::string checkBinaryPropertyList(const std::uint8_t* bytes, std::size_t length, int maximumDepth,
    std::uint64_t maximumNodes);

// Nesting depth of the <array>/<dict> elements of an XML property list,
// stopping early once it passes `limit`.
int xmlPropertyListDepth(const char* text, std::size_t length, int limit);

} // namespace platform::detail
