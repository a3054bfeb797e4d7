/*
 * Joins the service side of a set-up to the user side. One session object is the delegate of the
 * set-up task, the delegate of the page controllers and the recovery attempter for errors, so
 * requests from the service and answers from the user change the same members. A caller asks with
 * resolveNextTask, starts the controller it is given, and asks again once that controller
 * finishes, until the set-up is completed or cancelled. A page that arrives while no request is
 * waiting is kept as a pending controller and answers the next request at once.
 */
#pragma once
// The one object of the onboarding client the application talks to. It
// runs one printer set-up task and turns the service's requests into task
// controllers for the application: each resolve request is answered with
// a controller to show, with an error (the set-up failed; the error
// offers recovery, which the session carries out), or with neither (the
// on-line set-up is over). It keeps the service's exit actions and
// performs them when the user leaves the set-up page by cancelling it,
// and opens each page the service wants shown outside the application.
// Main thread; the handlers may re-enter the session.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/commands/ULMActions.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "onboarding/framework/ULMQRBError.h"
#include "onboarding/protocol/ULMPrinterSetupTask.h"
#include "onboarding/session/ULMTaskControllers.h"
#include "platform/foundation/ThreadAffinity.h"

// Holds the handlers of one resolve request together, so the session can pass the request between
// its steps as a single shared pointer and drop it as a whole when the request is cancelled.
class ULMDeviceSetupResolveContext {
public:
    using ProgressHandler = std::function<void(const std::string&)>;
    using CredentialsHandler = std::function<void(const std::shared_ptr<QRBPrinterAuthenticationChallenge>&)>;
    using CompletionHandler = std::function<void(const std::shared_ptr<QRBTaskController>&, const std::optional<platform::Error>&)>;

    // Progress and credentials handlers may be null: callers that want nothing but the controller
    // pass null for both through resolveNextTask.
    ULMDeviceSetupResolveContext(std::vector<platform::URL> deviceURLs, ProgressHandler progress, CredentialsHandler credentials, CompletionHandler completion);
    void reportResolveProgress(const std::string& text) const;
    // May be called more than once.
    void completeResolveWithResult(const std::shared_ptr<QRBTaskController>& controller, const std::optional<platform::Error>& error) const;
    void presentUserCredentials(const std::shared_ptr<QRBPrinterAuthenticationChallenge>& challenge) const;
    const std::vector<platform::URL>& deviceURLs() const { return m_deviceURLs; }

private:
    std::vector<platform::URL> m_deviceURLs;
    ProgressHandler m_progressHandler;
    CredentialsHandler m_credentialsHandler;
    CompletionHandler m_resolveCompletionHandler;
};

// The constructor is private and create() hands out a shared_ptr, because shared_from_this works
// only on an object that a shared_ptr already owns. Do not call shared_from_this from the
// constructor, where no owner exists yet and it throws.
class ULMDeviceSetupSession : public ULMPrinterSetupTaskDelegate,
                              public ULMTaskControllerDelegate,
                              public ULMErrorRecoveryAttempter,
                              public std::enable_shared_from_this<ULMDeviceSetupSession> {
public:
    static constexpr const char* kSetupTaskName = "ULM-Driven-Setup";

    static std::shared_ptr<ULMDeviceSetupSession> create(std::vector<platform::URL> deviceURIs, std::shared_ptr<IULMDeviceInterface> deviceInterface,
        std::shared_ptr<QRBTaskHost> taskHost);
    ~ULMDeviceSetupSession() override;

    // False while another resolve is being worked on.
    bool resolveNextTask(ULMDeviceSetupResolveContext::ProgressHandler progressHandler, ULMDeviceSetupResolveContext::CredentialsHandler credentialsHandler,
        ULMDeviceSetupResolveContext::CompletionHandler completionHandler);
    // Gives up the waiting request but not the set-up: the task keeps polling, a page that comes
    // afterwards goes to the pending list, and a new resolveNextTask is accepted.
    void cancelResolve();
    // Ends the whole set-up and makes isSetupCancelled() true. It is not final: the next
    // resolveNextTask clears the flag and opens a new installation with the service.
    void cancel();
    // The completion may run before this call returns, when nothing is left to shut down. After a
    // cancelled page with exit actions it runs once those have been performed, so callers must
    // cope with both timings.
    void waitForShuttingDownWithCompletion(std::function<void()> completion);

    const std::vector<platform::URL>& deviceURIs() const { return m_deviceURIs; }
    const std::shared_ptr<IULMDeviceInterface>& deviceInterface() const { return m_deviceInterface; }
    const std::shared_ptr<QRBTaskHost>& taskHost() const { return m_taskHost; }
    // Like the other accessors that return a reference, this gives the live member. Copy it before
    // calling anything that may re-enter the session and change the list.
    const std::vector<platform::URL>& requestedURLsToOpen() const { return m_requestedURLsToOpen; }
    bool isSetupCompleted() const;
    bool isSetupCancelled() const { return m_setupCancelled; }
    const std::optional<platform::Error>& setupError() const { return m_setupError; }
    void setSetupError(std::optional<platform::Error> error) { m_setupError = std::move(error); }
    void setQRBLogDestination(std::shared_ptr<QRBTaskLogDestination> destination);
    const std::shared_ptr<QRBTaskLogDestination>& QRBLogDestination() const { return m_logDestination; }

    // For tests and the application's diagnostics.
    const std::vector<std::shared_ptr<ULMBaseTaskController>>& reportedTaskControllers() const { return m_reportedTaskControllers; }
    const std::vector<std::shared_ptr<ULMBaseTaskController>>& pendingTaskControllers() const { return m_pendingTaskControllers; }
    const std::vector<ULMAction>& exitActions() const { return m_exitActions; }
    const std::shared_ptr<ULMPrinterSetupTask>& setupTask() const { return m_setupTask; }
    bool isOnlineSetupCompleted() const { return m_onlineSetupCompleted; }

    // ULMPrinterSetupTaskDelegate
    void printerSetupTaskDidRequestToStartWebFrame(ULMPrinterSetupTask& task, const platform::URL& url, PageHandler completionHandler) override;
    void printerSetupTaskDidRequestToStopWebFrame(ULMPrinterSetupTask& task) override;
    void printerSetupTaskDidRequestToOpenURL(ULMPrinterSetupTask& task, const platform::URL& url) override;
    void printerSetupTaskDidReceiveExitActions(ULMPrinterSetupTask& task, const std::vector<ULMAction>& exitActions) override;
    // ULMTaskControllerDelegate
    void taskControllerDidStart(ULMBaseTaskController& controller) override;
    void taskControllerDidPerformAction(ULMBaseTaskController& controller, int action) override;
    // ULMErrorRecoveryAttempter
    bool attemptRecoveryFromError(const platform::Error& error, unsigned optionIndex) override;

private:
    ULMDeviceSetupSession(std::vector<platform::URL> deviceURIs, std::shared_ptr<IULMDeviceInterface> deviceInterface, std::shared_ptr<QRBTaskHost> taskHost);

    void startResolveTask(const std::shared_ptr<ULMDeviceSetupResolveContext>& context);
    void continueResolve(const std::shared_ptr<ULMDeviceSetupResolveContext>& context);
    void resolveULMSetupTask(const std::shared_ptr<ULMDeviceSetupResolveContext>& context);
    void processTaskController(const std::shared_ptr<ULMBaseTaskController>& controller);
    void reportTaskController(const std::shared_ptr<ULMBaseTaskController>& controller, const std::shared_ptr<ULMDeviceSetupResolveContext>& context);
    void stopWebFrameIfDisplayed();
    void processULMSetupCompletion(const ULMResultPtr& result);
    void presentError(const platform::Error& error);
    void cleanupControllers();
    void performExitActions();
    void dropSetupTask(bool cancelIt);
    void leaveCancelledPage();
    platform::URL serviceRootURL() const;

    std::vector<platform::URL> m_deviceURIs;
    std::shared_ptr<IULMDeviceInterface> m_deviceInterface;
    std::shared_ptr<QRBTaskHost> m_taskHost;
    std::shared_ptr<QRBTaskLogDestination> m_logDestination;
    std::shared_ptr<ULMPrinterSetupTask> m_setupTask;
    // There is one entry, so index 0 is the sole valid value of m_currentTaskIndex unless names
    // are added here.
    std::vector<std::string> m_tasksSequence { kSetupTaskName };
    unsigned m_currentTaskIndex { 0 };
    std::vector<platform::URL> m_requestedURLsToOpen;
    // The request now waiting for an answer; cancelResolve() makes the session forget it without
    // calling its completion handler.
    std::shared_ptr<ULMDeviceSetupResolveContext> m_currentContext;
    std::optional<platform::Error> m_setupError;
    // Set by cancel() and by the cancel option of a set-up error, and cleared when a new resolve
    // starts.
    bool m_setupCancelled { false };
    std::vector<ULMAction> m_exitActions;
    std::shared_ptr<ULMExitActionsPerformingTask> m_exitActionsTask;
    // A list, because several callers can wait for the same shutdown.
    std::vector<std::function<void()>> m_shutdownCompletionHandlers;
    std::vector<std::shared_ptr<ULMBaseTaskController>> m_reportedTaskControllers;
    std::vector<std::shared_ptr<ULMBaseTaskController>> m_pendingTaskControllers;
    bool m_onlineSetupCompleted { false };
    // Balances page starts against stops. With two starts and one stop, one request is still
    // outstanding and the newer page stays on screen; treating each stop as final would close it.
    int m_webFrameRequestsCount { 0 };
    bool m_taskResolveInProgress { false };
    platform::ThreadAffinity m_thread;
};
