/*
 * Runs the printer selection as a container with its own navigation stack. Detection shows a
 * progress view for a fixed period, then picks a page from the available and unsupported printers
 * the devices manager knows at that moment. The pages report back through delegate calls, which
 * move to another page or end the flow through the connect delegate. Most steps depend on the
 * first-launch and ZIZUR flags, which have to be set before the view loads, because the root page
 * and the cached pages read them when they are created.
 */
#include "discovery/screens/MPConnectDeviceViewController.h"

#include <algorithm>
#include <string>

#include "core/network/MPReachability.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPConnectDeviceViewController);

using selection_screens::isPadIdiom;
using selection_screens::localized;

namespace connect_device_flow_detail {
// One value shared by all flows in the process. Anything not above 0 means that kDetectionPeriod
// applies.
double& detectionPeriodOverride()
{
    static double seconds = 0;
    return seconds;
}
bool isWiFiReachable()
{
    // A missing reachability object counts as no Wi-Fi, which leads to the alert and not to
    // detection.
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    return reachability && reachability->isReachableViaWiFi();
}
} // namespace connect_device_flow_detail

// Read when a detection period starts, so a change does not affect one that is already running.
void MPConnectDeviceViewController::setDetectionPeriodForTesting(double seconds)
{
    connect_device_flow_detail::detectionPeriodOverride() = seconds;
}

MPConnectDeviceViewController::MPConnectDeviceViewController()
{
    // Browsing begins with construction, before the view is loaded, which gives printers time to
    // turn up ahead of the detection period.
    selection_screens::startDevicesBrowsing();
}

MPConnectDeviceViewController::~MPConnectDeviceViewController()
{
    // The delayed calls are filed under this address, so they are removed before it becomes
    // invalid.
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_backgroundObservation)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_backgroundObservation);
    // The alert and the pages may be held elsewhere and outlive the flow; with an empty delegate
    // they no longer call back.
    if (m_turnOnWiFiView)
        m_turnOnWiFiView->setDelegate({});
    // Tests the members and not the accessors: an accessor would create a missing page and call
    // shared_from_this(), which throws during destruction.
    if (m_noPrintersController)
        m_noPrintersController->setDelegate({});
    if (m_multiplzAdadeersController)
        m_multiplzAdadeersController->setDelegate({});
    if (m_onzAdadeerFoundController)
        m_onzAdadeerFoundController->setDelegate({});
}

// Distinguishes only first launch from the not-listed mode. The handler for a rejected list has a
// third name for the ZIZUR workflow and picks its own category.
const char* MPConnectDeviceViewController::selectionCategory() const
{
    return m_firstLaunchSetupWorkflow ? "Non-ZIZUR Printer Selection" : "MyPrinterNotListed Printer Selection";
}

// Life cycle.

void MPConnectDeviceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    // Either may be missing: the builder, or an outer navigation controller when the flow is shown
    // without one.
    if (builder && navigationController())
        builder->setupNavigationBar(navigationController()->navigationBar());
    setupContentController();
    // Remembered before any page can change it; skipping the setup or rejecting a printer goes
    // back to this one. It may be null.
    m_previousCurrentDevice = selection_screens::devicesManager()->currentDevice();
}

// Called once from viewDidLoad(). Whatever uses the inner navigation controller, including the
// public start functions, needs the view to be loaded first.
void MPConnectDeviceViewController::setupContentController()
{
    auto root = rootContentViewController();
    m_contentNavigationController = std::make_shared<MPNavigationController>(root);
    // Makes willShowViewController() run for page changes, which keeps the title of the flow in
    // step with the page.
    m_contentNavigationController->setDelegate(std::dynamic_pointer_cast<platform::NavigationControllerDelegate>(shared_from_this()));
    m_contentNavigationController->setNavigationBarHidden(true);
    auto content = m_contentNavigationController->view();
    content->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    content->setFrame(view()->bounds());
    // Follows the usual order for a child controller: add the child, add its view, then tell it
    // that the move is complete.
    addChildViewController(m_contentNavigationController);
    view()->addSubview(content);
    m_contentNavigationController->didMoveToParentViewController(this);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupNavigationBar(m_contentNavigationController->navigationBar());
    // Outside the ZIZUR workflow the inner bar is shown from here on; in that workflow it stays
    // hidden.
    m_contentNavigationController->setNavigationBarHidden(m_ZIZURWorkflow);
    // Gives even the blank root page a skip button on a tablet, so the user can leave while
    // detection runs.
    if (isPadIdiom())
        root->navigationItem().setRightBarButtonItem(skipButton());
}

// The not-listed mode starts with the ways to connect. Otherwise a blank page lies under the
// progress view until detection has chosen a page.
platform::ViewControllerRef MPConnectDeviceViewController::rootContentViewController()
{
    if (!m_firstLaunchSetupWorkflow)
        return noPrintersController();
    auto blank = std::make_shared<platform::ViewController>();
    blank->view()->setBackgroundColor(platform::Color::whiteColor());
    blank->view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    return blank;
}

void MPConnectDeviceViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    selection_screens::trackEvent("Setup Device", "Setup Device started");
}

void MPConnectDeviceViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    const auto& stack = m_contentNavigationController->viewControllers();
    // Reads the member, because the accessor would create the page just for this comparison.
    const bool onNoPrinters = m_noPrintersController && m_contentNavigationController->topViewController() == m_noPrintersController.get();
    // This runs at every appearance, so the test keeps a return from another screen from starting
    // over: with a page pushed on the root the stack has two entries and nothing happens.
    if (!onNoPrinters && stack.size() <= 1) {
        if (connect_device_flow_detail::isWiFiReachable()) {
            if (m_firstLaunchSetupWorkflow)
                startDetectingDevices();
        } else {
            showTurnOnWiFiAlert();
        }
    }
    // Appearing again without having disappeared must not add a second observer.
    if (!m_backgroundObservation) {
        // The observer holds a weak pointer, so the registration does not keep the flow alive.
        std::weak_ptr<MPConnectDeviceViewController> weak = std::static_pointer_cast<MPConnectDeviceViewController>(shared_from_this());
        m_backgroundObservation = platform::NotificationCenter::defaultCenter().addObserver(platform::kApplicationDidEnterBackgroundNotification,
            platform::Application::sharedApplication().get(), [weak](const platform::Notification&) {
                if (auto self = weak.lock())
                    self->applicationDidEnterBackground();
            });
    }
}

void MPConnectDeviceViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Undoes the registration from viewDidAppear(), so going to the background is recorded only
    // while the flow is on screen. A running detection period is not touched.
    if (m_backgroundObservation) {
        platform::NotificationCenter::defaultCenter().removeObserver(*m_backgroundObservation);
        m_backgroundObservation.reset();
    }
}

// A tablet shows the flow in landscape only, a phone in portrait only.
unsigned MPConnectDeviceViewController::supportedInterfaceOrientations() const
{
    return isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Detection.

void MPConnectDeviceViewController::startDetectingDevices()
{
    // A second request during a period is ignored; it neither extends the period nor adds another
    // delayed call.
    if (m_detectingDevices)
        return;
    m_detectingDevices = true;
    showProgressController();
    // An override of 0.1 gives a period of 0.1 seconds, and an override of 0 gives
    // kDetectionPeriod.
    const double period = connect_device_flow_detail::detectionPeriodOverride() > 0 ? connect_device_flow_detail::detectionPeriodOverride()
                                                                                    : kDetectionPeriod;
    std::weak_ptr<MPConnectDeviceViewController> weak = std::static_pointer_cast<MPConnectDeviceViewController>(shared_from_this());
    // this is only the key by which cancelPerforms() finds the call. The weak pointer in the
    // closure lets the flow be released during the period, in which case the call does nothing.
    platform::RunLoop::main()->performAfterDelay(period, this, [weak] {
        if (auto self = weak.lock())
            self->stopDetectingDevices();
    });
}

void MPConnectDeviceViewController::cancelDetection()
{
    // Removing the delayed call means that stopDetectingDevices() does not run, so no page is
    // chosen. The flag then tells whether a progress view has to be taken down.
    platform::RunLoop::main()->cancelPerforms(this);
    if (!m_detectingDevices)
        return;
    m_detectingDevices = false;
    dismissProgressController();
}

// Created on first use and used again for later periods, with the same message.
const std::shared_ptr<MPDecoratedProgressViewController>& MPConnectDeviceViewController::progressController()
{
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(localized("cDetectingPrintersEllipsis"));
    }
    return m_progressController;
}

void MPConnectDeviceViewController::showProgressController()
{
    progressController()->setAnimating(true);
    progressController()->showInView(view());
}

void MPConnectDeviceViewController::dismissProgressController()
{
    // Uses the member so that dismissing does not create a progress view that was never shown.
    if (m_progressController)
        m_progressController->dismiss();
}

// Ends the period and chooses the next page. Available printers decide first: one leads to the
// confirmation page, two or more to the list. Without any, one unsupported printer gets its own
// page, several go to the list, and none leads to the no-printers page.
void MPConnectDeviceViewController::stopDetectingDevices()
{
    m_detectingDevices = false;
    dismissProgressController();
    // In the ZIZUR workflow only the progress view goes away; no page is chosen here.
    if (m_ZIZURWorkflow)
        return;
    auto manager = selection_screens::devicesManager();
    std::vector<std::shared_ptr<MPDevice>> available;
    // The manager also lists remembered printers that cannot be reached now; these must not count
    // as found.
    for (const auto& device : manager->devices())
        if (device->isAvailable())
            available.push_back(device);
    // Sent before the branches, so a result of 0 is recorded too.
    selection_screens::trackEvent(m_firstLaunchSetupWorkflow ? "Non-ZIZUR Printers Found" : "MyPrinterNotListed Printers Found",
        std::to_string(available.size()));
    if (available.size() == 1) {
        // Sets the printer on the page only. The manager's current device changes when the user
        // confirms.
        onzAdadeerFoundController()->setCurrentDevice(available.front());
        presentPage(onzAdadeerFoundController());
        return;
    }
    if (available.size() >= 2) {
        selection_screens::trackScreenView("/choose-your-printer");
        presentPage(multiplzAdadeersController());
        return;
    }
    // Reached only when no printer is available, so an unsupported one never displaces a usable
    // one.
    const auto unsupported = manager->unsupportedDevices();
    if (unsupported.size() == 1) {
        unsupportedPrinterController()->setDevice(unsupported.front());
        // Replaces the whole stack and does not push, so there is no page left to go back to.
        m_contentNavigationController->setViewControllers({ unsupportedPrinterController() }, false);
    } else if (unsupported.empty()) {
        selection_screens::trackEvent(selectionCategory(), "No Printers Found");
        presentPage(noPrintersController());
    } else {
        selection_screens::trackScreenView("/choose-your-printer");
        presentPage(multiplzAdadeersController());
    }
}

// Pages.

std::shared_ptr<platform::BarButtonItem> MPConnectDeviceViewController::skipButton()
{
    // The button ends up in pages that the flow itself owns, so a strong pointer in its action
    // would keep both alive forever.
    std::weak_ptr<MPConnectDeviceViewController> weak = std::static_pointer_cast<MPConnectDeviceViewController>(shared_from_this());
    auto button = MPBarItemButton::create(1, localized("cSkip"), [weak] {
        if (auto self = weak.lock())
            self->skipSetup();
    });
    // Makes a new item at each call, so pages do not share one bar item.
    return std::make_shared<platform::BarButtonItem>(button);
}

// Like the other page accessors, creates the page at the first call and returns the same one
// afterwards. The idiom and the workflow flags are read at that moment only. Not for use in the
// constructor, where shared_from_this() does not work yet.
const std::shared_ptr<MPNoPrintersFoundViewController>& MPConnectDeviceViewController::noPrintersController()
{
    if (!m_noPrintersController) {
        if (isPadIdiom())
            m_noPrintersController = std::make_shared<MPiPadNoPrintersFoundViewController>();
        else
            m_noPrintersController = std::make_shared<MPiPhoneNoPrintersFoundViewController>();
        m_noPrintersController->setDelegate(std::dynamic_pointer_cast<MPNoPrintersFoundViewControllerDelegate>(shared_from_this()));
        m_noPrintersController->setFinishButton(skipButton());
        // The flow takes its title from the page, so this text also appears as the title of the
        // flow on a phone.
        if (!m_ZIZURWorkflow && !isPadIdiom())
            m_noPrintersController->setTitle(localized("cNoPrintersFound382"));
    }
    return m_noPrintersController;
}

const std::shared_ptr<MPOnzAdadeerFoundViewController>& MPConnectDeviceViewController::onzAdadeerFoundController()
{
    if (!m_onzAdadeerFoundController) {
        if (isPadIdiom())
            m_onzAdadeerFoundController = std::make_shared<MPiPadOnzAdadeerFoundViewController>();
        else
            m_onzAdadeerFoundController = std::make_shared<MPiPhoneOnzAdadeerFoundViewController>();
        m_onzAdadeerFoundController->setFinishButton(skipButton());
        m_onzAdadeerFoundController->setDelegate(std::dynamic_pointer_cast<MPOnzAdadeerFoundViewControllerDelegate>(shared_from_this()));
        // Copied once; a later change of the flag does not reach a page that already exists.
        m_onzAdadeerFoundController->setZIZURWorkflow(m_ZIZURWorkflow);
    }
    return m_onzAdadeerFoundController;
}

const std::shared_ptr<MPMultiplzAdadeersFoundViewController>& MPConnectDeviceViewController::multiplzAdadeersController()
{
    if (!m_multiplzAdadeersController) {
        m_multiplzAdadeersController = std::make_shared<MPMultiplzAdadeersFoundViewController>();
        m_multiplzAdadeersController->setDelegate(std::dynamic_pointer_cast<MPMultiplzAdadeersFoundViewControllerDelegate>(shared_from_this()));
        // Unlike the other cached pages, the list gets no skip button in the ZIZUR workflow.
        m_multiplzAdadeersController->setFinishButton(m_ZIZURWorkflow ? nullptr : skipButton());
        m_multiplzAdadeersController->setZIZURWorkflow(m_ZIZURWorkflow);
        if (!m_ZIZURWorkflow && !isPadIdiom())
            m_multiplzAdadeersController->setTitle(localized("cPrintersFound"));
    }
    return m_multiplzAdadeersController;
}

// Sets no delegate on the page, so the flow hears from it only through the skip button. Callers
// set the device before they show it.
const std::shared_ptr<MPUnsupportedPrinterViewController>& MPConnectDeviceViewController::unsupportedPrinterController()
{
    if (!m_unsupportedPrinterController) {
        if (isPadIdiom())
            m_unsupportedPrinterController = MPiPadUnsupportedPrinterViewController::create();
        else
            m_unsupportedPrinterController = MPiPhoneUnsupportedPrinterViewController::create();
        m_unsupportedPrinterController->setFinishButton(skipButton());
    }
    return m_unsupportedPrinterController;
}

// The pages are cached, so the wanted one may already be on the stack, and a navigation stack must
// not hold a controller twice. With root, list and no-printers page on the stack, asking for the
// list pops back to it; asking for a page that is not there pushes it.
void MPConnectDeviceViewController::presentPage(const platform::ViewControllerRef& page)
{
    const auto& stack = m_contentNavigationController->viewControllers();
    if (std::find(stack.begin(), stack.end(), page) != stack.end())
        m_contentNavigationController->popToViewController(page.get(), true);
    else
        m_contentNavigationController->pushViewController(page, true);
}

void MPConnectDeviceViewController::willShowViewController(platform::NavigationController&, platform::ViewController& page, bool)
{
    // The outer bar shows the title of the flow, so it has to follow the inner page. A page
    // without a title clears it.
    setTitle(page.title());
}

// Navigation in the out-of-box workflow.

void MPConnectDeviceViewController::hideContentNavigationForZIZUR()
{
    // A hidden inner bar means that the change was already made, so repeated calls leave the outer
    // bar alone.
    if (!m_ZIZURWorkflow || m_contentNavigationController->isNavigationBarHidden())
        return;
    // Swaps the bars without animation: the inner one goes and the outer one takes its place, so
    // two bars are not stacked.
    m_contentNavigationController->setNavigationBarHidden(true, false);
    if (auto outer = navigationController())
        outer->setNavigationBarHidden(false, false);
}

void MPConnectDeviceViewController::setupNavigationWithBackButtonForZIZUR()
{
    if (!m_ZIZURWorkflow)
        return;
    // Clears the old left item before the back button is set up, then puts the skip button on the
    // outer bar.
    navigationItem().setLeftBarButtonItem(nullptr);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    navigationItem().setRightBarButtonItem(skipButton());
}

// Goes straight to the ways to connect, without detection. The view must be loaded, since the
// inner navigation controller is made there.
void MPConnectDeviceViewController::startAdvancedConnection()
{
    presentPage(noPrintersController());
}

void MPConnectDeviceViewController::startConnectionWithUnsupportedDevice(const std::shared_ptr<MPDevice>& device)
{
    // The page is shared with the detection result and the list, so the device is set each time
    // before it is shown.
    unsupportedPrinterController()->setDevice(device);
    presentPage(unsupportedPrinterController());
}

// Ends of the flow.

void MPConnectDeviceViewController::notifyDelegateShouldDismiss()
{
    // Stops detection before the delegate is told, so a period that is still running cannot bring
    // up a page after the flow has ended.
    cancelDetection();
    // Without a delegate the flow stays on screen, but detection has been stopped all the same.
    if (auto d = connectDelegate())
        d->connectDeviceControllerShouldDismiss(*this);
}

void MPConnectDeviceViewController::notifyDelegateDidFail()
{
    cancelDetection();
    if (auto d = connectDelegate())
        d->connectDeviceControllerDidFail(*this);
}

void MPConnectDeviceViewController::skipSetup()
{
    // With no previous printer the manager keeps whatever is current now. Rejecting a printer
    // differs: it hands over the previous value even when that is null.
    if (m_previousCurrentDevice)
        selection_screens::devicesManager()->setCurrentDevice(m_previousCurrentDevice);
    notifyDelegateShouldDismiss();
    selection_screens::trackEvent("No Printers Found Used", "Skiped");
}

// Only records the event; detection and pages are left as they are.
void MPConnectDeviceViewController::applicationDidEnterBackground()
{
    selection_screens::trackEvent("No Printers Found Used", "Quit app");
}

// The turn-on-Wi-Fi alert.

void MPConnectDeviceViewController::showTurnOnWiFiAlert()
{
    // An earlier alert may still be on screen; without its delegate, dismissing it no longer
    // starts detection.
    if (m_turnOnWiFiView)
        m_turnOnWiFiView->setDelegate({});
    m_turnOnWiFiView = std::make_shared<platform::AlertView>(localized("cTurnOnWiFi"), localized("cTurnOnWiFiToConnectToA_Message"),
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(shared_from_this()), std::string(), std::vector<std::string> { localized("cOk") });
    m_turnOnWiFiView->show();
}

void MPConnectDeviceViewController::didDismissWithButtonIndex(platform::AlertView& alert, int)
{
    // Ignores alerts other than the one the flow is waiting for.
    if (&alert != m_turnOnWiFiView.get())
        return;
    // The alert is let go before detection starts. The reset may destroy the object behind the
    // parameter, so alert must not be used after it.
    m_turnOnWiFiView->setDelegate({});
    m_turnOnWiFiView.reset();
    // Goes on without checking Wi-Fi again. If it is still off, the period runs and ends with the
    // printers the manager knows.
    startDetectingDevices();
}

// Page delegates.

void MPConnectDeviceViewController::noPrintersViewControllerWantsToConnectViaNetwork(MPNoPrintersFoundViewController&)
{
    // Checklist pages are not cached: each visit gets a new page with empty ticks, which can be
    // pushed directly because it cannot be on the stack yet.
    std::shared_ptr<MPConnectViewController> page;
    if (isPadIdiom())
        page = std::make_shared<MPiPadConnectViaNetworkViewController>();
    else
        page = std::make_shared<MPiPhoneConnectViaNetworkViewController>();
    page->setFinishButton(skipButton());
    page->setDelegate(std::dynamic_pointer_cast<MPConnectViewControllerDelegate>(shared_from_this()));
    m_contentNavigationController->pushViewController(page, true);
    selection_screens::trackEvent("No Printers Found Used", "Troubleshoot");
}

void MPConnectDeviceViewController::noPrintersViewControllerWantsToConnectWirelessly(MPNoPrintersFoundViewController&)
{
    std::shared_ptr<MPConnectViewController> page;
    if (isPadIdiom())
        page = std::make_shared<MPiPadConnectViaWirelessDirectViewController>();
    else
        page = std::make_shared<MPiPhoneConnectViaWirelessDirectViewController>();
    page->setFinishButton(skipButton());
    // Same delegate as for the network checklist, so trying again leads to
    // connectViewControllerShouldConnectAgain() from both.
    page->setDelegate(std::dynamic_pointer_cast<MPConnectViewControllerDelegate>(shared_from_this()));
    m_contentNavigationController->pushViewController(page, true);
    selection_screens::trackEvent("No Printers Found Used", "Troubleshoot");
}

void MPConnectDeviceViewController::noPrintersViewControllerWantsToAddDeviceByIP(MPNoPrintersFoundViewController&)
{
    // Held by its own type, because it reports to a different delegate. It gets no skip button
    // here; while it is visible, its own right bar item is shown on the flow's bar.
    std::shared_ptr<MPConnectWithIPAddressViewController> page;
    if (isPadIdiom())
        page = std::make_shared<MPiPadConnectWithIPAddressViewController>();
    else
        page = std::make_shared<MPiPhoneConnectWithIPAddressViewController>();
    page->setDelegate(std::dynamic_pointer_cast<MPConnectWithIPAddressControllerDelegate>(shared_from_this()));
    m_contentNavigationController->pushViewController(page, true);
}

void MPConnectDeviceViewController::noPrintersViewControllerWillAppear(MPNoPrintersFoundViewController&)
{
    // Brings up the outer bar first and then fills it. Both calls do nothing outside the ZIZUR
    // workflow.
    hideContentNavigationForZIZUR();
    setupNavigationWithBackButtonForZIZUR();
}

void MPConnectDeviceViewController::onzAdadeerViewControllerDidConfirmDevice(MPOnzAdadeerFoundViewController& page)
{
    auto manager = selection_screens::devicesManager();
    // The manager is updated before the delegate hears of the end, so the delegate already finds
    // the confirmed printer as current.
    manager->setCurrentDevice(page.currentDevice());
    if (!m_ZIZURWorkflow) {
        // Read back from the manager and checked, since the current device can be null; the event
        // then carries no model name.
        const auto& current = manager->currentDevice();
        selection_screens::trackEvent(selectionCategory(), "Selected Printer", current ? current->modelName() : std::nullopt);
    }
    notifyDelegateShouldDismiss();
}

void MPConnectDeviceViewController::onzAdadeerViewControllerDidRejectDevice(MPOnzAdadeerFoundViewController&)
{
    // Undoes a choice made during the flow, or clears the current device if there was none before.
    selection_screens::devicesManager()->setCurrentDevice(m_previousCurrentDevice);
    // The ZIZUR workflow ends as failed here, while the others stay open and offer ways to
    // connect.
    if (m_ZIZURWorkflow)
        notifyDelegateDidFail();
    else
        presentPage(noPrintersController());
}

void MPConnectDeviceViewController::multiplzAdadeersViewControllerDidChooseDevice(MPMultiplzAdadeersFoundViewController&,
    const std::shared_ptr<MPDevice>&)
{
    // The device parameter is not used: the list page has already made the tapped printer current,
    // so the flow only has to end.
    notifyDelegateShouldDismiss();
    if (!m_ZIZURWorkflow) {
        const auto& current = selection_screens::devicesManager()->currentDevice();
        selection_screens::trackEvent(selectionCategory(), "Selected Printer", current ? current->modelName() : std::nullopt);
    }
}

void MPConnectDeviceViewController::multiplzAdadeersViewControllerDidChooseUnsupportedDevice(MPMultiplzAdadeersFoundViewController&,
    const std::shared_ptr<MPDevice>& device)
{
    // Shows the page without changing the manager's current device, so an unsupported choice has
    // no lasting effect.
    unsupportedPrinterController()->setDevice(device);
    presentPage(unsupportedPrinterController());
}

void MPConnectDeviceViewController::multiplzAdadeersViewControllerDidRejectDevice(MPMultiplzAdadeersFoundViewController&)
{
    // Splits as for a rejected single printer, but restores nothing, since the flow has not set a
    // current device on the way to the list.
    if (m_ZIZURWorkflow)
        notifyDelegateDidFail();
    else
        presentPage(noPrintersController());
    // The not-listed mode is tested first and wins even if the ZIZUR flag is set; only in first
    // launch does that flag choose between the other two names.
    const char* category = !m_firstLaunchSetupWorkflow ? "MyPrinterNotListed Printer Selection"
        : m_ZIZURWorkflow                              ? "ZIZUR Printer Selection"
                                                       : "Non-ZIZUR Printer Selection";
    selection_screens::trackEvent(category, "Printer Not Listed");
}

void MPConnectDeviceViewController::multiplzAdadeersViewControllerWillAppear(MPMultiplzAdadeersFoundViewController&)
{
    // Changes the bars only. The back and skip buttons that the no-printers page sets up are not
    // added for the list.
    hideContentNavigationForZIZUR();
}

void MPConnectDeviceViewController::connectViewControllerShouldConnectAgain(MPConnectViewController&)
{
    // The try-again request is not lost: dismissing the alert starts the detection. The screen
    // view below is not recorded in that case.
    if (!connect_device_flow_detail::isWiFiReachable()) {
        showTurnOnWiFiAlert();
        return;
    }
    selection_screens::trackScreenView("/printer-list/no-printer-found/detecting-printers");
    startDetectingDevices();
}

void MPConnectDeviceViewController::connectWithIPAddressControllerDidFinishSetup(MPConnectWithIPAddressViewController&)
{
    hideContentNavigationForZIZUR();
    // Uses the same cached page as a detected printer, with its own title and source. If it is
    // already on the stack, presentPage() goes back to it.
    const auto& page = onzAdadeerFoundController();
    page->setPreferedTitle(localized("cPrinterFound"));
    page->setDeviceSource(kMPDeviceSourceConnectByIP);
    // Takes the printer from the manager, so the address page must have made it current before it
    // reports that it is done.
    page->setCurrentDevice(selection_screens::devicesManager()->currentDevice());
    presentPage(page);
}

void MPConnectDeviceViewController::connectWithIPAddressControllerWillAppear(MPConnectWithIPAddressViewController& page)
{
    // Saves the flow's right item and shows that of the address page in its place. This call and
    // the one for disappearing must alternate, or the page's item would be saved as the one to
    // restore.
    m_rightBarButton = navigationItem().rightBarButtonItem();
    navigationItem().setRightBarButtonItem(page.navigationItem().rightBarButtonItem());
}

void MPConnectDeviceViewController::connectWithIPAddressControllerWillDisapear(MPConnectWithIPAddressViewController&)
{
    // Puts back the saved item, which may be null; the bar then has no right item, as before.
    navigationItem().setRightBarButtonItem(m_rightBarButton);
}
