#pragma once
// The scan progress on a phone: a full-size sheet laid over the scan
// screen's navigation stack, with the current device's brief header at the
// top, a spinner and the status line in the middle and Cancel in a strip at
// the bottom. A plain message gives the status line the spinner's space.
// The sheet fades out when it goes.
// Lives on the main thread.

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "scanning/progress/MPScanProgressController.h"

class MPBriefInterfaceInfoViewController;

class MPiPhoneScanProgressController final : public MPScanProgressController {
    PLATFORM_CLASS(MPiPhoneScanProgressController, MPScanProgressController)
public:
    static constexpr double kSpinnerWidth = 25;
    static constexpr double kFadeOutDuration = 0.25;

    MPiPhoneScanProgressController();
    ~MPiPhoneScanProgressController() override;
    // A new sheet for the scan screen, registered as a background task.
    [[nodiscard]] static std::shared_ptr<MPiPhoneScanProgressController> makeWithOwner(const std::shared_ptr<MPScanning>& owner);

    [[nodiscard]] const std::shared_ptr<platform::View>& progressContainer() const { return m_progressContainer; }
    [[nodiscard]] const std::shared_ptr<platform::View>& activityIndicatorHolder() const { return m_activityIndicatorHolder; }
    [[nodiscard]] const std::shared_ptr<platform::View>& deviceInfoHolder() const { return m_deviceInfoHolder; }
    [[nodiscard]] const std::shared_ptr<platform::View>& toolbarView() const { return m_toolbarView; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& toolbarBackgroundView() const { return m_toolbarBackgroundView; }
    [[nodiscard]] const platform::LayoutConstraintRef& activityIndicatorWidthConstraint() const { return m_activityIndicatorWidthConstraint; }
    // The brief header for the "scan" interface; made on first use.
    [[nodiscard]] const std::shared_ptr<MPBriefInterfaceInfoViewController>& deviceInfoController();

    [[nodiscard]] std::string statusMessage() const override;
    void setStatusMessage(const std::string& message) override;
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void showInView(const std::shared_ptr<platform::View>& view) override;
    void showInViewForScanJob(const std::shared_ptr<platform::View>& view, const std::shared_ptr<MPScanJob>& job) override;
    void showMessageInView(const std::string& message, const std::shared_ptr<platform::View>& view) override;
    void scanningDidFinish() override;
    void dismiss() override;

protected:
    void buildInterface() override;

private:
    std::shared_ptr<platform::View> m_progressContainer;
    std::shared_ptr<platform::View> m_activityIndicatorHolder;
    std::shared_ptr<platform::View> m_deviceInfoHolder;
    std::shared_ptr<platform::View> m_toolbarView;
    std::shared_ptr<platform::ImageView> m_toolbarBackgroundView;
    platform::LayoutConstraintRef m_activityIndicatorWidthConstraint;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<MPBriefInterfaceInfoViewController> m_deviceInfoController;
};
