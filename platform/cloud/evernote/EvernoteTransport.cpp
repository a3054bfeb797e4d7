/*
 * Builds a POST for one operation, hands it to the request helper and passes the outcome on in the
 * client's error terms. A cancellable request still unfinished after sending is kept with its
 * serial in m_running, in order of sending; its callback takes it out through finished, and the
 * cancel calls work on the same list. A request that cannot be built is answered before the
 * posting call returns, so a completion must be ready to run at once.
 */
#include "platform/cloud/evernote/EvernoteTransport.h"

#include <utility>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/foundation/JSON.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::cloud::evernote {

namespace {

// A POST of JSON to "<base>/<operation>"; nothing when that is no address.
std::optional<URLRequest> jsonPost(const URL& base, const std::string& operation)
{
    std::string address = base.absoluteString();
    // The slash is added just where the base lacks one: "x/store" and "x/store/" with "find" both
    // give "x/store/find".
    if (address.empty() || address.back() != '/')
        address += '/';
    address += operation;
    auto url = URL::parse(address);
    if (!url)
        return std::nullopt;
    URLRequest request(url);
    request.setHTTPMethod("POST");
    request.setValue(std::string("application/json"), "Content-Type");
    return request;
}

} // namespace

Transport::Transport(URL base, std::shared_ptr<CloudAuthorizer> authorizer, std::size_t maximumAnswerBytes)
    : m_base(std::move(base))
    , m_maximumAnswerBytes(maximumAnswerBytes)
    , m_requests(std::make_unique<CloudRequests>("Evernote", std::move(authorizer)))
{
}

// By now weak_from_this pointers no longer lock, so a callback set off by these cancels skips
// finished and still calls its completion.
Transport::~Transport()
{
    cancelAll();
}

void Transport::post(const std::string& operation, const Value& body, Completion completion, bool cancellable)
{
    auto text = JSON::serialize(body);
    if (!text) {
        completion(Result<Data>(clientError(kUnknownError, "The request cannot be made")));
        return;
    }
    postBody(operation, dataFromString(*text), std::move(completion), cancellable);
}

void Transport::postBody(const std::string& operation, Data body, Completion completion, bool cancellable)
{
    m_threadAffinity.check();
    auto request = jsonPost(m_base, operation);
    if (!request) {
        completion(Result<Data>(clientError(kUnknownError, "The request cannot be made")));
        return;
    }
    request->setHTTPBody(std::move(body));

    // The callback is made before the task exists, so it carries this number instead to find the
    // entry later.
    const std::uint64_t serial = m_nextSerial++;
    // Weak, so a pending request does not keep the transport alive. The transport must be owned by
    // a shared_ptr; otherwise this is empty and finished is not called.
    std::weak_ptr<Transport> weakSelf = weak_from_this();
    CloudRequestOptions options;
    options.maximumAnswerBytes = m_maximumAnswerBytes;
    auto task = m_requests->sendData(std::move(*request),
        [weakSelf, serial, completion = std::move(completion)](const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>&) {
            // The entry goes before the completion runs, so a completion that calls cancelFirst or
            // runningCount no longer meets this request.
            if (auto self = weakSelf.lock())
                self->finished(serial);
            if (!answer) {
                completion(Result<Data>(clientErrorFor(answer.error())));
                return;
            }
            completion(Result<Data>(*answer));
        },
        options);
    // A task that finished during sendData has already had its callback, which found no entry to
    // erase; storing it now would leave it in the list for good.
    if (task && cancellable && !task->isFinished())
        m_running.push_back(Running { serial, std::move(task) });
}

void Transport::postFile(const std::string& operation, const std::string& path, JSONCompletion completion)
{
    m_threadAffinity.check();
    auto request = jsonPost(m_base, operation);
    if (!request) {
        completion(Result<Value>(clientError(kUnknownError, "The request cannot be made")));
        return;
    }
    const std::uint64_t serial = m_nextSerial++;
    std::weak_ptr<Transport> weakSelf = weak_from_this();
    CloudRequestOptions options;
    options.maximumAnswerBytes = m_maximumAnswerBytes;
    auto task = m_requests->uploadFile(std::move(*request), path,
        [weakSelf, serial, completion = std::move(completion)](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) {
            if (auto self = weakSelf.lock())
                self->finished(serial);
            if (!answer) {
                completion(Result<Value>(clientErrorFor(answer.error())));
                return;
            }
            completion(Result<Value>(*answer));
        },
        {}, options);
    if (task && !task->isFinished())
        m_running.push_back(Running { serial, std::move(task) });
}

// Finding no entry is normal: cancelFirst and cancelAll remove theirs before cancelling, and a
// request that is not cancellable has none.
void Transport::finished(std::uint64_t serial)
{
    for (auto entry = m_running.begin(); entry != m_running.end(); ++entry)
        if (entry->serial == serial) {
            m_running.erase(entry);
            return;
        }
}

void Transport::cancelFirst()
{
    m_threadAffinity.check();
    if (m_running.empty())
        return;
    // The entry is removed first, so that a callback run from inside cancel() finds a consistent
    // list; the local pointer keeps the task alive meanwhile.
    auto task = m_running.front().task;
    m_running.pop_front();
    task->cancel();
}

void Transport::cancelAll()
{
    // The loop runs over a list of its own, so a completion may post again without disturbing it,
    // and such a new request is not cancelled here. A moved-from list has no specified content,
    // hence the clear.
    auto running = std::move(m_running);
    m_running.clear();
    for (auto& entry : running)
        entry.task->cancel();
}

Error Transport::clientErrorFor(const Error& error)
{
    if (error.domain() == kURLErrorDomain && error.code() == kURLErrorCancelled)
        return clientError(kCancelledError, "The request was cancelled");
    if (isCloudError(error, kCloudServiceErrorBadAnswer) || isCloudError(error, kCloudServiceErrorAnswerTooLarge))
        return clientError(kInvalidAnswerError, error.localizedDescription());
    if (auto status = httpStatusOfError(error)) {
        const Value body = serviceBodyOfError(error);
        if (body.isDictionary()) {
            const Value& code = body["errorCode"];
            // The range keeps the cast to int exact. With status 403, errorCode 19 becomes code
            // 19, while 0, 1000 or the string "19" falls through to "The service answered 403".
            if (code.isInteger() && code.integerValue() > 0 && code.integerValue() < 1000) {
                const Value& message = body["message"];
                return clientError(static_cast<int>(code.integerValue()), message.isString() ? *message.asString() : std::string());
            }
        }
        std::string description = "The service answered ";
        description += std::to_string(*status);
        return clientError(kUnknownError, std::move(description));
    }
    return error;
}

} // namespace platform::cloud::evernote
