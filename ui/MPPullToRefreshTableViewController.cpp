/*
 * Reveals and hides a header above a table's first row by moving the table's top content inset,
 * and runs the refresh and search states that go with it. The header and its parts are built on
 * first request, so the switches, the drag handlers and the accessors can call one another in
 * whatever order they are needed. The three scroll callbacks are the input: the start of a drag
 * sets m_dragging, scrolling updates the label and inset, and the lift picks refresh, search or
 * neither. startLoading() hands over to pullToRefreshAction(), and the loading state lasts until
 * stopLoadingAnimated() clears it.
 */
#include "ui/MPPullToRefreshTableViewController.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPullToRefreshTableViewController);

using namespace platform;

namespace mp_pull_to_refresh_detail {

// Left edge of both the arrow and the spinner; they share the spot because startLoading() hides
// the arrow while the spinner turns.
constexpr double kArrowX = 16;
constexpr double kArrowWidth = 27;
constexpr double kArrowHeight = 44;
constexpr double kIndicatorSize = 20;
constexpr double kInsetAnimation = 0.3;
constexpr double kArrowAnimation = 0.25;
constexpr double kSearchBarOffsetAnimation = 0.25;
constexpr double kStopDelay = 0.5;

EdgeInsets topInset(double top) { return { top, 0, 0, 0 }; }

} // namespace mp_pull_to_refresh_detail

MPPullToRefreshTableViewController::MPPullToRefreshTableViewController(TableViewStyle style) : TableViewController(style) { }

MPPullToRefreshTableViewController::~MPPullToRefreshTableViewController()
{
    // stopPullToRefreshAnimation() registers its delayed stop under this same pointer, so a
    // pending one is dropped with the controller.
    RunLoop::main()->cancelPerforms(this);
    // The bar is shared and may outlive the controller. The field is tested directly, since
    // searchBar() would build a bar during destruction.
    if (m_searchBar)
        m_searchBar->setDelegate({});
}

double MPPullToRefreshTableViewController::tableWidth() { return tableView()->frame().size.width; }

// Builds the bar if there is none yet. The height is read afresh on each call, so a change made by
// setSearchBarOffset() also moves the pull distances that open or close the search.
double MPPullToRefreshTableViewController::searchBarHeight() { return searchBar()->bounds().size.height; }

void MPPullToRefreshTableViewController::setInsetTop(double top) { tableView()->setContentInset(mp_pull_to_refresh_detail::topInset(top)); }

void MPPullToRefreshTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // As a subview of the table, the header lives in content coordinates: a negative y puts it
    // above the first row and it scrolls along with the rows.
    tableView()->addSubview(pullHeaderView());
}

// Builds the header for the switches as they stand at the first call; later changes are made by
// the two setters. The frame's y is minus its height, so its bottom edge meets the content at 0:
// with both functions on and a 44-point bar it is y -96, height 96. With both off the frame stays
// empty.
std::shared_ptr<View> MPPullToRefreshTableViewController::pullHeaderView()
{
    if (!m_pullHeader) {
        m_pullHeader = makeView<View>();
        m_pullHeader->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_pullHeader->setClipsToBounds(true);
        const double w = tableWidth();
        const double r = kRefreshHeaderHeight;
        if (m_refreshEnabled && m_searchEnabled) {
            const double s = searchBarHeight();
            m_pullHeader->setFrame({ 0, -(r + s), w, r + s });
        } else if (m_refreshEnabled) {
            m_pullHeader->setFrame({ 0, -r, w, r });
        } else if (m_searchEnabled) {
            const double s = searchBarHeight();
            m_pullHeader->setFrame({ 0, -s, w, s });
        }
        if (m_refreshEnabled)
            m_pullHeader->addSubview(refreshHeaderView());
        if (m_searchEnabled) {
            auto bar = searchBar();
            Rect f = bar->frame();
            f.origin.y = m_refreshEnabled ? r : 0;
            bar->setFrame(f);
            m_pullHeader->addSubview(bar);
        }
    }
    return m_pullHeader;
}

// Makes the label, arrow and spinner together with their container, so those three pointers are
// set whenever m_refreshHeader is. The three accessors below rely on this.
std::shared_ptr<View> MPPullToRefreshTableViewController::refreshHeaderView()
{
    if (!m_refreshHeader) {
        const double w = tableWidth();
        const double r = kRefreshHeaderHeight;
        m_refreshHeader = makeView<View>(Rect { 0, 0, w, r });
        m_refreshHeader->setBackgroundColor(Color::clear());
        m_refreshHeader->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_refreshHeader->setClipsToBounds(true);
        m_refreshHeader->setHidden(!m_refreshEnabled);

        m_refreshLabel = makeView<Label>(Rect { 0, 0, w, r });
        m_refreshLabel->setBackgroundColor(Color::clear());
        auto builder = UIViewController_UIAdditions::UIBuilder(*this);
        // A screen without a builder falls back to the theme's font of the same size.
        m_refreshLabel->setFont(builder ? builder->regularCustomFontWithSize(12) : MPCellTheme::regularCustomFontWithSize(12));
        m_refreshLabel->setTextColor(UIDevice_MPExtension::iPadInterface() ? Color(0.6, 0.59, 0.59, 1) : Color::gray());
        m_refreshLabel->setTextAlignment(TextAlignment::Center);
        m_refreshLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_refreshLabel->setText(localized("cPullDownToRefreshEllipsis"));

        // With the right margin flexible and the left one not, the arrow and spinner keep their x
        // when the table gets wider.
        const unsigned pinnedLeft = AutoresizingFlexibleRightMargin | AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin;
        m_refreshArrow = makeView<ImageView>(Image::named("Down"));
        // Centres the arrow vertically: (52 - 44) * 0.5 gives y 4. The spinner below gets (52 -
        // 20) * 0.5 = 16.
        m_refreshArrow->setFrame({ mp_pull_to_refresh_detail::kArrowX, std::floor(r - mp_pull_to_refresh_detail::kArrowHeight) * 0.5,
            mp_pull_to_refresh_detail::kArrowWidth, mp_pull_to_refresh_detail::kArrowHeight });
        m_refreshArrow->setAutoresizingMask(pinnedLeft);

        m_refreshIndicator = MPActivityIndicatorView::create(MPActivityIndicatorView::Small);
        m_refreshIndicator->setFrame({ mp_pull_to_refresh_detail::kArrowX, std::floor((r - mp_pull_to_refresh_detail::kIndicatorSize) * 0.5),
            mp_pull_to_refresh_detail::kIndicatorSize, mp_pull_to_refresh_detail::kIndicatorSize });
        m_refreshIndicator->setAutoresizingMask(pinnedLeft);

        m_refreshHeader->addSubview(m_refreshLabel);
        m_refreshHeader->addSubview(m_refreshArrow);
        m_refreshHeader->addSubview(m_refreshIndicator);
    }
    return m_refreshHeader;
}

std::shared_ptr<Label> MPPullToRefreshTableViewController::refreshLabel()
{
    // Called for its effect: it fills m_refreshLabel on the first use.
    refreshHeaderView();
    return m_refreshLabel;
}

std::shared_ptr<ImageView> MPPullToRefreshTableViewController::refreshArrow()
{
    refreshHeaderView();
    return m_refreshArrow;
}

std::shared_ptr<MPActivityIndicatorView> MPPullToRefreshTableViewController::refreshActivityIndicator()
{
    refreshHeaderView();
    return m_refreshIndicator;
}

std::shared_ptr<MPSearchBar> MPPullToRefreshTableViewController::searchBar()
{
    // A bar handed in through setSearchBar() beforehand is returned as it is, without the sizing
    // below.
    if (!m_searchBar) {
        m_searchBar = MPSearchBar::create();
        m_searchBar->sizeToFit();
        Rect f = m_searchBar->frame();
        // sizeToFit() is kept for the height alone; the width comes from the table and follows it
        // through the flexible mask.
        f.size.width = tableView()->frame().size.width;
        m_searchBar->setFrame(f);
        m_searchBar->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_searchBar->setClipsToBounds(true);
    }
    return m_searchBar;
}

std::shared_ptr<View> MPPullToRefreshTableViewController::tintView()
{
    if (!m_tintView) {
        m_tintView = makeView<View>();
        m_tintView->setBackgroundColor(Color::white(0.5, 0.5));
    }
    return m_tintView;
}

Color MPPullToRefreshTableViewController::textColor() { return refreshLabel()->textColor(); }

void MPPullToRefreshTableViewController::setTextColor(const std::optional<Color>& color)
{
    if (color)
        refreshLabel()->setTextColor(*color);
}

void MPPullToRefreshTableViewController::setPullToRefreshFunctionalityEnabled(bool enabled)
{
    if (enabled == m_refreshEnabled)
        return;
    // The unanimated stop finishes before it returns, so the inset, label and spinner are back at
    // rest before the header is taken out below.
    if (!enabled && m_loading)
        stopLoadingAnimated(false);
    // Set before the two header calls, because either may build its view here and reads this flag
    // while doing so.
    m_refreshEnabled = enabled;
    auto header = refreshHeaderView();
    header->setHidden(!enabled);
    auto pull = pullHeaderView();
    const double w = tableWidth();
    const double r = kRefreshHeaderHeight;
    if (enabled) {
        if (m_searchEnabled) {
            auto bar = searchBar();
            Rect f = bar->frame();
            // The bar moves down to make room for the refresh header above it; in the opposite
            // branch it goes back to 0.
            f.origin.y = r;
            bar->setFrame(f);
            const double s = searchBarHeight();
            pull->setFrame({ 0, -(r + s), w, r + s });
        } else {
            pull->setFrame({ 0, -r, w, r });
        }
        pull->addSubview(header);
    } else {
        header->removeFromSuperview();
        if (m_searchEnabled) {
            auto bar = searchBar();
            Rect f = bar->frame();
            f.origin.y = 0;
            bar->setFrame(f);
            const double s = searchBarHeight();
            pull->setFrame({ 0, -s, w, s });
        } else {
            pull->setFrame({});
        }
    }
}

void MPPullToRefreshTableViewController::setSearchFunctionalityEnabled(bool enabled)
{
    if (enabled == m_searchEnabled)
        return;
    // The flag still has its old value here, so a header built by this call matches the old state,
    // and the branches below bring it to the new one. m_searchEnabled follows at the end.
    auto pull = pullHeaderView();
    auto bar = searchBar();
    const double w = tableWidth();
    const double r = kRefreshHeaderHeight;
    if (enabled) {
        const double s = searchBarHeight();
        Rect f = bar->frame();
        if (m_refreshEnabled) {
            f.origin.y = r;
            bar->setFrame(f);
            pull->setFrame({ 0, -(r + s), w, r + s });
        } else {
            pull->setFrame({ 0, -s, w, s });
            f.origin.y = 0;
            bar->setFrame(f);
        }
        pull->addSubview(bar);
    } else {
        bar->removeFromSuperview();
        // With the refresh header alone the header shrinks back to it, so
        // the release threshold and the loading inset are the refresh header's.
        pull->setFrame(m_refreshEnabled ? Rect { 0, -r, w, r } : Rect {});
    }
    m_searchEnabled = enabled;
}

void MPPullToRefreshTableViewController::setEditing(bool editing, bool animated)
{
    TableViewController::setEditing(editing, animated);
    auto tint = tintView();
    if (editing) {
        auto bar = searchBar();
        // The veil becomes a child of the bar, so it takes the bar's bounds, not its frame, whose
        // y may be 52.
        tint->setFrame(bar->bounds());
        bar->addSubview(tint);
    } else {
        tint->removeFromSuperview();
    }
}

void MPPullToRefreshTableViewController::pullToRefreshAction()
{
    // Nothing here ends the loading state, so with this base version the spinner keeps turning
    // until a stop method is called.
    std::fprintf(stderr, "MPPullToRefreshTableViewController: a subclass that turns pull-to-refresh on must override pullToRefreshAction\n");
}

void MPPullToRefreshTableViewController::stopPullToRefreshAnimation()
{
    if (!m_loading)
        return;
    // The weak pointer keeps the waiting block from prolonging the controller's life.
    std::weak_ptr<MPPullToRefreshTableViewController> weak = std::static_pointer_cast<MPPullToRefreshTableViewController>(selfRef());
    RunLoop::main()->performAfterDelay(mp_pull_to_refresh_detail::kStopDelay, this, [weak] {
        if (auto controller = weak.lock())
            controller->stopLoadingAnimated(true);
    });
}

void MPPullToRefreshTableViewController::startSearching()
{
    if (m_searching)
        return;
    // Set before the bar is shown, so the delegate called from there already sees isSearching() as
    // true.
    m_searching = true;
    showSearchBarAnimated(true);
}

void MPPullToRefreshTableViewController::stopSearchingAnimated(bool animated)
{
    if (!m_searching)
        return;
    m_searching = false;
    hideSearchBarAnimated(animated);
}

// Reveals the bar alone: it is the lowest part of the header, so an inset of its height, say 44,
// with the offset at -44 leaves the refresh header out of sight above. The delegate hears of it
// before anything moves. Without animation the inset changes and the offset is not set here.
void MPPullToRefreshTableViewController::showSearchBarAnimated(bool animated)
{
    if (auto d = delegate())
        d->pullToRefreshControllerWillShowSearchBar(*this);
    const double s = searchBarHeight();
    auto table = tableView();
    if (animated) {
        // The block captures locals by reference and so depends on running before animate()
        // returns.
        View::animate(mp_pull_to_refresh_detail::kInsetAnimation, [&] {
            table->setContentInset(mp_pull_to_refresh_detail::topInset(s));
            table->setContentOffset({ 0, -s });
        });
    } else {
        table->setContentInset(mp_pull_to_refresh_detail::topInset(s));
    }
}

// Leaves m_searching alone, since scrolling also hides the bar in the middle of a search;
// stopSearchingAnimated() is what ends one.
void MPPullToRefreshTableViewController::hideSearchBarAnimated(bool animated)
{
    if (auto d = delegate())
        d->pullToRefreshControllerWillHideSearchBar(*this);
    auto table = tableView();
    table->setContentInset({});
    if (animated)
        View::animate(mp_pull_to_refresh_detail::kInsetAnimation, [&] { table->setContentInset({}); });
}

// Compares with the last change applied, so repeating the same offset does nothing. The header's y
// falls by as much as its height grows, which keeps its bottom edge at 0: +10 turns y -96, height
// 96 into y -106, height 106.
void MPPullToRefreshTableViewController::setSearchBarOffset(float offset, bool animated)
{
    if (std::fabs(offset - m_searchBarOffset) < std::numeric_limits<float>::epsilon())
        return;
    auto bar = searchBar();
    auto pull = pullHeaderView();
    View::animate(animated ? mp_pull_to_refresh_detail::kSearchBarOffsetAnimation : 0, [&] {
        Rect b = bar->frame();
        b.size.height += offset;
        bar->setFrame(b);
        Rect p = pull->frame();
        p.size.height += offset;
        p.origin.y -= offset;
        pull->setFrame(p);
    });
    m_searchBarOffset = offset;
}

void MPPullToRefreshTableViewController::startLoading()
{
    if (m_loading)
        return;
    // Set ahead of the rest, so a second call, even from inside pullToRefreshAction(), returns at
    // the guard.
    m_loading = true;
    auto table = tableView();
    // The whole header is held open, search bar included: 96 with both functions on, 52 with
    // refresh alone.
    const double height = pullHeaderView()->frame().size.height;
    View::animate(mp_pull_to_refresh_detail::kInsetAnimation, [&] {
        table->setContentInset(mp_pull_to_refresh_detail::topInset(height));
        refreshLabel()->setText(localized("cLoadingEllipsis"));
        refreshArrow()->setHidden(true);
        refreshActivityIndicator()->startAnimating();
    });
    // Comes last, so an override that finishes at once finds the loading state complete and can
    // stop it.
    pullToRefreshAction();
}

void MPPullToRefreshTableViewController::stopLoadingAnimated(bool animated)
{
    if (!m_loading)
        return;
    m_loading = false;
    EdgeInsets target;
    // With search on, the list settles under the bar instead of closing fully, for example from an
    // inset of 96 to 44. That counts as searching, so the flag is set directly, without the
    // delegate call startSearching() would make.
    if (m_searchEnabled) {
        target = mp_pull_to_refresh_detail::topInset(searchBarHeight());
        m_searching = true;
    }
    auto table = tableView();
    auto arrow = refreshArrow();
    auto changes = [&] {
        table->setContentInset(target);
        arrow->setTransform(AffineTransform::identity());
    };
    if (animated) {
        std::weak_ptr<MPPullToRefreshTableViewController> weak = std::static_pointer_cast<MPPullToRefreshTableViewController>(selfRef());
        // The loading text and spinner stay until the slide has ended. The completion may run
        // late, so it holds the controller weakly, unlike the changes block.
        View::animate(mp_pull_to_refresh_detail::kInsetAnimation, changes, [weak](bool) {
            if (auto controller = weak.lock())
                controller->stopLoadingComplete();
        });
    } else {
        changes();
        stopLoadingComplete();
    }
}

void MPPullToRefreshTableViewController::stopLoadingComplete()
{
    refreshLabel()->setText(localized("cPullDownToRefreshEllipsis"));
    refreshArrow()->setHidden(false);
    refreshActivityIndicator()->stopAnimating();
}

void MPPullToRefreshTableViewController::scrollViewWillBeginDragging(ScrollView& scrollView)
{
    // With both functions off, or scrolling disabled, the three drag handlers leave everything
    // alone.
    if (!anyFunctionOn() || !scrollView.isScrollEnabled())
        return;
    if (!m_loading)
        m_dragging = true;
}

// Two independent steps: an open search first adjusts the inset, then either the loading inset or
// the pull label is updated. Both make the inset follow the content, so at y -20 it becomes 20 and
// the header slides away with the rows.
void MPPullToRefreshTableViewController::scrollViewDidScroll(ScrollView& scrollView)
{
    if (!anyFunctionOn() || !scrollView.isScrollEnabled())
        return;
    const double y = scrollView.contentOffset().y;
    if (m_searching) {
        const bool empty = searchBar()->searchTextField()->text().empty();
        if (y > 0 && empty)
            hideSearchBarAnimated(false);
        else if (y > 0)
            // Scrolled into the results: the bar is out of sight and the
            // inset must not turn negative, or the top rows could not be
            // scrolled back to.
            scrollView.setContentInset({});
        else if (y >= -searchBarHeight())
            scrollView.setContentInset(mp_pull_to_refresh_detail::topInset(-y));
    }
    if (m_loading) {
        if (y > 0) {
            hideSearchBarAnimated(false);
            return;
        }
        // Pulled further than 52 points, the list keeps the inset it has.
        if (y >= -kRefreshHeaderHeight)
            scrollView.setContentInset(mp_pull_to_refresh_detail::topInset(-y));
    } else if (m_dragging && y < 0 && m_refreshEnabled) {
        // Measured against the whole header, so with both functions on the label turns just beyond
        // 96 points, not 52.
        const bool release = y < -pullHeaderView()->frame().size.height;
        auto label = refreshLabel();
        auto arrow = refreshArrow();
        View::animate(mp_pull_to_refresh_detail::kArrowAnimation, [&] {
            if (release) {
                label->setText(localized("cReleaseToRefreshEllipsis"));
                arrow->setTransform(AffineTransform::rotation(std::numbers::pi));
            } else {
                label->setText(localized("cPullDownToRefreshEllipsis"));
                arrow->setTransform(AffineTransform::rotation(2 * std::numbers::pi));
            }
        });
    }
}

// Tries the outcomes from the longest pull down: refresh, then settling an already open search,
// then opening one. The order matters, as a pull long enough to refresh also passes the bar's
// height.
void MPPullToRefreshTableViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool)
{
    if (!anyFunctionOn() || !scrollView.isScrollEnabled() || m_loading)
        return;
    m_dragging = false;
    const double y = scrollView.contentOffset().y;
    if (y <= -pullHeaderView()->frame().size.height && m_refreshEnabled) {
        startLoading();
        return;
    }
    if (m_searching && searchBar()->searchTextField()->text().empty()) {
        // Half the bar decides: with 44 points, lifting at -20 closes the search and at -30 opens
        // the bar fully again.
        if (y >= -(searchBarHeight() * 0.5)) {
            (void)searchBar()->searchTextField()->resignFirstResponder();
            stopSearchingAnimated(true);
        } else {
            showSearchBarAnimated(true);
        }
        return;
    }
    // Reached when no search is open or its field holds text; in the latter case startSearching()
    // returns at its guard.
    if (y <= -searchBarHeight() && m_searchEnabled)
        startSearching();
}
