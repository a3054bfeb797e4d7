/*
 * Deletes the item through its parent folder once conditions, member locks and editability have
 * been checked, in that order.
 */
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPDeleteHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    // An item without a parent folder cannot be deleted this way and is answered like a missing
    // one.
    const auto parent = item ? std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(item->parent()) : nullptr;
    if (!item || !parent) {
        setStatus(response, 404);
        return;
    }
    if (!passesConditions(response, request, *item, true) || !passesMemberLocks(response, request, *item))
        return;
    if (!item->isEditable()) {
        setStatus(response, 403);
        return;
    }
    setStatus(response, parent->deleteChild(item) ? 204 : 500);
}
