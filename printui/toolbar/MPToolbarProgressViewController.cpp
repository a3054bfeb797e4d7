/*
 * Feeds the toolbar's message line, bar or spinner from two sources: the job processor's events
 * and the printer's own record of the job. A new current job starts a read of the printer's job
 * list, a lookup that compares a later list with it, and then a chain of status polls on the
 * record found. Both sources end in updateViewToJobState() for the view and
 * notifyDelegateJobDidComplete() for the toolbar. m_savedJobState carries processor states over a
 * stay in the background. Delayed calls and answers hold weak pointers, so the controller must be
 * owned by a shared pointer before initWithController() runs.
 */
#include "printui/toolbar/MPToolbarProgressViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPToolbarProgressView.h"
#include "app/shell/MPBackgroundTaskManager.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "printui/toolbar/MPiPadToolbarProgressViewController.h"
#include "printui/toolbar/MPiPhoneToolbarProgressViewController.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "tova/resources/MPTOVAJob.h"
#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPToolbarProgressViewController);

namespace toolbar_progress_detail {

constexpr double kLookupDelay = 0.1;
constexpr double kLookupRepeatDelay = 1.0;
constexpr unsigned kLookupRepeats = 10;
constexpr double kStatusPollDelay = 2.0;
constexpr const char* kProblemScreen = "/printing/error-there-might-be-printing-problem";
constexpr const char* kSizeMismatchStateName = "sizeMismatchInTray";
constexpr const char* kCancelJobStateName = "cancelJob";

// Reads a flag by its value, while has() below asks only whether the key is filled. For {
// "isCancelled": false } isSet() gives false and has() gives true. A state that is not a
// dictionary, such as a null one, counts as having no flags.
bool isSet(const platform::Value& state, const char* key)
{
    return state.isDictionary() && state[key].boolValue();
}

bool has(const platform::Value& state, const char* key)
{
    return state.isDictionary() && !state[key].isNull();
}

// Gives an empty string for a state that is no dictionary and for a key without a string value.
// progressMessageForJobState() takes empty as "try the next source".
std::string text(const platform::Value& state, const char* key)
{
    if (!state.isDictionary())
        return {};
    auto found = state[key].asString();
    return found ? *found : std::string();
}

// The last object of a jobs manager answer (an array of one object).
template <class T>
std::shared_ptr<T> lastObject(const platform::Value& result)
{
    // An answer that is no array, or an empty one, becomes null, so callers have to test the
    // result even when no error came with it.
    if (!result.isArray() || result.count() == 0)
        return nullptr;
    return result.at(result.count() - 1).as<T>();
}

std::shared_ptr<IMPJob> copyOf(const IMPJob& job)
{
    return MPDeviceJob::deviceJobWithJob(job);
}

} // namespace toolbar_progress_detail

// Construction and setup are two steps because initWithController() calls shared_from_this(),
// which works only once a shared pointer owns the object. Code that makes a variant by another
// path has to keep the same order.
std::shared_ptr<MPToolbarProgressViewController> MPToolbarProgressViewController::toolbarProgressViewControllerWithPrintController(
    const std::shared_ptr<GBPrinting>& controller, const std::shared_ptr<MPJobProcessor>& processor)
{
    std::shared_ptr<MPToolbarProgressViewController> progress;
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        progress = std::make_shared<MPiPadToolbarProgressViewController>();
    else
        progress = std::make_shared<MPiPhoneToolbarProgressViewController>();
    progress->initWithController(controller, processor);
    return progress;
}

void MPToolbarProgressViewController::initWithController(const std::shared_ptr<GBPrinting>& controller,
    const std::shared_ptr<MPJobProcessor>& processor)
{
    auto job = processor ? processor->currentJob() : nullptr;
    m_wendraJob = job && job->isWendra();
    MPBackgroundTaskManager::sharedManager()->addBackgroundTask(this);
    m_registeredAsBackgroundTask = true;
    setupPrintSettingsWithController(controller);
    // The processor is stored before this object becomes its delegate. The event handlers compare
    // the sender with m_jobProcessor and drop events from any other, so an event that came before
    // this assignment would be lost.
    m_jobProcessor = processor;
    if (processor)
        processor->setProgressDelegate(std::static_pointer_cast<MPToolbarProgressViewController>(shared_from_this()));
}

MPToolbarProgressViewController::~MPToolbarProgressViewController()
{
    // Delayed lookups and polls were queued with this object as their target, which is how they
    // can be withdrawn here. Answers still on their way hold a weak pointer, fail to lock it and
    // do nothing.
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_registeredAsBackgroundTask)
        MPBackgroundTaskManager::sharedManager()->removeBackgroundTask(this);
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    if (m_notificationDetail)
        m_notificationDetail->dismissAnimated(false, nullptr);
    // Our weak reference has expired by now: an empty delegate is ours.
    if (m_jobProcessor && !m_jobProcessor->progressDelegate())
        m_jobProcessor->setProgressDelegate(nullptr);
}

std::weak_ptr<MPToolbarProgressViewController> MPToolbarProgressViewController::weakSelf()
{
    return std::static_pointer_cast<MPToolbarProgressViewController>(shared_from_this());
}

// Can run again for another print screen: it leaves the old status observer before it takes the
// current one, so events do not come from two observers. A printer that is not a GBPrinter leaves
// m_printer null, and setupContents() then picks the spinner.
void MPToolbarProgressViewController::setupPrintSettingsWithController(const std::shared_ptr<GBPrinting>& controller)
{
    m_controller = controller;
    auto info = controller ? controller->printInfo() : nullptr;
    m_printer = info ? std::dynamic_pointer_cast<GBPrinter>(info->printer()) : nullptr;
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    m_statusObserver = MPDevicesManager::defaultManager()->currentDeviceStatusObserver();
    if (m_statusObserver)
        m_statusObserver->subscribeDelegate(std::static_pointer_cast<MPToolbarProgressViewController>(shared_from_this()),
            { kMPDeviceStatusInfoStatusKey });
}

// ---- Accessors under the lock

std::shared_ptr<IMPJob> MPToolbarProgressViewController::deviceJob() const
{
    // Returns its own shared pointer, so the record stays alive after the lock is released, even
    // if an answer replaces m_deviceJob. The mutex is not recursive: these accessors must not be
    // called while m_lock is held.
    std::lock_guard guard(m_lock);
    return m_deviceJob;
}

unsigned MPToolbarProgressViewController::attemptCount() const
{
    std::lock_guard guard(m_lock);
    return m_attemptCount;
}

int MPToolbarProgressViewController::deviceJobState() const
{
    std::lock_guard guard(m_lock);
    return m_deviceJobState;
}

// Needs both sources. The stored state shows a cancel as soon as a poll has found it, but it is
// overwritten when the run ends or the view disappears; m_cancelledOnPrinter stays set after that.
bool MPToolbarProgressViewController::isHWCancelDetected() const
{
    return deviceJobState() == MPDeviceJobStateCanceled || m_cancelledOnPrinter;
}

const std::set<std::string>& MPToolbarProgressViewController::blockingAndErrorJobStatusNames()
{
    // Used by processJobDevicesState() while no record is followed: only alerts with one of these
    // exact names may then be shown for the job. A name missing here keeps its alert off the
    // message line in that phase.
    static const std::set<std::string> names { "copying", "closeDoorOrCover", "printerError", "jamInPrinter", "trayEmptyOrOpen",
        "printing", "processing", "cancelJob", "shuttingDown", "sizeMismatchInTray", "cartridgeMissing", "replaceCartridgeOut" };
    return names;
}

// False until the view is loaded, because the bar does not exist yet. After that the bar's hidden
// flag is the single switch between bar and spinner, and the other methods ask here instead of
// keeping a flag of their own.
bool MPToolbarProgressViewController::isProgressViewUsed() const
{
    return m_progressView && !m_progressView->isHidden();
}

bool MPToolbarProgressViewController::isInBackground()
{
    return MPBackgroundTaskManager::sharedManager()->isInBackground();
}

// ---- View

void MPToolbarProgressViewController::loadView()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = platform::makeView<platform::View>();
    m_messageLabel = platform::makeView<platform::Label>();
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(platform::Font::systemFont(13));
    m_progressView = platform::makeView<MPToolbarProgressView>();
    m_activityIndicatorView = MPActivityIndicatorView::create(MPActivityIndicatorView::Medium);
    for (const platform::ViewRef& part :
        { platform::ViewRef(m_activityIndicatorView), platform::ViewRef(m_messageLabel), platform::ViewRef(m_progressView) }) {
        part->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(part);
    }
    m_activityIndicatorWidthConstraint = LayoutConstraint::make(m_activityIndicatorView, LayoutAttribute::Width, LayoutRelation::Equal, 25);
    // The label starts 10 + 25 + 10 = 45 points from the left edge: margin, spinner width and this
    // gap. With 10 points kept free on the right, a 320-point-wide root leaves 265 points for the
    // text, which wraps because the number of lines is 0.
    m_messageLabelLeftConstraint = LayoutConstraint::make(m_messageLabel, LayoutAttribute::Left, LayoutRelation::Equal,
        m_activityIndicatorView, LayoutAttribute::Right, 1, 10);
    m_messageLabelTopConstraint
        = LayoutConstraint::make(m_messageLabel, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 5);
    // Ties the bar to the label, so a message that wraps pushes the bar down. With a label 16
    // points high the bar begins at 5 + 16 + 5 = 26 and ends at 32. Nothing here binds the bar to
    // the root's bottom edge.
    m_messageLabelBottomConstraint = LayoutConstraint::make(m_progressView, LayoutAttribute::Top, LayoutRelation::Equal,
        m_messageLabel, LayoutAttribute::Bottom, 1, 5);
    m_progressViewHeightConstraint = LayoutConstraint::make(m_progressView, LayoutAttribute::Height, LayoutRelation::Equal, 6);
    LayoutConstraint::activate({
        m_activityIndicatorWidthConstraint,
        LayoutConstraint::make(m_activityIndicatorView, LayoutAttribute::Height, LayoutRelation::Equal, m_activityIndicatorView,
            LayoutAttribute::Width, 1, 0),
        LayoutConstraint::make(m_activityIndicatorView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_activityIndicatorView, LayoutAttribute::CenterY, LayoutRelation::Equal, m_messageLabel,
            LayoutAttribute::CenterY, 1, 0),
        m_messageLabelLeftConstraint,
        m_messageLabelTopConstraint,
        LayoutConstraint::make(m_messageLabel, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        m_messageLabelBottomConstraint,
        m_progressViewHeightConstraint,
        LayoutConstraint::make(m_progressView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_progressView, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
    });
    setView(root);
}

void MPToolbarProgressViewController::viewDidLoad()
{
    setupContents();
}

void MPToolbarProgressViewController::setupProgressView()
{
    // The insets mark the borders that keep their size while the middle is stretched to the bar's
    // length. If an image cannot be found, that part of the bar is left as it was.
    const platform::EdgeInsets insets { 5, 6, 5, 7 };
    if (auto image = platform::Image::named("Ctrl_Progress_Blue"))
        m_progressView->setProgressImage(image->resizable(insets, platform::ImageResizingMode::Stretch));
    if (auto image = platform::Image::named("Ctrl_Progress_GrayBackground"))
        m_progressView->setTrackImage(image->resizable(insets, platform::ImageResizingMode::Stretch));
}

void MPToolbarProgressViewController::setupContents()
{
    setupProgressView();
    // The bar needs a known printer that reports numeric progress and a job that is not a Wendra
    // job; every other case gets the spinner. The choice has to be applied to the hidden flag
    // before progress is shown, since isProgressViewUsed() reads it from there.
    bool barUsed = m_printer && m_printer->isNumericProgressReportingSupported() && !m_wendraJob;
    m_progressView->setHidden(!barUsed);
    m_activityIndicatorView->setHidden(barUsed);
    m_messageLabel->setTextAlignment(barUsed ? platform::TextAlignment::Center : platform::TextAlignment::Left);
    updateMessage(platform::localized("cPrintingEllipsis"));
}

void MPToolbarProgressViewController::viewWillAppear(bool)
{
    updateMessage(platform::localized("cPrintingEllipsis"));
    if (isProgressViewUsed())
        m_progressView->setProgress(0);
    else
        setActivityIndicatorViewHidden(false);
}

void MPToolbarProgressViewController::viewWillDisappear(bool animated)
{
    {
        std::lock_guard guard(m_lock);
        m_deviceJobState = kDeviceJobStateEnded;
    }
    if (isProgressViewUsed())
        m_progressView->setProgress(1.0);
    else
        setActivityIndicatorViewHidden(true);
    if (m_notificationDetail)
        m_notificationDetail->dismissAnimated(animated, nullptr);
}

// Does nothing while the bar is in use or before the view exists, so callers may ask for the
// spinner to start or stop without checking which of the two is on screen.
void MPToolbarProgressViewController::setActivityIndicatorViewHidden(bool hidden)
{
    if (isProgressViewUsed() || !m_activityIndicatorView)
        return;
    if (hidden)
        m_activityIndicatorView->stopAnimating();
    else
        m_activityIndicatorView->startAnimating();
}

void MPToolbarProgressViewController::updateProgressLevel(double percent)
{
    // Takes a percentage and hands the bar a fraction: 45 becomes 0.45. The value is not clamped
    // here.
    if (isProgressViewUsed())
        m_progressView->setProgress(percent / 100.0);
}

void MPToolbarProgressViewController::showActivityProgress(bool show)
{
    if (!isProgressViewUsed())
        setActivityIndicatorViewHidden(!show);
}

void MPToolbarProgressViewController::showMessage(const std::string& message)
{
    // Events can arrive before the toolbar has shown this controller. Asking for the view loads
    // it, and only then does the label exist.
    if (!isViewLoaded())
        view();
    m_messageLabel->setText(message);
}

// An empty message means "no change": the previous text stays. updateViewToJobState() relies on
// this when a state carries nothing to say.
void MPToolbarProgressViewController::updateMessage(const std::string& message)
{
    if (!message.empty())
        showMessage(message);
}

void MPToolbarProgressViewController::updateViewToJobState(const platform::Value& state)
{
    if (!isViewLoaded())
        view();
    updateMessage(progressMessageForJobState(state));
    // Runs after the message was worked out, which may already have set the bar to 1.0 for a
    // completed job. A progressLevel in the same state therefore has the last word; 40 gives 0.4.
    if (isProgressViewUsed() && toolbar_progress_detail::has(state, "progressLevel"))
        m_progressView->setProgress(state["progressLevel"].realValue() / 100.0);
}

// Not a plain lookup: besides choosing the text it can load the view, fill the bar, stop the
// spinner and record a screen view. The first rule that yields a text wins: completed states, then
// warningMessage, then progressMessage. For example, a completed and cancelled state gives
// cJobCanceled for a Wendra job with the spinner and cPrintingIsCanceled otherwise.
std::string MPToolbarProgressViewController::progressMessageForJobState(const platform::Value& state)
{
    using namespace toolbar_progress_detail;
    if (!isViewLoaded())
        view();
    // The text on screen is read before it changes, so that the problem screen is recorded only
    // when its message newly appears and not again for each repeated state.
    const std::string current = m_messageLabel->text();
    bool completed = isSet(state, "isCompleted");
    bool cancelled = isSet(state, "isCancelled");
    bool error = has(state, "errorInfo");
    bool warning = has(state, "warningMessage");
    auto controller = this->controller();
    bool document = controller && controller->isDocumentContentType();
    std::string message;
    if (m_wendraJob && !isProgressViewUsed() && completed && !error && !warning) {
        if (cancelled) {
            message = platform::localized("cJobCanceled");
        } else {
            message = platform::localized(document ? "cTheDocumentWasSentToThe_Message253" : "cTheImageWasSentToThe_Message1241");
            setActivityIndicatorViewHidden(true);
        }
    }
    // A completed job with a warning counts as sent, even if errorInfo is filled too. Only an
    // error without a warning reaches the problem branch below.
    if (message.empty() && completed && (!error || warning)) {
        if (cancelled) {
            message = platform::localized("cPrintingIsCanceled");
        } else {
            message = platform::localized(document ? "cTheDocumentWasSentToThe_Message" : "cTheImageWasSentToThe_Message");
            if (isProgressViewUsed())
                m_progressView->setProgress(1.0);
        }
    }
    if (message.empty() && completed && error && !warning) {
        // While a printer alert is current, its name is already on the message line, so the
        // general problem text is held back. The message then stays empty unless the state has a
        // progressMessage.
        if (!m_currentAlertInfo) {
            message = platform::localized("cThereWasAProblemDuring_Message220");
            if (message != current)
                MPGANEnvironment::environment().trackScreenView(std::string(kProblemScreen));
        }
        setActivityIndicatorViewHidden(true);
    }
    if (message.empty())
        message = text(state, "warningMessage");
    if (message.empty())
        message = text(state, "progressMessage");
    if (!message.empty() && message != current && message == platform::localized("cThereMightBeAPrinting_Message"))
        MPGANEnvironment::environment().trackScreenView(std::string(kProblemScreen));
    return message;
}

// ---- Processor events

void MPToolbarProgressViewController::jobProcessorDidChangeCurrentPrintJob(MPJobProcessor& processor)
{
    if (&processor != m_jobProcessor.get())
        return;
    auto job = printJob();
    if (job && job->isWendra())
        return;
    if (!m_jobsManager)
        m_jobsManager = MPDeviceJobsManager::deviceJobManagerWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    if (!m_jobsManager)
        return;
    // A new job: the previous job's record is never this one's.
    {
        std::lock_guard guard(m_lock);
        // The matcher has to be told of the old record before the pointer is dropped, because the
        // same printer list can still contain it when the next job is looked up.
        if (m_deviceJob)
            m_matcher.noteFollowed(*m_deviceJob);
        m_deviceJob.reset();
    }
    // Makes a poll that is still waiting for the previous job find an outdated number and give up.
    ++m_statusPollGeneration;
    readJobsListedAtStart();
    auto weak = weakSelf();
    platform::RunLoop::main()->performAfterDelay(toolbar_progress_detail::kLookupDelay, this, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The lookup needs both the 0.1 s delay and the start list, and whichever comes last
        // starts it. If the list arrives after 0.04 s, this timer starts the lookup; if it takes
        // 0.3 s, the timer only sets m_lookupWaiting and the list's answer starts it.
        if (self->m_startListPending)
            self->m_lookupWaiting = true;
        else
            self->retrieveURLForSuggestedPrintJob();
    });
}

void MPToolbarProgressViewController::readJobsListedAtStart()
{
    // All three flags are reset for each job, so that a failed or waiting read of an earlier job
    // does not decide this one.
    m_startListPending = true;
    m_startListFailed = false;
    m_lookupWaiting = false;
    auto weak = weakSelf();
    m_jobsManager->retrieveJobListWithCompletion([weak](const platform::Value& result, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_startListPending = false;
        auto list = toolbar_progress_detail::lastObject<MPDeviceJobList>(result);
        if (error || !list) {
            // Without the list of the start, ours cannot be told apart.
            self->m_startListFailed = true;
            return;
        }
        self->m_matcher.noteJobsListedAtStart(list->jobs());
        if (self->m_lookupWaiting) {
            self->m_lookupWaiting = false;
            self->retrieveURLForSuggestedPrintJob();
        }
    });
}

void MPToolbarProgressViewController::retrieveURLForSuggestedPrintJob()
{
    // After a failed start list the job is not followed on the printer at all. Its progress then
    // comes from the processor's events alone, and alerts are chosen by name.
    if (!m_jobsManager || m_startListFailed)
        return;
    auto weak = weakSelf();
    m_jobsManager->retrieveJobListWithCompletion([weak](const platform::Value& result, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        // An error ends the search without another try. Only an answer that does not contain our
        // job, or contains no list, leads to a repeat below.
        if (!self || error)
            return;
        auto list = toolbar_progress_detail::lastObject<MPDeviceJobList>(result);
        auto found = list ? self->m_matcher.ourJob(list->jobs()) : nullptr;
        if (found) {
            auto copy = toolbar_progress_detail::copyOf(*found);
            {
                std::lock_guard guard(self->m_lock);
                self->m_deviceJob = copy;
            }
            self->scheduleJobStatus(copy, toolbar_progress_detail::kStatusPollDelay);
            return;
        }
        bool again = false;
        {
            std::lock_guard guard(self->m_lock);
            // The count covers repeats, not the first read: starting from 0, ten repeats can
            // follow, which makes eleven reads over a little more than 10 s.
            if (self->m_attemptCount < toolbar_progress_detail::kLookupRepeats) {
                ++self->m_attemptCount;
                again = true;
            }
        }
        if (again) {
            // The controller is passed as the target so that cancelPerforms() can withdraw the
            // repeat when the run completes or the controller goes away.
            platform::RunLoop::main()->performAfterDelay(toolbar_progress_detail::kLookupRepeatDelay, self.get(), [weak] {
                if (auto again = weak.lock())
                    again->retrieveURLForSuggestedPrintJob();
            });
        }
    });
}

void MPToolbarProgressViewController::scheduleJobStatus(const std::shared_ptr<IMPJob>& job, double delay)
{
    // Each call makes older waiting polls void. If this one takes number 5 and another call takes
    // 6 before the delay is over, the first timer compares 5 with 6 and stops, so two chains never
    // poll side by side.
    unsigned generation = ++m_statusPollGeneration;
    auto weak = weakSelf();
    platform::RunLoop::main()->performAfterDelay(delay, this, [weak, job, generation] {
        auto self = weak.lock();
        if (self && self->m_statusPollGeneration == generation)
            self->retrieveJobStatusForJob(job);
    });
}

void MPToolbarProgressViewController::retrieveJobStatusForJob(const std::shared_ptr<IMPJob>& job)
{
    if (!m_jobsManager || !job)
        return;
    auto weak = weakSelf();
    // The URL is captured at the time of asking, because by the time the answer comes a new job
    // may have replaced the record that is followed.
    m_jobsManager->retrieveJob(job, [weak, asked = job->URL()](const platform::Value& result, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self || error)
            return;
        auto printJob = self->printJob();
        // Once our job is no longer processing, the answer is dropped and no new poll is
        // scheduled, which ends the chain.
        if (!printJob || !printJob->isProcessing())
            return;
        auto answer = toolbar_progress_detail::lastObject<MPDeviceJob>(result);
        auto followed = self->deviceJob();
        // Only the record we follow, as we asked for it.
        if (!answer || !followed || answer->URL() != asked || followed->URL() != asked)
            return;
        auto copy = toolbar_progress_detail::copyOf(*answer);
        int state = copy->state();
        {
            std::lock_guard guard(self->m_lock);
            self->m_deviceJob = copy;
        }
        // Polling goes on only in these two states. Any other state ends the chain, until a change
        // of the printer's status makes statusObserverDidChangeAttribute() ask again.
        if (state == MPDeviceJobStateProcessing || state == MPDeviceJobStateProcessingError)
            self->scheduleJobStatus(copy, toolbar_progress_detail::kStatusPollDelay);
        if (state == MPDeviceJobStateCanceled) {
            {
                // Stored before the block below is queued, because notifyDelegateJobDidComplete()
                // reads this state to tell a cancel on the printer from an ordinary end.
                std::lock_guard guard(self->m_lock);
                self->m_deviceJobState = MPDeviceJobStateCanceled;
            }
            platform::RunLoop::main()->perform([weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                self->updateViewToJobState(platform::Value::dictionary({ { "isCancelled", true }, { "isCompleted", true } }));
                auto job = self->printJob();
                // Must come before abort(). This call sets m_cancelledOnPrinter, and
                // jobProcessorDidComplete() relies on it to leave out the error that our own abort
                // causes. In the other order the toolbar could be told of a failure.
                self->notifyDelegateJobDidComplete(job);
                if (job)
                    job->abort();
            });
        }
        if (state == MPDeviceJobStateProcessingError) {
            platform::RunLoop::main()->perform([weak] {
                if (auto self = weak.lock())
                    self->processJobDevicesState();
            });
        }
        // Taken last and held to the end of the callback. Nothing that locks m_lock itself may be
        // added after this line, or it would deadlock.
        std::lock_guard guard(self->m_lock);
        self->m_deviceJobState = state;
    });
}

void MPToolbarProgressViewController::jobProcessorStateDidChange(MPJobProcessor& processor, const platform::Value& state)
{
    m_savedJobState = platform::Value();
    if (&processor != m_jobProcessor.get())
        return;
    m_savedJobState = state;
    // The alert is looked up before the view is updated, so that m_currentAlertInfo is already set
    // when progressMessageForJobState() decides whether to show the general problem text. This
    // also runs in the background, where the view update is skipped.
    if (toolbar_progress_detail::has(state, "errorInfo") || toolbar_progress_detail::has(state, "warningMessage"))
        processJobDevicesState();
    if (!isInBackground())
        updateViewToJobState(state);
}

void MPToolbarProgressViewController::jobProcessorDidComplete(MPJobProcessor& processor)
{
    if (&processor != m_jobProcessor.get())
        return;
    // The toolbar may let go of this controller when it hears of the completion; this reference
    // keeps the object alive for the lines after that call.
    auto keepAlive = shared_from_this();
    auto job = printJob();
    platform::Value saved = platform::Value::dictionary();
    saved["isCompleted"] = true;
    // Has to be read before m_deviceJobState is set to ended further down. After that, a cancel
    // found by a poll but not yet reported would no longer show.
    saved["isCancelled"] = (job && job->isCancelled()) || isHWCancelDetected();
    // After a cancel on the printer the job's error is our own abort.
    if (m_cancelledOnPrinter)
        ;
    else if (auto error = job ? job->jobError() : std::nullopt)
        saved["errorInfo"] = platform::Value(std::make_shared<GBPrintJobErrorInfo>(*error));
    else if (!job && processor.error())
        saved["errorInfo"] = platform::Value(std::make_shared<GBPrintJobErrorInfo>(*processor.error()));
    m_savedJobState = saved;
    {
        std::lock_guard guard(m_lock);
        m_deviceJobState = kDeviceJobStateEnded;
    }
    // The run is over: no more lookups or polls.
    platform::RunLoop::main()->cancelPerforms(this);
    // Covers a status request whose timer has already fired: cancelling the delayed calls cannot
    // reach it, but a poll scheduled before this point is void.
    ++m_statusPollGeneration;
    notifyDelegateJobDidComplete(job);
    if (!isInBackground())
        showSavedJobState();
}

void MPToolbarProgressViewController::showSavedJobState()
{
    if (m_savedJobState.isNull())
        return;
    platform::Value state = m_savedJobState;
    updateViewToJobState(state);
    // A completed state is shown once and then dropped. A state of a running job is kept, so
    // returning to the foreground again shows it again until a newer one replaces it.
    if (toolbar_progress_detail::isSet(state, "isCompleted"))
        m_savedJobState = platform::Value();
}

// The order of the tests matters: a cancel on the printer is checked before the job's error,
// because the abort that follows such a cancel may leave an error behind. A poll that finds the
// cancel reports state 4, and the processor's later completion reports 4 again instead of 1. The
// processor is told of the cancel only the first time, while m_cancelledOnPrinter is still false.
void MPToolbarProgressViewController::notifyDelegateJobDidComplete(const std::shared_ptr<GBPrintJob>& job)
{
    if (job && job->isWendra() && !job->isCancelled()) {
        reportCompletion(MPToolbarProgressCompletionWendraSent);
    } else if (m_cancelledOnPrinter || deviceJobState() == MPDeviceJobStateCanceled) {
        // Our own abort after a cancel on the printer is no failure.
        if (!m_cancelledOnPrinter && m_jobProcessor)
            m_jobProcessor->printingDidCancelOnDevice();
        m_cancelledOnPrinter = true;
        reportCompletion(MPToolbarProgressCompletionCancelledOnPrinter);
    } else if (job && job->jobError()) {
        reportCompletion(MPToolbarProgressCompletionFailed);
    } else if (!job && m_jobProcessor && m_jobProcessor->error()) {
        reportCompletion(MPToolbarProgressCompletionFailed);
    } else {
        reportCompletion(MPToolbarProgressCompletionCompleted);
    }
}

void MPToolbarProgressViewController::reportCompletion(int state)
{
    if (auto delegate = m_delegate.lock())
        delegate->progressController(*this, state);
}

// ---- Printer states

void MPToolbarProgressViewController::statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string&)
{
    auto cancelling = NSArray_DeviceStatusInfo_Extension::filterStatusByName(observer.status(), toolbar_progress_detail::kCancelJobStateName);
    if (cancelling.empty())
        return;
    // The printer cancels some job: whether it is ours only our own record
    // says, so ask it now (a cancelled record ends the run).
    auto job = deviceJob();
    auto printJob = this->printJob();
    // Asks at once instead of waiting out the 2.0 s. If the record is still processing, the answer
    // schedules the next poll with a new generation, which replaces the timer already waiting.
    if (job && printJob && printJob->isProcessing())
        retrieveJobStatusForJob(job);
}

void MPToolbarProgressViewController::processJobDevicesState()
{
    if (!m_statusObserver)
        return;
    const auto& alerts = m_statusObserver->alerts();
    std::shared_ptr<IMPDeviceAlertInfo> state;
    // With a record, only the alert that the record itself names is taken, and if several match,
    // the last one wins. A record without an alert ID gives no alert, even if the printer shows
    // one, since that may belong to another job.
    if (auto job = deviceJob()) {
        for (const auto& alert : alerts)
            if (alert && job->alertID() && alert->name() == job->alertID())
                state = alert;
    } else {
        const auto& names = blockingAndErrorJobStatusNames();
        state = NSArray_DeviceStatusInfo_Extension::filterTopPriorityStatusWithCondition(alerts,
            [&names](const MPDeviceStateInfo& info) { return info.name() && names.count(*info.name()) > 0; });
    }
    // Compares the objects, not their names: the same alert is not processed twice, so its detail
    // flow does not open again on each event. A change to null counts too and clears the current
    // alert.
    if (state != m_currentAlertInfo)
        processJobState(state);
}

void MPToolbarProgressViewController::processJobState(const std::shared_ptr<IMPDeviceStateInfo>& state)
{
    if (state)
        updateMessage(state->humanReadableName());
    // Updated before the size mismatch branch, which hands m_currentAlertInfo to the detail flow.
    // A null state clears it but leaves the message line as it is.
    if (!state)
        m_currentAlertInfo = nullptr;
    else if (auto alert = std::dynamic_pointer_cast<IMPDeviceAlertInfo>(state))
        m_currentAlertInfo = alert;
    if (state && state->name() == toolbar_progress_detail::kSizeMismatchStateName) {
        if (isInBackground())
            return;
        // An open detail flow is closed without animation before its successor is created, so only
        // one is up at a time. For any other state, or none, the open flow is closed with
        // animation at the end.
        if (m_notificationDetail)
            m_notificationDetail->dismissAnimated(false, nullptr);
        m_notificationDetail = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(m_currentAlertInfo, 1);
        if (m_notificationDetail)
            m_notificationDetail->showAnimated(true, nullptr);
        return;
    }
    if (m_notificationDetail)
        m_notificationDetail->dismissAnimated(true, nullptr);
}

// ---- Cancelling and the background

void MPToolbarProgressViewController::cancelPrintJob()
{
    // Cancelling may lead back into the completion path, where the toolbar can release this
    // controller; the reference keeps it alive until both cancels are done.
    auto keepAlive = shared_from_this();
    // Our record only: never a record that is not the one we follow.
    if (auto job = deviceJob(); job && m_jobsManager)
        m_jobsManager->cancelJob(job, nullptr);
    // Runs whether or not a printer record was found. Before the lookup has succeeded, this is the
    // only cancel that takes place.
    if (auto job = printJob())
        job->cancel();
}

void MPToolbarProgressViewController::backgroundTaskWillEnterForeground()
{
    showSavedJobState();
}

bool MPToolbarProgressViewController::hasBackgroundActivity() const
{
    // True from the moment a processor is set until it reports that it is finished; without a
    // processor there is no activity to wait for.
    return m_jobProcessor && !m_jobProcessor->isFinished();
}
