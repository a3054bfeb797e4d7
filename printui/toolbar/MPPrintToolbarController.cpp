/*
 * Drives the action button, the embedded job progress and the dimming cover through one print run.
 * The button's tag is the state that ties them together: a press is dispatched on it, and the
 * Print availability rules apply only while it says Print. A processor's start report embeds the
 * progress and turns the button into Cancel; the progress then reports completion states, which
 * either finish the run or change what the next press does. Finishing removes the progress and
 * cover, restores Print and hands the processor to the screen. The screen is held weakly, so it is
 * looked up and tested for null at each use.
 */
#include "printui/toolbar/MPPrintToolbarController.h"

#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "core/system/GBResources.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "printui/toolbar/MPPrintToolbarVariants.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPPrintToolbarController);

namespace print_toolbar_detail {

constexpr double kFadeDuration = 0.2;
constexpr double kHardwareCancelDismissDelay = 3.0;

// The button's pictures; a plain colour of the same kind where the
// pictures are missing, so the button stays readable.
void applyLook(platform::Button& button, const GBResources::ImageRef& normal, const GBResources::ImageRef& pressed,
    platform::Color fallback)
{
    button.setBackgroundImage(normal, platform::ControlStateNormal);
    button.setBackgroundImage(pressed, platform::ControlStateHighlighted);
    // The normal picture alone decides on the fallback: with it present the colour is cleared,
    // even if the pressed picture is missing.
    if (normal)
        button.setBackgroundColor(std::nullopt);
    else
        button.setBackgroundColor(fallback);
}

platform::Color blue() { return platform::Color::fromRGB255(26, 150, 214); }
platform::Color red() { return platform::Color::fromRGB255(214, 52, 45); }

} // namespace print_toolbar_detail

std::shared_ptr<MPPrintToolbarController> MPPrintToolbarController::toolbarControllerWithController(const std::shared_ptr<GBPrinting>& controller)
{
    std::shared_ptr<MPPrintToolbarController> toolbar;
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        toolbar = std::make_shared<MPiPadPrintToolbarController>();
    else
        toolbar = std::make_shared<MPiPhonzAdadeToolbarController>();
    // Has to follow construction through make_shared, since the toolbar later calls
    // shared_from_this(). The caller must keep the screen alive, as the toolbar holds it weakly.
    toolbar->initWithController(controller);
    return toolbar;
}

MPPrintToolbarController::~MPPrintToolbarController()
{
    // Drops a delayed dismissal still queued under this object's address.
    platform::RunLoop::main()->cancelPerforms(this);
    // The progress controller is shared and may outlive the toolbar, so it must not keep reporting
    // to it.
    if (m_progressController)
        m_progressController->setDelegate(nullptr);
    // The cover sits in the root controller's view, not in the toolbar's, so it would stay on
    // screen and keep dimming it after the toolbar is gone.
    if (m_inactiveView)
        m_inactiveView->removeFromSuperview();
}

// ---- View

void MPPrintToolbarController::loadView()
{
    setView(platform::makeView<platform::View>());
    // The variant must set m_actionButton here, because the next statement dereferences it. The
    // Print look and tag come later, in viewDidLoad().
    buildInterface();
    m_actionButton->addTarget(std::static_pointer_cast<MPPrintToolbarController>(shared_from_this()),
        &MPPrintToolbarController::actionButtonPressed, platform::ControlEventTouchUpInside);
}

void MPPrintToolbarController::viewDidLoad()
{
    setupDeviceInfoController();
    setupPrintButton();
}

void MPPrintToolbarController::setupDeviceInfoController()
{
    // A variant that leaves this outlet null simply has no device header.
    if (!m_deviceInfoViewController)
        return;
    m_deviceInfoViewController->updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    addChildViewController(m_deviceInfoViewController);
}

void MPPrintToolbarController::viewWillAppear(bool)
{
    m_printToolBarVisible = true;
}

void MPPrintToolbarController::viewDidDisappear(bool)
{
    m_printToolBarVisible = false;
    // The cover belongs to the root view and would otherwise stay over whatever screen comes next.
    setUserInteractionDisabled(false);
}

void MPPrintToolbarController::setControlsEnabled(bool enabled)
{
    // Remembered even when the button is not Print or not built yet; it then takes effect when
    // setupPrintButton() runs.
    m_controlsEnabled = enabled;
    updatzAdadeButtonEnabledState();
}

void MPPrintToolbarController::setToolbarHeight(double height)
{
    // One constraint is made and then kept, with its constant changed on later calls. Heights of
    // 60 and then 80 leave a single constraint at 80, not two that conflict.
    if (!m_toolbarHeightConstraint) {
        m_toolbarHeightConstraint = platform::LayoutConstraint::make(view(), platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, height);
        platform::LayoutConstraint::activate({ m_toolbarHeightConstraint });
    }
    m_toolbarHeightConstraint->setConstant(height);
    m_toolbarHeight = height;
}

void MPPrintToolbarController::updateView()
{
    // Loading the view creates the label and button used below, so this may be called before the
    // toolbar has been shown.
    if (!isViewLoaded())
        view();
    if (m_deviceInfoViewController)
        m_deviceInfoViewController->updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    updatzAdadeButtonEnabledState();
    auto controller = this->controller();
    auto info = controller ? controller->printInfo() : nullptr;
    // Stays empty without print info or a printer, which clears a summary left from an earlier
    // printer.
    std::string summary;
    if (info && info->printer()) {
        summary = (controller->configurationOptions() & GBConfigurationOptionColorMode) ? info->printSettingsDescription()
                                                                                          : info->printSettingsDescriptionWithoutColorMode();
    }
    m_profileNameLabel->setText(summary);
}

// ---- Buttons

void MPPrintToolbarController::updatzAdadeButtonEnabledState()
{
    // Cancel and Done set their own enabled state, which the Print rules must not overwrite. The
    // null test covers calls made before the view is loaded.
    if (!m_actionButton || m_actionButton->tag() != MPPrintToolbarActionPrint)
        return;
    auto controller = this->controller();
    auto info = controller ? controller->printInfo() : nullptr;
    // A printer of another type casts to null and leaves Print disabled, as a missing one does.
    auto printer = info ? std::dynamic_pointer_cast<GBPrinter>(info->printer()) : nullptr;
    // All conditions must hold: with 0 pages selected, or while the printer is printing, the
    // button is off even if the screen has enabled the controls.
    m_actionButton->setEnabled(m_controlsEnabled && info && info->selectedPageCount() != 0 && printer && printer->isAvailable()
        && !printer->isPrinting());
}

void MPPrintToolbarController::setupPrintButton()
{
    print_toolbar_detail::applyLook(*m_actionButton, GBResources::blueButtonImage(), GBResources::pressedBlueButtonImage(),
        print_toolbar_detail::blue());
    m_actionButton->setTitle(platform::localized("cPrint"), platform::ControlStateNormal);
    m_actionButton->setExclusiveTouch(true);
    // Must be set before the update below, which returns early for other tags and would leave the
    // enabled state of the previous role.
    m_actionButton->setTag(MPPrintToolbarActionPrint);
    updatzAdadeButtonEnabledState();
}

void MPPrintToolbarController::setupCancelButton()
{
    print_toolbar_detail::applyLook(*m_actionButton, GBResources::redButtonImage(), GBResources::pressedRedButtonImage(),
        print_toolbar_detail::red());
    m_actionButton->setTitle(platform::localized("cCancel"), platform::ControlStateNormal);
    // Set outright, since the Print rules would have the button disabled while the printer is
    // printing.
    m_actionButton->setEnabled(true);
    m_actionButton->setTag(MPPrintToolbarActionCancel);
}

void MPPrintToolbarController::setupDoneButton()
{
    print_toolbar_detail::applyLook(*m_actionButton, GBResources::blueButtonImage(), GBResources::blueButtonImage(),
        print_toolbar_detail::blue());
    m_actionButton->setTitle(platform::localized("cDone"), platform::ControlStateNormal);
    m_actionButton->setEnabled(true);
    m_actionButton->setTag(MPPrintToolbarActionDone);
}

void MPPrintToolbarController::actionButtonPressed(platform::Object*)
{
    // The screen's callbacks could release the last outside reference to the toolbar, so it holds
    // itself until the call returns.
    auto keepAlive = shared_from_this();
    switch (m_actionButton->tag()) {
    case MPPrintToolbarActionCancel:
        cancelCurrentJob();
        break;
    case MPPrintToolbarActionPrint:
        if (auto controller = this->controller())
            controller->onStartPrinting();
        break;
    // Takes in Done and the Cancel shown after a failure: the job is over, so the press wraps up
    // the run instead of cancelling.
    default:
        finishPrinting();
        break;
    }
}

// Reached both from a press and from progressController(). It just asks the progress to cancel;
// the toolbar goes back to Print later, when a completion is reported.
void MPPrintToolbarController::cancelCurrentJob()
{
    auto keepAlive = shared_from_this();
    int tag = m_actionButton->tag();
    // Disabled at once, so a second press cannot send another cancel while the first is being
    // handled.
    if (tag == MPPrintToolbarActionCancel || tag == MPPrintToolbarActionFinishAfterFailure)
        m_actionButton->setEnabled(false);
    // Works on a copy of the pointer, because a completion reported during the call may reset
    // m_progressController.
    if (auto progress = m_progressController)
        progress->cancelPrintJob();
}

// ---- Progress

void MPPrintToolbarController::showProgressViewForJobProcessor(const std::shared_ptr<MPJobProcessor>& processor)
{
    // A repeated start report keeps the progress already shown, along with its processor.
    if (m_progressController)
        return;
    m_progressController = MPToolbarProgressViewController::toolbarProgressViewControllerWithPrintController(controller(), processor);
    setupProgressViewWithHiddenState(false);
}

void MPPrintToolbarController::dismissProgressView()
{
    // Does nothing unless the progress is really on screen, so repeated calls do no harm.
    if (!m_progressController || !m_progressController->isViewLoaded() || !m_progressController->view()->superview())
        return;
    if (m_progressController->isHWCancelDetected()) {
        // The weak pointer keeps the wait from prolonging the toolbar's life, and passing this as
        // the key lets the destructor cancel it. Until the delay has passed, the progress, the
        // cover and the button stay as they are.
        std::weak_ptr<MPPrintToolbarController> weak = std::static_pointer_cast<MPPrintToolbarController>(shared_from_this());
        platform::RunLoop::main()->performAfterDelay(print_toolbar_detail::kHardwareCancelDismissDelay, this, [weak] {
            if (auto self = weak.lock())
                self->dismissProgressInternal();
        });
        return;
    }
    dismissProgressInternal();
}

void MPPrintToolbarController::dismissProgressInternal()
{
    setupProgressViewWithHiddenState(true);
}

void MPPrintToolbarController::finishPrinting()
{
    auto keepAlive = shared_from_this();
    // Read before the dismissal, which resets m_progressController and would leave nothing to hand
    // to the screen. It is null when no progress was shown.
    auto processor = m_progressController ? m_progressController->jobProcessor() : nullptr;
    dismissProgressView();
    if (auto controller = this->controller())
        controller->onFinishPrintingWithJobProcessor(processor);
    // Comes last, so the summary and the Print state reflect what the screen changed in its
    // callback.
    updateView();
}

std::shared_ptr<platform::View> MPPrintToolbarController::mainControllerView()
{
    auto main = UIViewController_UIAdditions::mainToolbarControllerAsViewController();
    return main ? main->view() : nullptr;
}

// The one place where a run's interface goes up (false) or comes down (true), so button, cover and
// progress change together. The button and cover are switched even when there is no progress
// controller; the embedding steps are then skipped.
void MPPrintToolbarController::setupProgressViewWithHiddenState(bool hidden)
{
    auto keepAlive = shared_from_this();
    if (hidden)
        setupPrintButton();
    else
        setupCancelButton();
    view()->layoutIfNeeded();
    if (auto main = mainControllerView())
        platform::View::transition(main.get(), print_toolbar_detail::kFadeDuration, platform::ViewTransition::CrossDissolve, [] { });
    setUserInteractionDisabled(!hidden);
    if (!m_progressController)
        return;
    if (hidden) {
        // The local copy keeps the controller alive through its own removal, after the member is
        // reset. The view leaves its superview between the begin and end calls, so the child gets
        // a matching pair of disappearance events.
        auto progress = m_progressController;
        progress->beginAppearanceTransition(false, false);
        progress->view()->removeFromSuperview();
        progress->endAppearanceTransition();
        progress->removeFromParentViewController();
        progress->setDelegate(nullptr);
        m_progressController.reset();
        updatzAdadeButtonEnabledState();
    } else {
        // Set before the view is placed, so a state reported during the embedding already reaches
        // the toolbar.
        m_progressController->setDelegate(std::static_pointer_cast<MPPrintToolbarController>(shared_from_this()));
        addChildViewController(m_progressController);
        m_progressController->beginAppearanceTransition(true, false);
        // The variant adds and places the progress view here, inside the appearance transition, so
        // the child sees its view appear between the two calls.
        setupProgressViewConstaints();
        m_progressController->endAppearanceTransition();
    }
}

const std::shared_ptr<platform::View>& MPPrintToolbarController::inactiveView()
{
    if (!m_inactiveView) {
        m_inactiveView = platform::makeView<platform::View>();
        m_inactiveView->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
        // The cover has to receive touches itself, which keeps them from the controls beneath it.
        m_inactiveView->setUserInteractionEnabled(true);
        // It is placed by constraints alone; ones generated from its frame would conflict with
        // them.
        m_inactiveView->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_inactiveView;
}

void MPPrintToolbarController::setUserInteractionDisabled(bool disabled)
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    if (!disabled) {
        if (m_inactiveView)
            m_inactiveView->removeFromSuperview();
        // Dropped, not hidden, so the next run builds a fresh cover and height constraint from the
        // sizes of that moment.
        m_inactiveView.reset();
        m_inactiveViewHeightConstraint.reset();
        return;
    }
    auto main = mainControllerView();
    if (!main)
        return;
    auto cover = inactiveView();
    // Already in place: a second set of constraints would pile up on the first.
    if (cover->superview())
        return;
    main->addSubview(cover);
    auto bounds = main->bounds();
    // Stops the cover above the toolbar, so Cancel can still be pressed. With a root view 800 high
    // and a toolbar of 80, the cover is 720 high from the top.
    m_inactiveViewHeightConstraint
        = LayoutConstraint::make(cover, LayoutAttribute::Height, LayoutRelation::Equal, bounds.size.height - view()->frame().size.height);
    LayoutConstraint::activate({
        LayoutConstraint::make(cover, LayoutAttribute::Left, LayoutRelation::Equal, main, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(cover, LayoutAttribute::Top, LayoutRelation::Equal, main, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(cover, LayoutAttribute::Width, LayoutRelation::Equal, bounds.size.width),
        m_inactiveViewHeightConstraint,
    });
}

// ---- Events

void MPPrintToolbarController::jobProcessorDidStartPrinting(MPJobProcessor& processor)
{
    showProgressViewForJobProcessor(std::static_pointer_cast<MPJobProcessor>(processor.shared_from_this()));
    auto& analytics = MPGANEnvironment::environment();
    analytics.trackScreenView(std::string("/printing"));
    // There may be no current job; the event then counts as local printing.
    auto job = processor.currentJob();
    analytics.trackEvent(std::string("Printing"), std::string(" Printer path"),
        std::string(job && job->isWendra() ? "Wendra" : "local printing"), 0);
}

void MPPrintToolbarController::jobProcessorDidCompleteWithoutPrinting(MPJobProcessor& processor)
{
    auto keepAlive = shared_from_this();
    // Held as a shared pointer from the start, so the processor survives the removal of the
    // progress and can still be passed to the screen.
    auto ended = std::static_pointer_cast<MPJobProcessor>(processor.shared_from_this());
    // Goes straight to the internal dismissal, skipping the delay for a cancel at the printer.
    // Both branches end with the Print button.
    if (m_progressController)
        dismissProgressInternal();
    else
        setupPrintButton();
    if (auto controller = this->controller())
        controller->onFinishPrintingWithJobProcessor(ended);
    updateView();
}

void MPPrintToolbarController::progressController(MPToolbarProgressViewController& progress, int state)
{
    auto keepAlive = shared_from_this();
    // The state number is stored directly as the tag, so the two enums must keep matching values.
    // It is set before the switch because cancelCurrentJob() reads it to decide whether to disable
    // the button.
    m_actionButton->setTag(state);
    switch (state) {
    case MPToolbarProgressCompletionCancelOnPrinterStatus:
        cancelCurrentJob();
        break;
    case MPToolbarProgressCompletionFailed:
        // The new tag is the whole change: the button still looks like Cancel, but the next press
        // finishes the run and the message stays up until then.
        break;
    case MPToolbarProgressCompletionWendraSent:
        // Waits for the user to press Done, unlike the completed state, which finishes by itself.
        setupDoneButton();
        break;
    case MPToolbarProgressCompletionCompleted:
        // This can release the progress controller, so the progress argument must not be used
        // afterwards.
        finishPrinting();
        break;
    case MPToolbarProgressCompletionCancelledOnPrinter:
        // Nothing is left to cancel. While the processor is still running, the toolbar stays in
        // this state with the progress showing.
        m_actionButton->setEnabled(false);
        // Once the run is over there is nothing left to press for: finish
        // (the progress goes 3 s later, so its message can be read).
        if (progress.jobProcessor() && progress.jobProcessor()->isFinished())
            finishPrinting();
        break;
    default:
        break;
    }
}
