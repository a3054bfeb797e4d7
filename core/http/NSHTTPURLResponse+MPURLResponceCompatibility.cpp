/*
 * Chooses the object that records an answer and lets callers handle every kind of record through
 * the same functions. The readers and appendData() find out by dynamic_cast what a record
 * supports, so a record without the needed interface gives a neutral result, not an error.
 */
#include "core/http/NSHTTPURLResponse+MPURLResponceCompatibility.h"

#include "core/http/GBHTTPResponse.h"

namespace NSHTTPURLResponse_MPURLResponceCompatibility {

std::shared_ptr<platform::URLResponse> responseWithOriginalResponse(const platform::ClassObject& recordClass,
    std::shared_ptr<platform::URLResponse> response)
{
    if (!recordClass.isSubclassOf(GBHTTPResponse::staticClass()))
        return response;
    // The class is known only at run time, so the new object is cast and checked. `response` is
    // moved only after that check, which keeps it intact for the fallback return.
    auto record = std::dynamic_pointer_cast<GBHTTPResponse>(recordClass.instantiate());
    if (!record)
        return response;
    record->initWithOriginalResponse(std::move(response));
    return record;
}

std::optional<platform::Data> body(const platform::URLResponse& record)
{
    if (auto* own = dynamic_cast<const IMPURLResponse*>(&record))
        return own->body();
    return std::nullopt;
}

void appendData(platform::URLResponse& record, const std::optional<platform::Data>& chunk)
{
    if (auto* own = dynamic_cast<IMPURLResponse*>(&record))
        own->appendData(chunk);
}

int statusCode(const platform::URLResponse& record)
{
    if (auto* http = dynamic_cast<const platform::HTTPURLResponse*>(&record))
        return http->statusCode();
    return 0;
}

} // namespace NSHTTPURLResponse_MPURLResponceCompatibility
