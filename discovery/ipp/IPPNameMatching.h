#pragma once
// Attribute and group names are looked up by pattern: case is ignored,
// "*" stands for any run of characters and "?" for one.

#include <string_view>

bool ippNameMatches(std::string_view pattern, std::string_view name);
