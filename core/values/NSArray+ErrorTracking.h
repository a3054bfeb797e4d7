#pragma once
// Finding an error of a given domain and code in a list of errors.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace NSArray_ErrorTracking {

// The first error with that domain and code, or null.
inline const platform::Error* errorWithErrorDomain(const std::vector<platform::Error>& errors, std::string_view domain,
    std::int64_t code)
{
    for (const auto& error : errors)
        if (error.is(domain, code))
            return &error;
    return nullptr;
}

} // namespace NSArray_ErrorTracking
