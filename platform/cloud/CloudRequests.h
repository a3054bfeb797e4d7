#pragma once
// Requests of a cloud service client on platform::URLSession: each is
// signed by the client's authorizer (a bearer token, or a service's own
// scheme), its answer read up to a bound, and every failure given in the
// one error shape of CloudError.h: an answer of 300 or more is an HTTP
// status error with the service's error body; a transport failure stays
// the URL loading system's error. A 401 answer has the authorizer refresh
// once and the request sent again; a second 401 fails.
//
// - sendJSON: the answer decoded through platform/foundation/JSON.h
//   (a top-level fragment refused unless allowed).
// - sendData: the answer's bytes.
// - download: the answer's body written to a file through a temporary one
//   beside it, moved into place only for a status below 300 (a failure
//   never becomes the file, and an existing file stays as it was); memory
//   stays flat.
// - upload: a file or bytes as the body, the answer as JSON.
//
// An empty answer of a request that succeeded reads as the null Value.
// Lives on the thread that made it (checked in Debug), whose run loop must
// turn; completions come there. A cancelled request completes with
// kURLErrorCancelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

namespace platform {
class URLSession;
}

namespace platform::cloud {

struct CloudRequestOptions {
    // Longest answer read (JSON and data requests, and error bodies).
    std::size_t maximumAnswerBytes { 16 * 1024 * 1024 };
    // A top-level JSON string, number, boolean or null is taken.
    bool allowFragments { false };
    // Whether the authorizer signs the request.
    bool authorized { true };
};

// A request under way.
class CloudRequestTask {
public:
    virtual ~CloudRequestTask() = default;
    // Completes the request with kURLErrorCancelled (nothing once completed).
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isFinished() const = 0;
};

class CloudRequests {
public:
    using JSONCompletion = std::function<void(const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>& response)>;
    using DataCompletion = std::function<void(const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>& response)>;
    using DownloadCompletion = std::function<void(const Status& outcome, const std::shared_ptr<HTTPURLResponse>& response)>;
    // Bytes moved so far and the whole (-1 when unknown).
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    // `serviceName` names the service in errors; `authorizer` may be null
    // (nothing signed, no refresh).
    CloudRequests(std::string serviceName, std::shared_ptr<CloudAuthorizer> authorizer);
    ~CloudRequests();
    CloudRequests(const CloudRequests&) = delete;
    CloudRequests& operator=(const CloudRequests&) = delete;

    [[nodiscard]] const std::string& serviceName() const { return m_serviceName; }
    void setAuthorizer(std::shared_ptr<CloudAuthorizer> authorizer);

    std::shared_ptr<CloudRequestTask> sendJSON(URLRequest request, JSONCompletion completion, CloudRequestOptions options = {});
    std::shared_ptr<CloudRequestTask> sendData(URLRequest request, DataCompletion completion, CloudRequestOptions options = {});
    std::shared_ptr<CloudRequestTask> download(URLRequest request, std::string destinationPath, DownloadCompletion completion,
        Progress progress = {}, CloudRequestOptions options = {});
    std::shared_ptr<CloudRequestTask> uploadFile(URLRequest request, std::string sourcePath, JSONCompletion completion,
        Progress progress = {}, CloudRequestOptions options = {});
    std::shared_ptr<CloudRequestTask> uploadData(URLRequest request, Data body, JSONCompletion completion,
        Progress progress = {}, CloudRequestOptions options = {});
    // Cancels every request under way.
    void cancelAll();

    // The answer-reading rules on their own (status, bound, JSON), for
    // answers that arrive otherwise and for the fuzz target.
    [[nodiscard]] static Result<Value> readJSONAnswer(const std::string& serviceName, int status, const Data& body,
        const CloudRequestOptions& options);

    struct Impl; // internal

private:
    ThreadAffinity m_thread;
    std::string m_serviceName;
    std::shared_ptr<CloudAuthorizer> m_authorizer;
    std::shared_ptr<Impl> m_impl;
};

} // namespace platform::cloud
