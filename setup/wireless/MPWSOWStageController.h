#pragma once
// The base of every wireless set-up stage. The workflow starts a stage with
// the shared context; the stage presents its content screen (if it has
// one) through its delegate, does its work, and completes with a finish
// result, which the workflow turns into the next stage. A stage that
// completes while its screen is still being presented is reported once the
// presentation has finished.
//
// While it runs, a stage is one of the background tasks and watches the
// local Wi-Fi reachability; it sends the direct analytics events of its
// start, finish and trips to the background. Stages override the hooks
// (contentViewController, GANStageName, stageDidStart,
// completeWithFinishResult, currentNetworkReachabilityDidChange, the
// background notices) and call the base where their own behaviour says so.
//
// Main thread only (checked in Debug).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "core/network/MPReachability.h"
#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "setup/wireless/MPWSOWContext.h"

class MPWSOWStageController;

enum MPWSOWFinishResult : unsigned {
    MPWSOWFinishResultNone = 0,
    MPWSOWFinishResultCancelled = 1,
    MPWSOWFinishResultSucceeded = 2,
    MPWSOWFinishResultRetry = 3,
};

class IMPWSOWStageDelegate {
public:
    virtual ~IMPWSOWStageDelegate() = default;
    // Completed, and its screen (if any) presented.
    virtual void WSOWStageControllerDidFinish(MPWSOWStageController& stage) = 0;
    virtual void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController& stage,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) = 0;
    [[nodiscard]] virtual platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController& stage) = 0;
    // Optional.
    [[nodiscard]] virtual bool canWSOWStageControllerNavigateBack(MPWSOWStageController&) { return false; }
    virtual void WSOWStageControllerWantsNavigateBack(MPWSOWStageController&) { }
};

class MPWSOWStageController : public platform::Object,
                              public MPReachabilityDelegate,
                              public MPBackgroundTask,
                              public IMPMOOBEContentViewControllerDelegate,
                              public IMPWSOWContextObserver {
    PLATFORM_CLASS(MPWSOWStageController, platform::Object)
public:
    static constexpr const char* kGANCategory = "Wireless-Setup-stages";

    MPWSOWStageController() = default;
    // Leaves the background tasks, the reachability and the context.
    ~MPWSOWStageController() override;
    MPWSOWStageController(const MPWSOWStageController&) = delete;
    MPWSOWStageController& operator=(const MPWSOWStageController&) = delete;

    // False when the stage already runs.
    virtual bool startWithContext(std::shared_ptr<MPWSOWContext> context);
    // Records the result; ends a running stage when it is not 0.
    virtual void completeWithFinishResult(MPWSOWFinishResult result);
    void cancel() { completeWithFinishResult(MPWSOWFinishResultCancelled); }

    bool isCompleted() const { return m_finishResult != MPWSOWFinishResultNone; }
    MPWSOWFinishResult finishResult() const { return m_finishResult; }
    bool isStarted() const { return m_started; }
    bool didStart() const { return m_didStart; }
    const std::shared_ptr<MPWSOWContext>& context() const { return m_context; }
    std::shared_ptr<IMPWSOWStageDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPWSOWStageDelegate> delegate) { m_delegate = std::move(delegate); }
    // The name the workflow's transition table knows the stage by.
    virtual std::string stageClassName() const { return objectClass().name(); }

    // Hooks.
    virtual std::shared_ptr<platform::ViewController> contentViewController() { return nullptr; }
    virtual std::string GANStageName() const = 0;
    virtual std::string GANFailReasonWithError(const std::optional<platform::Error>&) const { return "Unknown"; }
    virtual void stageDidStart();
    virtual void currentNetworkReachabilityDidChange() { }
    virtual void contextDidChange() { }

    // MPReachabilityDelegate.
    void reachabilityDidChange(MPReachability& reachability) override;
    // MPBackgroundTask.
    void backgroundTaskDidEnterBackground() override;
    void backgroundTaskWillEnterForeground() override;
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }
    bool hasBackgroundActivity() const override { return false; }
    // IMPMOOBEContentViewControllerDelegate.
    void ZIZURContentViewControllerDidFinish(platform::ViewController& controller) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController& controller, bool animated) override;
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    bool implementsCanContentViewControllerNavigateBack() const override { return true; }
    bool canContentViewControllerNavigateBack(platform::ViewController& controller) override;
    bool implementsZIZURContentViewControllerWantsNavigateBack() const override { return true; }
    void ZIZURContentViewControllerWantsNavigateBack(platform::ViewController& controller) override;
    // IMPWSOWContextObserver.
    void WSOWContextDidChange(MPWSOWContext&) override { contextDidChange(); }

    std::string description() const override;

    // A direct analytics event (category, action, label, value 0), sent
    // only while the user opted in.
    static void sendDirectEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label);
    // A queued analytics event: held back while the user has not opted in.
    static void saveQueuedEvent(const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label);

protected:
    void setContext(std::shared_ptr<MPWSOWContext> context);
    void notifyDidFinishIfNeeded();
    std::shared_ptr<MPWSOWStageController> sharedStage()
    {
        return std::static_pointer_cast<MPWSOWStageController>(shared_from_this());
    }
    void checkThread() const { m_threadAffinity.check(); }

private:
    void unregister();

    std::weak_ptr<IMPWSOWStageDelegate> m_delegate;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    std::shared_ptr<MPWSOWContext> m_context;
    MPWSOWFinishResult m_finishResult { MPWSOWFinishResultNone };
    bool m_started { false };
    bool m_didStart { false };
    bool m_registered { false };
    platform::ThreadAffinity m_threadAffinity;
};
