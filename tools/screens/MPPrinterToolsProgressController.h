#pragma once
// The dialog that follows one maintenance job (a cleaning level, the
// cleaning verification page or an alignment) over a given view: a
// message, a spinner and Cancel. It turns the job's states into messages,
// asks for the alignment sheet to be put on the scanner glass, reports a
// failed alignment, sends the tools' analytics events, keeps following the
// job in the background and tells its owner when the job finished and when
// the dialog went away. Its owner reuses it for the next job of the same
// screen.
// Main thread only (Debug builds check).

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "core/system/MPBackgroundTask.h"
#include "devices/MPDevice.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPActivityIndicatorView;
class MPPrinterToolsProgressController;
class MPTOVAPrintReportJob;

class MPPrinterToolsProgressControllerDelegate {
public:
    virtual ~MPPrinterToolsProgressControllerDelegate() = default;
    virtual void printerToolsProgressControllerDidFinishWithTool(MPPrinterToolsProgressController&, const std::string& tool) = 0;
    virtual void printerToolsProgressControllerDidDismiss(MPPrinterToolsProgressController&) = 0;
};

class MPPrinterToolsProgressController : public platform::ViewController,
                                         public GBPrintJobDelegate,
                                         public platform::AlertViewDelegate,
                                         public MPBackgroundTask,
                                         public MPDeviceDelegate {
    PLATFORM_CLASS(MPPrinterToolsProgressController, platform::ViewController)
public:
    static constexpr double kDismissDelay = 3;
    static constexpr double kDeviceReturnDelay = 15;

    static std::shared_ptr<MPPrinterToolsProgressController> progressController();
    ~MPPrinterToolsProgressController() override;

    void setDelegate(std::weak_ptr<MPPrinterToolsProgressControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPPrinterToolsProgressControllerDelegate> delegate() const { return m_delegate.lock(); }

    void showInViewForJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPTOVAPrintReportJob>& job);
    void showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view);
    void cancelJob();
    void dismissAfterDelay();
    void dismiss();

    bool isManuallyCancelled() const { return m_manuallyCancelled; }
    bool isCalibrating() const { return m_calibrating; }
    const std::shared_ptr<MPTOVAPrintReportJob>& job() const { return m_job; }
    const std::string& message() const { return m_message; }
    bool isCancelEnabled() const;
    bool isShowing() const;
    const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }
    const std::optional<std::string>& previousCleaningPageToolName() const { return m_previousCleaningPageToolName; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // GBPrintJobDelegate.
    void jobStateDidChange(GBPrintJob& job, const platform::Value& state) override;
    void jobDidComplete(GBPrintJob& job) override;
    // AlertViewDelegate: 1 is OK (the sheet lies on the glass), 3 a dismissal
    // by the dialog, anything else cancels.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    // MPBackgroundTask.
    bool hasBackgroundActivity() const override;
    void backgroundTaskWillEnterForeground() override;
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }
    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;

private:
    void showInView(const std::shared_ptr<platform::View>& view);
    void processJobState(const platform::Value& state);
    void jobDidComplete();
    void updateWithMessage(const std::string& message);
    void showScanRequestAlert();
    void dismissScanRequestAlertIfNeeded();
    void showAlignmentFailedAlert();
    void replaceAlert(std::shared_ptr<platform::AlertView> alert);
    void sendCleanJobFinishedUnsuccessfulEventIfNeeded();
    void sendEvent(const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label);
    void leaveJob();
    void leaveDevice();
    void setSpinnerRunning(bool running);
    std::string runningMessage() const;
    static bool isInBackground();

    std::weak_ptr<MPPrinterToolsProgressControllerDelegate> m_delegate;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    std::shared_ptr<MPTOVAPrintReportJob> m_job;
    std::shared_ptr<MPDevice> m_device;
    bool m_calibrating { false };
    bool m_manuallyCancelled { false };
    bool m_shouldNotifyCompleted { false };
    bool m_registered { false };
    std::optional<std::string> m_previousCleaningPageToolName;
    std::shared_ptr<platform::AlertView> m_alert;
    std::string m_message;
    std::shared_ptr<platform::View> m_box;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<MPActivityIndicatorView> m_activityView;
    char m_dismissToken { 0 };
    char m_deviceReturnToken { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
