#pragma once
// The process-wide list of requests in flight through the queued URL
// session, so that a URL protocol serving a request inside the process
// (the virtual printer) can find the caller's request with its body.

#include <memory>
#include <string_view>

#include "platform/net/URLRequest.h"

namespace NSURLProtocol_CurrentRequestSaving {

// Appends the request unless an equal one is listed; null is ignored.
void addOriginalRequest(const std::shared_ptr<platform::URLRequest>& request);
// Removes the equal request when it is listed.
void removeOriginalRequest(const std::shared_ptr<platform::URLRequest>& request);
// The first listed request with that URL text and method, or null.
std::shared_ptr<platform::URLRequest> originalRequest(std::string_view url, std::string_view method);

} // namespace NSURLProtocol_CurrentRequestSaving
