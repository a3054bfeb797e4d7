/*
 * Turns each request of the storage into an operation object and queues it, then translates what
 * the operation reports back into calls on the client's own delegate. scheduleOperation gives an
 * operation the shared OperationDelegate and a private copy of the session's credential before the
 * scheduler gets it. A success first reaches operationDidFinishSuccessfully, which may replace the
 * session and the repository URL; the report specific to the operation's kind then goes through
 * report(), which also detaches the operation. Cancelling detaches first, so a cancelled operation
 * has no way back to the client.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVDownloadOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVListOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUpdatingMetadataOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUploadOperation.h"

// The delegate of the client's operations. The client owns it, so the
// operations' weak references to it end with the client. Each report holds
// the client and the operation for its duration: the client's own delegate
// may let go of the client while it is told.
class MPWebDAVClient::OperationDelegate final : public MPWebDAVListOperationDelegate,
                                                public MPWebDAVDownloadOperationDelegate,
                                                public MPWebDAVUploadOperationDelegate,
                                                public MPWebDAVUpdatingMetadataOperationDelegate {
public:
    explicit OperationDelegate(std::weak_ptr<MPWebDAVClient> client)
        : m_client(std::move(client))
    {
    }

    // Unlike the callbacks below, it leaves the operation's delegate set, because the report of
    // the operation's own kind has yet to arrive here.
    void operationDidFinishSuccessfully(MPWebDAVOperation& operation) override
    {
        // The locked pointer keeps the client alive through the call, in which the owner may hear
        // of a new storage URL and drop the client.
        if (auto client = m_client.lock())
            client->operationDidFinishSuccessfully(operation);
    }

    void listOperationDidFinishSuccessfully(MPWebDAVListOperation& operation) override
    {
        // Capturing by reference is sound here because report() runs the lambda before it returns
        // and never stores it.
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientLoadedMultistatus(client, operation.multistatus());
        });
    }
    void listOperationDidFailWithError(MPWebDAVListOperation& operation, const platform::Error& error) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientLoadMultistatusFailedWithError(client, error);
        });
    }
    void downloadOperationDidFinishSuccessfully(MPWebDAVDownloadOperation& operation) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientDownloadedFileContentType(client, operation.outputFileURL(), operation.outputFileContentType());
        });
    }
    void downloadOperationDidFailWithError(MPWebDAVDownloadOperation& operation, const platform::Error& error) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientDownloadFileFailedWithError(client, error);
        });
    }
    void uploadOperationDidFinishSuccessfully(MPWebDAVUploadOperation& operation) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            // The resource URL is the target that was asked for, even when the server's copy went
            // to a numbered name.
            delegate.DAVClientUploadedFileFrom(client, operation.resourceURL(), operation.inputFileURL());
        });
    }
    void uploadOperationDidFailWithError(MPWebDAVUploadOperation& operation, const platform::Error& error) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientUploadFileFailedWithError(client, error);
        });
    }
    void updatingMetadataOperationDidFinish(MPWebDAVUpdatingMetadataOperation& operation) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            delegate.DAVClientDidUpdatedMetadataForUrl(client, operation.multistatus(), operation.resourceURL());
        });
    }
    void updatingMetadataOperationDidFailWithError(MPWebDAVUpdatingMetadataOperation& operation, const platform::Error& error) override
    {
        report(operation, [&](MPWebDAVClient& client, MPWebDAVClientDelegate& delegate) {
            // Of the four failure reports only this one names the URL, so an owner with several
            // reloads queued can tell which one failed.
            delegate.DAVClientDidFailUpdatingMetadataForUrlWithError(client, operation.resourceURL(), error);
        });
    }

private:
    // The client's delegate hears the report; then the operation no longer
    // reports to the client.
    template <class Report>
    void report(MPWebDAVOperation& operation, Report&& tell)
    {
        // An expired pointer means the client is being or has been destroyed; the report is then
        // dropped.
        auto client = m_client.lock();
        if (!client)
            return;
        // The callback may cancel operations or discard the client, releasing other references to
        // the operation, which is still used after it.
        auto keepOperation = operation.shared_from_this();
        // Without a delegate the report is lost, but the operation is detached all the same.
        if (auto delegate = client->delegate())
            tell(*client, *delegate);
        operation.setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>());
    }

    // Weak because the client owns this object; a shared pointer would form a cycle and the client
    // would never be destroyed.
    std::weak_ptr<MPWebDAVClient> m_client;
};

namespace {

// The operation's own copy: what it stores on the server's acceptance is
// then never the object the session keeps typing into.
std::shared_ptr<MPCloudStorageCredential> copyOf(const std::shared_ptr<MPCloudStorageCredential>& credential)
{
    // A missing credential becomes an empty one, so setupCredential is never handed a null
    // pointer.
    if (!credential)
        return std::make_shared<MPCloudStorageCredential>();
    return std::make_shared<MPCloudStorageCredential>(credential->username(), credential->password());
}

} // namespace

// Built in two steps: the operation delegate needs a weak pointer to the client, which can only be
// had once a shared pointer owns it, so the constructor cannot make it.
std::shared_ptr<MPWebDAVClient> MPWebDAVClient::create(const platform::URL& repositoryURL)
{
    // The constructor is private, which rules out std::make_shared.
    auto client = std::shared_ptr<MPWebDAVClient>(new MPWebDAVClient(repositoryURL));
    client->m_operationDelegate = std::make_shared<OperationDelegate>(client);
    return client;
}

// The session may come back already linked when a credential for this URL was stored by an earlier
// log-in.
MPWebDAVClient::MPWebDAVClient(const platform::URL& repositoryURL)
    : m_repositoryURL(repositoryURL)
    , m_session(MPWebDAVSession::sessionForRepositoryAtURL(repositoryURL))
{
}

// The scheduler goes while the other members still exist. Weak pointers to the client have expired
// by now, so anything an operation reports during the teardown ends at the failed lock in
// OperationDelegate.
MPWebDAVClient::~MPWebDAVClient()
{
    m_threadAffinity.check();
    // The running operation is cancelled; the waiting ones never start.
    m_operationScheduler.reset();
}

std::shared_ptr<MPWebDAVClientDelegate> MPWebDAVClient::delegate() const
{
    m_threadAffinity.check();
    // Null when no delegate was set or it has been destroyed; the caller must check.
    return m_delegate.lock();
}

// Held weakly, so the caller must keep the delegate alive. It is looked up when a report arrives,
// so a new delegate also hears of operations queued before the change.
void MPWebDAVClient::setDelegate(std::weak_ptr<MPWebDAVClientDelegate> delegate)
{
    m_threadAffinity.check();
    m_delegate = std::move(delegate);
}

const platform::URL& MPWebDAVClient::repositoryURL() const
{
    m_threadAffinity.check();
    return m_repositoryURL;
}

// Refers to the member, which a first accepted log-in replaces. Copy the shared pointer to hold on
// to one particular session.
const std::shared_ptr<MPWebDAVSession>& MPWebDAVClient::session() const
{
    m_threadAffinity.check();
    return m_session;
}

// Created on first use; cancelOperationsWhere takes a null scheduler to mean that nothing was ever
// queued.
MPWebDAVOperationScheduler& MPWebDAVClient::operationScheduler()
{
    m_threadAffinity.check();
    if (!m_operationScheduler)
        m_operationScheduler = std::make_unique<MPWebDAVOperationScheduler>();
    return *m_operationScheduler;
}

void MPWebDAVClient::loginWithUsername(const std::string& username, const std::string& password)
{
    m_threadAffinity.check();
    // The credential is changed before the listing is scheduled, as scheduleOperation copies it at
    // that moment. Operations already queued keep the copy they were given.
    m_session->credential()->setUsername(username);
    m_session->credential()->setPassword(password);
    scheduleOperation(MPWebDAVListOperation::create(m_repositoryURL, m_repositoryURL));
}

void MPWebDAVClient::loadMultistatus(const platform::URL& url)
{
    m_threadAffinity.check();
    scheduleOperation(MPWebDAVListOperation::create(url, m_repositoryURL));
}

void MPWebDAVClient::updateMultistatusForUrl(const platform::URL& url)
{
    m_threadAffinity.check();
    scheduleOperation(MPWebDAVUpdatingMetadataOperation::create(url, m_repositoryURL));
}

void MPWebDAVClient::downloadFile(const platform::URL& url, const platform::URL& intoURL)
{
    m_threadAffinity.check();
    scheduleOperation(MPWebDAVDownloadOperation::create(url, m_repositoryURL, intoURL));
}

// The name is appended to the folder: "report.pdf" into "/folder/" targets "/folder/report.pdf",
// and that URL is the one reported back.
void MPWebDAVClient::uploadFile(const std::string& name, const platform::URL& toURL, const platform::URL& fromURL)
{
    m_threadAffinity.check();
    scheduleOperation(MPWebDAVUploadOperation::create(toURL.appendingPathComponent(name), m_repositoryURL, fromURL));
}

void MPWebDAVClient::cancelMultistatusLoad(const platform::URL& url)
{
    m_threadAffinity.check();
    cancelOperationsWhere([&](const MPWebDAVOperation& operation) {
        // Listings and metadata reloads are both PROPFIND operations, so one cast to their common
        // base finds either kind.
        return dynamic_cast<const MPWebDAVPropfindOperation*>(&operation) && operation.resourceURL() == url;
    });
}

void MPWebDAVClient::cancelFileDownload(const platform::URL& url)
{
    m_threadAffinity.check();
    cancelOperationsWhere([&](const MPWebDAVOperation& operation) {
        // Only the remote URL counts: two downloads of it into different local files are both
        // cancelled.
        return dynamic_cast<const MPWebDAVDownloadOperation*>(&operation) && operation.resourceURL() == url;
    });
}

void MPWebDAVClient::cancelFileUpload(const platform::URL& fromURL)
{
    m_threadAffinity.check();
    cancelOperationsWhere([&](const MPWebDAVOperation& operation) {
        const auto* upload = dynamic_cast<const MPWebDAVUploadOperation*>(&operation);
        // Matched by the local source, not the target: the same file queued for two folders is
        // cancelled in both.
        return upload && upload->inputFileURL() == fromURL;
    });
}

void MPWebDAVClient::cancelOperationsWhere(const std::function<bool(const MPWebDAVOperation&)>& matches)
{
    if (!m_operationScheduler)
        return;
    // A copy: cancelling changes the queue.
    const auto queued = m_operationScheduler->operationQueue();
    for (const auto& operation : queued)
        if (matches(*operation)) {
            // Detached before the cancel, so nothing the operation does while being cancelled can
            // reach the client's delegate.
            operation->setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>());
            m_operationScheduler->cancelOperation(operation);
        }
}

// The delegate and the credential must be in place before the last call, since the scheduler may
// start the operation at once.
void MPWebDAVClient::scheduleOperation(const std::shared_ptr<MPWebDAVOperation>& operation)
{
    operation->setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>(std::static_pointer_cast<MPWebDAVOperationDelegate>(m_operationDelegate)));
    // Copied per operation: of two log-ins asked for in a row, each is tried with its own
    // password.
    operation->setupCredential(copyOf(m_session->credential()));
    operationScheduler().scheduleOperation(operation);
}

// Acts only while the session is unlinked. For a client of "/folder" whose accepted space has the
// host URL "/folder/", it takes a session for the latter, adopts that URL and reports it; once
// linked, later successes return at the first test.
void MPWebDAVClient::operationDidFinishSuccessfully(MPWebDAVOperation& operation)
{
    m_threadAffinity.check();
    if (m_session->isLinked())
        return;
    const auto& space = operation.protectionSpace();
    const auto hostURL = space ? space->hostURL() : std::nullopt;
    // With no protection space, or one without a host URL, the session and the repository URL stay
    // as they are.
    if (!hostURL)
        return;
    // The operation stored the accepted credential under that space: the
    // new session finds it and links.
    m_session = MPWebDAVSession::sessionForRepositoryAtURL(*hostURL);
    // The session has been replaced even when the URLs are equal, so a log-in at an already
    // normalised URL links without a storage URL report.
    if (*hostURL == m_repositoryURL)
        return;
    // Assigned before the delegate is told, so a delegate that asks for repositoryURL() during the
    // call gets the new one.
    m_repositoryURL = *hostURL;
    if (auto delegate = m_delegate.lock())
        delegate->DAVClientDidUpdateStorageURL(*this, m_repositoryURL);
}
