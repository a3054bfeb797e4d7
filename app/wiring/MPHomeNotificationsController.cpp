#include "app/wiring/MPHomeNotificationsController.h"

#include "app/wiring/MPNotificationsListViewController.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

namespace home_notifications_detail {

const std::vector<std::string> kObservedAttributes { "status", "alerts" };

} // namespace home_notifications_detail

std::shared_ptr<MPHomeNotificationsController> MPHomeNotificationsController::create()
{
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
            auto self = weak.lock();
            if (auto delegate = self ? self->m_delegate.lock() : nullptr)
                delegate->deviceNotificationsControllerIssuesResolved(*self);
        },
    });
    return controller;
}

MPHomeNotificationsController::~MPHomeNotificationsController()
{
    leaveObserver();
    if (m_device)
        m_device->removeDelegate(this);
}

std::shared_ptr<platform::View> MPHomeNotificationsController::badgeView()
{
    if (m_badgeView)
        return m_badgeView;
    m_badgeView = platform::makeView<platform::View>(platform::Rect { 0, 0, 80, 20 });
    m_bellButton = platform::Button::withType(platform::ButtonType::Custom);
    m_bellButton->setFrame({ 0, 0, 80, 20 });
    // The home screen sizes the badge to its holder in the bar: the button
    // follows, so taps anywhere on the holder reach it.
    m_bellButton->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
    m_bellButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->showNotifications();
        },
        platform::ControlEventTouchUpInside, "showNotifications:");
    m_badgeView->addSubview(m_bellButton);
    // The bell itself, left of the count; the button above it takes the taps.
    m_bellImageView = platform::makeView<platform::ImageView>(platform::Image::named("icon-notification-bell"));
    m_bellImageView->setFrame({ 0, 4, 24, 24 });
    m_bellImageView->setUserInteractionEnabled(false);
    m_badgeView->insertSubview(m_bellImageView, 0);
    m_numberLabel = platform::makeView<platform::Label>(platform::Rect { 24, 0, 24, 20 });
    m_badgeView->addSubview(m_numberLabel);
    badgeCountChanged(m_notifications.badgeCount());
    return m_badgeView;
}

void MPHomeNotificationsController::badgeCountChanged(int count)
{
    if (!m_numberLabel)
        return;
    m_numberLabel->setText(std::to_string(count));
    m_numberLabel->setHidden(count == 0);
}

void MPHomeNotificationsController::presentHint(const std::optional<MPNotificationHint>& hint)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    platform::ViewControllerRef content;
    if (hint) {
        std::weak_ptr<MPHomeNotificationsController> weak = weak_from_this();
        content = std::make_shared<MPNotificationHintViewController>(*hint, [weak] {
            if (auto self = weak.lock())
                self->m_notifications.hintDidShow();
        });
    }
    delegate->deviceNotificationsControllerWantsToPresentController(*this, content);
}

void MPHomeNotificationsController::leaveObserver()
{
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    m_statusObserver.reset();
}

void MPHomeNotificationsController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device == m_device)
        return;
    leaveObserver();
    if (m_device)
        m_device->removeDelegate(this);
    m_device = device;
    if (m_device)
        m_device->addDelegate(shared_from_this());
    if (m_device)
        m_statusObserver = MPDevicesManager::defaultManager()->statusObserverWithDevice(m_device);
    if (m_statusObserver) {
        m_statusObserver->subscribeDelegate(shared_from_this(), home_notifications_detail::kObservedAttributes);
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
    } else {
        m_notifications.setStateSource(nullptr);
    }
}

void MPHomeNotificationsController::statusObserverDidChangeAttribute(MPStatusObserver&, const std::string&)
{
    m_notifications.statusDidChange();
}

void MPHomeNotificationsController::deviceStateDidChange(MPDevice& device)
{
    if (&device != m_device.get())
        return;
    if (!device.isAvailable() || device.isOnlyWendraActivated())
        m_notifications.deviceBecameUnreachable();
}

void MPHomeNotificationsController::showNotifications()
{
    if (auto open = m_listViewController.lock(); open && open->presentingViewController())
        return;
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!toolbar)
        return;
    // A printer without an address shows its banners only.
    const bool reachable = m_device && !m_device->IPAddresses().empty();
    auto list = std::make_shared<MPNotificationsListViewController>(m_notifications.banners(),
        reachable ? m_notifications.status() : MPDeviceNotificationsController::StateList {});
    std::weak_ptr<MPMainToolbarController> weakToolbar = toolbar;
    list->setOnClose([weakToolbar] {
        if (auto owner = weakToolbar.lock())
            owner->hideModalViewControllerAnimated(true, {});
    });
    auto navigation = std::make_shared<platform::NavigationController>(list);
    m_listViewController = navigation;
    toolbar->showModalController(navigation, true, {});
}
