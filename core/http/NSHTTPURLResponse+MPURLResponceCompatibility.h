#pragma once
// Response records as the queued session sees them: a record is either the
// platform's HTTPURLResponse itself (no body kept; the task's delegate
// collects the chunks) or a GBHTTPResponse of the class a request chose.

#include <memory>
#include <optional>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Data.h"
#include "platform/net/URLResponse.h"

namespace NSHTTPURLResponse_MPURLResponceCompatibility {

// A record of class `recordClass` for the platform's answer: a new object
// of that class when it is GBHTTPResponse or a subclass, else the given
// response itself.
std::shared_ptr<platform::URLResponse> responseWithOriginalResponse(const platform::ClassObject& recordClass,
    std::shared_ptr<platform::URLResponse> response);

// The body a record keeps; nothing for the platform's own response.
std::optional<platform::Data> body(const platform::URLResponse& record);
// Adds a chunk to a record that keeps a body; nothing for the platform's own.
void appendData(platform::URLResponse& record, const std::optional<platform::Data>& chunk);

// The status code of an HTTP record, 0 for any other.
int statusCode(const platform::URLResponse& record);

} // namespace NSHTTPURLResponse_MPURLResponceCompatibility
