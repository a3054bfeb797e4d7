#pragma once
// What a searchable list shows over itself while searching: nothing, a
// translucent tint, or a results table (with an optional empty-results
// label and a searching overlay). The controller listens to its search bar
// after the owning screen; the screen (the delegate) puts the controller's
// view on screen, runs the search and feeds the results table.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPProgressView.h"
#include "ui/MPSearchBar.h"

class MPSearchDisplayController;

// Every operation is optional.
class IMPSearchDisplayControllerDelegate {
public:
    virtual ~IMPSearchDisplayControllerDelegate() = default;
    // The owner should enable or disable scrolling of its own list.
    virtual void searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController&, bool enabled) { }
    virtual void searchDisplayControllerWantsToShowView(MPSearchDisplayController&, platform::View& view) { }
    virtual void searchDisplayControllerWantsToRemoveView(MPSearchDisplayController&, platform::View& view) { }
};

class MPSearchDisplayController : public platform::ViewController, public MPSearchBarDelegate {
    PLATFORM_CLASS(MPSearchDisplayController, platform::ViewController)
public:
    // initWithSearchBar: the controller becomes the bar's `controller`.
    [[nodiscard]] static std::shared_ptr<MPSearchDisplayController> create(std::shared_ptr<MPSearchBar> searchBar);

    const std::shared_ptr<MPSearchBar>& searchBar() const { return m_searchBar; }
    std::shared_ptr<IMPSearchDisplayControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPSearchDisplayControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The results table (plain), made on first read.
    std::shared_ptr<platform::TableView> tableView();
    std::shared_ptr<platform::TableViewDataSource> tableViewDataSource() { return tableView()->dataSource(); }
    void setTableViewDataSource(std::weak_ptr<platform::TableViewDataSource> source) { tableView()->setDataSource(std::move(source)); }
    std::shared_ptr<platform::TableViewDelegate> tableViewDelegate() { return tableView()->tableDelegate(); }
    void setTableViewDelegate(std::weak_ptr<platform::TableViewDelegate> delegate) { tableView()->setDelegate(std::move(delegate)); }

    [[nodiscard]] bool supportLiveSearch() const { return m_supportLiveSearch; }
    void setSupportLiveSearch(bool live) { m_supportLiveSearch = live; }
    // 1 light, anything else dark.
    [[nodiscard]] unsigned tintStyle() const { return m_tintStyle; }
    void setTintStyle(unsigned style);
    std::shared_ptr<platform::View> tintView();
    // Nothing, the tint view or the results table.
    std::shared_ptr<platform::View> contentView() const { return m_contentView.lock(); }
    void setContentView(std::shared_ptr<platform::View> view);

    // Unset, it reads as the localised "no results" text (and keeps it).
    const std::string& tableViewPlaceHolderText();
    void setTableViewPlaceHolderText(const std::string& text);
    std::shared_ptr<platform::Label> placeholderLabel();
    std::shared_ptr<MPProgressViewController> progressViewController();

    // Asks the delegate to show the controller's view.
    void showUpSearchResult();
    void showProgress(bool show);
    void setPlaceholderEnabled(bool enabled);
    // Cancels the search through the bar.
    void dismiss();

    void viewDidLoad() override;

    std::optional<bool> searchBarShouldBeginEditing(MPSearchBar&) override { return true; }
    void searchBarTextDidBeginEditing(MPSearchBar&) override;
    std::optional<bool> searchBarShouldEndEditing(MPSearchBar&) override { return true; }
    void searchBarTextDidEndEditing(MPSearchBar&) override;
    void searchBarTextDidChange(MPSearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(MPSearchBar&) override;
    void searchBarCancelButtonClicked(MPSearchBar&) override;

private:
    platform::Font themeFont(double size);
    void showResultsTable();

    std::shared_ptr<MPSearchBar> m_searchBar;
    std::weak_ptr<IMPSearchDisplayControllerDelegate> m_delegate;
    std::shared_ptr<platform::TableView> m_tableView;
    bool m_supportLiveSearch { false };
    unsigned m_tintStyle { 0 };
    std::shared_ptr<platform::View> m_tintView;
    std::weak_ptr<platform::View> m_contentView;
    std::optional<std::string> m_placeHolderText;
    std::shared_ptr<platform::Label> m_placeholderLabel;
    std::shared_ptr<MPProgressViewController> m_progress;
};
