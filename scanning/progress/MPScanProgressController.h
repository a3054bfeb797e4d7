#pragma once
// The panel a scan screen lays over itself while the scanner works: a
// status line, a spinner and a Cancel button. It follows one scan job as
// its delegate, counts the pages and bytes the job produces, turns the
// job's states and errors into messages and, after a delay that depends on
// the outcome (2 s finished or a plain message, 4 s cancelled, 5 s
// failed), removes itself and tells the scan screen finishScanning.
// It is a background task of the application: a state that arrives in
// the background is kept and shown on the return to the foreground, and a
// dismissal asked for in the background waits for that return and comes
// 2 s after it. MPiPhoneScanProgressController and
// MPiPadScanProgressController supply the status line and the spinner.
// Lives on the main thread; the dismissal timer runs on the main run loop.

#include <memory>
#include <optional>
#include <string>

#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "scanning/MPScanJob.h"
#include "scanning/MPScanning.h"

class MPActivityIndicatorView;

class MPScanProgressController : public platform::ViewController, public MPBackgroundTask, public MPScanJobDelegate {
    PLATFORM_CLASS(MPScanProgressController, platform::ViewController)
public:
    // How long a panel stays after each outcome, and after the return to
    // the foreground when the dismissal waited for it.
    static constexpr double kFinishedDismissDelay = 2.0;
    static constexpr double kMessageDismissDelay = 2.0;
    static constexpr double kCanceledDismissDelay = 4.0;
    static constexpr double kFailedDismissDelay = 5.0;
    static constexpr double kForegroundDismissDelay = 2.0;

    ~MPScanProgressController() override;

    // Keeps the owner weakly and registers with the background task manager.
    void initWithOwner(const std::shared_ptr<MPScanning>& owner);

    [[nodiscard]] std::shared_ptr<MPScanning> owner() const { return m_owner.lock(); }
    // A screen that goes before its panel clears the owner.
    void setOwner(const std::shared_ptr<MPScanning>& owner) { m_owner = owner; }
    [[nodiscard]] const std::shared_ptr<MPScanJob>& scanJob() const { return m_scanJob; }
    [[nodiscard]] unsigned pageNumber() const { return m_pageNumber; }
    [[nodiscard]] unsigned long totalJobDataLength() const { return m_totalJobDataLength; }
    [[nodiscard]] const platform::Value& savedJobState() const { return m_savedJobState; }
    [[nodiscard]] bool shouldDismiss() const { return m_shouldDismiss; }
    [[nodiscard]] bool enableBackgroundActivity() const { return m_enableBackgroundActivity; }
    void setEnableBackgroundActivity(bool enable) { m_enableBackgroundActivity = enable; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& cancelButton() const { return m_cancelButton; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& statusLabel() const { return m_statusLabel; }
    // The pending dismissal, null when none is pending (read-only: its
    // interval tells which delay was chosen).
    [[nodiscard]] std::shared_ptr<const platform::Timer> dismissTimer() const;

    // The status line, supplied by the variants.
    [[nodiscard]] virtual std::string statusMessage() const = 0;
    virtual void setStatusMessage(const std::string& message) = 0;
    [[nodiscard]] virtual const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() = 0;
    // "Scanning page N…" for a feeder scan or from the second page on
    // (not on a large-format model), else "Scanning…".
    [[nodiscard]] std::string scanningMessage() const;
    [[nodiscard]] bool isPreviewScanning() const;
    [[nodiscard]] static std::string statusMessageForError(const platform::Error& error);

    virtual void showInView(const std::shared_ptr<platform::View>& view);
    virtual void showInViewForScanJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPScanJob>& job);
    // Shows the text with Cancel disabled and closes after 2 s.
    virtual void showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view);

    void cancelScanning();
    // The Cancel button's action.
    void cancelScanningAction(platform::Object* sender);

    void dismissPrivatelyWithDelay(double seconds);
    [[nodiscard]] bool canDismiss() const;
    void scheduleDismissTimerWithInterval(double seconds);
    // Stops following the job, removes the view and tells the owner.
    virtual void scanningDidFinish();
    // Removes the view only.
    virtual void dismiss();
    void updateViewToJobState(const platform::Value& state);

    // MPScanJobDelegate.
    void jobDidStart(MPScanJob& job) override;
    void jobStateDidChange(MPScanJob& job, const platform::Value& state) override;
    void jobDidReceiveData(MPScanJob& job, const platform::Data& data) override;
    void jobDidComplete(MPScanJob& job, const platform::Value& state) override;

    // MPBackgroundTask.
    void backgroundTaskWillEnterForeground() override;

    void loadView() override;
    void viewDidLoad() override;

protected:
    MPScanProgressController() = default;

    // Builds the variant's views and sets cancelButton and statusLabel.
    virtual void buildInterface() = 0;
    [[nodiscard]] static bool isInBackground();
    void stopFollowingJob();

    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::Label> m_statusLabel;

private:
    void scanningDidFinishWithTimer(platform::Timer& timer);
    void invalidateDismissTimer();

    std::weak_ptr<MPScanning> m_owner;
    std::shared_ptr<MPScanJob> m_scanJob;
    unsigned m_pageNumber { 0 };
    unsigned long m_totalJobDataLength { 0 };
    platform::Value m_savedJobState;
    bool m_shouldDismiss { false };
    bool m_enableBackgroundActivity { false };
    bool m_registered { false };
    std::shared_ptr<platform::Timer> m_dismissTimer;
};
