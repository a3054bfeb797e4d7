/*
 * Answers UNLOCK by finding the item the URL names, turning down a token that differs from the one
 * held, and releasing the lock: 404 without an item, 204 once unlocked, 424 otherwise.
 */
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPUnlockHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    if (!item) {
        setStatus(response, 404);
        return;
    }
    const auto requested = MPHTTPRequestDAVUtils::requestLockToken(request);
    const auto held = item->lockToken();
    if (requested && held && *requested != *held) {
        setStatus(response, 424);
        return;
    }
    setStatus(response, item->unlock() ? 204 : 424);
}
