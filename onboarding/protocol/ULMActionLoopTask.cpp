/*
 * Asks the service for actions, runs them and asks again, until it reports that none remain or an
 * error ends the loop. Each poll and each batch of actions is a subtask of this compound task, and
 * the completion block of one adds the next. When a block adds nothing, the queue runs empty and
 * the result it returned is the outcome of the loop. The blocks refer to the task weakly, since
 * the task keeps them.
 */
#include "onboarding/protocol/ULMActionLoopTask.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMJSON.h"
#include "onboarding/framework/ULMJSONFetchingTask.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/protocol/ULMServiceSchemas.h"

namespace ulm_action_loop {

// The list is built in place, sized once: a 1,000-action answer would
// otherwise pass through an interim list and a chain of regrowths, each on
// freshly mapped memory.
std::optional<std::vector<ULMAction>> mapActions(const platform::Value& list)
{
    // Dereferenced without a check, as are the strings below: readAnswer must have validated the
    // answer against the schema first.
    const platform::Value::Array& elements = *list.asArray();
    std::vector<ULMAction> actions;
    actions.reserve(elements.size());
    for (const platform::Value& element : elements) {
        // A result URL that does not parse, or is no web address, is unusable.
        auto url = platform::URL::parse(*element["resultUrl"].asString());
        if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->host())
            return std::nullopt;
        actions.emplace_back(*element["command"].asString(), element["params"], std::move(*url));
    }
    return actions;
}

} // namespace ulm_action_loop

ULMActionLoopTask::ULMActionLoopTask(platform::URL installURL, std::shared_ptr<ULMActionDispatcher> actionDispatcher,
    double actionsRequestServerTimeout, double actionsRequestClientTimeout)
    : m_installURL(std::move(installURL))
    , m_actionsDispatcher(std::move(actionDispatcher))
    , m_serverTimeout(actionsRequestServerTimeout)
    , m_clientTimeout(actionsRequestClientTimeout)
{
}

// Gives none when the schema check fails or either list holds an unusable URL, so a caller never
// gets part of an answer.
std::optional<ULMActionLoopTask::Answer> ULMActionLoopTask::readAnswer(const platform::Value& answer)
{
    if (!ULMJSONValidation::validateObject(answer, ULMServiceSchemas::actionsAnswer()))
        return std::nullopt;
    auto actions = ulm_action_loop::mapActions(answer["actions"]);
    auto exitActions = ulm_action_loop::mapActions(answer["exitActions"]);
    if (!actions || !exitActions)
        return std::nullopt;
    return Answer { std::move(*actions), std::move(*exitActions), answer["noRemainingActions"].boolValue() };
}

void ULMActionLoopTask::startLoop()
{
    auto weak = weakSelf<ULMActionLoopTask>();
    addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            char seconds[64];
            // Writes whole seconds without a decimal point: 60.0 gives "actions/next?timeout=60",
            // which is then resolved against the install URL.
            std::snprintf(seconds, sizeof seconds, "%.0f", self->m_serverTimeout);
            auto url = platform::URL::parse(std::string("actions/next?timeout=") + seconds, self->m_installURL);
            if (!url)
                return std::make_shared<ULMEmptyTask>(ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue)));
            // The server's timeout travels in the query, while the client's own goes to the fetch.
            return std::make_shared<ULMJSONFetchingTask>("GET", *url, platform::Value(), self->m_clientTimeout);
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            return self ? self->pollDidComplete(result) : result;
        });
}

ULMResultPtr ULMActionLoopTask::pollDidComplete(const ULMResultPtr& result)
{
    // Adds no further subtask, so a failed poll ends the loop with its own error.
    if (!result || result->error())
        return result;
    ULMLog(kULMLogLevel, "Actions response: %@", { result->value().description() });
    auto answer = readAnswer(result->value());
    if (!answer)
        return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue));
    // Comes before the check for remaining actions, so that the exit actions of the last answer
    // reach the delegate too.
    if (auto delegate = m_delegate.lock())
        delegate->actionLoopTaskDidReceiveExitActions(*this, answer->exitActions);
    // Takes precedence over the list: actions that come with this flag are not run, and the loop
    // ends with an empty result that has no error.
    if (answer->noRemainingActions)
        return std::make_shared<ULMTaskResult>();
    if (!answer->actions.empty()) {
        auto weak = weakSelf<ULMActionLoopTask>();
        // Copying a std::function copies its captures; the shared pointer lets the copies share
        // one list, which also outlives the local answer.
        auto actions = std::make_shared<std::vector<ULMAction>>(std::move(answer->actions));
        addSubtask(
            [weak, actions](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
                auto self = weak.lock();
                if (!self)
                    return nullptr;
                return std::make_shared<ULMActionsExecution>(*actions, self->m_actionsDispatcher, true, true);
            },
            [weak](const ULMResultPtr& executed) -> ULMResultPtr {
                auto self = weak.lock();
                // Polls again only after the batch succeeded; a failed batch adds nothing and its
                // error ends the loop.
                if (self && executed && !executed->error())
                    self->startLoop();
                return executed;
            });
        return result;
    }
    // Nothing to run, but the service has not said it is finished, so the next poll is added
    // straight away.
    startLoop();
    return result;
}
