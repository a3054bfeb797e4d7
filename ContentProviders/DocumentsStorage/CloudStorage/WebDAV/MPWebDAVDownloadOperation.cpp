/*
 * Fetches a remote file through a download task and puts it at a local path. The constructor
 * prepares the GET, and processRequest hands it to the session with this object as the task
 * delegate. The outcome is then decided in didFinishDownloadingToURL, where the temporary copy is
 * either moved to the output path or thrown away. The data callbacks of the base class are
 * therefore left empty, and both notify methods pass the result to the base class before the
 * download delegate.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVDownloadOperation.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPGetHTTPRequest.h"
#include "platform/foundation/FileManager.h"

MPWebDAVDownloadOperation::MPWebDAVDownloadOperation(platform::URL resourceURL, platform::URL repositoryURL, platform::URL outputFileURL)
    : MPWebDAVOperation(std::move(resourceURL), std::move(repositoryURL))
    , m_outputFileURL(std::move(outputFileURL))
{
    setHTTPRequest(MPGetHTTPRequest::create(this->resourceURL()));
}

std::shared_ptr<MPWebDAVDownloadOperation> MPWebDAVDownloadOperation::create(platform::URL resourceURL, platform::URL repositoryURL,
    platform::URL outputFileURL)
{
    // The constructor is protected, so std::make_shared could not reach it. The object must still
    // be owned by a shared_ptr, because didFinishDownloadingToURL calls shared_from_this.
    return std::shared_ptr<MPWebDAVDownloadOperation>(
        new MPWebDAVDownloadOperation(std::move(resourceURL), std::move(repositoryURL), std::move(outputFileURL)));
}

void MPWebDAVDownloadOperation::processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request)
{
    session()->addDownloadTaskWithRequest(request, sessionTaskDelegate());
}

void MPWebDAVDownloadOperation::didFinishDownloadingToURL(MPURLSession& session, const MPURLTaskRef& task, const platform::URL& location)
{
    m_thread.check();
    const std::string downloaded = location.path();
    // The session's copy sits in a folder of its own.
    auto discardDownload = [&] {
        // Removes the parent folder and not just the file: for /tmp/x/body it deletes /tmp/x with
        // all it holds. It also works after the file has been moved out.
        platform::FileManager::removeItem(platform::FileManager::deletingLastPathComponent(downloaded))
            .ignore("best effort: the copy sits in the temporary folder");
    };
    // A late callback from another session, or one that comes after the operation stopped, cleans
    // up its copy and notifies nobody.
    if (&session != this->session().get() || !isRunning()) {
        discardDownload();
        return;
    }
    // A delegate may let go of its last reference while being notified, so this one keeps the
    // object alive until the method returns.
    auto keepSelf = shared_from_this();
    std::shared_ptr<platform::URLResponse> answer = task ? task->response() : nullptr;
    if (!answer && task && task->task())
        answer = task->task()->response();
    setHTTPResponse(std::dynamic_pointer_cast<platform::HTTPURLResponse>(answer));
    // Only a successful answer is the file: an error page (404, 500) or a
    // redirection that was not followed is not stored over anything.
    const int status = responseStatusCode();
    if (status >= 300) {
        discardDownload();
        dropSession();
        auto error = statusError(status);
        setRunning(false);
        notifyOperationDidFailWithError(error);
        return;
    }
    const std::string output = m_outputFileURL.path();
    if (platform::FileManager::fileExists(output)) {
        // The result converts to true on failure, here and for the move below, so the branch taken
        // is the error path.
        if (auto failure = platform::FileManager::removeItem(output)) {
            discardDownload();
            setRunning(false);
            notifyOperationDidFailWithError(failure.error());
            return;
        }
    }
    auto moved = platform::FileManager::moveItem(downloaded, output);
    discardDownload();
    // The operation stops running before the delegate hears of the result, so a delegate that
    // looks at its state sees it as ended.
    setRunning(false);
    if (moved)
        notifyOperationDidFailWithError(moved.error());
    else
        notifyOperationDidFinish();
}

// The body goes to the file, and the status is judged once it is there.
void MPWebDAVDownloadOperation::onSessionDidReceiveResponse(std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    completion(platform::URLSessionResponseDisposition::Allow);
}

void MPWebDAVDownloadOperation::onSessionDidReceiveData(platform::Data&&) { }

void MPWebDAVDownloadOperation::onSessionDidFinishLoading() { }

void MPWebDAVDownloadOperation::notifyOperationDidFinish()
{
    MPWebDAVOperation::notifyOperationDidFinish();
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVDownloadOperationDelegate>(this->delegate()))
        delegate->downloadOperationDidFinishSuccessfully(*this);
}

void MPWebDAVDownloadOperation::notifyOperationDidFailWithError(const platform::Error& error)
{
    MPWebDAVOperation::notifyOperationDidFailWithError(error);
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVDownloadOperationDelegate>(this->delegate()))
        delegate->downloadOperationDidFailWithError(*this, error);
}
