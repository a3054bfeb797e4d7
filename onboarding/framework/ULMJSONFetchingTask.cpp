/*
 * Runs one HTTP exchange as a single subtask and turns its raw outcome into a decoded value or an
 * error. Starting the compound task registers two closures: one builds the subtask through
 * makeExchange, the other passes the subtask's result to judge. Both methods are const and work
 * from the members set at construction, so nothing changes between building the request and
 * judging its answer.
 */
#include "onboarding/framework/ULMJSONFetchingTask.h"

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/framework/ULMURLFetchingTask.h"
#include "platform/foundation/JSON.h"

ULMJSONFetchingTask::ULMJSONFetchingTask(std::string method, platform::URL requestURL, platform::Value requestObject,
    std::optional<double> timeout, bool shouldExpectResponseObject, std::optional<std::map<std::string, std::string>> headers)
    : m_method(std::move(method))
    , m_requestURL(std::move(requestURL))
    , m_requestObject(std::move(requestObject))
    , m_timeout(timeout)
    , m_shouldExpectResponseObject(shouldExpectResponseObject)
    , m_headers(std::move(headers))
{
}

void ULMJSONFetchingTask::compoundTaskDidStart()
{
    // The closures are handed to this very task, so strong captures could make it keep itself
    // alive. If the task is gone, the first yields no subtask and the second passes the result
    // through untouched.
    auto weak = weakSelf<ULMJSONFetchingTask>();
    addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            return self ? self->makeExchange() : nullptr;
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            return self ? self->judge(result) : result;
        });
}

ULMTaskPtr ULMJSONFetchingTask::makeExchange() const
{
    ULMHTTPRequest request { m_method, m_requestURL, std::nullopt, m_headers, m_timeout };
    if (!m_requestObject.isNull()) {
        ULMLog(kULMLogLevel, "ULM - Requesting: %@ method:%@ data:\n%@", { m_requestURL.absoluteString(), m_method, m_requestObject.description() });
        // Serialising can fail, for example on raw bytes inside a dictionary. An empty task then
        // carries the error in place of the transfer, so nothing is sent.
        auto serialised = platform::JSON::serialize(m_requestObject, { .prettyPrinted = true });
        if (!serialised)
            return std::make_shared<ULMEmptyTask>(ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorBadResponse, serialised.error())));
        request.data = platform::Data(serialised->begin(), serialised->end());
    } else {
        ULMLog(kULMLogLevel, "ULM - Requesting: %@ method:%@", { m_requestURL.absoluteString(), m_method });
    }
    return std::make_shared<ULMURLFetchingTask>(std::move(request));
}

ULMResultPtr ULMJSONFetchingTask::judge(const ULMResultPtr& result) const
{
    if (!result)
        return result;
    // Errors from the transfer or from failed serialising keep their own code; only the log line
    // is added.
    if (result->error()) {
        ULMLog(kULMLogLevel, "ULM - Request error: %@", { result->error()->domain() + " code " + std::to_string(result->error()->code()) });
        return result;
    }
    auto response = result->value().as<ULMHTTPResponse>();
    if (!response)
        return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorBadResponse));
    // The status is checked before the body, so a 500 with valid JSON still fails, while a 302
    // with "[1]" goes on to be parsed.
    if (response->statusCode() >= 400) {
        ULMLog(kULMLogLevel, "ULM - Incorrect response status code: %ld", { std::to_string(response->statusCode()) });
        return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorBadResponse));
    }
    const platform::Data& body = response->body();
    auto parsed = platform::JSON::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (parsed) {
        ULMLog(kULMLogLevel, "ULM - Response:\n%@", { parsed->description() });
        return ULMTaskResult::withValue(std::move(*parsed));
    }
    if (m_shouldExpectResponseObject) {
        ULMLog(kULMLogLevel, "ULM - Response is nil but required");
        return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorBadResponse, parsed.error()));
    }
    ULMLog(kULMLogLevel, "ULM - Request is completed");
    // Neither value nor error is set: success without an answer, as for a 204 with an empty body.
    return std::make_shared<ULMTaskResult>();
}
