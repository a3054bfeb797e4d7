/*
 * Turns the events of one scan job into a status line and a timed closing. A job event ends in
 * updateViewToJobState, at once in the foreground or by way of m_savedJobState on the return from
 * the background. That method sets the message and hands a delay to dismissPrivatelyWithDelay,
 * which starts the timer or, when closing is not allowed yet, sets m_shouldDismiss. The timer
 * leads to scanningDidFinish, which lets go of the job, removes the view and tells the owner.
 * initWithOwner has to run for the return from the background to be noticed.
 */
#include "scanning/progress/MPScanProgressController.h"

#include "app/shell/MPBackgroundTaskManager.h"
#include "core/values/NSString+MPExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/UIButton+GBCompatibilityExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanProgressController);

// shared_from_this() no longer works in a destructor, so both removals identify the panel by its
// raw address.
MPScanProgressController::~MPScanProgressController()
{
    if (m_registered) {
        if (auto manager = MPBackgroundTaskManager::sharedManager())
            manager->removeBackgroundTask(this);
    }
    invalidateDismissTimer();
    if (m_scanJob)
        m_scanJob->removeDelegate(this);
}

void MPScanProgressController::initWithOwner(const std::shared_ptr<MPScanning>& owner)
{
    m_owner = owner;
    // A second call replaces the owner but must not add the panel to the manager twice, because
    // the destructor removes it once.
    if (m_registered)
        return;
    if (auto manager = MPBackgroundTaskManager::sharedManager()) {
        manager->addBackgroundTask(this);
        m_registered = true;
    }
}

std::shared_ptr<const platform::Timer> MPScanProgressController::dismissTimer() const
{
    return m_dismissTimer && m_dismissTimer->isValid() ? m_dismissTimer : nullptr;
}

// ---- View

void MPScanProgressController::loadView()
{
    // The root view has to be set before buildInterface, where a variant adds its subviews to
    // view(); the button exists only after that call.
    setView(platform::makeView<platform::View>());
    buildInterface();
    m_cancelButton->addTarget(std::static_pointer_cast<MPScanProgressController>(shared_from_this()),
        &MPScanProgressController::cancelScanningAction, platform::ControlEventTouchUpInside);
}

void MPScanProgressController::viewDidLoad()
{
    m_cancelButton->setTitle(platform::localized("cCancel"), platform::ControlStateNormal);
    UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(*m_cancelButton, platform::EdgeInsets { 10, 10, 10, 10 });
    m_cancelButton->setExclusiveTouch(true);
}

void MPScanProgressController::showInView(const std::shared_ptr<platform::View>& view)
{
    // A new showing replaces whatever closing the last one had pending.
    invalidateDismissTimer();
    // A pending closing has two forms, the timer and this flag. If the flag stayed set, the next
    // return to the foreground would close the new showing.
    m_shouldDismiss = false;
    // Asking for the view builds the interface on first use, so callers may touch the label and
    // the button once showInView has returned.
    auto panel = this->view();
    viewWillAppear(false);
    view->addSubview(panel);
    viewDidAppear(false);
}

void MPScanProgressController::showInViewForScanJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPScanJob>& job)
{
    showInView(view);
    // Must come before m_scanJob is overwritten, or the earlier job would keep the panel as its
    // delegate and add its pages and bytes to the new counts. A null job is accepted and leaves
    // the panel following none.
    stopFollowingJob();
    m_scanJob = job;
    if (job)
        job->addDelegate(std::static_pointer_cast<MPScanProgressController>(shared_from_this()));
    m_pageNumber = 0;
    // The byte total decides between success and failure at completion, so bytes left from an
    // earlier job would make an empty one look finished.
    m_totalJobDataLength = 0;
    m_savedJobState = {};
    setStatusMessage(platform::localized("cScanningEllipsis"));
    m_cancelButton->setEnabled(true);
}

void MPScanProgressController::showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view)
{
    // Has to precede the scheduling below, since showInView cancels whatever timer is pending.
    showInView(view);
    setStatusMessage(message);
    m_cancelButton->setEnabled(false);
    dismissPrivatelyWithDelay(kMessageDismissDelay);
}

// ---- Cancelling and closing

void MPScanProgressController::cancelScanning()
{
    // The owner may drop its last reference to the panel during cancelScanning, and the button is
    // still used after that call.
    auto keepAlive = shared_from_this();
    auto owner = this->owner();
    auto info = owner ? owner->scanInfo() : nullptr;
    auto scanner = info ? info->scanner() : nullptr;
    // Asked before the owner cancels, which may change the answer. While the scanner works no
    // closing is scheduled: the job's final state brings its own message and delay.
    if (scanner && scanner->isScanning()) {
        setStatusMessage(platform::localized("cCancelingEllipsis"));
    } else {
        setStatusMessage(platform::localized("cScanningIsCanceled"));
        dismissPrivatelyWithDelay(kCanceledDismissDelay);
    }
    if (owner)
        owner->cancelScanning();
    m_cancelButton->setEnabled(false);
}

void MPScanProgressController::cancelScanningAction(platform::Object*)
{
    cancelScanning();
}

bool MPScanProgressController::isInBackground()
{
    auto manager = MPBackgroundTaskManager::sharedManager();
    return manager && manager->isInBackground();
}

bool MPScanProgressController::canDismiss() const
{
    // With no manager the panel counts as being in the foreground and may close.
    return !isInBackground() || m_enableBackgroundActivity;
}

void MPScanProgressController::dismissPrivatelyWithDelay(double seconds)
{
    // The requested delay is not kept when closing has to wait: a cancel asking for 4 s closes 2 s
    // after the return.
    if (canDismiss())
        scheduleDismissTimerWithInterval(seconds);
    else
        m_shouldDismiss = true;
}

void MPScanProgressController::scheduleDismissTimerWithInterval(double seconds)
{
    // One timer at most is pending, so the latest request wins.
    invalidateDismissTimer();
    // A strong pointer here would tie panel, timer and block into a cycle until the timer fired.
    std::weak_ptr<MPScanProgressController> weak = std::static_pointer_cast<MPScanProgressController>(shared_from_this());
    m_dismissTimer = platform::Timer::scheduled(seconds, false, [weak](platform::Timer& timer) {
        if (auto self = weak.lock())
            self->scanningDidFinishWithTimer(timer);
    });
}

void MPScanProgressController::invalidateDismissTimer()
{
    if (m_dismissTimer)
        m_dismissTimer->invalidate();
    m_dismissTimer.reset();
}

void MPScanProgressController::scanningDidFinishWithTimer(platform::Timer&)
{
    scanningDidFinish();
}

void MPScanProgressController::stopFollowingJob()
{
    if (m_scanJob)
        m_scanJob->removeDelegate(this);
    m_scanJob.reset();
}

void MPScanProgressController::scanningDidFinish()
{
    // The owner may release the panel inside finishScanning, so it is held until the method
    // returns.
    auto keepAlive = shared_from_this();
    invalidateDismissTimer();
    stopFollowingJob();
    m_totalJobDataLength = 0;
    dismiss();
    // Told last, when job, timer and view are already gone, so that nothing here undoes a new
    // showing the owner starts from this call.
    if (auto owner = this->owner())
        owner->finishScanning();
}

void MPScanProgressController::dismiss()
{
    // Without this check view() would build the interface merely to remove it.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

bool MPScanProgressController::isPreviewScanning() const
{
    auto owner = this->owner();
    return owner && owner->implementsIsPreviewScanning() && owner->isPreviewScanning();
}

// ---- Messages

std::string MPScanProgressController::statusMessageForError(const platform::Error& error)
{
    const char* key = "cThereWasAProblemDuring_Message";
    // Codes count only within the scan job domain: code 3 there means an empty feeder, while code
    // 3 of another domain keeps the general message.
    if (error.domain() == kMPScanJobErrorDomain) {
        switch (error.code()) {
        case kMPScanJobErrorScannerBusy:
            key = "cScannerIsBusy";
            break;
        case kMPScanJobErrorPreviewFromAdf:
            key = "cPreviewIsSupportedOnlyWhen_Message";
            break;
        case kMPScanJobErrorAdfEmpty:
            key = "cADFIsEmpty";
            break;
        case kMPScanJobErrorAdfJam:
            key = "cADFJam";
            break;
        default:
            break;
        }
    }
    return platform::localized(key);
}

std::string MPScanProgressController::scanningMessage() const
{
    auto owner = this->owner();
    auto info = owner ? owner->scanInfo() : nullptr;
    auto scanner = info ? info->scanner() : nullptr;
    bool feeder = info && info->inputSourceType() == std::string(kMPScanInputSourceAdf);
    bool largeFormat = scanner && scanner->name() && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*scanner->name());
    // A flatbed scan is numbered from page 2, a feeder scan from page 1; a large-format model
    // shows no number even on page 3.
    if ((feeder || m_pageNumber > 1) && !largeFormat) {
        return NSString_MPExtension::stringWithPositionalArguments(platform::localized("cScanningPage%DEllipsis"),
            { std::to_string(m_pageNumber) });
    }
    return platform::localized("cScanningEllipsis");
}

void MPScanProgressController::updateViewToJobState(const platform::Value& state)
{
    using namespace NSDictionary_MPScanJobExtension;
    auto owner = this->owner();
    // Completion is tested first, so a completed state that also carries an error still reads as
    // finished if bytes came in. The key's presence is enough; its value is not read. A state that
    // matches no branch leaves the message and the timer alone.
    if (state.isDictionary() && state.contains(kMPScanJobStateIsCompletedKey)) {
        if (m_totalJobDataLength != 0) {
            setStatusMessage(platform::localized("cScanningIsFinished"));
            dismissPrivatelyWithDelay(kFinishedDismissDelay);
        } else {
            setStatusMessage(platform::localized("cThereWasAProblemDuring_Message"));
            dismissPrivatelyWithDelay(kFailedDismissDelay);
        }
    } else if (isScanJobPageReadyToUpload(state) && owner && owner->isScanning()) {
        setStatusMessage(scanningMessage());
    } else if (isScanJobCanceledByDevice(state) || isScanJobCanceledByClient(state)) {
        setStatusMessage(platform::localized("cScanningIsCanceled"));
        dismissPrivatelyWithDelay(kCanceledDismissDelay);
    } else if (auto error = scanJobError(state)) {
        setStatusMessage(statusMessageForError(*error));
        dismissPrivatelyWithDelay(kFailedDismissDelay);
    }
}

// ---- Job events

void MPScanProgressController::jobDidStart(MPScanJob&)
{
    m_savedJobState = {};
}

void MPScanProgressController::jobStateDidChange(MPScanJob&, const platform::Value& state)
{
    auto keepAlive = shared_from_this();
    // Counted before the background check, because scanningMessage needs the right number once the
    // state is shown.
    if (NSDictionary_MPScanJobExtension::isScanJobPageReadyToUpload(state))
        ++m_pageNumber;
    if (isInBackground()) {
        // Each state overwrites the one before, so the return shows just the latest.
        m_savedJobState = state;
        return;
    }
    m_savedJobState = {};
    updateViewToJobState(state);
}

void MPScanProgressController::jobDidReceiveData(MPScanJob&, const platform::Data& data)
{
    m_totalJobDataLength += data.size();
}

void MPScanProgressController::jobDidComplete(MPScanJob&, const platform::Value& state)
{
    auto keepAlive = shared_from_this();
    // With background activity enabled the final state is handled here and now, and canDismiss
    // lets its timer start too.
    if (isInBackground() && !m_enableBackgroundActivity) {
        m_savedJobState = state;
        return;
    }
    // Drops an older state kept in the background, which would otherwise replace the final message
    // on the return.
    m_savedJobState = {};
    updateViewToJobState(state);
}

// ---- Background

void MPScanProgressController::backgroundTaskWillEnterForeground()
{
    auto keepAlive = shared_from_this();
    if (!m_savedJobState.isNull()) {
        auto state = m_savedJobState;
        m_savedJobState = {};
        updateViewToJobState(state);
    }
    // Comes after the saved state is shown, so its 2 s replace any delay that state has just
    // scheduled.
    if (m_shouldDismiss) {
        m_shouldDismiss = false;
        scheduleDismissTimerWithInterval(kForegroundDismissDelay);
    }
}
