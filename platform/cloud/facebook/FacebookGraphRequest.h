#pragma once
// One Graph API request: a graph path below the Graph address of the
// settings ("me/photos"), parameters and an HTTP method, sent with the
// current access token as a bearer token (never in the address). A GET
// carries its parameters in the query; a POST as multipart/form-data, a
// data parameter as a part of type application/octet-stream without a
// file name. The answer is a JSON object; a Graph error answer becomes an
// error of the core domain with the service's code and subcode
// (FacebookErrors.h). Answers are read up to kMaximumAnswerBytes (the
// shared cloud requests, platform/cloud/CloudRequests.h). The library never tries to recover from a Graph
// error on its own: every error reaches the completion unchanged.
//
// start() returns the running connection; its completion runs on the run
// loop of the thread that started it. A cancelled connection never calls
// its completion. Lives on the thread that starts it (the main thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

namespace platform {
class URLRequest;
} // namespace platform

namespace platform::cloud {
class CloudRequests;
class CloudRequestTask;
} // namespace platform::cloud

namespace platform::facebook {

class GraphRequestConnection;

class GraphRequest {
public:
    using Completion = std::function<void(const std::shared_ptr<GraphRequestConnection>& connection, const Value& result, const std::optional<Error>& error)>;

    // `parameters` is a dictionary of strings, integers and data.
    explicit GraphRequest(std::string graphPath, Value parameters = Value::dictionary(), std::string httpMethod = "GET");

    [[nodiscard]] const std::string& graphPath() const { return m_graphPath; }
    [[nodiscard]] const Value& parameters() const { return m_parameters; }
    [[nodiscard]] const std::string& httpMethod() const { return m_httpMethod; }
    // Sends this token instead of the current one (a sign-in that is not
    // current yet).
    void setTokenString(std::string token) { m_tokenString = std::move(token); }

    // The HTTP request for the token given; none when the Graph address of
    // the settings is unusable. `boundary` separates a POST's parts.
    [[nodiscard]] std::shared_ptr<URLRequest> urlRequest(const std::string& accessToken, const std::string& boundary) const;

    // Starts with the current access token; without one the completion gets
    // kAccessTokenRequiredErrorCode (later, on the same run loop).
    std::shared_ptr<GraphRequestConnection> start(Completion completion) const;

private:
    std::string m_graphPath;
    Value m_parameters;
    std::string m_httpMethod;
    std::optional<std::string> m_tokenString;
};

class GraphRequestConnection : public std::enable_shared_from_this<GraphRequestConnection> {
public:
    ~GraphRequestConnection();
    // Stops the request; the completion is not called.
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

private:
    friend class GraphRequest;
    GraphRequestConnection() = default;
    // A failure that needs no reading (transport, or an answer too large),
    // else the answer's body.
    void finish(int httpStatus, std::string_view body, const std::optional<Error>& failure);
    // An error answer already read as JSON.
    void finishWithAnswer(int httpStatus, const Value& answer);
    // Marks the request finished; its completion unless it was cancelled
    // or has answered already.
    [[nodiscard]] GraphRequest::Completion takeCompletion();

    ThreadAffinity m_threadAffinity;
    GraphRequest::Completion m_completion;
    std::unique_ptr<cloud::CloudRequests> m_requests;
    std::shared_ptr<cloud::CloudRequestTask> m_task;
    bool m_cancelled { false };
    bool m_finished { false };
};

} // namespace platform::facebook
