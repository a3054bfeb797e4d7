#pragma once
// What the queued URL session asks of every request it runs: the response
// record class to build for the answer, and the URL the caller asked for.
// A plain platform::URLRequest answers through
// NSURLRequest_MPRequestCompatibility (the platform's response, no body);
// GBHTTPRequest and its subclasses implement this interface themselves.
// Asked on the thread the session delivers on.

#include <optional>

#include "platform/foundation/URL.h"

#include "platform/foundation/ClassObject.h"

class IMPURLRequest {
public:
    virtual ~IMPURLRequest() = default;
    // The response record class for this request's answer: HTTPURLResponse
    // or a subclass of GBHTTPResponse.
    virtual const platform::ClassObject& prefferedResponseClass() const = 0;
    // The URL the caller asked for, unchanged by redirections.
    virtual std::optional<platform::URL> requestedURL() const = 0;
};
