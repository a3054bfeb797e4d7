#pragma once
// Text order for people: the user's locale's collation of the case-folded
// texts (localizedCaseInsensitiveCompare:). Thread-safe: a pure function.

#include <string_view>

namespace platform {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

} // namespace platform
