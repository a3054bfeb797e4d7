/*
 * Maps request paths onto items of the shared tree and turns condition and lock checks into
 * response statuses for the method processors. A percent-encoded path becomes a list of decoded
 * names, and that list is looked up below the storage root. The lookups answer null or none for
 * what they can't resolve and leave the status to the caller, whereas the two checks for
 * conditions and member locks set it themselves, so a caller just returns when one answers false.
 */
#include "fileserver/processors/MPBaseHTTPRequestProcessor.h"

#include <sys/stat.h>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"
#include "fileserver/http/MPHTTPSession.h"
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "platform/foundation/FileManager.h"

MPBaseHTTPRequestProcessor::MPBaseHTTPRequestProcessor(MPStorageItemRef storageRoot)
    : m_storageRoot(std::move(storageRoot))
{
}

MPStorageItemRef MPBaseHTTPRequestProcessor::defaultLocalStorageRoot()
{
    return MPDocumentsStorage::defaultSharedDocumentsStorage()->rootItem();
}

std::optional<std::vector<std::string>> MPBaseHTTPRequestProcessor::requestNames(const MPHTTPServerRequest& request)
{
    const auto url = request.URL();
    // A fragment is never sent on purpose: such a target names nothing.
    if (!url || url->fragment())
        return std::nullopt;
    return MPHTTPRequestDAVUtils::pathNames(url->percentEncodedPath());
}

std::optional<platform::Data> MPBaseHTTPRequestProcessor::requestBody(const MPHTTPServerRequest& request)
{
    if (!request.isBodyStoredInFile())
        return request.bodyData();
    const auto url = request.bodyFileURL();
    // A body file is read only through a file URL; a failed read also gives none, not empty data.
    if (!url || !url->isFileURL())
        return std::nullopt;
    auto contents = platform::FileManager::contentsOfFile(url->path());
    return contents ? std::optional<platform::Data>(std::move(*contents)) : std::nullopt;
}

std::shared_ptr<MPSharedDocumentsStorageItem> MPBaseHTTPRequestProcessor::itemForRequestURL(const std::optional<platform::URL>& url) const
{
    if (!url || url->fragment())
        return nullptr;
    const auto names = MPHTTPRequestDAVUtils::pathNames(url->percentEncodedPath());
    return names ? itemForNames(*names) : nullptr;
}

std::shared_ptr<MPSharedDocumentsStorageItem> MPBaseHTTPRequestProcessor::itemForNames(const std::vector<std::string>& names) const
{
    // The root can be replaced through setStorageRoot(), so it is checked at each lookup; a root
    // that is no container resolves nothing, not even the empty path.
    if (!m_storageRoot)
        return nullptr;
    const auto root = m_storageRoot->container();
    if (!root)
        return nullptr;
    if (names.empty())
        return std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(m_storageRoot);
    // The casts turn an item of another class into null, which callers treat as not found.
    return std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(root->childWithPath(MPHTTPRequestDAVUtils::joinedPath(names)));
}

std::shared_ptr<MPSharedDocumentsStorageFolder> MPBaseHTTPRequestProcessor::enclosingFolderForNames(const std::vector<std::string>& names) const
{
    if (names.empty())
        return nullptr;
    // Drops the last name: {"a", "b", "c.txt"} looks up "a/b", and {"c.txt"} leaves an empty list,
    // which is the root.
    const std::vector<std::string> above(names.begin(), names.end() - 1);
    return std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(itemForNames(above));
}

bool MPBaseHTTPRequestProcessor::isUnlistedEntry(MPSharedDocumentsStorageFolder& folder, const std::string& name)
{
    struct stat info {};
    // lstat() looks at the entry itself and does not follow a link, so a link with a missing
    // target still counts as present on disk.
    return ::lstat((folder.path() + "/" + name).c_str(), &info) == 0 && !folder.childWithName(name);
}

bool MPBaseHTTPRequestProcessor::passesConditions(MPHTTPServerResponse& response, const MPHTTPServerRequest& request,
    const MPSharedDocumentsStorageItem& item, bool isRequestTarget, const std::string& childName)
{
    switch (MPHTTPRequestDAVUtils::evaluateRequestConditions(request, item, isRequestTarget, childName)) {
    case MPHTTPRequestDAVUtils::ConditionResult::Passed:
        return true;
    case MPHTTPRequestDAVUtils::ConditionResult::PreconditionFailed:
        setStatus(response, 412);
        return false;
    case MPHTTPRequestDAVUtils::ConditionResult::Locked:
        setStatus(response, 423);
        return false;
    }
    // Reached only by a value outside the three cases; it refuses without setting a status.
    return false;
}

bool MPBaseHTTPRequestProcessor::passesMemberLocks(MPHTTPServerResponse& response, const MPHTTPServerRequest& request,
    const MPSharedDocumentsStorageItem& item)
{
    // The item's own lock is not looked at here; passesConditions() covers that.
    if (!MPHTTPRequestDAVUtils::hasMemberLockedAgainstRequest(request, item))
        return true;
    setStatus(response, 423);
    return false;
}

void MPBaseHTTPRequestProcessor::setStatus(MPHTTPServerResponse& response, int code)
{
    std::string reason;
    switch (code) {
    case 200: reason = "OK"; break;
    case 201: reason = "Created"; break;
    case 204: reason = "No Content"; break;
    case 207: reason = "Multi-Status"; break;
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 409: reason = "Conflict"; break;
    case 412: reason = "Precondition Failed"; break;
    case 423: reason = "Locked"; break;
    case 424: reason = "Method Failure"; break;
    case 501: reason = "Not Implemented"; break;
    // A code not listed above, such as the 500 of a failed delete, gets its text from the
    // session's function.
    default: reason = MPHTTPSessionReasonPhrase(code); break;
    }
    static_cast<void>(response.setStatusCode(code, reason));
}
