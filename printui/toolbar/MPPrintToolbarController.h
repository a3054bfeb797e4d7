#pragma once
// The strip at the bottom of every print screen: the current printer's
// brief header, a one-line summary of the print settings and one action
// button, which is Print before a job, Cancel while it runs, and Done (or
// a finishing Cancel) after it. While a job runs it embeds the job
// progress and dims the rest of the screen; when the run ends it hands the
// job processor back to the screen (GBPrinting).
// MPiPhonzAdadeToolbarController and MPiPadPrintToolbarController lay it
// out for each device family.
// Lives on the main thread.

#include <memory>

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "printui/GBPrinting.h"
#include "printui/toolbar/MPToolbarProgressViewController.h"

class MPBriefInterfaceInfoViewController;

// The action button's tag: what it shows and what a press does. Tags 0 to 4
// are also the progress's completion states.
enum MPPrintToolbarActionTag : int {
    MPPrintToolbarActionCancel = 0, // cancels the running job
    MPPrintToolbarActionFinishAfterFailure = 1, // red Cancel that finishes
    MPPrintToolbarActionDone = 2,
    MPPrintToolbarActionPrint = 3,
    MPPrintToolbarActionCancelledOnPrinter = 4, // red Cancel, disabled
};

class MPPrintToolbarController : public platform::ViewController,
                                 public MPToolbarProgressViewControllerDelegate,
                                 public MPJobProcessorDelegate {
    PLATFORM_CLASS(MPPrintToolbarController, platform::ViewController)
public:
    // The tablet variant for the tablet idiom, else the phone variant.
    [[nodiscard]] static std::shared_ptr<MPPrintToolbarController> toolbarControllerWithController(const std::shared_ptr<GBPrinting>& controller);

    ~MPPrintToolbarController() override;

    [[nodiscard]] std::shared_ptr<GBPrinting> controller() const { return m_controller.lock(); }
    [[nodiscard]] bool controlsEnabled() const { return m_controlsEnabled; }
    void setControlsEnabled(bool enabled);
    [[nodiscard]] double toolbarHeight() const { return m_toolbarHeight; }
    void setToolbarHeight(double height);
    [[nodiscard]] const platform::LayoutConstraintRef& toolbarHeightConstraint() const { return m_toolbarHeightConstraint; }
    [[nodiscard]] bool isPrintToolBarVisible() const { return m_printToolBarVisible; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& actionButton() const { return m_actionButton; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& profileNameLabel() const { return m_profileNameLabel; }
    [[nodiscard]] const std::shared_ptr<MPBriefInterfaceInfoViewController>& deviceInfoViewController() const { return m_deviceInfoViewController; }
    [[nodiscard]] const std::shared_ptr<MPToolbarProgressViewController>& progressController() const { return m_progressController; }
    // Made on first read.
    [[nodiscard]] const std::shared_ptr<platform::View>& inactiveView();
    [[nodiscard]] const platform::LayoutConstraintRef& inactiveViewHeightConstraint() const { return m_inactiveViewHeightConstraint; }

    void updateView();
    void showProgressViewForJobProcessor(const std::shared_ptr<MPJobProcessor>& processor);
    virtual void dismissProgressView();
    void finishPrinting();
    void cancelCurrentJob();
    void actionButtonPressed(platform::Object* sender);

    // MPJobProcessorDelegate.
    void jobProcessorDidStartPrinting(MPJobProcessor& processor) override;
    // A run that ended before any job: back to Print, the processor to the screen.
    void jobProcessorDidCompleteWithoutPrinting(MPJobProcessor& processor) override;
    // MPToolbarProgressViewControllerDelegate.
    void progressController(MPToolbarProgressViewController& progress, int state) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    MPPrintToolbarController() = default;
    void initWithController(const std::shared_ptr<GBPrinting>& controller) { m_controller = controller; }

    // Builds the variant's views and sets the outlets.
    virtual void buildInterface() = 0;
    // Places the progress view in the toolbar.
    virtual void setupProgressViewConstaints() = 0;
    void dismissProgressInternal();
    void updatzAdadeButtonEnabledState();
    void setupPrintButton();
    void setupCancelButton();
    void setupDoneButton();
    void setupProgressViewWithHiddenState(bool hidden);
    void setUserInteractionDisabled(bool disabled);
    void setupDeviceInfoController();
    // The root controller's view, which the dimming cover covers.
    [[nodiscard]] static std::shared_ptr<platform::View> mainControllerView();

    std::shared_ptr<platform::Button> m_actionButton;
    std::shared_ptr<platform::Label> m_profileNameLabel;
    std::shared_ptr<MPBriefInterfaceInfoViewController> m_deviceInfoViewController;
    std::shared_ptr<MPToolbarProgressViewController> m_progressController;
    platform::LayoutConstraintRef m_toolbarHeightConstraint;
    double m_toolbarHeight { 0 };

private:
    std::weak_ptr<GBPrinting> m_controller;
    bool m_controlsEnabled { false };
    bool m_printToolBarVisible { false };
    std::shared_ptr<platform::View> m_inactiveView;
    platform::LayoutConstraintRef m_inactiveViewHeightConstraint;
};
