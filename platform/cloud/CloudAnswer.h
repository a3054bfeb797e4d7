#pragma once
// How a cloud service's answer is read: a status of 300 or more is an HTTP
// status error with the service's error body, an answer past the bound is
// refused, an empty one reads as the null Value, the rest must be JSON
// (a top-level fragment only when allowed). The requests (CloudRequests)
// read every JSON answer so; the fuzz target reads any bytes so.
// Thread-safe: a pure function.

#include <cstddef>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::cloud {

[[nodiscard]] Result<Value> readJSONAnswer(const std::string& serviceName, int status, const Data& body,
    std::size_t maximumBytes, bool allowFragments);

} // namespace platform::cloud
