/*
 * Holds the application's life cycle and drives it from the main run loop, telling the delegate of
 * each change first and the notification centre second. State moves between Active, Inactive and
 * Background, and the larger steps go through the smaller ones, so observers see the intermediate
 * changes. Entering the background arms a timer on the main loop that calls the background tasks'
 * expiration handlers when the allowance runs out. The mutex covers the stored delegate, tasks,
 * flags and hooks; hooks and handlers are copied under it and called after it is released.
 */
#include "platform/foundation/Application.h"

#include <chrono>
#include <limits>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

PLATFORM_DEFINE_ABSTRACT_CLASS(Application);

namespace {

// Only differences between two readings mean anything. The steady clock keeps the background
// allowance right when the wall clock is changed.
double monotonicSeconds()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<Application> Application::sharedApplication()
{
    // Never destroyed: components may still ask for it during static destruction.
    static auto* shared = new std::shared_ptr<Application>(create());
    return *shared;
}

std::shared_ptr<Application> Application::create()
{
    return std::shared_ptr<Application>(new Application());
}

Application::~Application()
{
    // The expiry timer is registered under this address, so it is withdrawn before the address can
    // belong to another object.
    RunLoop::main()->cancelPerforms(this);
}

int Application::main(int argc, char** argv, const DelegateFactory& delegateFactory)
{
    auto application = sharedApplication();
    application->m_arguments.assign(argv, argv + argc);
    // Set before launching finishes, so that the new delegate receives didFinishLaunching.
    if (delegateFactory)
        application->setDelegate(delegateFactory());
    application->finishLaunching();
    application->becomeActive();
    auto loop = RunLoop::main();
    application->m_runningMain = true;
    // The flag decides, not the loop's return: a run stopped for another reason is entered again.
    // If the delegate terminates during launch, the loop is never entered.
    while (!application->isTerminated())
        loop->runInMode(kDefaultRunLoopMode, 1e9);
    application->m_runningMain = false;
    return 0;
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const
{
    // Returns a copy, so callers talk to the delegate without the lock held and it may call back
    // into the application.
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void Application::post(const char* name, Value userInfo)
{
    // shared_from_this() needs an owning shared pointer, so this cannot be used from the
    // destructor.
    NotificationCenter::defaultCenter().post(name, shared_from_this(), std::move(userInfo));
}

// ---- state changes --------------------------------------------------------

void Application::finishLaunching(const Value& options)
{
    if (m_launched || m_terminated)
        return;
    // Set before the delegate is called, so a nested call returns at once.
    m_launched = true;
    if (auto d = delegate())
        d->didFinishLaunching(*this, options);
    post(kApplicationDidFinishLaunchingNotification, options);
}

void Application::becomeActive()
{
    if (m_terminated || m_state == ApplicationState::Active)
        return;
    // Coming from the background, the foreground step runs first and leaves the state Inactive, so
    // observers see both changes in order.
    if (m_state == ApplicationState::Background)
        enterForeground();
    m_state = ApplicationState::Active;
    if (auto d = delegate())
        d->didBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive()
{
    if (m_terminated || m_state != ApplicationState::Active)
        return;
    if (auto d = delegate())
        d->willResignActive(*this);
    post(kApplicationWillResignActiveNotification);
    // Changed last: the delegate and observers are told beforehand and still read Active.
    m_state = ApplicationState::Inactive;
}

void Application::enterBackground()
{
    if (m_terminated || m_state == ApplicationState::Background)
        return;
    // Takes Active to Inactive first and does nothing if the state is Inactive already.
    resignActive();
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the state changes and the timer is armed, because
        // backgroundTimeRemaining() counts from it. Time the delegate spends below is therefore
        // part of the allowance: with 30 seconds allowed and 2 used there, the timer is armed for
        // 28.
        m_enteredBackgroundAt = monotonicSeconds();
    }
    m_state = ApplicationState::Background;
    if (auto d = delegate())
        d->didEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
    armBackgroundExpiry();
}

void Application::enterForeground()
{
    if (m_terminated || m_state != ApplicationState::Background)
        return;
    // Withdraws the expiry timer before anyone is told, so handlers do not run for an application
    // that is returning.
    RunLoop::main()->cancelPerforms(this);
    if (auto d = delegate())
        d->willEnterForeground(*this);
    post(kApplicationWillEnterForegroundNotification);
    m_state = ApplicationState::Inactive;
}

void Application::terminate()
{
    if (m_terminated)
        return;
    // Has to come before m_terminated is set, since resignActive() does nothing once it is.
    resignActive();
    if (auto d = delegate())
        d->willTerminate(*this);
    post(kApplicationWillTerminateNotification);
    m_terminated = true;
    RunLoop::main()->cancelPerforms(this);
    // Without main() running there is no loop of ours to stop; during launch, main() checks the
    // terminated flag itself.
    if (!m_runningMain)
        return;
    // Stop the innermost run now and, should that be a nested run, the
    // outer one once control is back there.
    auto loop = RunLoop::main();
    std::weak_ptr<Application> weakSelf = std::static_pointer_cast<Application>(shared_from_this());
    loop->perform([weakSelf, loop] {
        // The weak pointer keeps a waiting block from extending the application's life, and the
        // flag keeps it from stopping some other run after main() has left its loop.
        if (auto self = weakSelf.lock(); self && self->m_runningMain)
            loop->stop();
    });
    loop->stop();
}

// ---- background tasks -----------------------------------------------------

BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler, std::string name)
{
    std::lock_guard lock(m_mutex);
    BackgroundTaskIdentifier identifier = m_nextBackgroundTask++;
    // Steps over the invalid identifier if the counter reaches it, so a caller never receives it
    // for a real task.
    if (m_nextBackgroundTask == kInvalidBackgroundTask)
        ++m_nextBackgroundTask;
    m_backgroundTasks.emplace(identifier, BackgroundTask { std::move(name), std::move(expirationHandler) });
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier)
{
    std::lock_guard lock(m_mutex);
    m_backgroundTasks.erase(identifier);
}

// Outside the background there is no limit, expressed as the largest double. In it, an allowance
// of 30 seconds entered 12 seconds ago gives 18, and after 40 seconds the result stays at 0.
double Application::backgroundTimeRemaining() const
{
    if (m_state != ApplicationState::Background)
        return std::numeric_limits<double>::max();
    std::lock_guard lock(m_mutex);
    return std::max(0.0, m_backgroundAllowance - (monotonicSeconds() - m_enteredBackgroundAt));
}

void Application::setBackgroundTimeAllowance(double seconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_backgroundAllowance = std::max(seconds, 0.0);
    }
    // Rearms from the original entry time: raising 30 seconds to 60 after 20 have passed leaves
    // 40. The lock is released first because the remaining time is computed under it.
    if (m_state == ApplicationState::Background)
        armBackgroundExpiry();
}

void Application::armBackgroundExpiry()
{
    auto loop = RunLoop::main();
    // Drops the earlier timer, so at most one expiry is pending.
    loop->cancelPerforms(this);
    std::weak_ptr<Application> weakSelf = std::static_pointer_cast<Application>(shared_from_this());
    loop->performAfterDelay(backgroundTimeRemaining(), this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->backgroundTimeExpired();
    }, kRunLoopCommonModes);
}

void Application::backgroundTimeExpired()
{
    if (m_state != ApplicationState::Background)
        return;
    // Handlers are copied out because they are likely to call endBackgroundTask(), which takes the
    // same lock and erases from the map being walked. Tasks are not removed here; they stay until
    // they are ended.
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [identifier, task] : m_backgroundTasks)
            if (task.expirationHandler)
                handlers.push_back(task.expirationHandler);
    }
    for (auto& handler : handlers)
        handler();
}

// ---- system flags and URLs ------------------------------------------------

long Application::applicationIconBadgeNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_badgeNumber;
}

void Application::setApplicationIconBadgeNumber(long number)
{
    std::lock_guard lock(m_mutex);
    m_badgeNumber = number;
}

void Application::registerUserNotificationSettings(unsigned types)
{
    std::lock_guard lock(m_mutex);
    m_userNotificationTypes = types;
}

unsigned Application::currentUserNotificationTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_userNotificationTypes;
}

void Application::presentLocalNotificationNow(LocalNotification notification)
{
    std::function<void(const LocalNotification&)> poster;
    {
        std::lock_guard lock(m_mutex);
        // Recorded whether or not a poster is set, and nothing here takes entries out again, so
        // scheduledLocalNotifications() also returns those already presented.
        m_localNotifications.push_back(notification);
        poster = m_localNotificationPoster;
    }
    if (poster)
        poster(notification);
}

std::vector<Application::LocalNotification> Application::scheduledLocalNotifications() const
{
    std::lock_guard lock(m_mutex);
    return m_localNotifications;
}

void Application::setLocalNotificationPoster(std::function<void(const LocalNotification&)> poster)
{
    std::lock_guard lock(m_mutex);
    m_localNotificationPoster = std::move(poster);
}

bool Application::isIdleTimerDisabled() const
{
    std::lock_guard lock(m_mutex);
    return m_idleTimerDisabled;
}

void Application::setIdleTimerDisabled(bool disabled)
{
    std::lock_guard lock(m_mutex);
    m_idleTimerDisabled = disabled;
}

bool Application::isNetworkActivityIndicatorVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_networkActivityIndicatorVisible;
}

void Application::setNetworkActivityIndicatorVisible(bool visible)
{
    std::lock_guard lock(m_mutex);
    m_networkActivityIndicatorVisible = visible;
}

bool Application::openURL(const std::string& url)
{
    std::function<bool(const std::string&)> opener;
    {
        std::lock_guard lock(m_mutex);
        // The address is recorded before the opener is asked, so openedURLs() includes requests
        // that were refused or had no opener, for which the result is false.
        m_openedURLs.push_back(url);
        opener = m_urlOpener;
    }
    return opener && opener(url);
}

void Application::setURLOpener(std::function<bool(const std::string& url)> opener)
{
    std::lock_guard lock(m_mutex);
    m_urlOpener = std::move(opener);
}

std::vector<std::string> Application::openedURLs() const
{
    std::lock_guard lock(m_mutex);
    return m_openedURLs;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication, const Value& annotation)
{
    auto d = delegate();
    // Without a delegate the answer is false, as when the delegate declines.
    return d && d->openURL(*this, url, sourceApplication, annotation);
}

std::shared_ptr<Object> Application::keyWindow() const
{
    std::function<std::shared_ptr<Object>()> provider;
    {
        std::lock_guard lock(m_mutex);
        provider = m_keyWindowProvider;
    }
    // Called after the lock is released, so the provider may use the application itself.
    return provider ? provider() : nullptr;
}

void Application::setKeyWindowProvider(std::function<std::shared_ptr<Object>()> provider)
{
    std::lock_guard lock(m_mutex);
    m_keyWindowProvider = std::move(provider);
}

} // namespace platform
