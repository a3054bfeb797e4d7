/*
 * Decides when discovery may run by combining two flags, a running job and an explicit allowance,
 * with the application's state. Going to the background while both are off stops the manager and
 * remembers that it was running; the return uses that memory to queue a restart on the run loop.
 * When the last reason to stay active ends in the background, the same stop is performed late, and
 * then the background-task delegate is told. Job events arrive through the notifier, whose
 * delegate is set only after construction.
 */
#include "devices/MPDeviceEnvironment.h"

#include <utility>

#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"

std::shared_ptr<MPDeviceEnvironment> MPDeviceEnvironment::environment()
{
    // Made once, on the first call; the lambda asks for the application's state anew each time it
    // is called.
    static std::shared_ptr<MPDeviceEnvironment> shared = create(MPDevicesManager::defaultManager(), [] {
        return platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
    });
    return shared;
}

namespace device_environment_detail {

// A function-local static exists from its first use, so code running at load can install a maker
// whatever the order in which files are initialized.
MPDeviceEnvironment::NotificationsControllerMaker& notificationsControllerMaker()
{
    static MPDeviceEnvironment::NotificationsControllerMaker maker;
    return maker;
}

} // namespace device_environment_detail

void MPDeviceEnvironment::setNotificationsControllerMaker(NotificationsControllerMaker maker)
{
    device_environment_detail::notificationsControllerMaker() = std::move(maker);
}

const std::shared_ptr<MPDeviceEnvironmentNotificationsController>& MPDeviceEnvironment::notificationsController()
{
    // A null result is not remembered: a later call tries again, so a maker installed afterwards
    // still takes effect.
    if (!m_notificationsController)
        if (const auto& maker = device_environment_detail::notificationsControllerMaker())
            m_notificationsController = maker();
    return m_notificationsController;
}

void MPDeviceEnvironment::releaseNotificationsController()
{
    // The member is emptied before the controller is called, so a second release does nothing.
    if (auto controller = std::exchange(m_notificationsController, nullptr))
        controller->updateWithDevice(nullptr);
}

std::shared_ptr<MPDeviceEnvironment> MPDeviceEnvironment::create(std::shared_ptr<MPDevicesManager> manager, std::function<bool()> isInBackground)
{
    auto environment = std::shared_ptr<MPDeviceEnvironment>(new MPDeviceEnvironment(std::move(manager), std::move(isInBackground)));
    // This can't move into the constructor: the delegate is passed as a shared pointer, which
    // doesn't exist until construction is over.
    environment->m_jobNotifier->setDelegate(environment);
    return environment;
}

// The notifier is built from m_manager, since the parameter has been moved from by then; m_manager
// must stay declared before m_jobNotifier.
MPDeviceEnvironment::MPDeviceEnvironment(std::shared_ptr<MPDevicesManager> manager, std::function<bool()> isInBackground)
    : m_manager(std::move(manager))
    , m_isInBackground(std::move(isInBackground))
    , m_jobNotifier(MPCurrentDeviceJobNotifier::create(m_manager))
{
}

MPDeviceEnvironment::~MPDeviceEnvironment()
{
    m_jobNotifier->setDelegate({});
    platform::RunLoop::current()->cancelPerforms(this);
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
}

void MPDeviceEnvironment::setAllowBackgroundActivity(bool allow)
{
    if (allow == m_allowBackgroundActivity)
        return;
    m_allowBackgroundActivity = allow;
    // Either reason is enough: when the allowance ends during a job, nothing stops here, and the
    // job's end does the work instead.
    if (hasBackgroundActivity())
        return;
    if (m_isInBackground && m_isInBackground())
        backgroundTaskDidEnterBackground();
    tellBackgroundTaskDidFinish();
}

void MPDeviceEnvironment::backgroundTaskDidEnterBackground()
{
    if (hasBackgroundActivity()) {
        // Discovery was left running, so the return has nothing to restart.
        m_shouldResetDevicesManager = false;
        return;
    }
    m_shouldResetDevicesManager = m_manager->isStarted();
    if (m_shouldResetDevicesManager) {
        // Drops work queued by a recent return: going back to the background 0.3 s after it would
        // otherwise let the check due at 0.4 s run on a stopped manager.
        platform::RunLoop::current()->cancelPerforms(this);
        m_manager->stop();
    }
}

void MPDeviceEnvironment::backgroundTaskWillEnterForeground()
{
    auto loop = platform::RunLoop::current();
    std::weak_ptr<MPDevicesManager> weakManager = m_manager;
    if (m_shouldResetDevicesManager) {
        m_shouldResetDevicesManager = false;
        loop->performAfterDelay(kRestartDelay, this, [weakManager] {
            if (auto manager = weakManager.lock())
                manager->start();
        });
    }
    // Queued even without a restart; after one, it comes 0.2 s later than the start.
    loop->performAfterDelay(kNetworkCheckDelay, this, [weakManager] {
        if (auto manager = weakManager.lock())
            manager->updateForCurrentNetwork();
    });
}

void MPDeviceEnvironment::backgroundTaskWillTerminate()
{
    m_jobNotifier->cancelCurrentJob();
}

void MPDeviceEnvironment::finishBackgroundActivity()
{
    m_jobNotifier->stopCurrentJob();
}

void MPDeviceEnvironment::currentDeviceJobNotifierDeviceDidStartJob(MPCurrentDeviceJobNotifier&, const std::shared_ptr<MPDevice>&)
{
    m_hasActiveJob = true;
}

void MPDeviceEnvironment::currentDeviceJobNotifierJobDidChangeStateWithMessage(MPCurrentDeviceJobNotifier&, const std::shared_ptr<MPDevice>&,
    const std::optional<std::string>& message)
{
    // Clearing the saved text lets the same message be announced again if it comes back later.
    if (!message) {
        m_savedAlertMessage.reset();
        return;
    }
    if (message == m_savedAlertMessage)
        return;
    // Without a delegate the message isn't saved, so a repeat of it is still announced once there
    // is one.
    if (auto delegate = backgroundTaskDelegate()) {
        // The delegate reads the message as savedAlertMessage ("alertMessage").
        m_savedAlertMessage = message;
        delegate->backgroundTaskStateChanged(*this);
    }
}

void MPDeviceEnvironment::currentDeviceJobNotifierDeviceDidCompleteJob(MPCurrentDeviceJobNotifier&, const std::shared_ptr<MPDevice>&)
{
    handleCurrentJobDidFinish();
}

void MPDeviceEnvironment::currentDeviceJobNotifierDidChangeCurrentDevice(MPCurrentDeviceJobNotifier&, const std::shared_ptr<MPDevice>&)
{
    handleCurrentJobDidFinish();
}

void MPDeviceEnvironment::handleCurrentJobDidFinish()
{
    m_hasActiveJob = false;
    m_savedAlertMessage.reset();
    // If discovery was already stopped for the background, a second pass would find it not
    // started, clear the flag and lose the restart.
    if (m_isInBackground && m_isInBackground() && !m_shouldResetDevicesManager)
        backgroundTaskDidEnterBackground();
    tellBackgroundTaskDidFinish();
}

void MPDeviceEnvironment::tellBackgroundTaskDidFinish()
{
    if (auto delegate = backgroundTaskDelegate())
        delegate->backgroundTaskDidFinish(*this);
}
