#pragma once
// One service endpoint of the Evernote client (the user store or a note
// store): each operation is a POST of a JSON body to "<base>/<operation>",
// signed by the session's OAuth 1.0 authorizer and sent through the cloud
// clients' request helper (platform/cloud/CloudRequests.h); the answer is
// JSON, or, for a resource's bytes, the bytes themselves. The wire is in
// docs/cloud-services.md.
//
// Errors, in this library's terms: an answer of 300 or more whose body is
// the service's error object {"errorCode": n, "message": "…"} becomes
// kClientErrorDomain / n; another failing answer kClientErrorDomain /
// kUnknownError; an answer that is too long or not what was asked
// kInvalidAnswerError; a cancelled request kCancelledError; other transfer
// errors stay the URL loading system's (-1009, -1005, …).
//
// Requests run side by side; cancelFirst() ends the oldest still running.
// Lives on the thread that made it (checked in Debug builds); answers come
// on that thread's run loop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/evernote/EvernoteTypes.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::cloud {
class CloudAuthorizer;
class CloudRequests;
class CloudRequestTask;
} // namespace platform::cloud

namespace platform::cloud::evernote {

class Transport : public std::enable_shared_from_this<Transport> {
public:
    using Completion = std::function<void(Result<Data>)>;

    Transport(URL base, std::shared_ptr<CloudAuthorizer> authorizer, std::size_t maximumAnswerBytes = kMaximumAnswerBytes);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    [[nodiscard]] const URL& base() const { return m_base; }
    // "<base>/<operation>" with `body` as JSON. A request that is not
    // `cancellable` is left out of cancelFirst (one whose answer nobody
    // waits for).
    void post(const std::string& operation, const Value& body, Completion completion, bool cancellable = true);
    // The same with the JSON text made already.
    void postBody(const std::string& operation, Data body, Completion completion, bool cancellable = true);
    // The same with the JSON text in a file, sent from there (a note near
    // the size limit never goes through memory on this thread); the answer
    // is JSON.
    using JSONCompletion = std::function<void(Result<Value>)>;
    void postFile(const std::string& operation, const std::string& path, JSONCompletion completion);
    // The oldest running cancellable request ends with kCancelledError;
    // nothing when none runs.
    void cancelFirst();
    void cancelAll();
    [[nodiscard]] std::size_t runningCount() const { return m_running.size(); }

    // The library's error for a failure of the request helper.
    [[nodiscard]] static Error clientErrorFor(const Error& error);

private:
    struct Running {
        std::uint64_t serial;
        std::shared_ptr<CloudRequestTask> task;
    };
    void finished(std::uint64_t serial);

    URL m_base;
    std::size_t m_maximumAnswerBytes;
    std::unique_ptr<CloudRequests> m_requests;
    std::list<Running> m_running;
    std::uint64_t m_nextSerial { 1 };
    ThreadAffinity m_threadAffinity;
};

} // namespace platform::cloud::evernote
