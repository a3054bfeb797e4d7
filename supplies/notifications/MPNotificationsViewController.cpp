/*
 * Stacks two child lists in one scroll view, each at the height it asks for, banners first. The
 * constructor makes the children, loadView the containers, and viewDidLoad joins them; layoutAreas
 * then runs after loading, on layout passes, on a new state list and when the banner list reports
 * a change. The placeholder flag and the stored height carry the choice between list and
 * placeholder from one pass to the next. Taps and closed banners go up to a weakly held delegate,
 * and an open detail flow is held here until it reports its end.
 */
#include "supplies/notifications/MPNotificationsViewController.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

PLATFORM_DEFINE_CLASS(MPNotificationsViewController);

namespace notifications_screen_detail {

std::string localized(const std::string& key) { return platform::Bundle::mainBundle()->localizedString(key, key); }

void trackScreenView(const std::string& screen)
{
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        MPGANEnvironment::environment().trackScreenView(screen);
}

} // namespace notifications_screen_detail

MPNotificationsViewController::MPNotificationsViewController(std::vector<MPBannerInfo> banners, StateList statusInfo)
    : m_bannerList(std::make_shared<MPBannerListViewController>(std::move(banners)))
    , m_list(std::make_shared<MPNotificationsListViewController>(std::move(statusInfo)))
{
    setTitle(notifications_screen_detail::localized("cNotifications"));
}

void MPNotificationsViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::whiteColor());
    m_scrollView = platform::makeView<platform::ScrollView>(root->bounds());
    // The root's 320 by 480 is a starting size; the flexible mask makes the scroll view follow
    // when the root is resized.
    m_scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(m_scrollView);
    m_bannersContainer = platform::makeView<platform::View>();
    m_notificationsContainer = platform::makeView<platform::View>();
    m_placeholder = platform::makeView<platform::Label>();
    m_placeholder->setTextAlignment(platform::TextAlignment::Center);
    m_placeholder->setNumberOfLines(0);
    // The label is converted explicitly because the braced list needs a single element type. Being
    // added last, it lies above the two containers.
    for (const auto& part : { m_bannersContainer, m_notificationsContainer, platform::ViewRef(m_placeholder) })
        m_scrollView->addSubview(part);
    setView(root);
}

void MPNotificationsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto* navigation = navigationController();
    if (!navigation)
        return;
    platform::NavigationBar& bar = navigation->navigationBar();
    // The first appearance under a navigation controller records and returns; later ones restore.
    // Recording again on a return would take over whatever look the page on top had left in the
    // bar.
    if (!m_barLook) {
        m_barLook = BarLook { bar.titleFont(), bar.titleColor(), bar.backgroundImage(), bar.barTintColor(), bar.isTranslucent() };
        return;
    }
    bar.setTitleFont(m_barLook->titleFont);
    bar.setTitleColor(m_barLook->titleColor);
    bar.setBackgroundImage(m_barLook->background);
    bar.setBarTintColor(m_barLook->tint);
    bar.setTranslucent(m_barLook->translucent);
}

void MPNotificationsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    namespace detail = notifications_screen_detail;
    // The button belongs to this controller's own navigation item, so a strong capture would keep
    // the screen alive through itself.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        detail::localized("cClose"), platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<MPNotificationsViewController>(weakSelf.lock()))
                self->dismiss();
        }));

    // shared_from_this needs a shared_ptr that already owns the screen, so this wiring cannot move
    // into the constructor.
    auto self = std::static_pointer_cast<MPNotificationsViewController>(shared_from_this());
    m_bannerList->setDelegate(std::weak_ptr<IMPBannerListViewControllerDelegate>(self));
    // The order is the usual one for child controllers: add the child, add its view, then tell it
    // that it has moved. The states' list below goes through the same steps.
    addChildViewController(m_bannerList);
    m_bannersContainer->addSubview(m_bannerList->view());
    m_bannerList->didMoveToParentViewController(this);

    m_list->setDelegate(std::weak_ptr<IMPNotificationsListViewControllerDelegate>(self));
    addChildViewController(m_list);
    m_notificationsContainer->addSubview(m_list->view());
    m_list->didMoveToParentViewController(this);

    detail::trackScreenView("/notifications");

    m_placeholder->setText(detail::localized("cNoNotifications"));
    // Built without states: the placeholder takes their area.
    m_list->view()->setHidden(m_list->statusInfo().empty());
    // An update that arrived before loading has already replaced the list's states, so the choice
    // rests on what the list holds now.
    m_showsPlaceholder = m_list->statusInfo().empty();
    // layoutAreas leaves the height alone while the placeholder shows, so the 88 has to be set
    // here. The 0 is a starting value that the call below replaces with the measured height.
    m_notificationsHeight = m_showsPlaceholder ? kNoNotificationsHeight : 0;
    layoutAreas();
}

void MPNotificationsViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    layoutAreas();
}

void MPNotificationsViewController::layoutAreas()
{
    // view() loads the view on demand, so asking it for the width without this check could start
    // loading from a layout request.
    if (!isViewLoaded())
        return;
    const double width = view()->bounds().size.width;
    // Each table measures its rows at its own width. A container is sized
    // before its table: the table follows its container's changes.
    m_bannerList->view()->setFrame({ 0, 0, width, m_bannerList->view()->frame().size.height });
    // The frame set above carries the new width with the old height, because the rows must be
    // measured at the new width before their height is known.
    const double y = m_bannerList->preferredListSize().height;
    m_bannersContainer->setFrame({ 0, 0, width, y });
    m_bannerList->view()->setFrame({ 0, 0, width, y });
    const double listTop = y;
    m_list->view()->setFrame({ 0, 0, width, m_list->view()->frame().size.height });
    // A list hidden by an empty update takes no room. While the placeholder shows, the list is
    // hidden too, but the stored 88 stays.
    if (!m_showsPlaceholder)
        m_notificationsHeight = m_list->view()->isHidden() ? 0 : m_list->preferredListSize().height;
    // With banners 200 high and rows of 44 and 60, this container starts at 200 and is 104 high,
    // and the scrollable content ends at 304.
    m_notificationsContainer->setFrame({ 0, listTop, width, m_notificationsHeight });
    m_list->view()->setFrame({ 0, 0, width, m_notificationsHeight });
    m_placeholder->setHidden(!m_showsPlaceholder);
    // A margin of 16 on each side; a view narrower than 32 gives width 0, not a negative one. The
    // frame is set even when the label is hidden, and the content size does not count it then.
    m_placeholder->setFrame({ 16, listTop, std::max(0.0, width - 32), kNoNotificationsHeight });
    m_scrollView->setContentSize({ width, listTop + m_notificationsHeight });
}

void MPNotificationsViewController::bannerListControllerDidCloseBanner(MPBannerListViewController&, const MPBannerInfo& banner)
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationsControllerDidCloseBanner(*this, banner);
}

void MPNotificationsViewController::bannerListControllerUpdated(MPBannerListViewController&)
{
    // The states start where the banners end, so a change in the banner list moves them as well.
    layoutAreas();
}

void MPNotificationsViewController::updateWithStatusInfo(StateList statusInfo)
{
    // Read before the vector is moved from, since its content cannot be relied on afterwards.
    const bool empty = statusInfo.empty();
    m_list->updateWithStatusInfo(std::move(statusInfo));
    // An unloaded screen needs no more: viewDidLoad takes its choice from the states the list now
    // holds.
    if (!isViewLoaded())
        return;
    m_list->view()->setHidden(empty);
    // A later update gives the area the list's own height, 0 when empty.
    m_showsPlaceholder = false;
    layoutAreas();
}

// The value is stored for flows opened later and handed at once to the one that is open. The ink
// subscription setter below works the same way.
void MPNotificationsViewController::updateWithOnlineHelpAvailabilityState(bool available)
{
    m_onlineHelpAvailability = available;
    if (m_detailFlow)
        m_detailFlow->onlineHelpAvailability = available;
}

void MPNotificationsViewController::updateWithInkSubscriptionAvailabilityState(bool available)
{
    m_inkSubscriptionAvailability = available;
    if (m_detailFlow)
        m_detailFlow->inkSubscriptionAvailability = available;
}

void MPNotificationsViewController::dismiss()
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationsControllerWantsToDismiss(*this);
}

void MPNotificationsViewController::notificationsListControllerWantsToShowDetailAlertInfo(MPNotificationsListViewController&,
    const std::shared_ptr<MPDeviceStateInfo>& info)
{
    // Only an alert has details; a plain state opens nothing but still
    // counts as opened.
    auto alert = std::dynamic_pointer_cast<IMPDeviceAlertInfo>(info);
    auto* navigation = navigationController();
    auto stack = navigation ? std::static_pointer_cast<platform::NavigationController>(navigation->shared_from_this()) : nullptr;
    // The flow stays null for a plain state and for a screen outside a navigation controller; the
    // rest of the method runs either way.
    auto flow = alert && stack ? MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, stack) : nullptr;
    if (flow) {
        // Both values and the delegate are in place before showAnimated, so the details start with
        // the current state and can report back from the start.
        flow->onlineHelpAvailability = m_onlineHelpAvailability;
        flow->inkSubscriptionAvailability = m_inkSubscriptionAvailability;
        flow->setDelegate(std::weak_ptr<IMPNotificationDetailFlowControllerDelegate>(
            std::static_pointer_cast<MPNotificationsViewController>(shared_from_this())));
        // Stored before showing, so that an end reported during showAnimated clears this pointer;
        // stored afterwards, it would bring back a finished flow.
        m_detailFlow = flow;
        flow->showAnimated(true, nullptr);
    }
    notifications_screen_detail::trackScreenView("/notifications/detail");
    if (auto delegate = m_delegate.lock())
        delegate->notificationsControllerDidKnowledgeWithStatusItem(*this, info);
}

bool MPNotificationsViewController::notificationDetailFlowControllerWantsToDismissImediatelly(MPNotificationDetailFlowController&)
{
    // The delegate is asked while the flow is still held, and the screen gives up its own
    // reference after that.
    dismiss();
    m_detailFlow.reset();
    return true;
}

void MPNotificationsViewController::notificationDetailFlowControllerDidDismiss(MPNotificationDetailFlowController&)
{
    m_detailFlow.reset();
}
