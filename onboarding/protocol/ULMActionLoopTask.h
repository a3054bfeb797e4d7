#pragma once
// Long-polls an installation for actions (GET actions/next?timeout=N on the
// install URL), runs each answer's actions through the dispatcher and
// publishes their results, tells its delegate each answer's exit actions,
// and ends when the service reports that no actions remain (an empty
// success) or at the first failure. Lives on the set-up's thread.

#include <memory>
#include <vector>

#include "onboarding/commands/ULMActions.h"
#include "onboarding/framework/ULMCompoundTask.h"
#include "platform/foundation/URL.h"

class ULMActionLoopTask;

class ULMActionLoopTaskDelegate {
public:
    virtual ~ULMActionLoopTaskDelegate() = default;
    virtual void actionLoopTaskDidReceiveExitActions(ULMActionLoopTask& loop, const std::vector<ULMAction>& exitActions) = 0;
};

class ULMActionLoopTask : public ULMCompoundTask {
public:
    ULMActionLoopTask(platform::URL installURL, std::shared_ptr<ULMActionDispatcher> actionDispatcher,
        double actionsRequestServerTimeout, double actionsRequestClientTimeout);

    void setDelegate(std::weak_ptr<ULMActionLoopTaskDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<ULMActionLoopTaskDelegate> delegate() const { return m_delegate.lock(); }
    const platform::URL& installURL() const { return m_installURL; }
    const std::shared_ptr<ULMActionDispatcher>& actionsDispatcher() const { return m_actionsDispatcher; }
    double actionsRequestServerTimeout() const { return m_serverTimeout; }
    double actionsRequestClientTimeout() const { return m_clientTimeout; }

    // The actions of one answer (exchange 4), or none when it fails the
    // schema or names an unusable result URL.
    struct Answer {
        std::vector<ULMAction> actions;
        std::vector<ULMAction> exitActions;
        bool noRemainingActions { false };
    };
    static std::optional<Answer> readAnswer(const platform::Value& answer);

protected:
    void compoundTaskDidStart() override { startLoop(); }

private:
    void startLoop();
    ULMResultPtr pollDidComplete(const ULMResultPtr& result);

    platform::URL m_installURL;
    std::shared_ptr<ULMActionDispatcher> m_actionsDispatcher;
    double m_serverTimeout;
    double m_clientTimeout;
    std::weak_ptr<ULMActionLoopTaskDelegate> m_delegate;
};
