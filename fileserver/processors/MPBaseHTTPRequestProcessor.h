#pragma once
// The common ground of the WebDAV method processors: the root of the
// shared tree they work on, request paths mapped onto its items, and the
// defaults of a processor that answers nothing (the response keeps its
// initial 501). A processor keeps no state of a request beyond the
// request's own steps. Main thread only, like the server.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "fileserver/http/MPHTTPServerRequestHandler.h"

class MPBaseHTTPRequestProcessor : public MPHTTPServerRequestProcessor {
public:
    explicit MPBaseHTTPRequestProcessor(MPStorageItemRef storageRoot);

    // A processor of that class over the root of the shared documents storage.
    template <class Processor>
    [[nodiscard]] static std::shared_ptr<Processor> processorForDefaultLocalStorage()
    {
        return std::make_shared<Processor>(defaultLocalStorageRoot());
    }
    [[nodiscard]] static MPStorageItemRef defaultLocalStorageRoot();

    [[nodiscard]] const MPStorageItemRef& storageRoot() const { return m_storageRoot; }
    void setStorageRoot(MPStorageItemRef root) { m_storageRoot = std::move(root); }

    // The item the URL's path names; none when a name is missing or not
    // acceptable. The empty path is the root folder.
    [[nodiscard]] std::shared_ptr<MPSharedDocumentsStorageItem> itemForRequestURL(const std::optional<platform::URL>& url) const;
    [[nodiscard]] std::shared_ptr<MPSharedDocumentsStorageItem> itemForNames(const std::vector<std::string>& names) const;
    // The folder that holds (or would hold) the last name; none for the
    // root itself or when it is missing or no folder.
    [[nodiscard]] std::shared_ptr<MPSharedDocumentsStorageFolder> enclosingFolderForNames(const std::vector<std::string>& names) const;
    // An entry of that name is on disk but not shared (a link leading out
    // of the tree, an ignored folder): clients may not replace it.
    [[nodiscard]] static bool isUnlistedEntry(MPSharedDocumentsStorageFolder& folder, const std::string& name);
    // The request's XML body: held in memory, or in the file a chunked
    // body was decoded into; none without a body.
    [[nodiscard]] static std::optional<platform::Data> requestBody(const MPHTTPServerRequest& request);
    // The decoded names of the request's path; none when one is not acceptable.
    [[nodiscard]] static std::optional<std::vector<std::string>> requestNames(const MPHTTPServerRequest& request);

    std::optional<platform::URL> URLForRequestBody(MPHTTPServerRequest&) override { return std::nullopt; }
    bool shouldSkipAuthorizationForRequest(MPHTTPServerRequest&) override { return false; }
    void fillResponse(MPHTTPServerResponse&, MPHTTPServerRequest&) override { }
    void cleanupAfterRequestProcessing(MPHTTPServerRequest&) override { }

protected:
    // Checks the request's "If" conditions and lock tokens for the item (or
    // the new name `childName` inside it); on failure sets 412 or 423 and
    // answers false.
    [[nodiscard]] static bool passesConditions(MPHTTPServerResponse& response, const MPHTTPServerRequest& request,
        const MPSharedDocumentsStorageItem& item, bool isRequestTarget, const std::string& childName = {});
    // A folder about to be removed or replaced must not hold a member locked
    // by someone else; otherwise sets 423 and answers false.
    [[nodiscard]] static bool passesMemberLocks(MPHTTPServerResponse& response, const MPHTTPServerRequest& request,
        const MPSharedDocumentsStorageItem& item);
    // The status line with its usual reason text.
    static void setStatus(MPHTTPServerResponse& response, int code);

private:
    MPStorageItemRef m_storageRoot;
};
