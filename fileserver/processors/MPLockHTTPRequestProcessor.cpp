/*
 * Locks the item a request names, first making a document when the name is still free. The path is
 * resolved to an item, the body is checked for a kind of lock that can be given, and the time-out
 * is bounded before the lock is taken. The token is then read back from the item and sent both as
 * a header field and inside the XML answer. Each refusal sets its status and returns before the
 * lock is taken, except when no token can be read back.
 */
#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace lock_processor_detail {

// Makes text fit for XML element content. Each character is looked at once, so an ampersand that
// an escape brings in is not escaped again. Quotes are left alone, so the result does not suit an
// attribute value.
std::string escapedText(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

} // namespace lock_processor_detail

void MPLockHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto names = requestNames(request);
    // None means a path that was refused, an empty list the shared root; neither can be locked.
    if (!names || names->empty()) {
        setStatus(response, 403);
        return;
    }
    auto item = itemForNames(*names);
    if (!item) {
        const auto folder = enclosingFolderForNames(*names);
        if (!folder) {
            setStatus(response, 412);
            return;
        }
        if (isUnlistedEntry(*folder, names->back())) {
            setStatus(response, 403);
            return;
        }
        // A name inside a lock is not made for another client.
        if (folder->lockToken()) {
            setStatus(response, 423);
            return;
        }
        if (!folder->createDocumentWithPreferredName(names->back(), true)) {
            setStatus(response, 412);
            return;
        }
        // Creation reports only success, so the new item is looked up by the same name; if it is
        // not found under it, there is nothing to lock.
        item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithName(names->back()));
        if (!item) {
            setStatus(response, 412);
            return;
        }
    }
    // Stays none without a body, and the check below is then skipped. A scope or type missing from
    // the body is accepted too; only a different value is turned down.
    std::optional<std::map<std::string, std::string>> info;
    if (const auto body = requestBody(request); body && !body->empty())
        info = MPHTTPDAVLockRequestInfo(*body);
    if (info) {
        const auto scope = info->find("lockscope");
        const auto type = info->find("locktype");
        if ((scope != info->end() && scope->second != "exclusive") || (type != info->end() && type->second != "write"))
            return; // 501: only exclusive write locks
    }
    // Client text that is repeated in the answer, hence the escaping below. A missing field is
    // answered as "Infinity".
    const std::string depth = request.headerField("Depth").value_or("Infinity");
    const std::uint32_t seconds = MPHTTPRequestDAVUtils::lockTimeoutSeconds(request.headerField("Timeout"));
    // The time granted, not the time asked for: "Second-7200" is answered with "Second-3600".
    const std::string timeout = "Second-" + std::to_string(seconds);
    if (item->lockToken()) {
        setStatus(response, 423);
        return;
    }
    if (!item->lockForTimeout(seconds)) {
        setStatus(response, 403);
        return;
    }
    // Must follow lockForTimeout: before it, the item was just found to have no token.
    const auto token = item->lockToken();
    if (!token) {
        setStatus(response, 412);
        return;
    }
    const std::string tokenText = "opaquelocktoken:" + *token;
    setStatus(response, 201);
    static_cast<void>(response.setHeaderFieldValue(tokenText, "Lock-Token"));
    static_cast<void>(response.setHeaderFieldValue(timeout, "Timeout"));
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<D:prop xmlns:D=\"DAV:\" xmlns:ns0=\"urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/\">\n"
                             "<D:lockdiscovery>\n"
                             "<D:activelock>\n"
                             "<D:lockscope><D:exclusive/></D:lockscope>\n"
                             "<D:locktype><D:write/></D:locktype>\n"
                             "<D:depth>"
        + lock_processor_detail::escapedText(depth) + "</D:depth>\n"
        + "<D:timeout>" + timeout + "</D:timeout>\n"
        + "<D:owner></D:owner>\n"
        + "<D:locktoken><D:href>" + tokenText + "</D:href></D:locktoken>\n"
        + "</D:activelock>\n"
        + "</D:lockdiscovery>\n"
        + "</D:prop>";
    static_cast<void>(response.setBodyData(platform::dataFromString(body), std::string("text/xml"), std::string("utf-8")));
}
