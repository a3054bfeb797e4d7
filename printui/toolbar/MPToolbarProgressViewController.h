#pragma once
// The job progress in the print toolbar while a job processor runs: one
// message line and a progress bar (when the printer reports numeric
// progress) or a spinner. Besides the processor's events it follows the
// printer itself: it finds our job's record in the printer's job list
// (0.1 s after each job starts, again every 1.0 s, at most 10 times; see
// MPPrinterJobRecordMatcher for how ours is told), asks for that record
// every 2.0 s while the printer reports it processing or in error, ends
// the run when the printer cancelled it, shows the printer alert that
// blocks the job and opens the alert's detail flow for a paper-size
// mismatch. At the end of each job it reports a completion state to the
// toolbar. It is a background task: a state that arrives in the
// background is kept and shown on return.
//
// MPiPhoneToolbarProgressViewController and MPiPadToolbarProgressViewController
// lay it out; the iPhone one queues messages that change the toolbar's
// height.
// Lives on the main thread; the jobs manager's answers come there too and
// change the printer-side record, attempt count and state under the
// controller's own lock.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "core/system/MPBackgroundTask.h"
#include "devices/MPDeviceJobsManager.h"
#include "devices/MPStatusObserver.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "printui/GBPrinting.h"
#include "printui/toolbar/MPPrinterJobRecordMatcher.h"

class MPActivityIndicatorView;
class MPNotificationDetailFlowController;
class MPToolbarProgressView;
class MPToolbarProgressViewController;

// Completion states reported to the toolbar.
enum MPToolbarProgressCompletionState : int {
    // The printer's status shows a job being cancelled.
    MPToolbarProgressCompletionCancelOnPrinterStatus = 0,
    MPToolbarProgressCompletionFailed = 1,
    // An e-mail print job was handed over.
    MPToolbarProgressCompletionWendraSent = 2,
    MPToolbarProgressCompletionCompleted = 3,
    MPToolbarProgressCompletionCancelledOnPrinter = 4,
};

class MPToolbarProgressViewControllerDelegate {
public:
    virtual ~MPToolbarProgressViewControllerDelegate() = default;
    virtual void progressController(MPToolbarProgressViewController& progress, int state) = 0;
    // Optional: the toolbar grows (or shrinks) by `value` points, then runs
    // the completion.
    [[nodiscard]] virtual bool implementsToolbarHeightChange() const { return false; }
    virtual void progressViewController(MPToolbarProgressViewController& progress, double value, std::function<void()> completion) { }
};

class MPToolbarProgressViewController : public platform::ViewController,
                                        public MPStatusObserverDelegate,
                                        public MPBackgroundTask,
                                        public MPJobProcessorProgressStateDelegate {
    PLATFORM_CLASS(MPToolbarProgressViewController, platform::ViewController)
public:
    // The printer's job states this controller uses or stores.
    static constexpr int kDeviceJobStateEnded = 6;

    // The tablet variant for the tablet idiom, else the phone variant.
    [[nodiscard]] static std::shared_ptr<MPToolbarProgressViewController> toolbarProgressViewControllerWithPrintController(
        const std::shared_ptr<GBPrinting>& controller, const std::shared_ptr<MPJobProcessor>& processor);

    ~MPToolbarProgressViewController() override;

    [[nodiscard]] const std::shared_ptr<MPJobProcessor>& jobProcessor() const { return m_jobProcessor; }
    [[nodiscard]] std::shared_ptr<GBPrintJob> printJob() const { return m_jobProcessor ? m_jobProcessor->currentJob() : nullptr; }
    [[nodiscard]] std::shared_ptr<MPToolbarProgressViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPToolbarProgressViewControllerDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] std::shared_ptr<GBPrinting> controller() const { return m_controller.lock(); }
    [[nodiscard]] const std::shared_ptr<GBPrinter>& printer() const { return m_printer; }
    [[nodiscard]] bool isWendraJob() const { return m_wendraJob; }
    [[nodiscard]] const platform::Value& savedJobState() const { return m_savedJobState; }
    [[nodiscard]] const std::shared_ptr<MPStatusObserver>& statusObserver() const { return m_statusObserver; }
    [[nodiscard]] const std::shared_ptr<MPDeviceJobsManager>& jobsManager() const { return m_jobsManager; }
    [[nodiscard]] std::shared_ptr<IMPJob> deviceJob() const;
    [[nodiscard]] unsigned attemptCount() const;
    [[nodiscard]] int deviceJobState() const;
    [[nodiscard]] const std::shared_ptr<IMPDeviceAlertInfo>& currentAlertInfo() const { return m_currentAlertInfo; }
    [[nodiscard]] const std::shared_ptr<MPNotificationDetailFlowController>& notificationDetail() const { return m_notificationDetail; }
    [[nodiscard]] static const std::set<std::string>& blockingAndErrorJobStatusNames();
    [[nodiscard]] bool isProgressViewUsed() const;

    // Outlets.
    [[nodiscard]] const std::shared_ptr<platform::Label>& messageLabel() const { return m_messageLabel; }
    [[nodiscard]] const std::shared_ptr<MPToolbarProgressView>& progressView() const { return m_progressView; }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicatorView() const { return m_activityIndicatorView; }
    [[nodiscard]] const platform::LayoutConstraintRef& messageLabelLeftConstraint() const { return m_messageLabelLeftConstraint; }
    [[nodiscard]] const platform::LayoutConstraintRef& messageLabelTopConstraint() const { return m_messageLabelTopConstraint; }
    [[nodiscard]] const platform::LayoutConstraintRef& activityIndicatorWidthConstraint() const { return m_activityIndicatorWidthConstraint; }

    // Cancels our job, and our record on the printer when one is followed.
    void cancelPrintJob();
    // A cancel on the printer was found for this run.
    [[nodiscard]] bool isHWCancelDetected() const;
    // Ignored when empty.
    virtual void updateMessage(const std::string& message);
    void updateViewToJobState(const platform::Value& state);
    [[nodiscard]] std::string progressMessageForJobState(const platform::Value& state);
    void processJobDevicesState();
    void processJobState(const std::shared_ptr<IMPDeviceStateInfo>& state);
    void retrieveURLForSuggestedPrintJob();
    void retrieveJobStatusForJob(const std::shared_ptr<IMPJob>& job);
    void notifyDelegateJobDidComplete(const std::shared_ptr<GBPrintJob>& job);
    virtual void setActivityIndicatorViewHidden(bool hidden);
    void updateProgressLevel(double percent);
    void showActivityProgress(bool show);
    void updateWithCompletedJob(const std::shared_ptr<GBPrintJob>& job) { notifyDelegateJobDidComplete(job); }

    // View controller.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // MPJobProcessorProgressStateDelegate.
    void jobProcessorStateDidChange(MPJobProcessor& processor, const platform::Value& state) override;
    void jobProcessorDidChangeCurrentPrintJob(MPJobProcessor& processor) override;
    void jobProcessorDidComplete(MPJobProcessor& processor) override;
    // MPStatusObserverDelegate.
    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;
    // MPBackgroundTask.
    void backgroundTaskWillEnterForeground() override;
    [[nodiscard]] bool hasBackgroundActivity() const override;

protected:
    MPToolbarProgressViewController() = default;
    // Registers as background task, takes the print screen and becomes the
    // processor's progress delegate (after construction: needs the shared
    // pointer).
    void initWithController(const std::shared_ptr<GBPrinting>& controller, const std::shared_ptr<MPJobProcessor>& processor);
    void setupPrintSettingsWithController(const std::shared_ptr<GBPrinting>& controller);
    // At view load: images of the bar, bar or spinner, the first message.
    virtual void setupContents();
    void setupProgressView();
    [[nodiscard]] static bool isInBackground();
    // The message line shown at once (the phone variant queues before this).
    void showMessage(const std::string& message);

    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<MPToolbarProgressView> m_progressView;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicatorView;
    platform::LayoutConstraintRef m_messageLabelLeftConstraint;
    platform::LayoutConstraintRef m_messageLabelTopConstraint;
    platform::LayoutConstraintRef m_messageLabelBottomConstraint;
    platform::LayoutConstraintRef m_activityIndicatorWidthConstraint;
    platform::LayoutConstraintRef m_progressViewHeightConstraint;

private:
    std::weak_ptr<MPToolbarProgressViewController> weakSelf();
    // The list read when a job starts; then the lookup (0.1 s after the start).
    void readJobsListedAtStart();
    void scheduleJobStatus(const std::shared_ptr<IMPJob>& job, double delay);
    void reportCompletion(int state);
    void showSavedJobState();

    std::shared_ptr<MPJobProcessor> m_jobProcessor;
    std::weak_ptr<MPToolbarProgressViewControllerDelegate> m_delegate;
    std::weak_ptr<GBPrinting> m_controller;
    std::shared_ptr<GBPrinter> m_printer;
    bool m_wendraJob { false };
    platform::Value m_savedJobState;
    std::shared_ptr<MPStatusObserver> m_statusObserver;
    std::shared_ptr<MPDeviceJobsManager> m_jobsManager;
    std::shared_ptr<IMPDeviceAlertInfo> m_currentAlertInfo;
    std::shared_ptr<MPNotificationDetailFlowController> m_notificationDetail;
    bool m_registeredAsBackgroundTask { false };

    MPPrinterJobRecordMatcher m_matcher;
    // The start list of the current job: asked, failed (no following for
    // this job), and whether the lookup waits for it.
    bool m_startListPending { false };
    bool m_startListFailed { false };
    bool m_lookupWaiting { false };
    // Drops status polls scheduled before a newer one (one chain only).
    unsigned m_statusPollGeneration { 0 };
    // A cancel on the printer was reported for this run; the job's own
    // end (our abort) then reports it again rather than a failure.
    bool m_cancelledOnPrinter { false };

    // Guarded by m_lock.
    mutable std::mutex m_lock;
    std::shared_ptr<IMPJob> m_deviceJob;
    unsigned m_attemptCount { 0 };
    int m_deviceJobState { 0 };
};
