#pragma once
// The small dialog over the reports screen while a printer report prints:
// the report's name, a spinner, a status line that follows the job's states
// and Cancel; it removes itself 2 s after the job ended (deferred to the
// foreground while the application is in the background, where it tells
// the user about trouble and the outcome). It also shows one-line messages
// without a job.
// Cancel always cancels the job, even before the printer took the request:
// a request already on its way may still make the printer print.
// Main thread only (Debug builds check).

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPActivityIndicatorView;
class MPPrintReportProgressController;
class MPTOVAPrintReportJob;

class MPPrintReportProgressControllerDelegate {
public:
    virtual ~MPPrintReportProgressControllerDelegate() = default;
    virtual void printReportProgressControllerCancellsPrinting(MPPrintReportProgressController&) { }
    virtual void printReportProgressControllerDidFinish(MPPrintReportProgressController&) { }
};

class MPPrintReportProgressController : public platform::ViewController, public GBPrintJobDelegate, public MPBackgroundTask {
    PLATFORM_CLASS(MPPrintReportProgressController, platform::ViewController)
public:
    static constexpr double kDismissDelay = 2;

    MPPrintReportProgressController();
    ~MPPrintReportProgressController() override;

    // Report name to title key.
    static std::optional<std::string> titleKeyForReport(const std::string& report);
    // The status key for a job state; none clears the line.
    static std::optional<std::string> statusKeyForJobState(const platform::Value& state);

    void setDelegate(std::weak_ptr<MPPrintReportProgressControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    void showInViewForPrintReportJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPTOVAPrintReportJob>& job);
    void showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view);
    void cancelPrinting();
    void dismiss();

    const std::string& statusMessage() const { return m_statusMessage; }
    const std::string& reportTitle() const { return m_reportTitle; }
    bool isCancelEnabled() const;
    bool isShowing() const;
    const std::shared_ptr<MPTOVAPrintReportJob>& printReportJob() const { return m_job; }

    void loadView() override;
    void viewDidLoad() override;

    // GBPrintJobDelegate.
    void jobStateDidChange(GBPrintJob& job, const platform::Value& state) override;
    void jobDidComplete(GBPrintJob& job) override;
    // MPBackgroundTask.
    bool hasBackgroundActivity() const override { return m_job != nullptr; }
    void backgroundTaskWillEnterForeground() override;
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }
    std::optional<std::string> backgroundTaskAlertMessage() const override { return m_alertMessage; }

private:
    void showInView(const std::shared_ptr<platform::View>& view);
    void updateViewToJobState(const platform::Value& state);
    void setStatusMessage(const std::string& message);
    void dismissPrivately();
    void scheduleDismissTimer();
    void printingDidFinish();
    void tellBackground(const std::string& message);
    static bool isInBackground();

    std::weak_ptr<MPPrintReportProgressControllerDelegate> m_delegate;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    std::shared_ptr<MPTOVAPrintReportJob> m_job;
    std::optional<platform::Value> m_savedJobState;
    std::optional<std::string> m_alertMessage;
    bool m_shouldDismiss { false };
    bool m_alarmShown { false };
    bool m_processMessageShown { false };
    bool m_registered { false };
    std::string m_statusMessage;
    std::string m_reportTitle;
    std::shared_ptr<platform::Label> m_reportNameLabel;
    std::shared_ptr<platform::Label> m_statusLabel;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<MPActivityIndicatorView> m_activityView;
    char m_dismissToken { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
