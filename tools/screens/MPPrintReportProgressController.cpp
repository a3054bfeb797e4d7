/*
 * Shows a small box with the progress of a print job and closes it after a delay once the job
 * ends. In the foreground each job state goes straight to the labels. In the background the latest
 * state is saved, and alerts about trouble go to the background task delegate instead; coming back
 * applies the saved state and any dismissal put off. Normal endings run from dismissPrivately
 * through a timer to printingDidFinish, which tells the delegate, lets go of the job and fades the
 * box out.
 */
#include "tools/screens/MPPrintReportProgressController.h"

#include <map>

#include "app/shell/MPBackgroundTaskManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_CLASS(MPPrintReportProgressController);

namespace report_progress {

constexpr double kBoxWidth = 280;
constexpr double kBoxHeight = 170;

// Maps a report's name to the key of its localized title. A report missing here is shown without a
// title and sends no analytics event.
const std::map<std::string, std::string>& reportsMap()
{
    static const std::map<std::string, std::string> map { { "configurationPage", "cPrinterStatus" }, { "demoPage", "cDemoPage" },
        { "networkDiagnosticPage", "cNetworkConfiguration" }, { "wirelessNetworkPage", "cWirelessTestReport" },
        { "pqDiagnosticsPage", "cPrintQualityReport" } };
    return map;
}

} // namespace report_progress

MPPrintReportProgressController::MPPrintReportProgressController()
{
}

MPPrintReportProgressController::~MPPrintReportProgressController()
{
    // Registration happens in viewDidLoad, so a controller whose view never loaded has nothing to
    // remove.
    if (m_registered)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    if (m_job)
        m_job->removeDelegate(this);
}

std::optional<std::string> MPPrintReportProgressController::titleKeyForReport(const std::string& report)
{
    auto found = report_progress::reportsMap().find(report);
    if (found == report_progress::reportsMap().end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> MPPrintReportProgressController::statusKeyForJobState(const platform::Value& state)
{
    // The order of the tests sets the priority: an error beats a warning, and a warning beats
    // ordinary progress. "Completed" with a warning therefore gives the text about a possible
    // problem. A progress word not listed here gives no key.
    const std::string progress = state["progressMessage"].stringValue();
    if (!state["errorInfo"].isNull())
        return std::string("cThereWasAProblemDuring_Message220");
    if (progress == "Blocked" || !state["warningMessage"].isNull() || progress == "ProcessingError")
        return std::string("cThereMightBeAPrinting_Message");
    if (progress == "Canceled")
        return std::string("cPrintingIsCanceled");
    if (progress == "Completed")
        return std::string("cPrintingIsCompleted");
    if (progress == "Processing" || progress == "Suspended")
        return std::string("cPrintingEllipsis");
    if (progress == "Initiated")
        return std::string("cPrintJobInitiated");
    return std::nullopt;
}

bool MPPrintReportProgressController::isInBackground()
{
    // Without a manager the app counts as being in the foreground.
    auto manager = MPBackgroundTaskManager::sharedManager();
    return manager && manager->isInBackground();
}

void MPPrintReportProgressController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color(0, 0, 0, 0.4));
    // The dimmed root stretches with its host, while the box's flexible margins keep its size and
    // hold it in the centre.
    root->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto box = platform::makeView<platform::View>(platform::Rect { (320 - report_progress::kBoxWidth) / 2,
        (480 - report_progress::kBoxHeight) / 2, report_progress::kBoxWidth, report_progress::kBoxHeight });
    box->setBackgroundColor(platform::Color::whiteColor());
    box->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin
        | platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    root->addSubview(box);
    m_reportNameLabel = platform::makeView<platform::Label>(platform::Rect { 14, 12, report_progress::kBoxWidth - 28, 22 });
    m_reportNameLabel->setTextAlignment(platform::TextAlignment::Center);
    m_reportNameLabel->setFont(platform::Font::boldSystemFont(16));
    box->addSubview(m_reportNameLabel);
    m_activityView = MPActivityIndicatorView::create(MPActivityIndicatorView::Small);
    m_activityView->setFrame(platform::Rect { (report_progress::kBoxWidth - 24) / 2, 42, 24, 24 });
    box->addSubview(m_activityView);
    m_statusLabel = platform::makeView<platform::Label>(platform::Rect { 14, 72, report_progress::kBoxWidth - 28, 44 });
    m_statusLabel->setNumberOfLines(0);
    m_statusLabel->setTextAlignment(platform::TextAlignment::Center);
    m_statusLabel->setFont(platform::Font::systemFont(14));
    box->addSubview(m_statusLabel);
    m_cancelButton = platform::Button::withType(platform::ButtonType::System);
    m_cancelButton->setFrame(platform::Rect { 14, report_progress::kBoxHeight - 48, report_progress::kBoxWidth - 28, 38 });
    m_cancelButton->setTitle(platform::localized("cCancel"), platform::ControlStateNormal);
    box->addSubview(m_cancelButton);
    setView(root);
}

void MPPrintReportProgressController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // Weak, because the controller owns the button that holds this action.
    std::weak_ptr<MPPrintReportProgressController> weakSelf = std::static_pointer_cast<MPPrintReportProgressController>(shared_from_this());
    m_cancelButton->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->cancelPrinting();
        },
        platform::ControlEventTouchUpInside, "cancelPrinting");
    if (auto manager = MPBackgroundTaskManaging::sharedManager()) {
        manager->addBackgroundTask(this);
        m_registered = true;
    }
}

bool MPPrintReportProgressController::isCancelEnabled() const
{
    return isViewLoaded() && m_cancelButton->isEnabled();
}

bool MPPrintReportProgressController::isShowing() const
{
    // The view leaves its superview when the fade ends, so a box that is still fading out counts
    // as showing.
    return isViewLoaded() && viewIfLoaded()->superview();
}

void MPPrintReportProgressController::setStatusMessage(const std::string& message)
{
    m_statusMessage = message;
    if (isViewLoaded())
        m_statusLabel->setText(message);
}

void MPPrintReportProgressController::showInView(const std::shared_ptr<platform::View>& host)
{
    // Loads the view if needed, even when the host is null, so callers can use the labels and the
    // button afterwards.
    auto root = view();
    // A dismissal still waiting from an earlier use would otherwise close the box in the middle of
    // the new one.
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    if (!host || root->superview() == host.get())
        return;
    root->setFrame(host->bounds());
    root->setAlpha(0);
    host->addSubview(root);
    platform::View::animate(0.25, [root] { root->setAlpha(1); });
}

void MPPrintReportProgressController::showInViewForPrintReportJob(const std::shared_ptr<platform::View>& host,
    const std::shared_ptr<MPTOVAPrintReportJob>& job)
{
    m_threadAffinity.check();
    showInView(host);
    // Stops listening to the former job before it is replaced, so its late callbacks can't change
    // the new job's display.
    if (m_job)
        m_job->removeDelegate(this);
    m_job = job;
    // What was saved for the former job must not be applied to this one on return to the
    // foreground.
    m_savedJobState.reset();
    m_shouldDismiss = false;
    if (m_job)
        m_job->addDelegate(std::static_pointer_cast<GBPrintJobDelegate>(std::static_pointer_cast<MPPrintReportProgressController>(shared_from_this())));
    setStatusMessage(platform::localized("cPrintingEllipsis"));
    auto titleKey = m_job ? titleKeyForReport(m_job->printReportName()) : std::nullopt;
    m_reportTitle = titleKey ? platform::localized(*titleKey) : std::string();
    m_reportNameLabel->setHidden(false);
    m_reportNameLabel->setText(m_reportTitle);
    m_cancelButton->setEnabled(true);
    m_activityView->setHidden(false);
    m_activityView->startAnimating();
    if (titleKey)
        MPToolsAnalytics::sendEvent("Initiated Print Report", *titleKey, std::nullopt, 0);
}

void MPPrintReportProgressController::showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& host)
{
    m_threadAffinity.check();
    showInView(host);
    setStatusMessage(message);
    m_reportTitle.clear();
    m_reportNameLabel->setText("");
    // A plain message has no report and nothing to cancel, so the title is hidden and the button
    // disabled. showInViewForPrintReportJob turns both back on.
    m_reportNameLabel->setHidden(true);
    m_activityView->stopAnimating();
    m_cancelButton->setEnabled(false);
    dismissPrivately();
}

void MPPrintReportProgressController::cancelPrinting()
{
    m_threadAffinity.check();
    // Keeps the controller alive to the end of the method, even if the job or the delegate
    // releases it during a call.
    auto keep = shared_from_this();
    if (m_job && m_job->isProcessing()) {
        // The text is set before cancel(), so that a state reported from within that call isn't
        // overwritten. The box stays open here until a later job state or completion closes it.
        setStatusMessage(platform::localized("cCancelingEllipsis"));
        m_job->cancel();
    } else {
        setStatusMessage(platform::localized("cPrintingIsCanceled"));
        // The printer may not have answered yet: the job is cancelled all the
        // same, so a request already sent is cancelled on the printer too.
        if (m_job)
            m_job->cancel();
        dismissPrivately();
    }
    // Disabled in both cases, so a second tap can't cancel again.
    m_cancelButton->setEnabled(false);
    if (auto delegate = m_delegate.lock())
        delegate->printReportProgressControllerCancellsPrinting(*this);
}

void MPPrintReportProgressController::jobStateDidChange(GBPrintJob&, const platform::Value& state)
{
    m_threadAffinity.check();
    if (!isInBackground()) {
        // A live state is newer than any saved one, which is dropped.
        m_savedJobState.reset();
        updateViewToJobState(state);
        return;
    }
    // In the background alerts come at turning points, not for each state. A first warning raises
    // one alert and further warnings add none; a following "Processing" without trouble reports
    // that the document was sent and arms the alarm again. A job that never had trouble raises no
    // alert.
    const bool trouble = !state["errorInfo"].isNull() || !state["warningMessage"].isNull();
    if (trouble && !m_alarmShown) {
        m_alarmShown = true;
        m_processMessageShown = false;
        tellBackground(platform::localized(statusKeyForJobState(state).value_or("").c_str()));
    } else if (m_alarmShown && state["progressMessage"].stringValue() == "Canceled" && !m_processMessageShown) {
        // Tested before the recovery case, because a "Canceled" state without trouble would
        // otherwise be reported as a document sent.
        m_processMessageShown = true;
        tellBackground(platform::localized("cPrintingIsCanceled"));
    } else if (m_alarmShown && !trouble && !m_processMessageShown) {
        m_alarmShown = false;
        m_processMessageShown = true;
        tellBackground(platform::localized("cTheDocumentWasSentToThe_Message"));
    }
    // Just the latest state is kept, as the box has to show where the job stands on return, not
    // how it got there.
    m_savedJobState = state;
}

void MPPrintReportProgressController::tellBackground(const std::string& message)
{
    // Stored before the call, since the delegate is handed this object and not the text.
    m_alertMessage = message;
    if (auto delegate = m_backgroundTaskDelegate.lock())
        delegate->backgroundTaskStateChanged(*this);
}

void MPPrintReportProgressController::updateViewToJobState(const platform::Value& state)
{
    auto key = statusKeyForJobState(state);
    setStatusMessage(key ? platform::localized(*key) : std::string());
    // Closing depends on the raw progress and error, not on the text chosen above: "Completed"
    // with a warning shows the warning and still closes. "Blocked" and "Processing" without an
    // error leave the box open.
    const std::string progress = state["progressMessage"].stringValue();
    const bool error = !state["errorInfo"].isNull();
    if (error || progress == "Canceled" || progress == "Completed" || progress == "Initiated")
        dismissPrivately();
    if (error || progress == "Initiated")
        m_cancelButton->setEnabled(false);
}

void MPPrintReportProgressController::jobDidComplete(GBPrintJob&)
{
    // May arrive as well as a "Completed" state; the second dismissal then restarts the delay
    // instead of adding another.
    m_threadAffinity.check();
    setStatusMessage(platform::localized("cPrintingIsCompleted"));
    dismissPrivately();
}

void MPPrintReportProgressController::dismissPrivately()
{
    // The delay is not started in the background, so the result can still be seen after the user
    // returns.
    if (isInBackground()) {
        m_shouldDismiss = true;
        return;
    }
    scheduleDismissTimer();
}

void MPPrintReportProgressController::scheduleDismissTimer()
{
    // The strong pointer keeps the controller alive until the delayed call has run or been
    // cancelled.
    auto self = std::static_pointer_cast<MPPrintReportProgressController>(shared_from_this());
    // The token's address identifies the waiting call; cancelling it first leaves at most one
    // pending.
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    platform::RunLoop::main()->performAfterDelay(kDismissDelay, &m_dismissToken, [self] { self->printingDidFinish(); });
}

void MPPrintReportProgressController::printingDidFinish()
{
    auto keep = shared_from_this();
    // Told while m_job is still set, and under a kept reference, as the delegate may drop the
    // controller here.
    if (auto delegate = m_delegate.lock())
        delegate->printReportProgressControllerDidFinish(*this);
    if (m_job)
        m_job->removeDelegate(this);
    m_job.reset();
    if (isViewLoaded())
        m_activityView->stopAnimating();
    dismiss();
}

void MPPrintReportProgressController::dismiss()
{
    // Also drops a waiting printingDidFinish, so a direct call closes the box without that notice
    // to the delegate.
    platform::RunLoop::main()->cancelPerforms(&m_dismissToken);
    if (!isViewLoaded())
        return;
    auto root = view();
    // The animation holds the view itself, so the fade completes even if the controller is gone by
    // then.
    platform::View::animate(0.25, [root] { root->setAlpha(0); }, [root](bool) { root->removeFromSuperview(); });
}

void MPPrintReportProgressController::backgroundTaskWillEnterForeground()
{
    m_threadAffinity.check();
    // Applied before the flag is read: if the app still counts as in the background,
    // updateViewToJobState may set m_shouldDismiss, and the test below picks it up.
    if (m_savedJobState) {
        auto state = *m_savedJobState;
        m_savedJobState.reset();
        updateViewToJobState(state);
    }
    if (m_shouldDismiss) {
        m_shouldDismiss = false;
        scheduleDismissTimer();
    }
}
