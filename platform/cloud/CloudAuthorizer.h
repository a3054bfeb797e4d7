#pragma once
// What signs a cloud request for the signed-in account: OAuth 2 bearer
// tokens (OAuth2Client) or a service's own scheme (Evernote's OAuth 1.0
// token). The request helper (CloudRequests) asks it to sign each request
// and, on a 401 answer, to refresh once before the request is sent again.
// Lives on the thread of the requests that use it.

#include <functional>

#include "platform/foundation/Status.h"

namespace platform {
class URLRequest;
}

namespace platform::cloud {

class CloudAuthorizer {
public:
    virtual ~CloudAuthorizer() = default;
    // Before each request is signed: makes the credentials current (an
    // expired token refreshed first); an error fails the request with it.
    // By default ready at once.
    virtual void prepare(std::function<void(const Status&)> completion) { completion({}); }
    // Adds the account's credentials ("Authorization") to the request.
    virtual void authorize(URLRequest& request) = 0;
    // Whether refreshAfterUnauthorized can help.
    [[nodiscard]] virtual bool canRefresh() const { return false; }
    // After a 401: new credentials, then the completion (an error: the
    // request fails with its 401).
    virtual void refreshAfterUnauthorized(std::function<void(const Status&)> completion);
};

} // namespace platform::cloud
