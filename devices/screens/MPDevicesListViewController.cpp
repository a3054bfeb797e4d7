/*
 * Stacks the printer table above a tool area and divides the screen's height between them. A new
 * row count, reported by the table controller's observer, and a new view height both lead to the
 * same decision: whether the rows fit, and so whether the show-more button is folded away. That
 * decision sets the button's height constraint, from which the tool area's height is then worked
 * out; the table gets what is left. Tapping show more switches to full mode, after which the
 * button stays folded and the table scrolls. Picks, set-up requests and search bar changes are
 * passed on to a weakly held delegate.
 */
#include "devices/screens/MPDevicesListViewController.h"

#include <cmath>
#include <limits>

#include "platform/foundation/Bundle.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPDevicesListViewController);

namespace devices_list_screen_detail {

constexpr double kAnimationDuration = 0.3;
constexpr double kAddNewButtonHeight = 35;
const platform::Color kPhoneToolBackground = platform::Color::white(245 / 255.0);
const platform::Color kButtonBlue = platform::Color::fromRGB255(0, 122, 255);

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

// Compares with a tiny absolute tolerance, so rounding noise in computed heights does not start
// another layout or animation.
bool differs(double a, double b)
{
    return std::fabs(a - b) > std::numeric_limits<float>::epsilon();
}

// The screen's root view: tells the screen when its height changes.
class DevicesListRootView : public platform::View {
public:
    using View::View;
    // Plain back pointer, set in loadView() and cleared by the screen's destructor, because the
    // view may be kept alive by others after the screen is gone.
    MPDevicesListViewController* owner { nullptr };
    void setBounds(const platform::Rect& bounds) override
    {
        // The old height is read before the base call overwrites it, and the owner is told after
        // it, because the owner reads the new bounds. Changes of width or origin alone are not
        // reported.
        const double old = this->bounds().height();
        View::setBounds(bounds);
        if (owner && differs(old, bounds.height()))
            owner->viewHeightDidChange();
    }
};

} // namespace devices_list_screen_detail

std::shared_ptr<MPDevicesListViewController> MPDevicesListViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    // The manager is kept for viewDidLoad(), which hands it to the table controller, so it has to
    // be in place before the view loads.
    auto screen = std::make_shared<MPDevicesListViewController>();
    screen->m_manager = std::move(manager);
    return screen;
}

MPDevicesListViewController::MPDevicesListViewController()
{
    setNibName("MPDevicesListViewController");
}

// Cuts the ways back into this object from things that may outlive it: the root view and the table
// controller. viewIfLoaded() is used so that destroying a screen that was never shown does not
// build its view.
MPDevicesListViewController::~MPDevicesListViewController()
{
    if (auto* root = dynamic_cast<devices_list_screen_detail::DevicesListRootView*>(viewIfLoaded().get()))
        root->owner = nullptr;
    if (m_tableViewController)
        m_tableViewController->setNumberOfRowsObserver({});
}

void MPDevicesListViewController::loadView()
{
    using namespace devices_list_screen_detail;
    auto root = platform::makeView<DevicesListRootView>();
    // Set before the table controller exists; a height change that comes this early is dropped by
    // viewHeightDidChange().
    root->owner = this;
    root->setBackgroundColor(platform::Color::clear());
    m_devicesListView = platform::makeView<platform::View>();
    m_toolView = platform::makeView<platform::View>();
    m_showMoreButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_addNewButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    for (const auto& button : { m_showMoreButton, m_addNewButton }) {
        button->setTitleColor(kButtonBlue, platform::ControlStateNormal);
        button->setTitleColor(platform::Color::lightGray(), platform::ControlStateHighlighted);
        // The constraints below place these views. Constraints derived from autoresizing masks
        // would conflict with them.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_toolView->addSubview(button);
    }
    for (const auto& view : { m_devicesListView, m_toolView }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const std::map<std::string, platform::ViewRef> views { { "list", m_devicesListView }, { "tools", m_toolView },
        { "more", m_showMoreButton }, { "add", m_addNewButton } };
    const std::map<std::string, double> metrics { { "addHeight", kAddNewButtonHeight } };
    // The list and the tools fill the width and touch without a gap, so setting the tool area's
    // height alone also decides the list's height.
    for (const char* format : { "H:|[list]|", "H:|[tools]|", "V:|[list][tools]|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    // The add button wants 35 points at priority 750, below required, so it can give way when the
    // tool area is tight. The flexible gap takes any surplus: a tool area of 175 with the upper
    // button folded leaves 140 below the add button.
    for (const char* format : { "H:|[more]|", "H:|[add]|", "V:|[more][add(addHeight@750)]-(>=0)-|" })
        m_toolView->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    // Starting values only: the least tool area and a folded show-more button.
    // calculateToolViewHeight() reads a button height above zero as "button shown", so this
    // constant is state as well as layout.
    m_heightOfToolView = platform::LayoutConstraint::make(m_toolView, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, kMinimumToolViewHeight);
    m_heightOfShowMoreButton = platform::LayoutConstraint::make(m_showMoreButton, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, 0);
    m_toolView->addConstraint(m_heightOfToolView);
    m_showMoreButton->addConstraint(m_heightOfShowMoreButton);
    // Folded to no height it is hidden too: no control of no size lingers.
    m_showMoreButton->setHidden(true);
    setView(root);
}

// Creates the table controller, puts it into the list area and wires the buttons. Needs the views
// and constraints from loadView(), and a screen owned by a shared_ptr, since it calls
// shared_from_this().
void MPDevicesListViewController::viewDidLoad()
{
    using namespace devices_list_screen_detail;
    platform::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MPDevicesListViewController>(shared_from_this());
    m_tableViewController = MPDeviceListTableViewController::create(m_manager);
    m_tableViewController->setDelegate(std::static_pointer_cast<MPDeviceListTableViewControllerDelegate>(self));
    // The screen owns the table controller and the buttons, which own these callbacks. A strong
    // reference in them would form a cycle and keep the screen alive for good.
    std::weak_ptr<MPDevicesListViewController> weak = self;
    m_tableViewController->setNumberOfRowsObserver([weak](unsigned old, unsigned now) {
        if (auto screen = weak.lock(); screen && old != now)
            screen->updateShowMoreButtonStateWithNumberOfRows(now);
    });
    // Containment goes in this order: the child is added, its view is placed, then the child is
    // told that the move is complete.
    addChildViewController(m_tableViewController);
    auto table = m_tableViewController->view();
    table->setFrame(m_devicesListView->bounds());
    table->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_devicesListView->addSubview(table);
    m_tableViewController->didMoveToParentViewController(this);

    m_showMoreButton->setTitle(localized("cShowMoreEllipsis"), platform::ControlStateNormal);
    m_addNewButton->setTitle(localized("cSetupAndAddNewPrinter"), platform::ControlStateNormal);
    m_showMoreButton->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->tapShowMoreButton(); }, platform::ControlEventTouchUpInside);
    m_addNewButton->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->tapAddNewButton(); }, platform::ControlEventTouchUpInside);

    // The observer speaks up on changes, so rows that are already there need this first pass.
    updateShowMoreButtonStateWithNumberOfRows(m_tableViewController->numberOfRows());
    if (!MPCellTheme::isPad())
        m_toolView->setBackgroundColor(kPhoneToolBackground);
}

// Folds the button first, which recalculates the layout, then enters full mode. Folding leaves
// scrolling as it was, and showing the button had switched it off, so it is switched on here for
// the rows that do not fit.
void MPDevicesListViewController::tapShowMoreButton()
{
    hideShowMoreButton(true);
    m_fullMode = true;
    m_tableViewController->tableView()->setScrollEnabled(true);
}

void MPDevicesListViewController::tapAddNewButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->devicesListViewControllerRequestsToSetupAPrinter(*this);
}

// Returns the height the tool area should have. With the button shown, the list gets as many whole
// rows as fit above 65 points and the tools take the rest: height 400 and rows of 75 give
// floor(335 / 75) = 4 rows and 400 − 300 = 100. With it folded, the tools get what all rows and
// the search bar leave, but at least 35: three rows give 400 − 225 = 175.
double MPDevicesListViewController::calculateToolViewHeight()
{
    const double H = view()->bounds().height();
    const double R = m_tableViewController->rowHeight();
    if (m_heightOfShowMoreButton->constant() > 0) {
        // A row height of zero would divide by zero, and a view lower than 65 points would give a
        // negative count; both end as no rows, so the tools get the full height.
        double rows = R > 0 ? std::floor((H - kCompactToolViewHeight) / R) : 0;
        if (rows < 0)
            rows = 0;
        return H - R * rows;
    }
    const double N = m_tableViewController->tableView()->numberOfRowsInSection(0);
    const double height = H - N * R - m_searchBarHeight;
    return height > kMinimumToolViewHeight ? height : kMinimumToolViewHeight;
}

// Shows the button when the rows need more than the list would get. Five rows of 75 at height 400
// with the button folded: the tools need at least 35, 365 is less than 375, so it shows. Back at
// three rows, the shown button gives tools of 100, and 300 covers 225, so it folds again.
void MPDevicesListViewController::updateShowMoreButtonStateWithNumberOfRows(unsigned rows)
{
    // Once the user has asked for the full list the button must not come back, so a new count only
    // resizes the tool area.
    if (m_fullMode) {
        recalculateLayout();
        return;
    }
    const double H = view()->bounds().height();
    const double R = m_tableViewController->rowHeight();
    hideShowMoreButton(H - calculateToolViewHeight() >= R * rows);
}

void MPDevicesListViewController::hideShowMoreButton(bool hide)
{
    const double target = hide ? 0 : kShowMoreButtonHeight;
    m_showMoreButton->setHidden(hide);
    // Scrolling is switched off only when the button really goes from folded to shown, not on
    // repeated calls.
    if (devices_list_screen_detail::differs(m_heightOfShowMoreButton->constant(), target)) {
        m_heightOfShowMoreButton->setConstant(target);
        if (!hide)
            m_tableViewController->tableView()->setScrollEnabled(false);
    }
    // Runs even if the button kept its state, since the row count or view height may have changed.
    // It has to follow setConstant(), because the calculation branches on that constant.
    recalculateLayout();
}

// Moves the tool area to its calculated height. An unchanged height returns early, so no idle
// animation is started.
void MPDevicesListViewController::recalculateLayout()
{
    const double height = calculateToolViewHeight();
    if (!devices_list_screen_detail::differs(m_heightOfToolView->constant(), height))
        return;
    m_heightOfToolView->setConstant(height);
    auto root = view();
    // Called from within a change of the root's bounds: marking the view is enough here, and the
    // running layout does the placing.
    if (m_resizing) {
        root->setNeedsLayout();
        return;
    }
    root->updateConstraintsIfNeeded();
    // The new constant is already set; laying out inside the block is what makes the frames move
    // over 0.3 seconds. The block holds the root itself, not the screen.
    platform::View::animate(devices_list_screen_detail::kAnimationDuration, [root] { root->layoutIfNeeded(); });
}

// Ignores heights that arrive before viewDidLoad() has made the table controller, and calls that
// re-enter while one is being handled. While the flag is set, recalculateLayout() does not
// animate.
void MPDevicesListViewController::viewHeightDidChange()
{
    if (!m_tableViewController || m_resizing)
        return;
    m_resizing = true;
    updateShowMoreButtonStateWithNumberOfRows(m_tableViewController->numberOfRows());
    m_resizing = false;
}

void MPDevicesListViewController::deviceListTableViewControllerDidFinish(MPDeviceListTableViewController&)
{
    if (auto delegate = m_delegate.lock())
        delegate->devicesListViewControllerToFinish(*this);
}

// Remembers the bar's height, or zero without a bar, before the delegate hears of it.
// calculateToolViewHeight() subtracts it in the folded case the next time it runs.
void MPDevicesListViewController::pullToRefreshControllerWillShowSearchBar(MPPullToRefreshTableViewController& list)
{
    auto bar = list.searchBar();
    m_searchBarHeight = bar ? bar->bounds().height() : 0;
    if (auto delegate = m_delegate.lock())
        delegate->devicesListViewControllerWillShowSearchBar(*this);
}

void MPDevicesListViewController::pullToRefreshControllerWillHideSearchBar(MPPullToRefreshTableViewController&)
{
    m_searchBarHeight = 0;
    if (auto delegate = m_delegate.lock())
        delegate->devicesListViewControllerWillHideSearchBar(*this);
}
