#pragma once
// Downloads a file into a local output file: GET as a download task. Only
// an answer of status 200 to 299 becomes the output file, replacing an old
// one; any other answer fails with MPWebDAVErrorDomain and its status and
// leaves an old output file as it was. Reports to an
// MPWebDAVOperationDelegate first, then to an
// MPWebDAVDownloadOperationDelegate when the delegate is one. No content
// type is reported.
//
// Not thread-safe: lives on the main thread (MPWebDAVOperation).

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"

class MPWebDAVDownloadOperation;

class MPWebDAVDownloadOperationDelegate : public virtual MPWebDAVOperationDelegate {
public:
    virtual void downloadOperationDidFinishSuccessfully(MPWebDAVDownloadOperation& operation) { }
    virtual void downloadOperationDidFailWithError(MPWebDAVDownloadOperation& operation, const platform::Error& error) { }
};

class MPWebDAVDownloadOperation : public MPWebDAVOperation, public virtual IMPURLSessionDownloadTaskDelegate {
public:
    // A download of `resourceURL` into the local file `outputFileURL`.
    [[nodiscard]] static std::shared_ptr<MPWebDAVDownloadOperation> create(platform::URL resourceURL, platform::URL repositoryURL,
        platform::URL outputFileURL);

    [[nodiscard]] const platform::URL& outputFileURL() const { return m_outputFileURL; }
    // Never filled in.
    [[nodiscard]] const std::optional<std::string>& outputFileContentType() const { return m_outputFileContentType; }

    // IMPURLSessionDownloadTaskDelegate, on the main thread.
    void didFinishDownloadingToURL(MPURLSession& session, const MPURLTaskRef& task, const platform::URL& location) override;

protected:
    MPWebDAVDownloadOperation(platform::URL resourceURL, platform::URL repositoryURL, platform::URL outputFileURL);
    void processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request) override;
    void onSessionDidReceiveResponse(std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void onSessionDidReceiveData(platform::Data&& data) override;
    void onSessionDidFinishLoading() override;
    void notifyOperationDidFinish() override;
    void notifyOperationDidFailWithError(const platform::Error& error) override;

private:
    platform::URL m_outputFileURL;
    std::optional<std::string> m_outputFileContentType;
};
