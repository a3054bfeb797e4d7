/*
 * Ties one printer at a time to the home screen's bell, first-time hint and notifications list.
 * setDevice swaps the printer, and followObserver makes that printer's status observer both the
 * trigger and the state source of m_notifications. Count and hint come back through the listener
 * set in create, while an open list is fed directly through the weak m_screen. The lambdas handed
 * out here hold the controller weakly, so a late call after its end does nothing. followObserver
 * overwrites m_statusObserver without unsubscribing, so leaveObserver has to run before it.
 */
#include "app/wiring/MPHomeNotificationsController.h"

#include <algorithm>
#include <utility>

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "supplies/MPNotificationBannerController.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

namespace home_notifications_detail {

// Both names lead to the same handler, which ignores the name and rereads the whole list.
const std::vector<std::string> kObservedAttributes { "status", "alerts" };

} // namespace home_notifications_detail

std::shared_ptr<MPHomeNotificationsController> MPHomeNotificationsController::create()
{
    // The constructor is private, so make_shared cannot reach it. The listener is set here and not
    // in the constructor because a weak pointer to the controller exists only once a shared_ptr
    // owns it.
    auto controller = std::shared_ptr<MPHomeNotificationsController>(new MPHomeNotificationsController());
    std::weak_ptr<MPHomeNotificationsController> weak = controller;
    controller->m_notifications.setListener({
        [weak](int count) {
            if (auto self = weak.lock())
                self->badgeCountChanged(count);
        },
        [weak](const std::optional<MPNotificationHint>& hint) {
            if (auto self = weak.lock())
                self->presentHint(hint);
        },
        [weak]() {
            // self stays locked for the whole call, so the reference handed to the delegate
            // remains valid even if the last outside owner lets go meanwhile.
            auto self = weak.lock();
            if (auto delegate = self ? self->m_delegate.lock() : nullptr)
                delegate->deviceNotificationsControllerIssuesResolved(*self);
        },
    });
    return controller;
}

MPHomeNotificationsController::~MPHomeNotificationsController()
{
    // The registrations are undone by token or by raw this, since shared_from_this no longer works
    // once destruction has begun.
    if (m_addressObservation)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_addressObservation);
    leaveObserver();
    if (m_device)
        m_device->removeDelegate(this);
}

// Builds the bell on first use and returns the same view afterwards. The accessors in the header
// call it first, so that m_badge is set before they read it.
std::shared_ptr<platform::View> MPHomeNotificationsController::badgeView()
{
    if (m_badge)
        return m_badge->view();
    std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
    m_badge = MPDeviceNotificationsBadgeViewController::initWithAction([weak] {
        if (auto self = weak.lock())
            self->showNotifications();
    });
    auto view = m_badge->view();
    // badgeCountChanged drops counts that come before the bell exists, so the current one is
    // replayed here.
    badgeCountChanged(m_notifications.badgeCount());
    return view;
}

void MPHomeNotificationsController::badgeCountChanged(int count)
{
    if (!m_badge)
        return;
    // The badge is red for an error and orange for a warning: it takes the
    // worst severity of the states listed.
    m_badge->setTopSeverity(static_cast<unsigned>(m_notifications.topSeverity()));
    // A negative count would wrap to a huge number in the cast to unsigned: -1 is raised to 0
    // first.
    m_badge->setNumberOfNotifications(static_cast<unsigned>(std::max(count, 0)));
}

// Passes a hint on to the delegate as a ready view controller. The delegate is also called with
// null content, either when there is no hint or when initWithImageType knows no sign for the image
// type (it accepts 0 and 1, and refuses 2).
void MPHomeNotificationsController::presentHint(const std::optional<MPNotificationHint>& hint)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    std::shared_ptr<MPNotificationViewController> content;
    if (hint) {
        content = MPNotificationViewController::initWithImageType(hint->imageType,
            platform::Bundle::mainBundle()->localizedString(hint->messageKey, hint->messageKey));
        if (content)
            content->setDelegate(std::weak_ptr<IMPNotificationViewControllerDelegate>(shared_from_this()));
    }
    delegate->deviceNotificationsControllerWantsToPresentController(*this, content);
}

void MPHomeNotificationsController::notificationViewControllerDidShow(MPNotificationViewController&)
{
    m_notifications.hintDidShow();
}

void MPHomeNotificationsController::notificationViewControllerDidRequireMoreInfo(MPNotificationViewController&)
{
    // The hint is taken away before the list is presented, so the two are not up together.
    if (auto delegate = m_delegate.lock())
        delegate->deviceNotificationsControllerIssuesResolved(*this);
    showNotifications();
}

// May be called with nothing followed. The reset matters as much as the unsubscribing:
// followObserver takes a null m_statusObserver to mean that there is no printer to follow.
void MPHomeNotificationsController::leaveObserver()
{
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    m_statusObserver.reset();
}

void MPHomeNotificationsController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    setDevice(device);
    updateOnlineHelpAvailability();
    updateInkSubscriptionAvailability();
}

bool MPHomeNotificationsController::onlineHelpAvailability() const
{
    std::lock_guard lock(m_availabilityLock);
    return m_onlineHelpAvailability;
}

bool MPHomeNotificationsController::inkSubscriptionAvailability() const
{
    std::lock_guard lock(m_availabilityLock);
    return m_inkSubscriptionAvailability;
}

// Stores the answer and passes it to an open list only when it differs. The flag starts as true,
// so a first answer of true stops at the comparison, while false is stored and forwarded. The lock
// is still held during the screen's update and std::mutex does not recurse, so that update must
// not call this controller's availability getters or setters.
void MPHomeNotificationsController::setOnlineHelpAvailability(bool available)
{
    std::lock_guard lock(m_availabilityLock);
    if (m_onlineHelpAvailability == available)
        return;
    m_onlineHelpAvailability = available;
    if (auto screen = m_screen.lock())
        screen->updateWithOnlineHelpAvailabilityState(available);
}

void MPHomeNotificationsController::setInkSubscriptionAvailability(bool available)
{
    std::lock_guard lock(m_availabilityLock);
    if (m_inkSubscriptionAvailability == available)
        return;
    m_inkSubscriptionAvailability = available;
    // With no list open the value just waits in the flag, and showNotifications hands it over when
    // a list is made.
    if (auto screen = m_screen.lock())
        screen->updateWithInkSubscriptionAvailabilityState(available);
}

void MPHomeNotificationsController::updateOnlineHelpAvailability()
{
    // The manager is kept in a member so that it outlives this call, as the answer comes through a
    // callback. Online help and ink subscription have a manager each, so asking one question does
    // not replace the manager of the other.
    m_onlineHelpManager = MPFeaturesAvailabilityManager::initWithDevice(m_device);
    if (!m_onlineHelpManager)
        return;
    std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
    m_onlineHelpManager->availabilityWithType(MPFeatureTypeShopForSupplies, [weak](bool available, const std::optional<platform::Error>&) {
        if (auto self = weak.lock())
            self->setOnlineHelpAvailability(available);
    });
}

void MPHomeNotificationsController::updateInkSubscriptionAvailability()
{
    m_inkSubscriptionManager = MPFeaturesAvailabilityManager::initWithDevice(m_device);
    if (!m_inkSubscriptionManager)
        return;
    std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
    m_inkSubscriptionManager->availabilityWithType(MPFeatureTypeConsumableSubscription,
        [weak](bool available, const std::optional<platform::Error>&) {
            if (auto self = weak.lock())
                self->setInkSubscriptionAvailability(available);
        });
}

void MPHomeNotificationsController::setDevice(const std::shared_ptr<MPDevice>& device)
{
    // The same printer keeps its subscription, its state source and its opened marks.
    // updateWithDevice still asks the two availability questions again after this return.
    if (device == m_device)
        return;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // exchange empties the member as it takes the token, so no stale token is left for the
    // destructor when the new device is null.
    if (auto token = std::exchange(m_addressObservation, std::nullopt))
        centre.removeObserver(*token);
    leaveObserver();
    // Detach from the old printer while m_device still points to it; after the assignment below it
    // could no longer be reached.
    if (m_device)
        m_device->removeDelegate(this);
    m_device = device;
    if (m_device) {
        m_device->addDelegate(shared_from_this());
        std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
        // Passing the device as the sender limits the observation to this printer's address
        // changes.
        m_addressObservation = centre.addObserver(kMPDeviceIPAddressesDidChangeNotification, m_device.get(), [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->deviceAddressesDidChange();
        });
    }
    // No opened mark passes from one printer to another.
    m_notifications.setStateSource(nullptr);
    // Must come after the source is cleared, because it installs the new printer's source. With a
    // null device it returns early and the source stays empty.
    followObserver();
}

void MPHomeNotificationsController::followObserver()
{
    if (m_device)
        m_statusObserver = MPDevicesManager::defaultManager()->statusObserverWithDevice(m_device);
    if (!m_statusObserver)
        return;
    m_statusObserver->subscribeDelegate(shared_from_this(), home_notifications_detail::kObservedAttributes);
    // The source holds the observer weakly, so it does not prolong the observer's life after
    // leaveObserver. Once the observer is gone the source yields an empty list. It is bound to
    // this one observer, which is why each new follow installs a new source.
    std::weak_ptr<MPStatusObserver> observer = m_statusObserver;
    m_notifications.setStateSource([observer] {
        auto current = observer.lock();
        return current ? current->statesListForUI() : MPDeviceNotificationsController::StateList {};
    });
    // What the printer already reported counts now (the bell's count, the
    // first-time hint), not only after the next answer, which a busy
    // printer or a restarted observation can keep for seconds.
    if (!m_statusObserver->statesListForUI().empty())
        m_notifications.statusDidChange();
}

void MPHomeNotificationsController::deviceAddressesDidChange()
{
    if (!m_device)
        return;
    if (m_device->IPAddresses().empty()) {
        leaveObserver();
        if (auto screen = m_screen.lock())
            screen->updateWithStatusInfo({});
        return;
    }
    // Never subscribed twice to one observer; the states come from the
    // observer followed now, which may be a new one.
    leaveObserver();
    followObserver();
}

void MPHomeNotificationsController::statusObserverDidChangeAttribute(MPStatusObserver&, const std::string&)
{
    // m_notifications takes in the new states first, since shownStates reads them back from it for
    // the open screen.
    m_notifications.statusDidChange();
    if (auto screen = m_screen.lock())
        screen->updateWithStatusInfo(shownStates());
}

MPDeviceNotificationsController::StateList MPHomeNotificationsController::shownStates() const
{
    // A printer without an address shows its banners only.
    const bool reachable = m_device && !m_device->IPAddresses().empty();
    return reachable ? m_notifications.status() : MPDeviceNotificationsController::StateList {};
}

void MPHomeNotificationsController::deviceStateDidChange(MPDevice& device)
{
    // A change reported by a printer other than the followed one must not clear this one's count.
    if (&device != m_device.get())
        return;
    if (!device.isAvailable() || device.isOnlyWendraActivated())
        m_notifications.deviceBecameUnreachable();
}

void MPHomeNotificationsController::showNotifications()
{
    // The weak pointer alone is not enough: a navigation already dismissed may still be alive, so
    // it also has to have a presenter to count as open.
    if (auto open = m_listViewController.lock(); open && open->presentingViewController())
        return;
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!toolbar)
        return;
    // The list starts with a snapshot of banners and states; later states reach it through
    // m_screen.
    auto screen = std::make_shared<MPNotificationsViewController>(m_notifications.banners(), shownStates());
    screen->setDelegate(std::weak_ptr<IMPNotificationsViewControllerDelegate>(shared_from_this()));
    auto navigation = std::make_shared<MPNavigationController>(screen);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    m_listViewController = navigation;
    m_screen = screen;
    // The setters forward changes only, so an answer that came before this screen existed has to
    // be handed over here.
    screen->updateWithInkSubscriptionAvailabilityState(inkSubscriptionAvailability());
    screen->updateWithOnlineHelpAvailabilityState(onlineHelpAvailability());
    toolbar->showModalController(navigation, true, {});
    // Every state the printer reports, shown or not (one without an address).
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        for (const auto& state : m_notifications.status())
            MPGANEnvironment::environment().trackEvent(std::string("Printer"), std::string("Printers-status"), state->name(), 0);
}

void MPHomeNotificationsController::notificationsControllerWantsToDismiss(MPNotificationsViewController&)
{
    if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->hideModalViewControllerAnimated(true, {});
}

void MPHomeNotificationsController::notificationsControllerDidKnowledgeWithStatusItem(MPNotificationsViewController&,
    const std::shared_ptr<MPDeviceStateInfo>& item)
{
    // A null item is ignored, as the call below needs an object to refer to.
    if (item)
        m_notifications.didKnowledgeWithStatusItem(*item);
}

void MPHomeNotificationsController::notificationsControllerDidCloseBanner(MPNotificationsViewController&, const MPBannerInfo& banner)
{
    m_notifications.removeBannerInfo(banner);
    MPNotificationBannerController::learnedBannerType(banner.kind);
}
