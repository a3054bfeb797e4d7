/*
 * Runs the set-up workflow inside a private navigation controller and reports the outcome to the
 * screen's delegate. The workflow receives this object as its issuer and calls back to have pages
 * pushed; completions wait in a single slot until the navigation controller reports that a page is
 * shown. An abort leads to the printer selection flow in the same stack, whereas cancelling,
 * finishing or leaving that flow ends the modal activity and then notifies the delegate. Instances
 * have to come from create(), since the view methods use the navigation controller without a null
 * check.
 */
#include "setup/zizur/MPSetupDeviceViewController.h"

#include <algorithm>

#include "app/shell/MPMainViewController.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPSetupDeviceViewController);

std::shared_ptr<MPSetupDeviceViewController> MPSetupDeviceViewController::create(unsigned option)
{
    auto made = std::make_shared<MPSetupDeviceViewController>();
    // Set-up is a second step because it hands out shared references to this object, which cannot
    // be had inside its constructor.
    made->initWithOption(option);
    return made;
}

void MPSetupDeviceViewController::initWithOption(unsigned option)
{
    auto root = std::make_shared<platform::ViewController>();
    root->view()->setBackgroundColor(platform::Color::whiteColor());
    m_controller = std::make_shared<MPNavigationController>(root);
    m_controller->setDelegate(std::dynamic_pointer_cast<platform::NavigationControllerDelegate>(selfRef()));
    m_ZIZURController = std::make_shared<MPMOOBEWorkflowController>();
    m_ZIZURController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEWorkflowDelegate>(selfRef()));
    // The navigation controller and the delegates are in place before this call because the
    // workflow may present its first page at once. Option 1 passes true; 0 and other values pass
    // false.
    m_ZIZURController->startWithInitiator(std::dynamic_pointer_cast<MPModalOperationIssuer>(selfRef()), option == 1);
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        // The manager is given a plain pointer, so the flag records that it must be taken back
        // before this object dies.
        manager->addModalActivityTask(this);
        m_registered = true;
    }
}

MPSetupDeviceViewController::~MPSetupDeviceViewController()
{
    leaveModalActivities();
    // Both controllers are shared through accessors and can outlive the container, so their
    // delegates are cleared here.
    if (m_controller)
        m_controller->setDelegate({});
    if (m_ZIZURController)
        m_ZIZURController->setDelegate({});
}

void MPSetupDeviceViewController::leaveModalActivities()
{
    // Makes repeated calls harmless: finishing or cancelling leaves first, and the destructor then
    // calls again.
    if (!m_registered)
        return;
    m_registered = false;
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
}

void MPSetupDeviceViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    wsow_screens::setupNavigationBar(m_controller->navigationBar());
    addChildViewController(m_controller);
    m_controller->view()->setFrame(view()->bounds());
    m_controller->view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(m_controller->view());
    m_controller->didMoveToParentViewController(this);
}

void MPSetupDeviceViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    view()->setBackgroundColor(platform::Color::whiteColor());
    m_controller->view()->setFrame({ { 0, 0 }, view()->bounds().size });
}

unsigned MPSetupDeviceViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

bool MPSetupDeviceViewController::presentContentViewController(const platform::ViewControllerRef& page, bool animated,
    std::function<void()> completion)
{
    // Stored before the stack changes, so that a transition reported immediately already finds it.
    m_navigationCompletion = std::move(completion);
    const auto& stack = m_controller->viewControllers();
    // A page already in the stack is returned to, not pushed twice. With root, A, B and C in the
    // stack, presenting A pops B and C.
    if (std::find(stack.begin(), stack.end(), page) != stack.end())
        (void)m_controller->popToViewController(page.get(), animated);
    else
        m_controller->pushViewController(page, animated);
    return true;
}

bool MPSetupDeviceViewController::dismissContentViewController(bool, std::function<void()>)
{
    (void)m_controller->popViewController(true);
    return true;
}

void MPSetupDeviceViewController::didShowViewController(platform::NavigationController&, platform::ViewController&, bool)
{
    // The slot is emptied before the call, because the completion may present another page and
    // store its own completion there. The explicit null is needed since a moved-from std::function
    // has an unspecified value.
    if (auto completion = std::move(m_navigationCompletion)) {
        m_navigationCompletion = nullptr;
        completion();
    }
}

void MPSetupDeviceViewController::ZIZURWorkflowControllerDidAbort(MPMOOBEWorkflowController&)
{
    // The container stays registered as a modal activity here, as the user is still setting up a
    // printer.
    showPrinterSelection();
}

void MPSetupDeviceViewController::setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController&)
{
    showPrinterSelection();
}

void MPSetupDeviceViewController::showPrinterSelection()
{
    m_controller->setNavigationBarHidden(true, false);
    auto flow = std::make_shared<MPConnectDeviceViewController>();
    flow->setConnectDelegate(std::dynamic_pointer_cast<MPConnectDeviceViewControllerDelegate>(selfRef()));
    m_controller->pushViewController(flow, true);
}

void MPSetupDeviceViewController::ZIZURWorkflowControllerDidCancel(MPMOOBEWorkflowController&)
{
    // Leaves the modal activities before notifying, because the delegate may release this
    // container or start something that a running modal activity would block.
    leaveModalActivities();
    notifyDelegateSetupDeviceScreenWantsBack();
}

void MPSetupDeviceViewController::ZIZURWorkflowControllerDidFinish(MPMOOBEWorkflowController& workflow)
{
    leaveModalActivities();
    notifyDelegateToDismissSetupDeviceScreenWithTestPrint(workflow.requiresTestPrint());
}

void MPSetupDeviceViewController::connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&)
{
    leaveModalActivities();
    notifyDelegateToDismissSetupDeviceScreenWithTestPrint(false);
}

void MPSetupDeviceViewController::notifyDelegateToDismissSetupDeviceScreenWithTestPrint(bool testPrint)
{
    if (auto owner = delegate())
        owner->setupDeviceViewControllerShouldDismiss(*this, testPrint);
}

void MPSetupDeviceViewController::notifyDelegateSetupDeviceScreenWantsBack()
{
    if (auto owner = delegate())
        owner->setupDeviceViewControllerWantsBack(*this);
}

void MPInstallSetupDeviceViewController()
{
    // The cast keeps the option's meaning: -1 becomes a large unsigned value, which is not 1 and
    // so acts like option 0.
    MPMainViewController::setSetupDeviceFactory(
        [](int option) -> std::shared_ptr<MPSetupDeviceContainer> { return MPSetupDeviceViewController::create(static_cast<unsigned>(option)); });
}
