#pragma once
// The base of the list screens that refresh when the list is pulled down
// and that hide a search bar above their first row. Above the content sits
// the pull header: the refresh header (arrow, status text, spinner) on top
// of the search bar, each present while its function is on. How far the
// list is pulled when the finger lifts decides: beyond the whole header a
// refresh starts, beyond the search bar's height the search bar opens,
// shorter springs back. Subclasses refresh (`pullToRefreshAction`, then
// `stopPullToRefreshAnimation`) and search; this class drives the header,
// the table's content inset and the flags. Lives on the main thread.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPSearchBar.h"

class MPPullToRefreshTableViewController;

// Both optional.
class IMPPullToRefreshTableViewControllerDelegate {
public:
    virtual ~IMPPullToRefreshTableViewControllerDelegate() = default;
    virtual void pullToRefreshControllerWillShowSearchBar(MPPullToRefreshTableViewController&) { }
    virtual void pullToRefreshControllerWillHideSearchBar(MPPullToRefreshTableViewController&) { }
};

class MPPullToRefreshTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPPullToRefreshTableViewController, platform::TableViewController)
public:
    inline static constexpr double kRefreshHeaderHeight = 52;

    explicit MPPullToRefreshTableViewController(platform::TableViewStyle style = platform::TableViewStyle::Plain);
    ~MPPullToRefreshTableViewController() override;

    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isSearching() const { return m_searching; }
    void setSearching(bool searching) { m_searching = searching; }
    [[nodiscard]] bool pullToRefreshFunctionalityEnabled() const { return m_refreshEnabled; }
    void setPullToRefreshFunctionalityEnabled(bool enabled);
    [[nodiscard]] bool searchFunctionalityEnabled() const { return m_searchEnabled; }
    void setSearchFunctionalityEnabled(bool enabled);

    std::shared_ptr<platform::View> refreshHeaderView();
    std::shared_ptr<MPSearchBar> searchBar();
    void setSearchBar(std::shared_ptr<MPSearchBar> bar) { m_searchBar = std::move(bar); }
    // White 0.5 at alpha 0.5 over the search bar while the table is edited.
    std::shared_ptr<platform::View> tintView();
    std::shared_ptr<platform::View> pullHeaderView();
    std::shared_ptr<platform::Label> refreshLabel();
    std::shared_ptr<platform::ImageView> refreshArrow();
    std::shared_ptr<MPActivityIndicatorView> refreshActivityIndicator();

    // What the owning screen applies when a search begins and ends.
    [[nodiscard]] float searchBarOffsetForBeginSearching() const { return m_offsetForBegin; }
    void setSearchBarOffsetForBeginSearching(float offset) { m_offsetForBegin = offset; }
    [[nodiscard]] float searchBarOffsetForEndSearching() const { return m_offsetForEnd; }
    void setSearchBarOffsetForEndSearching(float offset) { m_offsetForEnd = offset; }
    [[nodiscard]] float searchBarOffset() const { return m_searchBarOffset; }
    // A change of the search bar's height, not a total: +d then -d restores it.
    void setSearchBarOffset(float offset, bool animated);

    std::shared_ptr<IMPPullToRefreshTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPPullToRefreshTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    [[nodiscard]] double refreshHeaderHeight() const { return kRefreshHeaderHeight; }
    [[nodiscard]] platform::Color textColor();
    // Nil keeps the colour.
    void setTextColor(const std::optional<platform::Color>& color);

    void viewDidLoad() override;
    void setEditing(bool editing, bool animated) override;

    // The refresh itself: every subclass that turns pull-to-refresh on overrides it.
    virtual void pullToRefreshAction();
    // Stops a running refresh, animated, half a second later.
    void stopPullToRefreshAnimation();

    void startSearching();
    void stopSearchingAnimated(bool animated);
    void showSearchBarAnimated(bool animated);
    void hideSearchBarAnimated(bool animated);
    void startLoading();
    void stopLoadingAnimated(bool animated);
    void stopLoadingComplete();

    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

private:
    [[nodiscard]] double searchBarHeight();
    [[nodiscard]] double tableWidth();
    [[nodiscard]] bool anyFunctionOn() const { return m_refreshEnabled || m_searchEnabled; }
    void setInsetTop(double top);

    bool m_dragging { false };
    bool m_loading { false };
    bool m_refreshEnabled { false };
    bool m_searchEnabled { false };
    bool m_searching { false };
    std::shared_ptr<platform::View> m_refreshHeader;
    std::shared_ptr<MPSearchBar> m_searchBar;
    std::shared_ptr<platform::View> m_tintView;
    std::shared_ptr<platform::View> m_pullHeader;
    std::shared_ptr<platform::Label> m_refreshLabel;
    std::shared_ptr<platform::ImageView> m_refreshArrow;
    std::shared_ptr<MPActivityIndicatorView> m_refreshIndicator;
    float m_offsetForBegin { 0 };
    float m_offsetForEnd { 0 };
    float m_searchBarOffset { 0 };
    std::weak_ptr<IMPPullToRefreshTableViewControllerDelegate> m_delegate;
};
