#pragma once
// The pieces every wrapper's description starts with: its class name and
// address, and the YES/NO of its flags.

#include <cstdio>
#include <string>

namespace gbbn_description {

inline std::string header(const char* className, const void* object)
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", object);
    return std::string(className) + " <" + address + ">";
}

inline const char* yesNo(bool value) { return value ? "YES" : "NO"; }

} // namespace gbbn_description
