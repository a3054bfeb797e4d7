/*
 * Sends one Graph request and turns what comes back into a single call of the completion. start()
 * picks the token, has urlRequest() build the HTTP request and hands it to a CloudRequests owned
 * by the connection; the outcome reaches finish() or, for an error body already read,
 * finishWithAnswer(). Both get the completion from takeCompletion(), which yields it at most once
 * and not after cancel(). The callbacks hold the connection weakly, so the caller must keep the
 * pointer start() returns: dropping it ends the request without an answer.
 */
#include "platform/cloud/facebook/FacebookGraphRequest.h"

#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/cloud/facebook/FacebookSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UUID.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRequests.h"

namespace platform::facebook {

namespace {

std::string parameterText(const Value& value)
{
    if (const auto* text = value.asString())
        return *text;
    return value.stringValue();
}

void appendText(Data& body, std::string_view text)
{
    body.insert(body.end(), text.begin(), text.end());
}

// multipart/form-data (RFC 7578): one part per parameter, data as
// application/octet-stream without a file name.
Data multipartBody(const Value& parameters, const std::string& boundary)
{
    // With boundary B and the parameter fields set to id, the body is --B, the Content-Disposition
    // line with name="fields", an empty line, id and --B--, each line ended by CRLF. Without
    // parameters only the closing --B-- line remains.
    Data body;
    if (const auto* entries = parameters.asDictionary()) {
        for (const auto& [name, value] : *entries) {
            appendText(body, "--");
            appendText(body, boundary);
            appendText(body, "\r\nContent-Disposition: form-data; name=\"");
            appendText(body, name);
            appendText(body, "\"\r\n");
            if (const auto* data = value.asData()) {
                appendText(body, "Content-Type: application/octet-stream\r\n\r\n");
                body.insert(body.end(), data->begin(), data->end());
            } else {
                // The name's header line has ended already; this second CRLF is the empty line
                // that parts headers from content.
                appendText(body, "\r\n");
                appendText(body, parameterText(value));
            }
            appendText(body, "\r\n");
        }
    }
    appendText(body, "--");
    appendText(body, boundary);
    appendText(body, "--\r\n");
    return body;
}

// Parameter names are ours and plain; one that could break a part's
// header is refused.
bool parameterNamesArePlain(const Value& parameters)
{
    // A quote would end the name early in a part's header, and a line break would begin a header
    // of its own. urlRequest() asks this before it looks at the method, so a GET is held to it
    // too.
    if (const auto* entries = parameters.asDictionary())
        for (const auto& entry : *entries)
            if (entry.first.empty() || entry.first.find_first_of("\"\r\n\\") != std::string::npos)
                return false;
    return true;
}

} // namespace

// Parameters that are no dictionary are replaced by an empty one, so the other methods can rely on
// m_parameters being a dictionary.
GraphRequest::GraphRequest(std::string graphPath, Value parameters, std::string httpMethod)
    : m_graphPath(std::move(graphPath))
    , m_parameters(parameters.isDictionary() ? std::move(parameters) : Value::dictionary())
    , m_httpMethod(std::move(httpMethod))
{
}

std::shared_ptr<URLRequest> GraphRequest::urlRequest(const std::string& accessToken, const std::string& boundary) const
{
    auto base = graphBaseURL();
    if (!base || !parameterNamesArePlain(m_parameters))
        return nullptr;
    auto components = URLComponents::fromURL(*base);
    // One slash joins the two paths: a base path of /v1 or /v1/ with me/photos gives
    // /v1/me/photos. The Graph path is expected without a leading slash.
    std::string path = components.path;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += m_graphPath;
    components.path = path;
    // The comparison is exact: a method other than POST in capitals, DELETE for instance, carries
    // its parameters in the query and gets no body.
    const bool post = m_httpMethod == "POST";
    if (!post) {
        std::vector<QueryItem> items;
        if (const auto* entries = m_parameters.asDictionary())
            for (const auto& [name, value] : *entries)
                items.push_back(QueryItem { name, parameterText(value) });
        if (!items.empty())
            components.queryItems = std::move(items);
    }
    auto url = components.url();
    if (!url)
        return nullptr;
    auto request = URLRequest::requestWithURL(*url);
    request->setHTTPMethod(m_httpMethod);
    std::string authorization = "Bearer ";
    authorization += accessToken;
    request->setValue(authorization, "Authorization");
    request->setValue(std::string("application/json"), "Accept");
    if (post) {
        std::string type = "multipart/form-data; boundary=";
        type += boundary;
        // This must name the same boundary multipartBody() writes, or the parts cannot be told
        // apart.
        request->setValue(type, "Content-Type");
        request->setHTTPBody(multipartBody(m_parameters, boundary));
    }
    return request;
}

std::shared_ptr<GraphRequestConnection> GraphRequest::start(Completion completion) const
{
    auto connection = std::shared_ptr<GraphRequestConnection>(new GraphRequestConnection());
    connection->m_completion = std::move(completion);
    std::weak_ptr<GraphRequestConnection> weak = connection;
    // A token set with setTokenString() wins over the current one. The choice is made once, here,
    // so a later change of the current token does not touch a running request.
    std::optional<std::string> token = m_tokenString;
    if (!token)
        if (auto current = AccessToken::current())
            token = current->tokenString();
    std::shared_ptr<URLRequest> request;
    std::optional<Error> refusal;
    if (!token)
        refusal = Error(kCoreErrorDomain, kAccessTokenRequiredErrorCode,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, Value("Nobody is signed in to Facebook.") } }));
    else if (!(request = urlRequest(*token, "Boundary-" + UUID::createUnpredictable().string())))
        refusal = Error(kCoreErrorDomain, kGraphRequestBadResponseErrorCode,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, Value("The Graph address of the settings is unusable.") } }));
    if (refusal) {
        // A refusal is reported on a later turn of the run loop, so the caller holds the
        // connection, and can still cancel it, before the completion runs. m_task stays null on
        // this path, hence the null checks before it is cancelled.
        RunLoop::current()->perform([weak, error = *refusal] {
            if (auto self = weak.lock())
                self->finish(0, {}, error);
        });
        return connection;
    }
    // The token is this request's own header: nothing else signs it.
    connection->m_requests = std::make_unique<cloud::CloudRequests>("Facebook", nullptr);
    cloud::CloudRequestOptions options;
    options.maximumAnswerBytes = kMaximumAnswerBytes;
    options.authorized = false;
    connection->m_task = connection->m_requests->sendData(*request,
        [weak](const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            const int status = response ? response->statusCode() : 0;
            if (answer) {
                self->finish(status, std::string_view(reinterpret_cast<const char*>(answer->data()), answer->size()), std::nullopt);
                return;
            }
            const auto& error = answer.error();
            // A status inside the error means the service did answer. A text body still has to be
            // decoded by finish(); one already read goes to finishWithAnswer(), so a Graph code
            // such as 190 is found in either form.
            if (auto failed = cloud::httpStatusOfError(error)) {
                // The service's error answer, as read (JSON, or its text).
                const Value body = cloud::serviceBodyOfError(error);
                if (const auto* text = body.asString())
                    self->finish(*failed, *text, std::nullopt);
                else
                    self->finishWithAnswer(*failed, body);
                return;
            }
            if (cloud::isCloudError(error, cloud::kCloudServiceErrorAnswerTooLarge)) {
                self->finish(status, {}, Error(kCoreErrorDomain, kGraphRequestBadResponseErrorCode,
                    Value::dictionary({ { Error::kLocalizedDescriptionKey, Value("The service's answer is too large.") },
                        { kHTTPStatusCodeKey, Value(status) } })));
                return;
            }
            self->finish(status, {}, error);
        },
        options);
    return connection;
}

GraphRequestConnection::~GraphRequestConnection()
{
    m_completion = nullptr;
    m_cancelled = true;
    if (m_task && !m_finished)
        m_task->cancel();
}

void GraphRequestConnection::cancel()
{
    m_threadAffinity.check();
    // The state changes before the task is cancelled, so a report made from inside the task's own
    // cancel() finds no completion to call. Called from within the completion, this leaves the
    // task alone, as m_finished is set by then.
    m_cancelled = true;
    m_completion = nullptr;
    if (m_task && !m_finished)
        m_task->cancel();
}

GraphRequest::Completion GraphRequestConnection::takeCompletion()
{
    m_finished = true;
    if (m_cancelled)
        return nullptr;
    // A moved-from std::function may still hold something, so m_completion is emptied explicitly;
    // a second answer then finds none.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    return completion;
}

void GraphRequestConnection::finish(int httpStatus, std::string_view body, const std::optional<Error>& failure)
{
    m_threadAffinity.check();
    auto completion = takeCompletion();
    if (!completion)
        return;
    // Keeps the connection alive during the call, since the completion may drop the caller's last
    // pointer to it, as the profile's loader does.
    auto self = shared_from_this();
    if (failure) {
        completion(self, Value(), failure);
        return;
    }
    auto answer = decodeGraphAnswer(httpStatus, body);
    if (!answer) {
        // No JSON object (whatever the status): a bad answer, with the status.
        completion(self, Value(), answer.error());
        return;
    }
    // A body that decodes can still be a failure: an "error" object counts even with status 200.
    if (auto error = graphErrorFromAnswer(httpStatus, *answer)) {
        completion(self, Value(), error);
        return;
    }
    completion(self, *answer, std::nullopt);
}

void GraphRequestConnection::finishWithAnswer(int httpStatus, const Value& answer)
{
    m_threadAffinity.check();
    auto completion = takeCompletion();
    if (!completion)
        return;
    auto self = shared_from_this();
    if (!answer.isDictionary()) {
        completion(self, Value(), decodeGraphAnswer(httpStatus, "").error());
        return;
    }
    if (auto error = graphErrorFromAnswer(httpStatus, answer)) {
        completion(self, Value(), error);
        return;
    }
    completion(self, answer, std::nullopt);
}

} // namespace platform::facebook
