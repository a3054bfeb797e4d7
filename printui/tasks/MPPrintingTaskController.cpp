/*
 * Keeps one print screen per task and turns its delegate calls into closing, orientation and
 * rating steps. A subclass makes the screen with one of the two factories, hands it to
 * showPrintController and presents it itself; from then on the screen reports back here. When the
 * screen finishes, it is dismissed under a timed slide and the task lets go of it. The end of the
 * slide runs from a delayed block that carries a generation number, so clearResources can make a
 * pending one stale.
 */
#include "printui/tasks/MPPrintingTaskController.h"

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "app/tour/MPGuideWorkflowController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

PLATFORM_DEFINE_CLASS(MPPrintingTaskController);

void MPPrintingTaskController::setWindowInteractionEnabled(bool enabled)
{
    if (auto window = platform::ApplicationWindows::shared().keyWindow())
        window->setUserInteractionEnabled(enabled);
}

bool MPPrintingTaskController::isPad() const
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<MPPrintingTaskController> MPPrintingTaskController::selfRef()
{
    // weak_from_this() gives an empty pointer when no shared_ptr owns the task, where
    // shared_from_this() would throw.
    return std::dynamic_pointer_cast<MPPrintingTaskController>(weak_from_this().lock());
}

void MPPrintingTaskController::performAfterDelay(double seconds, std::function<void(MPPrintingTaskController&)> block)
{
    // The queue holds the task weakly, so a pending delay does not keep it alive.
    std::weak_ptr<MPPrintingTaskController> weak = selfRef();
    platform::DispatchQueue::main()->after(seconds, [weak, block = std::move(block)] {
        if (auto task = weak.lock())
            block(*task);
    });
}

std::shared_ptr<GBPrintViewController> MPPrintingTaskController::makeImagePrintScreen(const platform::ImageRef& image,
    const platform::ImageRef& previewImage, const GBPrintViewController::Parameters& parameters)
{
    return GBPrintViewController::controllerWithImagePreviewImage(image, previewImage, parameters);
}

std::shared_ptr<GBPrintViewController> MPPrintingTaskController::makeDocumentPrintScreen(const platform::URL& documentURL,
    const std::string& MIMEType, const std::shared_ptr<platform::WebView>& contentWebView,
    const GBPrintViewController::Parameters& parameters)
{
    return GBPrintViewController::controllerWithDocumentURL(documentURL, MIMEType, contentWebView, parameters);
}

void MPPrintingTaskController::showPrintController(const std::shared_ptr<GBPrintViewController>& controller)
{
    if (!controller || m_printViewController)
        return;
    setPrintViewController(controller);
}

void MPPrintingTaskController::setPrintViewController(const std::shared_ptr<GBPrintViewController>& controller)
{
    if (controller == m_printViewController)
        return;
    // The old screen may outlive the task's reference to it; with its delegate left in place it
    // would go on reporting to this task.
    if (m_printViewController)
        m_printViewController->setDelegate(nullptr);
    m_printViewController = controller;
    if (m_printViewController)
        m_printViewController->setDelegate(std::dynamic_pointer_cast<GBPrintViewControllerDelegate>(selfRef()));
}

void MPPrintingTaskController::printControllerDidCompleteJobProcessor(GBPrintViewController&,
    const std::shared_ptr<MPJobProcessor>& processor)
{
    auto rate = MPRateApplicationManager::sharedRateManager();
    // A null processor counts as a failed job, so it resets the rate counter too.
    if (processor && processor->isCompletedSuccessfully()) {
        m_lastJobSuccessful = true;
        (void)rate->showRateDialogIfRequired(this, 0);
    } else {
        m_lastJobSuccessful = false;
        rate->resetCounter();
    }
}

void MPPrintingTaskController::printControllerDidFinishPrinting(GBPrintViewController&)
{
    // The screen reports the end of printing before the job's result, so
    // this is the result of the task's previous job.
    if (m_lastJobSuccessful && m_printViewController)
        MPGuideWorkflowController::sharedController()->completingWorkflowIfNeeded(*m_printViewController);
}

platform::ViewController* MPPrintingTaskController::presenterFor(platform::ViewController* top, const platform::ViewController* presented)
{
    // Climbs from `top` and stops at the first controller that presents something. If `top` sits
    // in a navigation that presents the print screen, the navigation is returned; if the
    // navigation presents another screen, the answer is null and the climb goes no further. A null
    // `presented` accepts whatever is found.
    for (auto* candidate = top; candidate; candidate = candidate->parentViewController()) {
        if (candidate->presentedViewController())
            return candidate->presentedViewController() == presented || !presented ? candidate : nullptr;
    }
    return nullptr;
}

void MPPrintingTaskController::printControllerDidFinish(GBPrintViewController& controller)
{
    // Taken before the dismissal, because the orientation step below needs the screen that was on
    // top when printing finished.
    auto top = topViewController();
    if (auto* presenter = presenterFor(top.get(), &controller); presenter && !m_goingHome) {
        runPrintViewTransition();
        presenter->dismissViewController(false);
    }
    // This may drop the last reference to the screen, so `controller` must not be used below.
    setPrintViewController(nullptr);
    if (!isPad() && top) {
        const auto orientation = top->interfaceOrientation();
        if (orientation != platform::ApplicationWindows::shared().statusBarOrientation())
            platform::Screen::main().setOrientation(orientation);
    }
}

void MPPrintingTaskController::runPrintViewTransition()
{
    // The window's content slides in from the left while the presented
    // screen goes; no touch reaches the window until the slide has ended.
    m_transitionRunning = true;
    // The first slide gets generation 1. If resetPrintViewTransition runs before the slide's end,
    // the counter becomes 2, and the late block sees 1 against 2 and leaves the state and the
    // nudge alone.
    const unsigned generation = ++m_transitionGeneration;
    setWindowInteractionEnabled(false);
    performAfterDelay(kPrintViewTransitionDuration, [generation](MPPrintingTaskController& task) {
        setWindowInteractionEnabled(true);
        if (generation != task.m_transitionGeneration)
            return;
        task.m_transitionRunning = false;
        task.performAfterDelay(kOrientationNudgeDelay, [](MPPrintingTaskController&) { postDeviceOrientationChangeNotification(); });
    });
}

void MPPrintingTaskController::resetPrintViewTransition()
{
    // Touches come back at once when a slide is cut short; raising the generation below then makes
    // its pending end stale.
    if (m_transitionRunning)
        setWindowInteractionEnabled(true);
    m_transitionRunning = false;
    ++m_transitionGeneration;
}

void MPPrintingTaskController::postDeviceOrientationChangeNotification()
{
    platform::NotificationCenter::defaultCenter().post(platform::kDeviceOrientationDidChangeNotification);
}

void MPPrintingTaskController::clearResources()
{
    // The flag is lowered so that the next print screen of this task is dismissed normally by
    // printControllerDidFinish.
    m_goingHome = false;
    setPrintViewController(nullptr);
    resetPrintViewTransition();
    MPTaskController::clearResources();
}
