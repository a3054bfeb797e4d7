/*
 * Runs the life cycle shared by the set-up stages: start, optional presentation of a content
 * screen, completion and the notice to the delegate. Starting registers the stage for background
 * and reachability callbacks and observes the context; completing undoes both before the delegate
 * hears of it. Two flags steer this: m_started spans start to completion, while m_didStart turns
 * true once the content is up, and the finish notice waits for it. Content screen callbacks either
 * complete the stage or are passed to the delegate.
 */
#include "setup/wireless/MPWSOWStageController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "core/network/GBNetworkSettings.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPWSOWStageController);

MPWSOWStageController::~MPWSOWStageController()
{
    unregister();
    // Clearing is possible in a destructor because shared_from_this() is called for a non-null
    // context only.
    setContext(nullptr);
}

// Sends nothing while the analytics setting is off; otherwise the user identifier goes along as
// dimension 1.
void MPWSOWStageController::sendDirectEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label)
{
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        return;
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0, { { 1, MPGANUniqueUserIdentifier() } });
}

void MPWSOWStageController::saveQueuedEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label)
{
    MPGANEnvironment::environment().saveEvent(category, action, label, 0);
}

void MPWSOWStageController::setContext(std::shared_ptr<MPWSOWContext> context)
{
    // Setting the same context again must not add this observer twice.
    if (context == m_context)
        return;
    if (m_context)
        m_context->removeObserver(this);
    m_context = std::move(context);
    if (m_context)
        m_context->addObserver(std::shared_ptr<IMPWSOWContextObserver>(shared_from_this(), this));
}

// Returns false if the stage is already running. Completion resets m_started, so a finished stage
// can be started again.
bool MPWSOWStageController::startWithContext(std::shared_ptr<MPWSOWContext> context)
{
    checkThread();
    if (m_started)
        return false;
    m_started = true;
    setContext(std::move(context));
    // Clears the result of an earlier run before stageDidStart() checks whether to report a
    // finish.
    m_finishResult = MPWSOWFinishResultNone;
    sendDirectEvent(kGANCategory, "Start", GANStageName());

    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->addBackgroundTask(this);
    if (auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection())
        reachability->addDelegate(std::shared_ptr<MPReachabilityDelegate>(shared_from_this(), this));
    m_registered = true;

    // Holds back the finish notice during presentation. If the stage completes before the content
    // is up, the delegate is not told yet; the closure below then calls stageDidStart(), which
    // sends the notice.
    m_didStart = false;
    if (auto controller = contentViewController()) {
        std::weak_ptr<platform::Object> weak = weak_from_this();
        if (auto delegate = m_delegate.lock())
            delegate->WSOWStageControllerWantsPresentContentViewController(*this, controller, [weak] {
                if (auto self = std::static_pointer_cast<MPWSOWStageController>(weak.lock()))
                    self->stageDidStart();
            });
    } else {
        stageDidStart();
    }
    return true;
}

// Overrides must call this, or the delegate is not told of the finish. The stage may already be
// completed at this point.
void MPWSOWStageController::stageDidStart()
{
    m_didStart = true;
    notifyDidFinishIfNeeded();
}

// Stores the result even when the stage is not running. A second call after completion therefore
// replaces the result but sends no further event or notice.
void MPWSOWStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    checkThread();
    m_finishResult = result;
    if (!m_started || result == MPWSOWFinishResultNone)
        return;
    sendDirectEvent(kGANCategory, "Finish", GANStageName());
    unregister();
    // The stage is fully detached before the delegate is called, so the delegate may start it
    // again from there. Callers that need the context must read it before completing.
    m_started = false;
    setContext(nullptr);
    notifyDidFinishIfNeeded();
}

void MPWSOWStageController::notifyDidFinishIfNeeded()
{
    if (!isCompleted() || !m_didStart)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->WSOWStageControllerDidFinish(*this);
}

void MPWSOWStageController::unregister()
{
    // Completion and the destructor both come here; the flag makes the second call do nothing.
    if (!m_registered)
        return;
    m_registered = false;
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
    if (auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection())
        reachability->removeDelegate(this);
}

void MPWSOWStageController::reachabilityDidChange(MPReachability&)
{
    // Goes through the virtual hook, where subclasses react to network changes.
    currentNetworkReachabilityDidChange();
}

void MPWSOWStageController::backgroundTaskDidEnterBackground()
{
    sendDirectEvent(kGANCategory, "Enter-background", GANStageName());
}

void MPWSOWStageController::backgroundTaskWillEnterForeground()
{
    sendDirectEvent(kGANCategory, "Enter-Foreground", GANStageName());
}

void MPWSOWStageController::ZIZURContentViewControllerDidFinish(platform::ViewController&)
{
    completeWithFinishResult(MPWSOWFinishResultSucceeded);
}

void MPWSOWStageController::ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool)
{
    // Dismissing the content counts as cancelling, whatever the flag says.
    completeWithFinishResult(MPWSOWFinishResultCancelled);
}

platform::BarButtonItemRef MPWSOWStageController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    auto delegate = m_delegate.lock();
    return delegate ? delegate->leftButtonItemForContentOfWSOWStageController(*this) : nullptr;
}

bool MPWSOWStageController::canContentViewControllerNavigateBack(platform::ViewController&)
{
    auto delegate = m_delegate.lock();
    // With the delegate gone, going back is refused.
    return delegate && delegate->canWSOWStageControllerNavigateBack(*this);
}

void MPWSOWStageController::ZIZURContentViewControllerWantsNavigateBack(platform::ViewController&)
{
    if (auto delegate = m_delegate.lock())
        delegate->WSOWStageControllerWantsNavigateBack(*this);
}

std::string MPWSOWStageController::description() const
{
    return platform::Object::description() + "\nContext = " + (m_context ? m_context->description() : std::string("(null)"))
        + ", \nCurrent Network SSID: " + GBNetworkSettings::currentWiFiSSID().value_or("(null)") + "\n";
}
