#pragma once
// The one object through which the WebDAV storage reaches a WebDAV server:
// log-in, folder listings, file metadata, downloads and uploads, and their
// cancelling. It keeps the repository's session (account credential,
// linked or not) and a scheduler that runs its operations one at a time in
// the order asked for; it is the delegate of every operation it makes and
// turns their reports into MPWebDAVClientDelegate calls.
//
// After the first successful operation while the session is unlinked, the
// client takes a new session for the operation's protection space (which
// links, as the operation stored the accepted credential) and, when that
// space's host URL differs from the repository URL, adopts it and reports
// it (DAVClientDidUpdateStorageURL) before the operation's own report.
//
// Discarding the client cancels its running operation; the waiting ones
// never start. Not thread-safe: lives on the main thread (checked in debug
// builds), as do its operations.

#include <functional>
#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClientDelegate.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationScheduler.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVSession.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

class MPWebDAVOperation;

class MPWebDAVClient : public std::enable_shared_from_this<MPWebDAVClient> {
public:
    // A client for the repository, with the session for it.
    [[nodiscard]] static std::shared_ptr<MPWebDAVClient> create(const platform::URL& repositoryURL);
    ~MPWebDAVClient();
    MPWebDAVClient(const MPWebDAVClient&) = delete;
    MPWebDAVClient& operator=(const MPWebDAVClient&) = delete;

    [[nodiscard]] std::shared_ptr<MPWebDAVClientDelegate> delegate() const;
    void setDelegate(std::weak_ptr<MPWebDAVClientDelegate> delegate);
    [[nodiscard]] const platform::URL& repositoryURL() const;
    [[nodiscard]] const std::shared_ptr<MPWebDAVSession>& session() const;
    [[nodiscard]] MPWebDAVOperationScheduler& operationScheduler();

    // Puts the user name and password into the session's credential and
    // lists the repository URL (DAVClientLoadedMultistatus or
    // DAVClientLoadMultistatusFailedWithError).
    void loginWithUsername(const std::string& username, const std::string& password);
    // Lists a folder (the same two reports).
    void loadMultistatus(const platform::URL& url);
    // Reloads a file's metadata (DAVClientDidUpdatedMetadataForUrl or
    // DAVClientDidFailUpdatingMetadataForUrlWithError).
    void updateMultistatusForUrl(const platform::URL& url);
    // Downloads a remote file into a local file (DAVClientDownloadedFile-
    // ContentType or DAVClientDownloadFileFailedWithError).
    void downloadFile(const platform::URL& url, const platform::URL& intoURL);
    // Uploads a local file into a remote folder under `name`, or under a
    // numbered variant when a file of that name exists (DAVClientUploaded-
    // FileFrom or DAVClientUploadFileFailedWithError).
    void uploadFile(const std::string& name, const platform::URL& toURL, const platform::URL& fromURL);

    // Cancel the queued listings and metadata reloads of a URL, the
    // downloads of a remote URL, the uploads of a local file. A cancelled
    // operation reports nothing; one that had not started never starts.
    void cancelMultistatusLoad(const platform::URL& url);
    void cancelFileDownload(const platform::URL& url);
    void cancelFileUpload(const platform::URL& fromURL);

private:
    class OperationDelegate;
    explicit MPWebDAVClient(const platform::URL& repositoryURL);
    void scheduleOperation(const std::shared_ptr<MPWebDAVOperation>& operation);
    void cancelOperationsWhere(const std::function<bool(const MPWebDAVOperation&)>& matches);
    // Every operation's success, before its own report.
    void operationDidFinishSuccessfully(MPWebDAVOperation& operation);

    platform::ThreadAffinity m_threadAffinity;
    std::weak_ptr<MPWebDAVClientDelegate> m_delegate;
    platform::URL m_repositoryURL;
    std::shared_ptr<MPWebDAVSession> m_session;
    std::shared_ptr<OperationDelegate> m_operationDelegate;
    std::unique_ptr<MPWebDAVOperationScheduler> m_operationScheduler;
};
