/*
 * Runs a printer's set-up and hands the application one task controller per request. A call to
 * resolveNextTask starts the set-up task or joins the running one, and its context waits in
 * m_currentContext until a controller, an error or the end answers it. Controllers that arrive
 * while no request waits are queued for later requests. Success advances the task index, while an
 * error goes to the waiting request, to the controller on screen or into m_setupError. Cancelling
 * drops the set-up and returns to the first task, and a web page the user cancelled also triggers
 * the service's exit actions.
 */
#include "onboarding/session/ULMDeviceSetupSession.h"

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"

ULMDeviceSetupResolveContext::ULMDeviceSetupResolveContext(std::vector<platform::URL> deviceURLs, ProgressHandler progress, CredentialsHandler credentials, CompletionHandler completion)
    : m_deviceURLs(std::move(deviceURLs))
    , m_progressHandler(std::move(progress))
    , m_credentialsHandler(std::move(credentials))
    , m_resolveCompletionHandler(std::move(completion))
{
}

void ULMDeviceSetupResolveContext::reportResolveProgress(const std::string& text) const
{
    if (m_progressHandler)
        m_progressHandler(text);
}

// A null controller without an error tells the application that the current task has ended
// normally.
void ULMDeviceSetupResolveContext::completeResolveWithResult(const std::shared_ptr<QRBTaskController>& controller, const std::optional<platform::Error>& error) const
{
    if (m_resolveCompletionHandler)
        m_resolveCompletionHandler(controller, error);
}

void ULMDeviceSetupResolveContext::presentUserCredentials(const std::shared_ptr<QRBPrinterAuthenticationChallenge>& challenge) const
{
    // Without a handler nobody could answer the challenge, so it is cancelled instead of being
    // left open.
    if (m_credentialsHandler)
        m_credentialsHandler(challenge);
    else if (challenge)
        challenge->cancellChallenge();
}

std::shared_ptr<ULMDeviceSetupSession> ULMDeviceSetupSession::create(std::vector<platform::URL> deviceURIs, std::shared_ptr<IULMDeviceInterface> deviceInterface,
    std::shared_ptr<QRBTaskHost> taskHost)
{
    // The session must be owned by a shared_ptr, because resolving and the delegate callbacks call
    // shared_from_this.
    return std::shared_ptr<ULMDeviceSetupSession>(new ULMDeviceSetupSession(std::move(deviceURIs), std::move(deviceInterface), std::move(taskHost)));
}

ULMDeviceSetupSession::ULMDeviceSetupSession(std::vector<platform::URL> deviceURIs, std::shared_ptr<IULMDeviceInterface> deviceInterface, std::shared_ptr<QRBTaskHost> taskHost)
    : m_deviceURIs(std::move(deviceURIs))
    , m_deviceInterface(std::move(deviceInterface))
    , m_taskHost(std::move(taskHost))
{
}

ULMDeviceSetupSession::~ULMDeviceSetupSession()
{
    if (m_logDestination)
        ULMExternalLogDestination::logDestination().unregisterLogDestination(m_logDestination);
    // No shared_ptr owns the session any more at this point, so shared_from_this would throw. Code
    // reached from cancel() may take only weak references to the session, as performExitActions
    // does.
    cancel();
}

void ULMDeviceSetupSession::setQRBLogDestination(std::shared_ptr<QRBTaskLogDestination> destination)
{
    if (destination == m_logDestination)
        return;
    // The old destination is unregistered while the member still holds it; after the assignment
    // there would be nothing left to name it by.
    ULMExternalLogDestination::logDestination().unregisterLogDestination(m_logDestination);
    m_logDestination = std::move(destination);
    ULMExternalLogDestination::logDestination().registerLogDestination(m_logDestination);
}

bool ULMDeviceSetupSession::isSetupCompleted() const
{
    // An index equal to the size means that every task has ended. After a cancel the index is 0
    // again, so a cancelled session with tasks in its sequence does not count as completed.
    return m_currentTaskIndex >= m_tasksSequence.size() && !m_setupError;
}

platform::URL ULMDeviceSetupSession::serviceRootURL() const
{
    // The host's attribute wins over the setting, and the setting over the built-in root. A value
    // that is not text or does not parse falls through to the next source. The choice is made when
    // a set-up task is created, so a later change affects only the next one.
    if (m_taskHost) {
        platform::Value custom = m_taskHost->attributeForName(QRBAttributeNames::kCustomServiceURL);
        if (const std::string* text = custom.asString())
            if (auto url = platform::URL::parse(*text))
                return *url;
    }
    if (auto url = platform::URL::parse(ULMSettings::text(ULMSettings::kServiceRootURL)))
        return *url;
    // The optional is dereferenced unchecked, so this literal must always parse. Its trailing
    // slash keeps "oss" in the path when "v2/..." references are resolved against it.
    return *platform::URL::parse("https://onboarding.example.com/oss/");
}

bool ULMDeviceSetupSession::resolveNextTask(ULMDeviceSetupResolveContext::ProgressHandler progressHandler,
    ULMDeviceSetupResolveContext::CredentialsHandler credentialsHandler, ULMDeviceSetupResolveContext::CompletionHandler completionHandler)
{
    m_thread.check();
    // Only one request may wait at a time. A refused one gets false, and none of its handlers is
    // called.
    if (m_taskResolveInProgress)
        return false;
    // A new request revives a cancelled session, so shutdown waiters can no longer be released on
    // the strength of the earlier cancel.
    m_setupCancelled = false;
    if (m_currentTaskIndex < m_tasksSequence.size()) {
        startResolveTask(std::make_shared<ULMDeviceSetupResolveContext>(m_deviceURIs, std::move(progressHandler), std::move(credentialsHandler), std::move(completionHandler)));
    } else if (completionHandler) {
        ULMLog(kULMLogLevel, "ULM - No more tasks for setup");
        completionHandler(nullptr, m_setupError);
    }
    return true;
}

void ULMDeviceSetupSession::cancelResolve()
{
    // The waiting request is forgotten without calling its completion handler. The set-up itself
    // goes on, and its next controller is queued.
    m_currentContext = nullptr;
    m_taskResolveInProgress = false;
}

void ULMDeviceSetupSession::startResolveTask(const std::shared_ptr<ULMDeviceSetupResolveContext>& context)
{
    m_taskResolveInProgress = true;
    continueResolve(context);
}

void ULMDeviceSetupSession::continueResolve(const std::shared_ptr<ULMDeviceSetupResolveContext>& context)
{
    if (m_currentTaskIndex < m_tasksSequence.size() && m_tasksSequence[m_currentTaskIndex] == kSetupTaskName)
        resolveULMSetupTask(context);
}

void ULMDeviceSetupSession::resolveULMSetupTask(const std::shared_ptr<ULMDeviceSetupResolveContext>& context)
{
    // The handlers called below belong to the application and may release its last reference to
    // the session.
    auto keepAlive = shared_from_this();
    // Noted before the task is created, since only a request that joins a running set-up reports
    // the loading text.
    bool existed = m_setupTask != nullptr;
    ULMLog(kULMLogLevel, "ULM - Resolving ULM Setup task");
    if (!existed) {
        m_onlineSetupCompleted = false;
        m_setupTask = std::make_shared<ULMPrinterSetupTask>(m_deviceURIs, m_deviceInterface, m_taskHost, serviceRootURL());
        m_setupTask->setDelegate(std::static_pointer_cast<ULMPrinterSetupTaskDelegate>(shared_from_this()));
        std::weak_ptr<ULMDeviceSetupSession> weak = weak_from_this();
        // Held weakly and compared when the task ends, so a dropped set-up that finishes late
        // cannot complete the one that replaced it.
        std::weak_ptr<ULMPrinterSetupTask> started = m_setupTask;
        m_setupTask->startWithCompletionBlock([weak, started](const ULMResultPtr& result) {
            auto self = weak.lock();
            // Only the running set-up's end counts.
            if (self && self->m_setupTask && self->m_setupTask == started.lock())
                self->processULMSetupCompletion(result);
        });
    }
    // Looked at after the start, because a task that calls its delegate at once finds no current
    // context and queues its controller. The oldest controller answers this request.
    if (!m_pendingTaskControllers.empty()) {
        auto controller = m_pendingTaskControllers.front();
        m_pendingTaskControllers.erase(m_pendingTaskControllers.begin());
        reportTaskController(controller, context);
        return;
    }
    if (m_setupError) {
        // Further requests are refused until the new set-up ends or the
        // session is cancelled.
        context->completeResolveWithResult(nullptr, m_setupError);
        return;
    }
    // Nothing can answer yet, so the request waits. The flag is set again because a set-up that
    // ended during its start would have cleared it.
    m_currentContext = context;
    m_taskResolveInProgress = true;
    if (existed)
        context->reportResolveProgress(platform::localized("cLoadingEllipsis"));
}

void ULMDeviceSetupSession::reportTaskController(const std::shared_ptr<ULMBaseTaskController>& controller, const std::shared_ptr<ULMDeviceSetupResolveContext>& context)
{
    // All state is settled before the handler runs. If the flag were still set, a handler that
    // asks for the next task at once would be refused.
    m_taskResolveInProgress = false;
    m_reportedTaskControllers.push_back(controller);
    controller->setDelegate(std::static_pointer_cast<ULMTaskControllerDelegate>(shared_from_this()));
    context->completeResolveWithResult(controller, std::nullopt);
}

void ULMDeviceSetupSession::processTaskController(const std::shared_ptr<ULMBaseTaskController>& controller)
{
    if (auto context = std::move(m_currentContext)) {
        // Cleared first: answering it may bring the next request.
        m_currentContext = nullptr;
        reportTaskController(controller, context);
        return;
    }
    // Later requests take queued controllers in order of arrival, one per request.
    m_pendingTaskControllers.push_back(controller);
}

void ULMDeviceSetupSession::stopWebFrameIfDisplayed()
{
    if (m_reportedTaskControllers.empty())
        return;
    // Only the newest reported controller can be the page on screen. It must also be started and
    // be a web frame, so other kinds of controller are left running.
    auto shown = m_reportedTaskControllers.back();
    if (shown->isStarted() && shown->taskIdentifier() == ULMDisplayWebFrameTaskController::kTaskIdentifier)
        shown->finishTaskWithRefusalHandler(nullptr);
}

void ULMDeviceSetupSession::dropSetupTask(bool cancelIt)
{
    // The member is emptied and the delegate removed before the cancel, so nothing the cancelled
    // task reports can reach the session. Its completion block finds no current set-up and does
    // nothing.
    if (auto task = std::move(m_setupTask)) {
        task->setDelegate({});
        if (cancelIt)
            task->cancel();
    }
    m_setupTask = nullptr;
    // The count belongs to one set-up; a leftover would make the next one misjudge which stop
    // request closes the page.
    m_webFrameRequestsCount = 0;
}

void ULMDeviceSetupSession::processULMSetupCompletion(const ULMResultPtr& result)
{
    auto keepAlive = shared_from_this();
    m_taskResolveInProgress = false;
    // The ended task goes first, so a request made while its end is
    // reported starts a new one.
    dropSetupTask(false);
    std::optional<platform::Error> error = result ? result->error() : std::nullopt;
    // Once m_onlineSetupCompleted is set, an error no longer counts as a failure and is handled as
    // a normal end below.
    if (error && !m_onlineSetupCompleted) {
        // After a failure to reach the service the exit actions are kept, so they can still run if
        // the user leaves. Any other error discards them.
        if (!ULMError::isServerCommunicationError(error))
            m_exitActions.clear();
        auto attempter = std::static_pointer_cast<ULMErrorRecoveryAttempter>(shared_from_this());
        // The domain is compared as well as the code, because another domain may use the same
        // number. An unreachable device and a missing authorization get their own errors, and the
        // rest share the general set-up error. This session is the recovery attempter for all
        // three.
        platform::Error shown = error->domain() == ULMError::kDomain && error->code() == ULMErrorDeviceUnreachable
            ? ULMQRBError::makzAdadeerConnectionError(error, attempter)
            : error->domain() == ULMError::kDomain && error->code() == ULMErrorDeviceNeedsAuthorization
            ? ULMQRBError::makzAdadeerAuthorizationError(error, attempter)
            : ULMQRBError::makzAdadeerSetupError(error, attempter);
        // Stored before it is presented, so a request made from within the handler already meets
        // the error.
        m_setupError = shown;
        presentError(shown);
        return;
    }
    m_exitActions.clear();
    // Advanced before the request is answered, so a handler that asks again sees the next
    // position. With a sequence of one task the index goes from 0 to 1 and the set-up counts as
    // completed.
    ++m_currentTaskIndex;
    if (auto context = std::move(m_currentContext)) {
        m_currentContext = nullptr;
        context->completeResolveWithResult(nullptr, std::nullopt);
    }
}

void ULMDeviceSetupSession::presentError(const platform::Error& error)
{
    if (m_currentContext) {
        // The context stays current: a recovery answers this request again.
        auto context = m_currentContext;
        context->completeResolveWithResult(nullptr, error);
        return;
    }
    if (!m_reportedTaskControllers.empty()) {
        auto shown = m_reportedTaskControllers.back();
        // The controller can show the error only while it runs and has a view host.
        if (shown->viewHost() && shown->isStarted()) {
            std::weak_ptr<ULMDeviceSetupSession> weak = weak_from_this();
            shown->reportError(error, [weak, error](int option) {
                auto self = weak.lock();
                if (!self)
                    return;
                // A negative option is treated as 0, the choice that does not retry. An error
                // without an attempter cancels the session.
                if (auto attempter = ULMQRBError::recoveryAttempter(error))
                    attempter->attemptRecoveryFromError(error, static_cast<unsigned>(option < 0 ? 0 : option));
                else
                    self->cancel();
            });
            return;
        }
    }
    // With nobody to show it to, the error is kept for the next request.
    m_setupError = error;
}

bool ULMDeviceSetupSession::attemptRecoveryFromError(const platform::Error& error, unsigned optionIndex)
{
    auto keepAlive = shared_from_this();
    // A retry needs a non-zero option and an error that offers more than one. Option 1 of two
    // restarts the set-up and returns true, while option 1 of a single one does nothing and
    // returns false.
    if (optionIndex != 0 && ULMQRBError::recoveryOptions(error).size() > 1) {
        // The old error and task go before the controller is finished below, since the application
        // may ask for the next one from inside that call and must not get the old error.
        m_setupError.reset();
        dropSetupTask(false);
        m_onlineSetupCompleted = false;
        auto context = m_currentContext;
        if (!context && !m_reportedTaskControllers.empty()) {
            // The application answers the finish by asking for the next
            // controller, which becomes the current request.
            m_reportedTaskControllers.back()->finishTaskWithRefusalHandler(nullptr);
            context = m_currentContext;
        }
        m_currentContext = nullptr;
        // If the finish brought a new request, the set-up it started is already running and this
        // call only joins it.
        if (context)
            startResolveTask(context);
        return true;
    }
    if (optionIndex == 0) {
        // Option 0 gives up: past the first task the last reported controller is suspended,
        // otherwise the whole session is cancelled. Both return false, as nothing was recovered.
        if (m_currentTaskIndex != 0 && !m_reportedTaskControllers.empty())
            m_reportedTaskControllers.back()->suspendTaskWithRefusalHandler(nullptr);
        else
            cancel();
    }
    return false;
}

void ULMDeviceSetupSession::printerSetupTaskDidRequestToStartWebFrame(ULMPrinterSetupTask&, const platform::URL& url, PageHandler completionHandler)
{
    auto keepAlive = shared_from_this();
    ++m_webFrameRequestsCount;
    // The previous page is finished before the new controller is handed out, so two pages are not
    // shown at once.
    stopWebFrameIfDisplayed();
    auto controller = std::make_shared<ULMDisplayWebFrameTaskController>(m_deviceURIs, url, m_taskHost, std::move(completionHandler));
    processTaskController(controller);
}

void ULMDeviceSetupSession::printerSetupTaskDidRequestToStopWebFrame(ULMPrinterSetupTask&)
{
    // The value before the decrement decides. If page B replaced page A the count is 2, so the
    // stop for A finds 2 and leaves B open; the stop for B finds 1 and closes it.
    int before = m_webFrameRequestsCount--;
    if (before <= 1)
        stopWebFrameIfDisplayed();
}

void ULMDeviceSetupSession::printerSetupTaskDidRequestToOpenURL(ULMPrinterSetupTask&, const platform::URL& url)
{
    if (url.absoluteString().empty())
        return;
    // Recorded even when there is no application object to open it, and the outcome of opening is
    // ignored.
    m_requestedURLsToOpen.push_back(url);
    // The page opens outside the application as soon as the service asks.
    if (auto application = platform::Application::sharedApplication())
        (void)application->openURL(url.absoluteString());
}

void ULMDeviceSetupSession::printerSetupTaskDidReceiveExitActions(ULMPrinterSetupTask&, const std::vector<ULMAction>& exitActions)
{
    // Only stored here, replacing any earlier list. The actions run when the user leaves a web
    // page, and a normal end discards them.
    m_exitActions = exitActions;
}

void ULMDeviceSetupSession::taskControllerDidStart(ULMBaseTaskController&)
{
}

void ULMDeviceSetupSession::taskControllerDidPerformAction(ULMBaseTaskController& controller, int action)
{
    // A finished controller stays in the reported list, where a later error or recovery can still
    // find it.
    if (action == QRBTaskActionFinish)
        return;
    auto keepAlive = shared_from_this();
    // Taking the controller off the list may release its last other reference while it is still in
    // this call.
    auto ending = controller.shared_from_this();
    // Moved out first, so a callback from a waiting controller cannot alter the list being walked.
    auto pending = std::move(m_pendingTaskControllers);
    m_pendingTaskControllers.clear();
    for (const auto& waiting : pending) {
        // Queued controllers will not be shown any more, so each one reports -5 without a value
        // before it is cleaned up.
        waiting->reportULMActionResult(ULMMakeActionResult(-5, std::nullopt));
        waiting->cleanup();
    }
    ending->cleanup();
    // Relies on the ending controller being the last one reported; its identity is not compared.
    if (!m_reportedTaskControllers.empty())
        m_reportedTaskControllers.pop_back();
    if (action == QRBTaskActionCancel && ending->taskIdentifier() == ULMDisplayWebFrameTaskController::kTaskIdentifier)
        leaveCancelledPage();
}

void ULMDeviceSetupSession::leaveCancelledPage()
{
    // The set-up goes first, so it cannot replace the list of exit actions about to run. Dropping
    // it leaves m_exitActions untouched.
    dropSetupTask(true);
    performExitActions();
    m_setupError.reset();
    m_onlineSetupCompleted = true;
}

void ULMDeviceSetupSession::cancel()
{
    cancelResolve();
    // The application answers a page the user cancelled by cancelling the
    // session, before the session hears of the page's end: the user still
    // left the page, so the service's exit actions run.
    if (!m_reportedTaskControllers.empty()) {
        // This is a reference into the list, so the check has to come before cleanupControllers
        // empties it.
        const auto& shown = m_reportedTaskControllers.back();
        if (!shown->isStarted() && shown->endAction() == QRBTaskActionCancel && shown->taskIdentifier() == ULMDisplayWebFrameTaskController::kTaskIdentifier)
            leaveCancelledPage();
    }
    // The cancelled task is dropped, so a later request starts afresh.
    dropSetupTask(true);
    cleanupControllers();
    m_currentTaskIndex = 0;
    m_setupError.reset();
    m_taskResolveInProgress = false;
    // Lets shutdown waiters finish even though the index is back at 0. The next resolveNextTask
    // clears it.
    m_setupCancelled = true;
}

void ULMDeviceSetupSession::cleanupControllers()
{
    // Both lists are detached before any controller is called, so calls back into the session find
    // them empty. The clear() calls are needed because a moved-from vector has no guaranteed
    // content.
    auto reported = std::move(m_reportedTaskControllers);
    auto pending = std::move(m_pendingTaskControllers);
    m_reportedTaskControllers.clear();
    m_pendingTaskControllers.clear();
    for (const auto* list : { &reported, &pending }) {
        for (const auto& controller : *list) {
            controller->reportULMActionResult(ULMMakeActionResult(-5, std::nullopt));
            controller->cleanup();
        }
    }
}

void ULMDeviceSetupSession::performExitActions()
{
    // Leaving a page can be noticed both by the controller's callback and by cancel(), so a second
    // call during a run is ignored.
    if (m_exitActionsTask)
        return;
    m_exitActionsTask = std::make_shared<ULMExitActionsPerformingTask>(m_exitActions, m_deviceInterface);
    std::weak_ptr<ULMDeviceSetupSession> weak = weak_from_this();
    // The completion block resets the member. If the task finishes during its start, this local
    // copy keeps it alive until the call returns.
    auto task = m_exitActionsTask;
    task->startWithCompletionBlock([weak](const ULMResultPtr&) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_exitActionsTask = nullptr;
        // The waiters are moved out before they are called, so one that waits again does not
        // change the list in use. They are released whether or not the exit actions succeeded.
        auto waiters = std::move(self->m_shutdownCompletionHandlers);
        self->m_shutdownCompletionHandlers.clear();
        for (const auto& waiter : waiters)
            waiter();
    });
}

void ULMDeviceSetupSession::waitForShuttingDownWithCompletion(std::function<void()> completion)
{
    if (!completion)
        return;
    // Running exit actions always hold the completion back, even after a cancel. Without them, a
    // cancelled or completed session calls it at once, before this method returns.
    if (!m_exitActionsTask && (m_setupCancelled || isSetupCompleted())) {
        completion();
        return;
    }
    m_shutdownCompletionHandlers.push_back(std::move(completion));
}
