/*
 * Shows the current printer's panel above a toolbar and keeps both, the alerts badge and the
 * settings list in step with that printer. The devices manager reports a new current device and
 * the device reports its state; both paths compare against one saved availability flag before they
 * refresh anything. Hints and the banner wait until the screen is really visible. Connection
 * reports go out once the network records have arrived. The view must be loaded before any of this
 * starts, since viewDidLoad registers the screen as delegate.
 */
#include "app/home/MPHomeScreenViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "app/home/MPDevicePanelPlaceholderViewController.h"
#include "app/home/MPiPadHomeScreenViewController.h"
#include "app/home/MPiPhoneHomeScreenViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPHomeScreenViewController);

namespace home_screen_detail {

std::string vocabulary(MPGANText entry)
{
    return std::string(MPGANVocabularyText(entry));
}

// Pins inner to all four edges of outer. The subview is added before the constraints are
// activated, because both views need a common ancestor by then, and the autoresizing translation
// is off so that it adds no competing constraints.
void fill(const std::shared_ptr<platform::View>& inner, const std::shared_ptr<platform::View>& outer)
{
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    outer->addSubview(inner);
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    std::vector<platform::LayoutConstraintRef> constraints;
    for (auto attribute : { LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Leading, LayoutAttribute::Trailing })
        constraints.push_back(platform::LayoutConstraint::make(inner, attribute, LayoutRelation::Equal, outer, attribute));
    platform::LayoutConstraint::activate(constraints);
}

} // namespace home_screen_detail

// The idiom is read at each call, so it has to be settled before the first home screen is made.
std::shared_ptr<MPHomeScreenViewController> MPHomeScreenViewController::homeScreenViewController()
{
    if (platform::isPadIdiom())
        return std::make_shared<MPiPadHomeScreenViewController>();
    return std::make_shared<MPiPhoneHomeScreenViewController>();
}

// Detaches by raw pointer, since shared_from_this() no longer works during destruction. This also
// runs for a screen whose view was never loaded, hence the null checks.
MPHomeScreenViewController::~MPHomeScreenViewController()
{
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
    if (auto notifications = MPHomeScreenSeams::notificationsController())
        notifications->setDelegate({});
    // No animation here: nothing of this screen is left to follow it.
    if (m_hintController)
        m_hintController->dismissHintAnimated(false);
    if (m_deviceNetworkInfo) {
        // Stops a retrieval still under way, so that it does not go on for a listener that is
        // gone.
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
        m_deviceNetworkInfo->removeDelegate(this);
    }
}

// Made on first use and not in viewDidLoad, because URL handling may ask for the toolbar before
// the view is loaded.
const std::shared_ptr<MPMainToolbarCollectionViewController>& MPHomeScreenViewController::toolbarViewController()
{
    if (!m_toolbarViewController)
        m_toolbarViewController = std::make_shared<MPMainToolbarCollectionViewController>(std::make_shared<MPMainToolbarFlowLayout>());
    return m_toolbarViewController;
}

// Made on first request and then kept. While no maker is installed, or the maker gives null, the
// result is null and the next call tries again, so callers must check it.
const platform::ViewControllerRef& MPHomeScreenViewController::appSettingsController()
{
    if (!m_appSettingsController && MPHomeScreenSeams::settingsViewControllerMaker()) {
        m_appSettingsController = MPHomeScreenSeams::settingsViewControllerMaker()();
        // The cast fails harmlessly for a list without this interface. The list receives a weak
        // reference, so the screen owning the list makes no ownership cycle.
        if (auto list = std::dynamic_pointer_cast<IMPSettingsTableViewController>(m_appSettingsController))
            list->setDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
    }
    return m_appSettingsController;
}

// The layout resource of the design, built in code: the panel's holder
// above the toolbar's holder, and the bar item views.
void MPHomeScreenViewController::loadView()
{
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    root->setBackgroundColor(platform::Color::whiteColor());
    m_infoHolderView = platform::makeView<platform::View>();
    m_toolbarHolderView = platform::makeView<platform::View>();
    std::vector<platform::LayoutConstraintRef> constraints;
    for (const auto& holder : { m_infoHolderView, m_toolbarHolderView }) {
        holder->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(holder);
        for (auto side : { LayoutAttribute::Leading, LayoutAttribute::Trailing })
            constraints.push_back(platform::LayoutConstraint::make(holder, side, LayoutRelation::Equal, root, side));
    }
    // Top to bottom the chain is root, panel holder, toolbar holder, root. No height is fixed
    // here, so the split is left to what fills the holders.
    constraints.push_back(platform::LayoutConstraint::make(m_infoHolderView, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top));
    constraints.push_back(platform::LayoutConstraint::make(m_infoHolderView, LayoutAttribute::Bottom, LayoutRelation::Equal, m_toolbarHolderView, LayoutAttribute::Top));
    constraints.push_back(platform::LayoutConstraint::make(m_toolbarHolderView, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom));
    platform::LayoutConstraint::activate(constraints);

    // The frames fit the 150 by 44 box: the label ends at 110 and the badge at 114 + 32 = 146.
    // Both are centred in height, the label with 7 above and below, the badge with 6.
    m_leftBarItemsView = platform::makeView<platform::View>(platform::Rect { 0, 0, 150, 44 });
    m_appNameLabel = platform::makeView<platform::Label>(platform::Rect { 0, 7, 110, 30 });
    m_appNameLabel->setText(platform::Bundle::mainBundle()->localizedString("CFBundleDisplayName", "Steward", "InfoPlist"));
    m_appNameLabel->setFont(platform::Font::boldSystemFont(17));
    m_leftBarItemsView->addSubview(m_appNameLabel);
    m_notificationBadgeView = platform::makeView<platform::View>(platform::Rect { 114, 6, 32, 32 });
    m_leftBarItemsView->addSubview(m_notificationBadgeView);

    m_rightBarItemsView = platform::makeView<platform::View>(platform::Rect { 0, 0, 90, 44 });
    m_appSettingsButton = platform::Button::withType(platform::ButtonType::System);
    m_appSettingsButton->setFrame({ 0, 0, 90, 44 });
    m_appSettingsButton->setTitle(platform::Bundle::mainBundle()->localizedString("cSettings", ""), platform::ControlStateNormal);
    m_rightBarItemsView->addSubview(m_appSettingsButton);
    // The screen owns the button and the button owns its action, so a strong capture would keep
    // the screen alive for good.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    m_appSettingsButton->addAction(
        [weakSelf](platform::Control& sender) {
            if (auto self = std::static_pointer_cast<MPHomeScreenViewController>(weakSelf.lock()))
                self->tapAppSettingsDetail(&sender);
        },
        platform::ControlEventTouchUpInside, "tapAppSettingsDetail:");
    setView(root);
}

void MPHomeScreenViewController::viewDidLoad()
{
    // The slot is copied and may be empty; no maker and a maker that returns null both lead to the
    // placeholder, so the panel is never null after this.
    auto maker = MPHomeScreenSeams::deviceInfoViewControllerMaker();
    std::weak_ptr<platform::Object> weakPanelOwner = weak_from_this();
    m_deviceInfoViewController = maker ? maker([weakPanelOwner] {
        if (auto self = std::static_pointer_cast<MPHomeScreenViewController>(weakPanelOwner.lock()))
            self->devicePanelTapped();
    })
                                       : nullptr;
    if (!m_deviceInfoViewController)
        m_deviceInfoViewController = std::make_shared<MPDevicePanelPlaceholderViewController>();
    // Containment goes in this order: adopt the child, put its view in place, then tell it that
    // the move is complete.
    addChildViewController(m_deviceInfoViewController);
    home_screen_detail::fill(m_deviceInfoViewController->view(), m_infoHolderView);
    m_deviceInfoViewController->didMoveToParentViewController(this);

    // Set before the device is handed over below, so a request the controller makes while updating
    // finds its delegate.
    auto notifications = MPHomeScreenSeams::notificationsController();
    if (notifications)
        notifications->setDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));

    const auto& toolbar = toolbarViewController();
    addChildViewController(toolbar);
    home_screen_detail::fill(toolbar->view(), m_toolbarHolderView);
    toolbar->didMoveToParentViewController(this);

    // Without a controller or a badge the holder in the bar simply stays empty.
    if (notifications) {
        if (auto badge = notifications->badgeView())
            home_screen_detail::fill(badge, m_notificationBadgeView);
    }

    // This comes after the panel, toolbar and notifications are wired, because setDevice() passes
    // the device to all three. With no current device it returns early, as m_device is null
    // already, and nothing is passed on.
    auto manager = MPDevicesManager::defaultManager();
    manager->addDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
    setDevice(manager->currentDevice());

    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(m_rightBarItemsView));
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(m_leftBarItemsView));
    m_appSettingsButton->setExclusiveTouch(true);
    ViewController::viewDidLoad();
}

void MPHomeScreenViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    MPGANEnvironment::environment().trackScreenView(home_screen_detail::vocabulary(MPGANText::ScreenHome));
    MPDevicesManager::defaultManager()->GANTrackCurrentDeviceStatuses();
    // Repeated at each appearance; it also covers a start without a printer, where setDevice() did
    // not update the toolbar.
    toolbarViewController()->updateWithDevice(m_device);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void MPHomeScreenViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Set before the popover call below, because isVisible() tests it and would otherwise hold the
    // hint back.
    m_visible = true;
    // The hint does not wait for the banner: both show at the first launch.
    presentPopoverIfNeeded();
    presentBannerIfNeeded();
}

// Dismisses the hint but keeps its controller. A hint already shown has cleared its flag and does
// not return, while one still waiting can come up at the next appearance.
void MPHomeScreenViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    m_visible = false;
    if (m_hintController)
        m_hintController->dismissHintAnimated(animated);
}

// True between viewDidAppear and viewWillDisappear, provided that no modal covers the screen and
// popovers are allowed. viewIfLoaded() is used so that asking does not load the view.
bool MPHomeScreenViewController::isVisible() const
{
    return viewIfLoaded() && viewIfLoaded()->superview() && !presentedViewController() && m_canPresentPopover && m_visible;
}

// Allowing popovers again shows a hint that has been waiting. Forbidding them does not take down
// one that is already up.
void MPHomeScreenViewController::setCanPresentPopover(bool can)
{
    m_canPresentPopover = can;
    if (can)
        presentPopoverIfNeeded();
}

// Moves the delegate registration from the old device to the new one; the same device again is
// ignored, so it is never registered twice.
void MPHomeScreenViewController::setDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device == m_device)
        return;
    if (m_device)
        m_device->removeDelegate(this);
    m_device = device;
    if (m_device)
        m_device->addDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
    // Taken afresh for the new device, so its first state report is compared with its own state
    // and not with the old printer's.
    m_savedDeviceAvailableState = m_device && m_device->isAvailable();
    handleCurrentDeviceDidChange();
}

// The old printer's hint is cleared first, because the notifications controller may ask for a new
// one while it updates; clearing afterwards would throw that away.
void MPHomeScreenViewController::handleCurrentDeviceDidChange()
{
    m_shouldPresentHint = false;
    dropHint(false);
    if (auto notifications = MPHomeScreenSeams::notificationsController())
        notifications->updateWithDevice(m_device);
    toolbarViewController()->updateWithDevice(m_device);
    // A panel that does not adopt the interface is skipped.
    if (auto panel = std::dynamic_pointer_cast<IMPDevicePanel>(m_deviceInfoViewController))
        panel->updateWithDevice(m_device);
}

// The settings list is checked before setDevice(), which overwrites the saved availability. Going
// from an unavailable printer to an available one compares false with true and reloads; after
// setDevice() both would be true and the change would be lost.
void MPHomeScreenViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    const auto& current = manager.currentDevice();
    bool available = current && current->isAvailable();
    reloadSettingsListIfAvailabilityChanged(available);
    if (MPGANEnvironment::environment().isTrackingEnabled())
        sendConnectionInfoForCurrentDevice(current);
    setDevice(current);
    settingsListDidChange();
}

// Becoming unavailable withdraws the hint, shown or waiting. Becoming available does not bring one
// up by itself; that is left to the notifications controller.
void MPHomeScreenViewController::deviceStateDidChange(MPDevice& device)
{
    bool available = device.isAvailable();
    reloadSettingsListIfAvailabilityChanged(available);
    if (!available) {
        m_shouldPresentHint = false;
        dropHint(true);
    }
    settingsListDidChange();
}

void MPHomeScreenViewController::reloadSettingsListIfAvailabilityChanged(bool available)
{
    if (available != m_savedDeviceAvailableState) {
        // Uses the member and not appSettingsController(), so that no list is created just to be
        // reloaded. A table that is not in a window is left alone.
        auto list = std::dynamic_pointer_cast<platform::TableViewController>(m_appSettingsController);
        auto table = list && list->isViewLoaded() ? list->tableView() : nullptr;
        if (table && table->window())
            table->reloadData();
    }
    // Saved even when no list was reloaded, so the next report is compared with the latest state.
    m_savedDeviceAvailableState = available;
}

void MPHomeScreenViewController::settingsControllerDidFinish(platform::ViewController& list)
{
    // Compared by address, so a report from any other list leaves the open one alone.
    if (&list == m_appSettingsController.get())
        dismissAppSettingsControllerAnimated(false);
}

void MPHomeScreenViewController::presentBannerIfNeeded()
{
    // The member flag limits the banner to one per screen object; the controller's own record
    // decides whether it is still due.
    if (m_bannerShown || !MPNotificationBannerController::shouldShowBannerType(0))
        return;
    m_bannerController = MPNotificationBannerController::notificationBannerControllerWithKindType(0);
    if (!m_bannerController)
        return;
    m_bannerController->setDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
    // Set once a controller exists, so a failed creation is tried again at the next appearance.
    // The banner is recorded as shown in the callback, not when showing is asked for.
    m_bannerShown = true;
    m_bannerController->showInViewController(*this, [] { MPNotificationBannerController::shownBannerType(0); });
}

void MPHomeScreenViewController::addTrackingBannerKindTypeIfAny(long kind)
{
    // Two conditions have to hold for the banner to join the notifications list: it counts as
    // learned, and it is no longer due to be shown as a banner.
    if (!MPNotificationBannerController::shouldBannerTypeLearned(kind) || MPNotificationBannerController::shouldShowBannerType(kind))
        return;
    auto info = MPBannerInfo::bannerInfoWithKindType(kind);
    if (auto notifications = MPHomeScreenSeams::notificationsController(); info && notifications)
        notifications->addBannerInfo(*info);
}

// Closed without knowledge, the banner's content moves to the notifications list so that it can
// still be found there; with knowledge it is not added.
void MPHomeScreenViewController::notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge)
{
    if (!knowledge) {
        if (auto notifications = MPHomeScreenSeams::notificationsController())
            notifications->addBannerInfo(banner.info());
    }
    // Touches are off while the banner hides, which keeps a second tap from starting another
    // close. The completion turns them on again.
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    banner.hideWithCompletion([weakSelf] {
        auto self = std::static_pointer_cast<MPHomeScreenViewController>(weakSelf.lock());
        if (!self)
            return;
        // Released here and not earlier, so the controller stays alive while it hides its banner.
        self->m_bannerController.reset();
        self->view()->setUserInteractionEnabled(true);
    });
}

// Pins just the top edge, and only if the banner already sits in the placeholder; a constraint
// between unrelated views cannot be activated.
void MPHomeScreenViewController::addPositionConstraintsForView(const std::shared_ptr<platform::View>& banner)
{
    auto container = bannerPlaceholderView();
    if (!container || banner->superview() != container.get())
        return;
    platform::LayoutConstraint::activate({ platform::LayoutConstraint::make(banner, platform::LayoutAttribute::Top,
        platform::LayoutRelation::Equal, container, platform::LayoutAttribute::Top) });
}

// Returns null without a maker. The binding is kept in a member because it relays requests only
// while it is held; making another bound list replaces it, so the former list is no longer heard
// through this member.
platform::ViewControllerRef MPHomeScreenViewController::makePrinterList()
{
    auto maker = MPHomeScreenSeams::printerConnectionViewControllerMaker();
    auto list = maker ? maker() : nullptr;
    if (list && MPHomeScreenSeams::printerListBinder())
        m_printerListBinding = MPHomeScreenSeams::printerListBinder()(list, std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
    return list;
}

platform::ViewControllerRef MPHomeScreenViewController::makeConnectDeviceViewController()
{
    const auto& maker = MPHomeScreenSeams::connectDeviceViewControllerMaker();
    if (!maker)
        return nullptr;
    // The callback captures nothing and looks up the main controller when it runs, so it stays
    // usable even if this home screen has gone by then.
    return maker([] {
        if (auto main = UIViewController_UIAdditions::mainToolbarController())
            main->hideModalViewControllerAnimated(true, nullptr);
    });
}

// Dismisses and also releases the hint, so its content cannot be shown again; viewWillDisappear()
// by contrast keeps the controller.
void MPHomeScreenViewController::dropHint(bool animated)
{
    if (!m_hintController)
        return;
    m_hintController->dismissHintAnimated(animated);
    m_hintController.reset();
}

// Needs a hint controller, which callers check first. Clearing the flag makes each content appear
// once, however often the screen reappears.
void MPHomeScreenViewController::presentHint(bool sendEvent)
{
    m_shouldPresentHint = false;
    if (sendEvent)
        MPGANEnvironment::environment().trackEvent(home_screen_detail::vocabulary(MPGANText::Home),
            home_screen_detail::vocabulary(MPGANText::PrinterAlertsPopUp), std::nullopt, 0);
    m_hintController->presentHintFromRect(m_notificationBadgeView->bounds(), m_notificationBadgeView, true);
}

// New content replaces the hint and marks it as waiting; null content leaves the present hint as
// it is. If the screen is covered at that moment, the flag stays set and viewDidAppear() or
// setCanPresentPopover(true) shows the hint later.
void MPHomeScreenViewController::deviceNotificationsControllerWantsToPresentController(IMPDeviceNotificationsController&,
    const platform::ViewControllerRef& content)
{
    if (content) {
        dropHint(false);
        // Creation may give null. The flag is set all the same, but both places that show a hint
        // test the controller too.
        m_hintController = MPHintController::create(content, 0);
        if (m_hintController)
            m_hintController->setHintContentSize(content->preferredContentSize());
        m_shouldPresentHint = true;
    }
    if (m_hintController && isVisible() && m_shouldPresentHint)
        presentHint(true);
}

void MPHomeScreenViewController::presentPopoverIfNeeded()
{
    auto notifications = MPHomeScreenSeams::notificationsController();
    // Stricter than the immediate path: time has passed since the hint was made, so it is shown
    // only if there are still alerts.
    if (m_shouldPresentHint && m_hintController && isVisible() && notifications && notifications->hasAlerts())
        presentHint(true);
}

void MPHomeScreenViewController::deviceNotificationsControllerIssuesResolved(IMPDeviceNotificationsController&)
{
    m_shouldPresentHint = false;
    dropHint(true);
}

// Reports in one of two ways. A printer known only through the e-mail service is reported at once;
// for others a retrieval is started and infoDidRetrieveAttribute() sends the report. A null or
// unavailable device sends nothing.
void MPHomeScreenViewController::sendConnectionInfoForCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device || !device->isAvailable())
        return;
    if (device->isOnlyWendraActivated()) {
        MPGANEnvironment::environment().trackEvent(home_screen_detail::vocabulary(MPGANText::PrinterNetwork),
            home_screen_detail::vocabulary(MPGANText::Wendra), device->modelName(), 0);
        return;
    }
    // The device and the delegate are set before the retrieval starts, because the answer may
    // arrive during that call and needs both, the device for its model name.
    m_networkInfoDevice = device;
    setDeviceNetworkInfo(MPDeviceNetworkInfo::deviceNetworkInfoForDevice(device));
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->scheduleRetrievingAllAttributes();
}

// Cancels and leaves the old records before taking the new ones, so a late answer about the
// previous printer is not reported. Passing the same object changes nothing and keeps its
// retrieval running.
void MPHomeScreenViewController::setDeviceNetworkInfo(const std::shared_ptr<MPDeviceNetworkInfo>& info)
{
    if (info == m_deviceNetworkInfo)
        return;
    if (m_deviceNetworkInfo) {
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
        m_deviceNetworkInfo->removeDelegate(this);
    }
    m_deviceNetworkInfo = info;
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->addDelegate(std::static_pointer_cast<MPHomeScreenViewController>(shared_from_this()));
}

// Ignores a null value, another info object and other attribute names, so one retrieval does not
// lead to several reports.
void MPHomeScreenViewController::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name)
{
    // The holder has one attribute: its arrival completes the retrieval.
    if (value.isNull() || &info != m_deviceNetworkInfo.get() || name != MPDeviceNetworkInfo::kNetworkInfoListAttributeName)
        return;
    sendRetrievedNetworkInfo(*m_deviceNetworkInfo);
}

void MPHomeScreenViewController::sendRetrievedNetworkInfo(MPDeviceNetworkInfo& info)
{
    // Without a provider the scheme keeps its defaults, no type and availability 0, and the event
    // goes out with no action.
    MPNetworkScheme scheme;
    if (const auto& provider = MPHomeScreenSeams::networkSchemeProvider())
        scheme = provider(info);
    std::optional<std::string> action;
    // Tested first because it overrides the record's type: type 2 with availability 3 is reported
    // as wireless direct, type 2 with 0 as Wi-Fi. Any other type, such as 0, leaves the action
    // out.
    if (scheme.wirelessDirectAvailability == 3)
        action = home_screen_detail::vocabulary(MPGANText::WirelessDirect);
    else if (scheme.connectionNetworkType == 2u)
        action = home_screen_detail::vocabulary(MPGANText::WiFi2);
    else if (scheme.connectionNetworkType == 1u)
        action = home_screen_detail::vocabulary(MPGANText::Wired);
    MPGANEnvironment::environment().trackEvent(home_screen_detail::vocabulary(MPGANText::PrinterNetwork), action,
        m_networkInfoDevice ? m_networkInfoDevice->modelName() : std::nullopt, 0);
}

// Looks at scheme and host alone; a path or query makes no difference.
bool MPHomeScreenViewController::canHandleURLByItself(const platform::URL& url) const
{
    return url.scheme() == "wexmoor" && url.host() == "DevicesList";
}

bool MPHomeScreenViewController::handleURLByItself(const platform::URL&)
{
    showAvailablePrintersList(this);
    return true;
}

// Asks the screen itself, then the toolbar, then the settings list. The list comes last because
// asking for it may create it.
bool MPHomeScreenViewController::canHandleURL(const platform::URL& url)
{
    if (canHandleURLByItself(url) || toolbarViewController()->canHandleURL(url))
        return true;
    auto settings = std::dynamic_pointer_cast<MPURLHandler>(appSettingsController());
    return settings && settings->canHandleURL(url);
}

// Keeps the same order as canHandleURL(), so the handler that accepted the address is the one that
// gets it. Each is asked again here, so the method can be called on its own; false means that
// nobody took it.
bool MPHomeScreenViewController::handleURL(const platform::URL& url)
{
    if (canHandleURLByItself(url))
        return handleURLByItself(url);
    if (toolbarViewController()->canHandleURL(url))
        return toolbarViewController()->handleURL(url);
    auto settings = std::dynamic_pointer_cast<MPURLHandler>(appSettingsController());
    if (settings && settings->canHandleURL(url))
        return settings->handleURL(url);
    return false;
}
