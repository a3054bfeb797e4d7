#pragma once
// What the queued URL session asks of a response record: the body it keeps
// (if it keeps one) and a place to put each chunk as it arrives.
// GBHTTPResponse implements it; the platform's own HTTPURLResponse, used
// as the record of a plain request, keeps no body
// (NSHTTPURLResponse_MPURLResponceCompatibility).
// Called on the thread the session delivers on.

#include <optional>

#include "platform/foundation/Data.h"

class IMPURLResponse {
public:
    virtual ~IMPURLResponse() = default;
    // The body collected so far; nothing when the record keeps no body.
    virtual std::optional<platform::Data> body() const = 0;
    // Adds a chunk of the body; nothing for a missing chunk.
    virtual void appendData(const std::optional<platform::Data>& chunk) = 0;
};
