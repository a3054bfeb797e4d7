/*
 * Stores uploaded files in two steps that share state keyed by the request's address.
 * URLForRequestBody runs before the body is received: it checks the target, makes the file if
 * needed, marks it as updating and names where the body goes, or sends the body to the null
 * device. fillResponse then answers, either for the finished upload or by running the checks again
 * to find the status of a refusal. cleanupAfterRequestProcessing releases whatever is still
 * recorded for the request.
 */
#include <cerrno>

#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace put_processor_detail {

const platform::URL& discardURL()
{
    static const platform::URL url = platform::URL::fileURLWithPath("/dev/null");
    return url;
}

// Returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The answer to a file the file system would not make: the name or the
// place is refused (the client's to change), the disk is full, or else
// something went wrong here.
int statusForCreationError(int error)
{
    // A full disk or used-up quota is 507 (Insufficient Storage), apart from the refusals a client
    // can avoid by choosing another name or place.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return 507;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
        return 403;
    default:
        return 500;
    }
}

} // namespace put_processor_detail

// Tells a request that only makes an empty file from one that brings a body. Content-Length
// decides when present: " 0 " is a creation, "12" is not. Without it, only chunked coding
// announces a body.
bool MPPutHTTPRequestProcessor::isCreationRequest(const MPHTTPServerRequest& request)
{
    if (const auto length = request.headerField("Content-Length"))
        return put_processor_detail::trimmed(*length) == "0";
    const auto coding = request.headerField("Transfer-Encoding");
    return !coding || !platform::equalIgnoringASCIICase(put_processor_detail::trimmed(*coding), "chunked");
}

std::optional<platform::URL> MPPutHTTPRequestProcessor::URLForRequestBody(MPHTTPServerRequest& request)
{
    // The key is an address, which a later request may reuse, so an old refusal must not be found
    // under it.
    m_refusedUploads.erase(&request);
    if (isCreationRequest(request))
        return std::nullopt;
    const auto names = requestNames(request);
    const auto folder = names ? enclosingFolderForNames(*names) : nullptr;
    if (!folder)
        return put_processor_detail::discardURL();
    const std::string& name = names->back();
    if (isUnlistedEntry(*folder, name))
        return put_processor_detail::discardURL();
    auto item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithName(name));
    bool created = false;
    if (item) {
        // A folder, a target another upload is writing, or one locked by someone else.
        if (item->container() || item->isUpdating() || !MPHTTPRequestDAVUtils::documentMatchesRequestConditionToken(*item, request))
            return put_processor_detail::discardURL();
    } else {
        // No item exists to check yet, so the conditions are evaluated for the new name inside its
        // folder.
        if (MPHTTPRequestDAVUtils::evaluateRequestConditions(request, *folder, true, name) != MPHTTPRequestDAVUtils::ConditionResult::Passed)
            return put_processor_detail::discardURL();
        if (!folder->createDocumentWithPreferredName(name)) {
            // errno must be read straight after the failed call, as another library call may
            // overwrite it. The status is kept because fillResponse runs later and could not learn
            // it then.
            m_refusedUploads[&request] = put_processor_detail::statusForCreationError(errno);
            return put_processor_detail::discardURL();
        }
        item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithName(name));
        if (!item)
            return put_processor_detail::discardURL();
        created = true;
    }
    // Names with a leading dot are not counted as transferred files.
    if (name[0] != '.')
        MPWebDAVAnalytics::countTransferedFile();
    // From here a second upload to the same item is turned away by the isUpdating check above,
    // until fillResponse or the cleanup clears the mark.
    item->setUpdating(true);
    m_uploads[&request] = Upload { item, created, false };
    return item->URL();
}

void MPPutHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto names = requestNames(request);
    if (!names || names->empty()) {
        setStatus(response, 403);
        return;
    }
    const auto folder = enclosingFolderForNames(*names);
    if (!folder) {
        setStatus(response, 404);
        return;
    }
    const std::string& name = names->back();
    // Must come before the checks below: the item is still marked as updating, so a finished
    // upload would be answered 423.
    if (const auto upload = m_uploads.find(&request); upload != m_uploads.end()) {
        // This request's body is in place.
        upload->second.answered = true;
        // The record does not keep the item alive; if it has gone meanwhile, the request is still
        // answered.
        const auto item = upload->second.item.lock();
        if (item) {
            item->setUpdating(false);
            item->onFinishFileOperation();
        }
        // Copied out first, since erasing the record ends the life of the flag.
        const bool created = upload->second.createdForUpload;
        m_uploads.erase(upload);
        setStatus(response, created ? 201 : 200);
        return;
    }
    if (isUnlistedEntry(*folder, name)) {
        setStatus(response, 403);
        return;
    }
    const auto item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithName(name));
    if (item && item->container()) {
        setStatus(response, 405);
        return;
    }
    // An existing item is checked itself, a free name through its folder, as in URLForRequestBody.
    if (item ? !passesConditions(response, request, *item, true) : !passesConditions(response, request, *folder, true, name))
        return;
    if (item && item->isUpdating()) {
        setStatus(response, 423);
        return;
    }
    if (isCreationRequest(request)) {
        const bool created = folder->createDocumentWithPreferredName(name);
        setStatus(response, created ? 201 : put_processor_detail::statusForCreationError(errno));
        return;
    }
    // The body was dropped because the file could not be made.
    const auto refused = m_refusedUploads.find(&request);
    // With no recorded status, the body was dropped for a reason that the checks above no longer
    // find, such as another upload that has since ended.
    setStatus(response, refused != m_refusedUploads.end() ? refused->second : 500);
}

// Finds work only for uploads that fillResponse did not finish, since it erases their record when
// it answers.
void MPPutHTTPRequestProcessor::cleanupAfterRequestProcessing(MPHTTPServerRequest& request)
{
    m_refusedUploads.erase(&request);
    const auto upload = m_uploads.find(&request);
    if (upload == m_uploads.end())
        return;
    // The upload broke off or could not be stored: release the target, and
    // take away the empty file made for it.
    if (const auto item = upload->second.item.lock()) {
        item->setUpdating(false);
        // Only a file made for this upload is removed; a target that existed before is released
        // and stays in its folder.
        if (upload->second.createdForUpload && !upload->second.answered)
            if (auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(item->parent()))
                static_cast<void>(folder->deleteChild(item));
    }
    m_uploads.erase(upload);
}
