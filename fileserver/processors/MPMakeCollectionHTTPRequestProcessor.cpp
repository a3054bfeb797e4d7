/*
 * Makes a folder under the last name of the request path. The checks run from the path to the
 * enclosing folder, then to the name and what holds it, and the request's lock conditions come
 * last before anything is made.
 */
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPMakeCollectionHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto names = requestNames(request);
    if (!names || names->empty()) {
        setStatus(response, 403);
        return;
    }
    const auto folder = enclosingFolderForNames(*names);
    if (!folder) {
        // Clients make the missing folders above and try again on this answer.
        setStatus(response, 409);
        return;
    }
    if (isUnlistedEntry(*folder, names->back())) {
        setStatus(response, 403);
        return;
    }
    const auto existing = folder->childWithName(names->back());
    if (existing && !existing->container()) {
        // A file holds the name.
        setStatus(response, 405);
        return;
    }
    // The folder does not exist yet, so the conditions are evaluated on the enclosing folder
    // together with the new name.
    if (!passesConditions(response, request, *folder, true, names->back()))
        return;
    if (!folder->createSubcontainerWithPreferredName(names->back())) {
        setStatus(response, 404);
        return;
    }
    // Counted only once the folder has been made, so refused requests do not show.
    MPWebDAVAnalytics::countTransferedFolder();
    setStatus(response, 201);
}
