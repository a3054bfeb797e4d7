/*
 * Drives a box with a message, a spinner and Cancel from the states of one print job. Showing it
 * for a job makes the controller a delegate of that job and of the current device; each reported
 * state then goes through processJobState, which sets the text, opens or closes an alert, passes
 * on a completion or schedules the dismissal. A completion that arrives in the background is only
 * flagged in m_shouldNotifyCompleted and is delivered later, once the app is in front and the
 * device is available. Delayed calls run on the main run loop under the addresses of two token
 * members, so each kind can be cancelled separately.
 */
#include "tools/screens/MPPrinterToolsProgressController.h"

#include "app/shell/MPBackgroundTaskManager.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/jobs/MPPrinterToolsHandler.h"
#include "tools/jobs/MPTOVAAlignmentJob.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_CLASS(MPPrinterToolsProgressController);

namespace tools_progress {

constexpr double kBoxWidth = 280;
constexpr double kBoxHeight = 170;
constexpr double kSpinnerHeight = 36;
// Index given to an alert that the controller takes down itself, so that clickedButtonAtIndex can
// tell this from an answer by the user.
constexpr int kDismissedByDialog = 3;

std::string text(const char* key)
{
    return platform::localized(key);
}

} // namespace tools_progress

// The controller has to live in a shared_ptr, because loading the view, showing, dismissing and
// handling states call shared_from_this.
std::shared_ptr<MPPrinterToolsProgressController> MPPrinterToolsProgressController::progressController()
{
    return std::make_shared<MPPrinterToolsProgressController>();
}

MPPrinterToolsProgressController::~MPPrinterToolsProgressController()
{
    if (m_registered)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    platform::RunLoop::main()->cancelPerforms(&m_deviceReturnToken);
    // The delegate is cleared before the dismissal, so the alert can't call back into an object
    // that is being destroyed.
    if (m_alert) {
        m_alert->setDelegate({});
        m_alert->dismissWithClickedButtonIndex(tools_progress::kDismissedByDialog, false);
    }
    if (m_job)
        m_job->removeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
}

// Without a task manager the app counts as being in front, so completions are handled at once.
bool MPPrinterToolsProgressController::isInBackground()
{
    auto manager = MPBackgroundTaskManager::sharedManager();
    return manager && manager->isInBackground();
}

void MPPrinterToolsProgressController::loadView()
{
    // A shade over the host view with a box in its middle.
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    // The shade lies in the background colour, not in the view's alpha, so the box on top stays
    // opaque. The alpha itself is left to the fades of showInView and dismiss.
    root->setBackgroundColor(platform::Color(0, 0, 0, 0.4));
    root->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // In the 320 by 480 root the box starts at x = (320 - 280) / 2 = 20 and y = (480 - 170) / 2 =
    // 155; the flexible margins keep it in the middle once the root takes the host's size.
    m_box = platform::makeView<platform::View>(
        platform::Rect { (320 - tools_progress::kBoxWidth) / 2, (480 - tools_progress::kBoxHeight) / 2, tools_progress::kBoxWidth,
            tools_progress::kBoxHeight });
    m_box->setBackgroundColor(platform::Color::whiteColor());
    m_box->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin
        | platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    root->addSubview(m_box);

    m_activityView = MPActivityIndicatorView::create(MPActivityIndicatorView::Medium);
    // The parts stack without overlap in the 170 high box: spinner 14 to 50, label 54 to 114,
    // button 120 to 158. The spinner's x is (280 - 36) / 2 = 122.
    m_activityView->setFrame(platform::Rect { (tools_progress::kBoxWidth - tools_progress::kSpinnerHeight) / 2, 14,
        tools_progress::kSpinnerHeight, tools_progress::kSpinnerHeight });
    m_box->addSubview(m_activityView);

    m_messageLabel = platform::makeView<platform::Label>(platform::Rect { 14, 54, tools_progress::kBoxWidth - 28, 60 });
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setTextAlignment(platform::TextAlignment::Center);
    m_messageLabel->setFont(platform::Font::systemFont(15));
    m_box->addSubview(m_messageLabel);

    m_cancelButton = platform::Button::withType(platform::ButtonType::System);
    m_cancelButton->setFrame(platform::Rect { 14, tools_progress::kBoxHeight - 50, tools_progress::kBoxWidth - 28, 38 });
    m_cancelButton->setTitle(tools_progress::text("cCancel"), platform::ControlStateNormal);
    m_box->addSubview(m_cancelButton);
    setView(root);
}

void MPPrinterToolsProgressController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // The controller owns the button and the button keeps this action, so a strong capture would
    // be a cycle that keeps both alive.
    std::weak_ptr<MPPrinterToolsProgressController> weakSelf = std::static_pointer_cast<MPPrinterToolsProgressController>(shared_from_this());
    m_cancelButton->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->cancelJob();
        },
        platform::ControlEventTouchUpInside, "cancelJob");
    // The manager gets a plain pointer, which the destructor has to take back. m_registered limits
    // that to controllers whose view was loaded.
    if (auto manager = MPBackgroundTaskManaging::sharedManager()) {
        manager->addBackgroundTask(this);
        m_registered = true;
    }
}

// showInView calls this itself before it adds the root to a host, so a new showing starts without
// the mark of an earlier cancel.
void MPPrinterToolsProgressController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    m_manuallyCancelled = false;
}

// Goes by the superview, so it stays true during the fade-out until dismiss has removed the root.
// Testing isViewLoaded first keeps a mere question from loading the view.
bool MPPrinterToolsProgressController::isShowing() const
{
    return isViewLoaded() && viewIfLoaded()->superview();
}

// The button exists only after loadView, so the first test also guards the dereference.
bool MPPrinterToolsProgressController::isCancelEnabled() const
{
    return isViewLoaded() && m_cancelButton->isEnabled();
}

// Calling view() first loads the view if needed, even for a null host. The callers rely on this,
// since they use the label, button and spinner right afterwards.
void MPPrinterToolsProgressController::showInView(const std::shared_ptr<platform::View>& host)
{
    auto root = view();
    // A dismissal still pending belongs to the last job or message.
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    // When the root already lies in this host, as for the next job of a series, it stays as it is
    // and doesn't fade in again.
    if (!host || root->superview() == host.get())
        return;
    // Made transparent before it is added, so that it doesn't flash at full strength ahead of the
    // fade.
    root->setAlpha(0);
    root->setFrame(host->bounds());
    viewWillAppear(false);
    host->addSubview(root);
    platform::View::animate(0.25, [root] { root->setAlpha(1); });
}

// Needs a loaded view. The spinner is shown before it starts and hidden only after it has stopped.
void MPPrinterToolsProgressController::setSpinnerRunning(bool running)
{
    if (running) {
        m_activityView->setHidden(false);
        m_activityView->startAnimating();
    } else {
        m_activityView->stopAnimating();
        m_activityView->setHidden(true);
    }
}

// Depends on m_calibrating, so showInViewForJob sets that flag before it asks for this text.
std::string MPPrinterToolsProgressController::runningMessage() const
{
    return tools_progress::text(m_calibrating ? "cAligningPrintheadEllipsis" : "cCleaningPrintheadEllipsis");
}

// Follows a new job in place of the last one. The old job and device are left before the members
// are overwritten; afterwards there would be no pointer left to unregister from, and their reports
// would still arrive here.
void MPPrinterToolsProgressController::showInViewForJob(const std::shared_ptr<platform::View>& host, const std::shared_ptr<MPTOVAPrintReportJob>& job)
{
    m_threadAffinity.check();
    showInView(host);
    auto self = std::static_pointer_cast<MPPrinterToolsProgressController>(shared_from_this());
    leaveDevice();
    // Remembered for the whole job: on return to the foreground it is compared with the device
    // that is current then.
    m_device = MPDevicesManager::defaultManager()->currentDevice();
    if (m_device)
        m_device->addDelegate(std::static_pointer_cast<MPDeviceDelegate>(self));
    leaveJob();
    m_job = job;
    if (m_job)
        m_job->addDelegate(std::static_pointer_cast<GBPrintJobDelegate>(self));
    m_calibrating = m_job && m_job->printReportName() == MPTOVAAlignmentJob::kAlignmentPage;
    updateWithMessage(runningMessage());
    // Cancel may still be off from the last job, since cancelJob and dismissAfterDelay both
    // disable it.
    m_cancelButton->setEnabled(true);
    setSpinnerRunning(true);
}

// Shows a text with no work behind it: the spinner stops, Cancel is disabled and the dialog goes
// away after kDismissDelay, 3 seconds.
void MPPrinterToolsProgressController::showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& host)
{
    m_threadAffinity.check();
    showInView(host);
    updateWithMessage(message);
    setSpinnerRunning(false);
    dismissAfterDelay();
}

// The text is stored even when no view is loaded, so message() can answer without one.
void MPPrinterToolsProgressController::updateWithMessage(const std::string& message)
{
    m_message = message;
    if (isViewLoaded() && m_messageLabel->text() != message)
        m_messageLabel->setText(message);
}

// Only asks the job to stop and leaves the dialog up with the cancelling text. The dismissal
// follows when the job reports "Canceled" to processJobState.
void MPPrinterToolsProgressController::cancelJob()
{
    m_threadAffinity.check();
    if (m_job)
        m_job->cancel();
    m_manuallyCancelled = true;
    m_cancelButton->setEnabled(false);
    updateWithMessage(tools_progress::text("cCancelingEllipsis"));
}

void MPPrinterToolsProgressController::jobStateDidChange(GBPrintJob&, const platform::Value& state)
{
    m_threadAffinity.check();
    processJobState(state);
}

void MPPrinterToolsProgressController::jobDidComplete(GBPrintJob&)
{
    m_threadAffinity.check();
    jobDidComplete();
}

// The order of the tests decides when a state carries several entries: an error wins over
// everything, a block or warning over the other progress values, and "Calibration State" counts
// only if none of the named progress values matched. So "Suspended" together with "ScanRequested"
// still opens the scan request.
void MPPrinterToolsProgressController::processJobState(const platform::Value& state)
{
    // A delegate called below may drop the last outside reference to this controller; this one
    // keeps it alive until the method returns.
    auto keep = shared_from_this();
    const std::string progress = state["progressMessage"].stringValue();
    const std::string calibration = state["Calibration State"].stringValue();
    if (!state["errorInfo"].isNull()) {
        dismissScanRequestAlertIfNeeded();
        updateWithMessage(tools_progress::text("cTheTaskCouldNotBeCompleted"));
        // dismissAfterDelay comes before the cancel because it removes this delegate: the
        // "Canceled" state that may follow then can't replace the error text.
        auto job = m_job;
        dismissAfterDelay();
        if (job)
            job->cancel();
    } else if (progress == "Blocked" || progress == "ProcessingError" || !state["warningMessage"].isNull()) {
        // The job may still recover, so nothing is dismissed here: Cancel stays usable and a later
        // state can replace the text.
        dismissScanRequestAlertIfNeeded();
        updateWithMessage(tools_progress::text("cThereMightBeAPrinting_Message"));
        sendCleanJobFinishedUnsuccessfulEventIfNeeded();
    } else if (progress == "Canceled") {
        updateWithMessage(tools_progress::text(m_calibrating ? "cAlignmentCanceled" : "cCleaningIsCanceled"));
        sendCleanJobFinishedUnsuccessfulEventIfNeeded();
        dismissAfterDelay();
    } else if (progress == "Completed") {
        jobDidComplete();
    } else if (progress == "Initiated") {
        // Ends the dialog but not the job, which is left to run without being listened to.
        updateWithMessage(tools_progress::text(m_calibrating ? "cAlignmentHasStarted" : "cCleaningIsInitiated"));
        dismissAfterDelay();
    } else if (calibration == "ScanRequested") {
        // The alert on screen stays; none is stacked on it.
        if (!m_alert)
            showScanRequestAlert();
    } else if (calibration == "CalibrationFailed") {
        showAlignmentFailedAlert();
        sendEvent("Alignment job finished", std::string("unsuccessfully"), std::nullopt);
    } else if (calibration == "Scanning") {
        dismissScanRequestAlertIfNeeded();
    } else {
        updateWithMessage(runningMessage());
    }
}

// Shared end of a job, reached from the job's delegate call, from a "Completed" state and from the
// two places that deliver a postponed completion.
void MPPrinterToolsProgressController::jobDidComplete()
{
    auto keep = shared_from_this();
    // In the background only the flag is set and the task delegate told; text, events and owner
    // wait for the repeated call.
    if (isInBackground()) {
        m_shouldNotifyCompleted = true;
        if (auto delegate = m_backgroundTaskDelegate.lock())
            delegate->backgroundTaskDidFinish(*this);
        return;
    }
    if (!m_job)
        return;
    // Copied, because the owner called at the end may show the next job and so replace m_job.
    const std::string tool = m_job->printReportName();
    std::string message;
    if (m_calibrating) {
        message = tools_progress::text("cAlignmentCompleted");
        sendEvent("Alignment job finished", std::string("successfully"), std::nullopt);
    } else if (tool == kMPPrinterToolCleaningVerification) {
        message = tools_progress::text("cCleaningIsCompleted");
        sendEvent("Clean job finished", m_previousCleaningPageToolName, std::string("successfully"));
    } else {
        message = tools_progress::text("cCleaningPrintheadEllipsis");
    }
    // Stored after the event above, so that event still reads the level that ran earlier.
    if (MPPrinterToolsHandler::isCleaningTool(tool))
        m_previousCleaningPageToolName = tool;
    dismissScanRequestAlertIfNeeded();
    updateWithMessage(message);
    // The dialog stays up; the owner decides in the call below whether another job follows or it
    // is dismissed.
    setSpinnerRunning(false);
    if (auto delegate = m_delegate.lock())
        delegate->printerToolsProgressControllerDidFinishWithTool(*this, tool);
}

// Keeps at most one alert. The old one loses its delegate before it goes, so its dismissal isn't
// taken for an answer; a null argument just closes it.
void MPPrinterToolsProgressController::replaceAlert(std::shared_ptr<platform::AlertView> alert)
{
    if (m_alert) {
        auto old = std::move(m_alert);
        old->setDelegate({});
        old->dismissWithClickedButtonIndex(tools_progress::kDismissedByDialog, true);
    }
    m_alert = std::move(alert);
    if (m_alert)
        m_alert->show();
}

void MPPrinterToolsProgressController::showScanRequestAlert()
{
    auto self = std::static_pointer_cast<platform::AlertViewDelegate>(
        std::static_pointer_cast<MPPrinterToolsProgressController>(shared_from_this()));
    replaceAlert(std::make_shared<platform::AlertView>(std::string(), tools_progress::text("cPlaceTheAlignmentSheet_Message"), self,
        tools_progress::text("cCancel"), std::vector<std::string> { tools_progress::text("cOk") }));
}

// A delegate marks the scan request. The failure alert has none, so it stays until the user closes
// it.
void MPPrinterToolsProgressController::dismissScanRequestAlertIfNeeded()
{
    if (m_alert && m_alert->delegate())
        replaceAlert(nullptr);
}

// Has no delegate, so its OK doesn't reach clickedButtonAtIndex and can't cancel the job.
void MPPrinterToolsProgressController::showAlignmentFailedAlert()
{
    replaceAlert(std::make_shared<platform::AlertView>(std::string(),
        tools_progress::text("cTheAlignmentWasUnsuccessful_Message") + "\n\n" + tools_progress::text("cIfTheProblemPersists_Message"),
        std::weak_ptr<platform::AlertViewDelegate>(), tools_progress::text("cOk")));
}

void MPPrinterToolsProgressController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    if (index == tools_progress::kDismissedByDialog)
        return;
    // Forgotten before the answer is acted on, so that a later "ScanRequested" can open a new
    // alert.
    if (&alert == m_alert.get())
        m_alert.reset();
    if (index == 1) {
        if (auto alignment = std::dynamic_pointer_cast<MPTOVAAlignmentJob>(m_job))
            alignment->processJobWithScanning();
        return;
    }
    cancelJob();
}

void MPPrinterToolsProgressController::sendCleanJobFinishedUnsuccessfulEventIfNeeded()
{
    if (m_job && MPPrinterToolsHandler::isCleaningTool(m_job->printReportName()))
        sendEvent("Clean job finished", m_job->printReportName(), std::string("unsuccessfully"));
}

void MPPrinterToolsProgressController::sendEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label)
{
    MPToolsAnalytics::sendEvent(category, action, label, 0);
}

// Stops the reports but keeps m_job, which job() and cancelJob still use until dismiss clears it.
void MPPrinterToolsProgressController::leaveJob()
{
    if (m_job)
        m_job->removeDelegate(this);
}

void MPPrinterToolsProgressController::leaveDevice()
{
    if (m_device)
        m_device->removeDelegate(this);
}

// Starts the end of the dialog: no more Cancel, no more job states. A repeated call restarts the 3
// seconds, so there is one dismissal, counted from the last call.
void MPPrinterToolsProgressController::dismissAfterDelay()
{
    m_threadAffinity.check();
    if (isViewLoaded())
        m_cancelButton->setEnabled(false);
    leaveJob();
    // The strong capture keeps the controller alive until the delayed call has run or is
    // cancelled.
    auto self = std::static_pointer_cast<MPPrinterToolsProgressController>(shared_from_this());
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    platform::RunLoop::main()->performAfterDelay(kDismissDelay, &m_dismissToken, [self] { self->dismiss(); });
}

void MPPrinterToolsProgressController::dismiss()
{
    m_threadAffinity.check();
    // Cancelling the delayed calls can release the references they hold, and the owner may let go
    // of the dialog below; this one lasts until the end.
    auto keep = shared_from_this();
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    platform::RunLoop::main()->cancelPerforms(&m_deviceReturnToken);
    leaveJob();
    m_job.reset();
    // Told after m_job is cleared, so hasBackgroundActivity already answers false in the
    // background.
    if (auto delegate = m_backgroundTaskDelegate.lock())
        delegate->backgroundTaskDidFinish(*this);
    leaveDevice();
    m_device.reset();
    if (isViewLoaded()) {
        auto root = view();
        auto spinner = m_activityView;
        // The blocks capture the views and not the controller, so the fade can finish after the
        // controller is gone.
        platform::View::animate(
            0.25, [root] { root->setAlpha(0); },
            [root, spinner](bool) {
                spinner->stopAnimating();
                root->removeFromSuperview();
            });
    }
    if (auto delegate = m_delegate.lock())
        delegate->printerToolsProgressControllerDidDismiss(*this);
}

// In the background the job decides, in front the dialog itself, which has to be in a window.
bool MPPrinterToolsProgressController::hasBackgroundActivity() const
{
    if (isInBackground())
        return m_job && m_job->isProcessing();
    return isViewLoaded() && viewIfLoaded()->window();
}

void MPPrinterToolsProgressController::backgroundTaskWillEnterForeground()
{
    m_threadAffinity.check();
    if (!isViewLoaded() || !view()->window())
        return;
    auto keep = shared_from_this();
    // The user has switched printers in the meantime, so the job is given up instead of being
    // reported for the wrong device.
    if (MPDevicesManager::defaultManager()->currentDevice() != m_device) {
        updateWithMessage(tools_progress::text("cTheTaskCouldNotBeCompleted"));
        if (m_job)
            m_job->cancel();
        dismissAfterDelay();
        return;
    }
    if (!m_shouldNotifyCompleted)
        return;
    // A completion waits from the time in the background. With the device available it is
    // delivered now; otherwise deviceStateDidChange has 15 seconds to do it before the dismissal
    // begins, which itself takes 3 more.
    if (m_device && m_device->isAvailable()) {
        m_shouldNotifyCompleted = false;
        jobDidComplete();
        return;
    }
    auto self = std::static_pointer_cast<MPPrinterToolsProgressController>(shared_from_this());
    platform::RunLoop::main()->performAfterDelay(kDeviceReturnDelay, &m_deviceReturnToken, [self] { self->dismissAfterDelay(); });
}

void MPPrinterToolsProgressController::deviceStateDidChange(MPDevice& device)
{
    m_threadAffinity.check();
    if (!m_shouldNotifyCompleted || !device.isAvailable())
        return;
    platform::RunLoop::main()->cancelPerforms(&m_deviceReturnToken);
    // Cleared before the call, because jobDidComplete sets the flag again when the app is still in
    // the background; clearing it afterwards would lose the completion.
    m_shouldNotifyCompleted = false;
    jobDidComplete();
}
