#pragma once
// The two shapes of the scan preview. Phone: the pages above a bar of page
// action buttons that collapses in crop mode when apply to all is not
// offered; Save or Done on the right of the navigation bar. Tablet: the
// pages fill the screen, the page action buttons and Save sit on the right
// of the navigation bar, the title view carries the coachmark button.
// Live on the main thread.

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "scanning/preview/MPScanPreviewController.h"
#include "ui/MPNavigationTitleView.h"

// A scroll view that also hands its touches on to the next responder.
class MPScanPreviewView : public platform::ScrollView {
    PLATFORM_CLASS(MPScanPreviewView, platform::ScrollView)
public:
    using platform::ScrollView::ScrollView;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
};

class MPiPhoneScanPreviewController final : public MPScanPreviewController {
    PLATFORM_CLASS(MPiPhoneScanPreviewController, MPScanPreviewController)
public:
    MPiPhoneScanPreviewController();

    static constexpr double kControlsBarHeight = 60;
    static constexpr double kControlsBarAnimationDuration = 0.3;

    [[nodiscard]] const std::shared_ptr<platform::View>& controlsBar() const { return m_controlsBar; }
    [[nodiscard]] const std::shared_ptr<platform::View>& scrollView() const { return m_scrollView; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundView() const { return m_backgroundView; }
    [[nodiscard]] platform::LayoutConstraintRef barHeightConstraint() const { return m_barHeightConstraint.lock(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::vector<platform::BarButtonItemRef> makeRightBarButtonItems() override;
    void presentTrashActionController() override;
    void updateRearrangeButtonAvailability() override;
    void toggleCropMode() override;

private:
    std::shared_ptr<platform::View> m_controlsBar;
    std::shared_ptr<platform::View> m_scrollView;
    std::shared_ptr<platform::ImageView> m_backgroundView;
    std::weak_ptr<platform::LayoutConstraint> m_barHeightConstraint;
    platform::LayoutConstraintRef m_barHeightConstraintHolder;
};

class MPiPadScanPreviewController final : public MPScanPreviewController {
    PLATFORM_CLASS(MPiPadScanPreviewController, MPScanPreviewController)
public:
    MPiPadScanPreviewController() = default;

    static constexpr const char* kCoachmarkWasShownKey = "kMPScanPreviewCoachmarkWasShown";
    static constexpr double kApplyToAllContainerWidth = 200;

    [[nodiscard]] const std::shared_ptr<MPNavigationTitleView>& titleView();
    std::shared_ptr<platform::Button> applyToAllButton() override;
    [[nodiscard]] const std::shared_ptr<platform::View>& rightButtonContainerView() const { return m_rightButtonContainerView; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& saveButton() const { return m_saveButton; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void addNavigationBarItems() override;
    void setTitle(const std::string& title) override;
    std::vector<platform::BarButtonItemRef> makeRightBarButtonItems() override;
    void presentTrashActionController() override;
    void updateRearrangeButtonAvailability() override;
    void updateCoachmarkAvailability() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    void onShowCoachmark();
    void showCoachmark();
    // One of four coachmarks by what the navigation bar shows now.
    [[nodiscard]] std::string coachmarkName();
    void setupAddPageButton();
    void setupSaveButton();

private:
    void loadNavigationBarButtons();

    std::shared_ptr<MPNavigationTitleView> m_titleView;
    std::shared_ptr<platform::View> m_rightButtonContainerView;
    std::shared_ptr<platform::Button> m_saveButton;
};
