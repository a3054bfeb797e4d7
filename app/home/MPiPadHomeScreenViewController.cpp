/*
 * Presents the printer list and the application settings as popovers, and follow-up screens as
 * modals of the main toolbar controller. The screen is the delegate of both popovers, and the two
 * popover members track what has been opened. A non-null list popover blocks a second one, so each
 * path that closes the list also resets its member. The connection callbacks first close the list
 * without animation and then schedule the next screen on the main run loop. Blocks that may run
 * later hold the screen weakly and do nothing once it is gone.
 */
#include "app/home/MPiPadHomeScreenViewController.h"

#include "devices/screens/MPBriefInfoController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPadHomeScreenViewController);

MPiPadHomeScreenViewController::MPiPadHomeScreenViewController()
{
    // The header is a button that opens the printer list. The screen owns
    // the header, so the header's taps never outlive it.
    auto maker = MPHomeScreenSeams::briefDeviceInfoViewControllerMaker();
    // Without a maker the header stays null: viewDidLoad then leaves the title view empty and
    // updateBriefHeader does nothing.
    m_briefDeviceInfoViewController = maker ? maker([this] { showAvailablePrintersList(this); }) : nullptr;
}

unsigned MPiPadHomeScreenViewController::supportedInterfaceOrientations() const
{
    return platform::maskFor(platform::InterfaceOrientation::LandscapeLeft) | platform::maskFor(platform::InterfaceOrientation::LandscapeRight);
}

bool MPiPadHomeScreenViewController::isVisible() const
{
    // An open printer list counts as covering the screen; the settings popover does not.
    // popoverControllerDidDismissPopover relies on this when it decides about the hint.
    return MPHomeScreenViewController::isVisible() && !(m_devicesListPopover && m_devicesListPopover->isPopoverVisible());
}

void MPiPadHomeScreenViewController::viewDidLoad()
{
    MPHomeScreenViewController::viewDidLoad();
    m_titleView = platform::makeView<platform::View>(platform::Rect { 0, 0, 600, 42 });
    if (m_briefDeviceInfoViewController) {
        auto brief = m_briefDeviceInfoViewController->view();
        // Otherwise the view's autoresizing mask would be turned into constraints that compete
        // with the ones added below.
        brief->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_titleView->addSubview(brief);
        // The two margins of at least 0 keep the header inside the title view without fixing its
        // width, and the centre constraints place it. In the 600 point wide title view a header
        // 200 wide starts at x = 200.
        auto constraints = platform::LayoutConstraint::withVisualFormat("H:|-(>=0)-[theBriefDeviceInfoView]-(>=0)-|", 0, {},
            { { "theBriefDeviceInfoView", brief } });
        constraints.push_back(platform::LayoutConstraint::make(brief, platform::LayoutAttribute::CenterX, platform::LayoutRelation::Equal,
            m_titleView, platform::LayoutAttribute::CenterX));
        constraints.push_back(platform::LayoutConstraint::make(brief, platform::LayoutAttribute::CenterY, platform::LayoutRelation::Equal,
            m_titleView, platform::LayoutAttribute::CenterY));
        platform::LayoutConstraint::activate(constraints);
    }
    navigationItem().setTitleView(m_titleView);
    m_appNameLabel->removeFromSuperview();
    m_leftBarItemsView->layoutIfNeeded();
}

void MPiPadHomeScreenViewController::viewWillAppear(bool animated)
{
    MPHomeScreenViewController::viewWillAppear(animated);
    updateBriefHeader();
}

void MPiPadHomeScreenViewController::viewWillDisappear(bool animated)
{
    MPHomeScreenViewController::viewWillDisappear(animated);
    // The set-up path depends on this: printerConnectionControllerWantsNewPrinterSetup leaves the
    // list open and counts on the disappearing screen to close it.
    dismissDevicesListControllerAnimated(true);
}

void MPiPadHomeScreenViewController::handleCurrentDeviceDidChange()
{
    MPHomeScreenViewController::handleCurrentDeviceDidChange();
    updateBriefHeader();
}

// The header is a device panel or one of the brief headers of the device screens.
void MPiPadHomeScreenViewController::updateBriefHeader()
{
    // A device panel is tried first, then the brief info header. A null header or one of another
    // type matches neither cast and is left alone.
    if (auto panel = std::dynamic_pointer_cast<IMPDevicePanel>(m_briefDeviceInfoViewController))
        panel->updateWithDevice(device());
    else if (auto brief = std::dynamic_pointer_cast<MPBriefInfoController>(m_briefDeviceInfoViewController))
        brief->updateWithDevice(device());
}

void MPiPadHomeScreenViewController::showAvailablePrintersList(platform::Object*)
{
    // The member doubles as the "already open" flag, so a second tap on the header has no effect
    // until the popover has been reset.
    if (m_devicesListPopover)
        return;
    // Before viewDidLoad there is no title view to anchor the popover to, so no list is made
    // either.
    auto list = m_titleView ? makePrinterList() : nullptr;
    if (!list)
        return;
    auto navigation = std::make_shared<MPNavigationController>(list);
    UIViewController_UIAdditions::setupNavigationBarForPopover(*navigation);
    m_devicesListPopover = MPPopoverController::create(navigation);
    m_devicesListPopover->setDelegate(std::static_pointer_cast<MPiPadHomeScreenViewController>(shared_from_this()));
    m_devicesListPopover->presentPopoverFromRect(m_titleView->bounds(), m_titleView, platform::PopoverArrowDirectionUp, true, nullptr);
    // Set after presenting: the width becomes 320 and the height is the one the popover reports by
    // then.
    navigation->setPreferredContentSize({ 320, m_devicesListPopover->popoverContentSize().height });
}

void MPiPadHomeScreenViewController::dismissDevicesListControllerAnimated(bool animated)
{
    if (!m_devicesListPopover)
        return;
    m_devicesListPopover->dismissPopoverAnimated(animated, nullptr);
    // The popover is let go as soon as its dismissal has been requested, without waiting for the
    // animation. A later notice from it no longer reaches this screen, and the list can be opened
    // again at once.
    m_devicesListPopover->setDelegate({});
    m_devicesListPopover.reset();
}

void MPiPadHomeScreenViewController::presentAppSettingsController(platform::Object*)
{
    const auto& settings = appSettingsController();
    if (!settings)
        return;
    // The button stays off while the settings are open, so a second tap cannot stack another
    // popover. Both ways of closing, dismissAppSettingsControllerAnimated and
    // popoverControllerDidDismissPopover, have to switch it on again.
    m_appSettingsButton->setUserInteractionEnabled(false);
    auto navigation = std::make_shared<MPNavigationController>(settings);
    navigation->setNavigationBarHidden(true, false);
    m_appSettingsPopover = MPPopoverController::create(navigation);
    m_appSettingsPopover->setDelegate(std::static_pointer_cast<MPiPadHomeScreenViewController>(shared_from_this()));
    m_appSettingsPopover->presentPopoverFromRect(m_appSettingsButton->bounds(), m_appSettingsButton, platform::PopoverArrowDirectionUp, true, nullptr);
}

void MPiPadHomeScreenViewController::dismissAppSettingsControllerAnimated(bool animated)
{
    // The visibility check is needed besides the null check, because
    // popoverControllerDidDismissPopover switches the button on again but leaves this member set.
    if (!m_appSettingsPopover || !m_appSettingsPopover->isPopoverVisible())
        return;
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // Unlike the printer list, the settings popover is kept until the completion runs, so the
    // button comes back only when the dismissal is done. The weak reference covers a screen
    // destroyed in the meantime.
    m_appSettingsPopover->dismissPopoverAnimated(animated, [weakSelf] {
        auto self = std::static_pointer_cast<MPiPadHomeScreenViewController>(weakSelf.lock());
        if (!self)
            return;
        self->m_appSettingsButton->setUserInteractionEnabled(true);
        if (self->m_appSettingsPopover) {
            self->m_appSettingsPopover->setDelegate({});
            self->m_appSettingsPopover.reset();
        }
    });
}

// Serves both popovers and does not look at which one closed: it switches the settings button on
// and drops the list popover if there is one.
void MPiPadHomeScreenViewController::popoverControllerDidDismissPopover(MPPopoverController&)
{
    m_appSettingsButton->setUserInteractionEnabled(true);
    if (m_devicesListPopover) {
        m_devicesListPopover->setDelegate({});
        m_devicesListPopover.reset();
    }
    auto notifications = MPHomeScreenSeams::notificationsController();
    // Has to follow the reset above, since isVisible returns false while the list popover is still
    // visible. The hint then appears only if it is wanted, has a controller, and there are alerts
    // to show.
    if (shouldPresentHint() && hintController() && isVisible() && notifications && notifications->hasAlerts())
        presentHint(false);
}

void MPiPadHomeScreenViewController::settingsListDidChange()
{
    // Follows a change in the settings list only while a popover is held; otherwise the new size
    // is not needed.
    if (m_appSettingsPopover && appSettingsController())
        m_appSettingsPopover->setPopoverContentSize(appSettingsController()->preferredContentSize(), false);
}

void MPiPadHomeScreenViewController::presentModalController(const platform::ViewControllerRef& controller)
{
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->showModalController(controller, true, nullptr);
}

void MPiPadHomeScreenViewController::presentModalControllerLater(const platform::ViewControllerRef& controller)
{
    // Lets callers pass on the result of a maker unchecked; a null controller schedules nothing.
    if (!controller)
        return;
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The block owns the controller, which nothing else may hold during the delay, but refers to
    // the screen only weakly.
    platform::RunLoop::main()->performAfterDelay(kModalPresentationDelay, this, [weakSelf, controller] {
        if (auto self = std::static_pointer_cast<MPiPadHomeScreenViewController>(weakSelf.lock()))
            self->presentModalController(controller);
    });
}

void MPiPadHomeScreenViewController::close(platform::Object*)
{
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->hideModalViewControllerAnimated(true, nullptr);
}

void MPiPadHomeScreenViewController::printerConnectionControllerDidFinish()
{
    dismissDevicesListControllerAnimated(true);
}

void MPiPadHomeScreenViewController::printerConnectionControllerWantsToShowConnection()
{
    // Closed without animation and before anything else, so the list is gone even when no
    // connection screen can be made.
    dismissDevicesListControllerAnimated(false);
    const auto& maker = MPHomeScreenSeams::connectionDetailedViewControllerMaker();
    auto connection = maker ? maker() : nullptr;
    if (!connection)
        return;
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The weak reference keeps the button, which lives as long as the modal screen, from holding
    // on to the home screen.
    auto closeButton = MPBarItemButton::create(1, platform::Bundle::mainBundle()->localizedString("cClose", ""), [weakSelf] {
        if (auto self = std::static_pointer_cast<MPiPadHomeScreenViewController>(weakSelf.lock()))
            self->close(nullptr);
    });
    connection->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(closeButton));
    auto navigation = std::make_shared<MPNavigationController>(connection);
    navigation->view()->setBackgroundColor(platform::Color::whiteColor());
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
        builder->setupNavigationBar(navigation->navigationBar());
    // Presentation comes last, once the close button and the bar styling are in place.
    presentModalControllerLater(navigation);
}

void MPiPadHomeScreenViewController::printerConnectionControllerRequestsToConnectDevice()
{
    dismissDevicesListControllerAnimated(false);
    presentModalControllerLater(makeConnectDeviceViewController());
}

// The list stays: it closes when the home screen disappears behind the set-up.
void MPiPadHomeScreenViewController::printerConnectionControllerWantsNewPrinterSetup()
{
    if (auto main = UIViewController_UIAdditions::mainController())
        main->startDeviceSetup();
}
