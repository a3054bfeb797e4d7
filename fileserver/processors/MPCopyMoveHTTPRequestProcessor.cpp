/*
 * Answers COPY and MOVE by resolving the source from the request path and the target from
 * "Destination", then letting the target's folder do the work. The checks run from source to
 * target, and each failure sets its status and returns. The tree is therefore touched only after
 * they have all passed.
 */
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"
#include "platform/net/HTTPMessage.h"

void MPCopyMoveHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto sourceNames = requestNames(request);
    const auto source = sourceNames ? itemForNames(*sourceNames) : nullptr;
    if (!source) {
        setStatus(response, 404);
        return;
    }
    const bool isMove = request.method() == "MOVE";
    if (sourceNames->empty()) {
        // The shared root itself goes nowhere.
        setStatus(response, 403);
        return;
    }
    if (isMove && (!passesConditions(response, request, *source, true) || !passesMemberLocks(response, request, *source)))
        return;
    // A copy leaves the source as it is, so a lock on it is no obstacle: Locked is let through and
    // only a failed "If" stops the request.
    if (!isMove && MPHTTPRequestDAVUtils::evaluateRequestConditions(request, *source, true)
            == MPHTTPRequestDAVUtils::ConditionResult::PreconditionFailed) {
        setStatus(response, 412);
        return;
    }
    if (isMove && !source->isEditable()) {
        const bool webFolders = request.headerField("User-Agent") == "Microsoft Data Access Internet Publishing Provider DAV";
        setStatus(response, webFolders ? 423 : 403);
        return;
    }
    const auto destination = MPHTTPRequestDAVUtils::destinationPath(request.headerField("Destination"));
    if (!destination) {
        setStatus(response, 404);
        return;
    }
    const auto names = MPHTTPRequestDAVUtils::pathNames(*destination);
    if (!names || names->empty() || *names == *sourceNames) {
        setStatus(response, 403);
        return;
    }
    const auto folder = enclosingFolderForNames(*names);
    if (!folder) {
        setStatus(response, 404);
        return;
    }
    const std::string& newName = names->back();
    if (isUnlistedEntry(*folder, newName)) {
        setStatus(response, 403);
        return;
    }
    const auto existing = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithName(newName));
    // Without the field the text is empty, which is not "F", so replacing is allowed by default.
    std::string overwrite = request.headerField("Overwrite").value_or("");
    const bool mayOverwrite = !platform::equalIgnoringASCIICase(overwrite, "F");
    if (existing && !mayOverwrite) {
        setStatus(response, 412);
        return;
    }
    // An existing target is checked itself, along with its members; a new name is checked against
    // the folder's lock, with the name added to the path.
    if (existing ? !passesConditions(response, request, *existing, false) || !passesMemberLocks(response, request, *existing)
                 : !passesConditions(response, request, *folder, false, newName))
        return;
    if (!folder->copyItem(source, newName, isMove)) {
        setStatus(response, 403);
        return;
    }
    // `existing` was looked up before the copy, so it still tells a replaced target (204) from a
    // new one (201).
    setStatus(response, existing ? 204 : 201);
}
