/*
 * Ties the current printer, the printers manager and the application's background handling
 * together. The manager's events choose the printer, that printer's job events set the sleep
 * prevention and the alert text, and the background-task calls stop and restart browsing.
 * m_shouldRestartPrintersManager links those calls: it is set when browsing is stopped for the
 * background and tells the return to the foreground to start it again.
 */
#include "PrintKit/PrintService/Printer/GBPrintingEnvironment.h"

#include <mutex>

#include "platform/foundation/Application.h"

PLATFORM_DEFINE_CLASS(GBPrintingEnvironment);

namespace gb_printing_environment_detail {

std::mutex& removerLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void()>& installedRemover()
{
    static std::function<void()> remover;
    return remover;
}

// The alert a job state carries: its error's description, else its warning.
std::optional<std::string> alertText(const platform::Value& state)
{
    if (!state.isDictionary())
        return std::nullopt;
    if (auto info = state["errorInfo"].as<GBPrintJobErrorInfo>())
        return info->error().localizedDescription();
    if (const std::string* warning = state["warningMessage"].asString())
        return *warning;
    return std::nullopt;
}

} // namespace gb_printing_environment_detail

std::shared_ptr<GBPrintingEnvironment> GBPrintingEnvironment::environment()
{
    static std::shared_ptr<GBPrintingEnvironment> environment = [] {
        // Registering hands out a shared_ptr to this object, so it has to wait until make_shared
        // has returned and cannot be done in the constructor.
        auto made = std::make_shared<GBPrintingEnvironment>();
        made->setShouldRegisterForBackgroundNotifications(true);
        return made;
    }();
    return environment;
}

GBPrintingEnvironment::GBPrintingEnvironment(std::shared_ptr<GBPrintersManager> manager) : m_manager(std::move(manager)) { }

GBPrintingEnvironment::~GBPrintingEnvironment()
{
    if (m_currentPrinter)
        m_currentPrinter->removeDelegate(this);
    if (m_shouldRegisterForBackgroundNotifications) {
        printersManager()->removeDelegate(this);
        if (auto tasks = MPBackgroundTaskManaging::sharedManager())
            tasks->removeBackgroundTask(this);
    }
}

std::shared_ptr<GBPrintersManager> GBPrintingEnvironment::printersManager() const
{
    return m_manager ? m_manager : GBPrintersManager::defaultManager();
}

std::shared_ptr<GBPrintersManagerDelegate> GBPrintingEnvironment::selfAsManagerDelegate()
{
    return std::static_pointer_cast<GBPrintingEnvironment>(shared_from_this());
}

void GBPrintingEnvironment::setShouldRegisterForBackgroundNotifications(bool shouldRegister)
{
    m_threadAffinity.check();
    // Keeps a repeated call from adding this object twice. The destructor goes by the same flag
    // when it undoes the registration.
    if (shouldRegister == m_shouldRegisterForBackgroundNotifications)
        return;
    m_shouldRegisterForBackgroundNotifications = shouldRegister;
    auto tasks = MPBackgroundTaskManaging::sharedManager();
    if (shouldRegister) {
        printersManager()->addDelegate(selfAsManagerDelegate());
        if (tasks)
            tasks->addBackgroundTask(this);
    } else {
        if (tasks)
            tasks->removeBackgroundTask(this);
        printersManager()->removeDelegate(this);
    }
}

void GBPrintingEnvironment::startPrintersBrowsing()
{
    auto manager = printersManager();
    manager->start();
    // Asked for directly, because an environment that is not registered gets no manager events. If
    // an event during start already set the same printer, this call changes nothing.
    setCurrentPrinter(manager->currentPrinter());
}

void GBPrintingEnvironment::stopPrintersBrowsing()
{
    printersManager()->stop();
}

void GBPrintingEnvironment::setTemporaryFilesRemover(std::function<void()> remover)
{
    std::lock_guard lock(gb_printing_environment_detail::removerLock());
    gb_printing_environment_detail::installedRemover() = std::move(remover);
}

void GBPrintingEnvironment::cleanupResources()
{
    std::function<void()> remover;
    {
        // The remover is copied under the lock and called outside it, so it may itself install
        // another one without a deadlock.
        std::lock_guard lock(gb_printing_environment_detail::removerLock());
        remover = gb_printing_environment_detail::installedRemover();
    }
    if (remover)
        remover();
}

bool GBPrintingEnvironment::isApplicationSleepingPrevented() const
{
    return platform::Application::sharedApplication()->isIdleTimerDisabled();
}

void GBPrintingEnvironment::setApplicationSleepingPrevented(bool prevented)
{
    auto application = platform::Application::sharedApplication();
    if (application->isIdleTimerDisabled() != prevented)
        application->setIdleTimerDisabled(prevented);
}

void GBPrintingEnvironment::setCurrentPrinter(const std::shared_ptr<GBPrinter>& printer)
{
    m_threadAffinity.check();
    if (printer == m_currentPrinter)
        return;
    // The delegate has to move with the printer: left on the old one, that printer's jobs would go
    // on switching the sleep prevention and the alerts. A null printer is allowed and just ends
    // the following.
    if (m_currentPrinter)
        m_currentPrinter->removeDelegate(this);
    m_currentPrinter = printer;
    if (m_currentPrinter)
        m_currentPrinter->addDelegate(std::static_pointer_cast<GBPrintingEnvironment>(shared_from_this()));
}

void GBPrintingEnvironment::backgroundTaskDidEnterBackground()
{
    // isStarted has to be read before stop is called. With an active job the flag becomes false,
    // so the return to the foreground starts nothing, as browsing was not stopped.
    auto manager = printersManager();
    // A running job keeps browsing (and the connection) alive.
    m_shouldRestartPrintersManager = manager->hasActiveJobs() ? false : manager->isStarted();
    if (m_shouldRestartPrintersManager)
        manager->stop();
}

void GBPrintingEnvironment::backgroundTaskWillEnterForeground()
{
    if (!m_shouldRestartPrintersManager)
        return;
    m_shouldRestartPrintersManager = false;
    printersManager()->start();
}

void GBPrintingEnvironment::backgroundTaskWillTerminate()
{
    if (m_currentPrinter)
        m_currentPrinter->cancelJob();
    cleanupResources();
}

void GBPrintingEnvironment::finishBackgroundActivity()
{
    if (m_currentPrinter)
        m_currentPrinter->cancelJob();
}

bool GBPrintingEnvironment::hasBackgroundActivity() const
{
    return m_currentPrinter && m_currentPrinter->isPrinting();
}

void GBPrintingEnvironment::printersManagerCurrentPrinterDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>& printer, int)
{
    setCurrentPrinter(printer);
}

void GBPrintingEnvironment::printerJobDidStart(GBPrinter&, const std::shared_ptr<GBPrintJob>&)
{
    setApplicationSleepingPrevented(true);
}

void GBPrintingEnvironment::printerJobStateDidChange(GBPrinter&, const std::shared_ptr<GBPrintJob>&, const platform::Value& state)
{
    auto text = gb_printing_environment_detail::alertText(state);
    // A state without alert text forgets the last one, so the same text counts as new when it
    // returns. For the texts "Paper out", "Paper out", none, "Paper out", a delegate that is
    // present is told twice.
    if (!text) {
        m_savedAlertMessage.reset();
        return;
    }
    if (text == m_savedAlertMessage)
        return;
    // Recorded as shown only when a delegate takes it; the delegate reads
    // the text from savedAlertMessage.
    auto delegate = backgroundTaskDelegate();
    // With nobody to tell, the text stays unrecorded and the next state that carries it tries
    // again.
    if (!delegate)
        return;
    m_savedAlertMessage = text;
    delegate->backgroundTaskStateChanged(*this);
}

void GBPrintingEnvironment::printerJobDidComplete(GBPrinter&, const std::shared_ptr<GBPrintJob>&)
{
    setApplicationSleepingPrevented(false);
    // Cleared before the delegate hears of the end, so backgroundTaskAlertMessage is empty during
    // backgroundTaskDidFinish.
    m_savedAlertMessage.reset();
    bool inBackground = platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
    // In the background with the flag false, browsing may have been left running for this job. The
    // decision is made again now: a started manager is stopped unless a job is still active, and
    // the flag lets the foreground return restart it. With the flag already true the manager was
    // stopped earlier, and a second pass could find it not started and lose the restart.
    if (inBackground && !m_shouldRestartPrintersManager)
        backgroundTaskDidEnterBackground();
    if (auto delegate = backgroundTaskDelegate())
        delegate->backgroundTaskDidFinish(*this);
}
