/*
 * Reacts to search bar callbacks by swapping one content view at a time inside the controller's
 * own view. When editing begins it asks the delegate to place that view, then may tint it; under
 * live search each text change picks the tint or the table, while the search key goes straight to
 * the table. Cancelling asks the delegate to take the view away, clears the content and asks for
 * scrolling again. The table, tint, label and progress overlay are built on first use and kept by
 * strong members, which matters because the current content is held weakly.
 */
#include "ui/MPSearchDisplayController.h"

#include "platform/foundation/Bundle.h"
#include "ui/MPCellTheme.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSearchDisplayController);

using namespace platform;

namespace mp_search_display_detail {

constexpr double kPlaceholderHeight = 100;

Color tintColor(unsigned style) { return Color(style == 1 ? 1.0 : 0.6, style == 1 ? 1.0 : 0.6, style == 1 ? 1.0 : 0.6, 0.8); }

} // namespace mp_search_display_detail

std::shared_ptr<MPSearchDisplayController> MPSearchDisplayController::create(std::shared_ptr<MPSearchBar> searchBar)
{
    auto controller = std::make_shared<MPSearchDisplayController>();
    controller->m_searchBar = std::move(searchBar);
    // Done here and not in a constructor, because the bar needs a shared pointer to the finished
    // controller. A null bar is allowed.
    if (controller->m_searchBar)
        controller->m_searchBar->setController(std::static_pointer_cast<MPSearchBarDelegate>(controller));
    controller->m_tintStyle = 0;
    return controller;
}

Font MPSearchDisplayController::themeFont(double size)
{
    // Without a builder the shared cell theme supplies the font. The label and overlay ask for it
    // once, when they are built.
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    return builder ? builder->regularCustomFontWithSize(size) : MPCellTheme::regularCustomFontWithSize(size);
}

std::shared_ptr<TableView> MPSearchDisplayController::tableView()
{
    if (!m_tableView)
        m_tableView = makeView<TableView>(Rect {}, TableViewStyle::Plain);
    return m_tableView;
}

void MPSearchDisplayController::viewDidLoad()
{
    tableView()->setTableFooterView(makeView<View>(Rect {}));
    ViewController::viewDidLoad();
}

void MPSearchDisplayController::setTintStyle(unsigned style)
{
    if (style == m_tintStyle)
        return;
    m_tintStyle = style;
    // With no tint view yet, storing the style is enough: tintView() reads it when it builds the
    // view.
    if (m_tintView)
        m_tintView->setBackgroundColor(mp_search_display_detail::tintColor(style));
}

std::shared_ptr<View> MPSearchDisplayController::tintView()
{
    if (!m_tintView) {
        m_tintView = makeView<View>();
        m_tintView->setBackgroundColor(mp_search_display_detail::tintColor(m_tintStyle));
        m_tintView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        m_tintView->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_tintView;
}

void MPSearchDisplayController::setContentView(std::shared_ptr<View> view)
{
    auto current = m_contentView.lock();
    if (view == current)
        return;
    if (current)
        current->removeFromSuperview();
    // Only a weak reference is kept, so a view that nobody else owns counts as no content once it
    // is gone.
    m_contentView = view;
    auto host = this->view();
    if (view) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        host->addSubview(view);
        // Must follow addSubview, since filling the superview needs one.
        UIView_MPExtension::fillInSuperview(*view);
    }
    // The content just added would cover a progress overlay in the same host, so the overlay is
    // raised again. Testing isViewLoaded() first keeps this check from loading the overlay's view.
    if (m_progress && m_progress->isViewLoaded() && m_progress->view()->superview() == host.get())
        host->bringSubviewToFront(m_progress->view().get());
}

const std::string& MPSearchDisplayController::tableViewPlaceHolderText()
{
    if (!m_placeHolderText)
        m_placeHolderText = localized("cNoSearchResults");
    return *m_placeHolderText;
}

void MPSearchDisplayController::setTableViewPlaceHolderText(const std::string& text)
{
    // An unset text differs from one set to empty: the latter is kept and does not fall back to
    // the localised default.
    if (m_placeHolderText && *m_placeHolderText == text)
        return;
    m_placeHolderText = text;
    placeholderLabel()->setText(text);
}

std::shared_ptr<Label> MPSearchDisplayController::placeholderLabel()
{
    if (!m_placeholderLabel) {
        auto table = tableView();
        m_placeholderLabel = makeView<Label>(
            Rect { table->bounds().origin.x, table->bounds().origin.y, table->bounds().size.width, mp_search_display_detail::kPlaceholderHeight });
        m_placeholderLabel->setBackgroundColor(Color::clear());
        m_placeholderLabel->setTextColor(Color::darkGray());
        m_placeholderLabel->setTextAlignment(TextAlignment::Center);
        m_placeholderLabel->setHidden(true);
        m_placeholderLabel->setFont(themeFont(18));
        m_placeholderLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
        table->addSubview(m_placeholderLabel);
    }
    return m_placeholderLabel;
}

std::shared_ptr<MPProgressViewController> MPSearchDisplayController::progressViewController()
{
    if (!m_progress) {
        m_progress = std::make_shared<MPProgressViewController>(0u);
        m_progress->setMessage(localized("cSearchingEllipsis"));
        m_progress->setContentAlignment(1);
        m_progress->setShowsActivity(true);
        m_progress->setBackgroundColor(Color::whiteColor());
        m_progress->setTextColor(Color::lightGray());
        m_progress->setTextFont(themeFont(15));
    }
    return m_progress;
}

void MPSearchDisplayController::showUpSearchResult()
{
    if (auto d = delegate())
        d->searchDisplayControllerWantsToShowView(*this, *view());
}

void MPSearchDisplayController::showProgress(bool show)
{
    if (show)
        progressViewController()->showInView(*view());
    else if (m_progress)
        m_progress->dismiss();
}

void MPSearchDisplayController::setPlaceholderEnabled(bool enabled)
{
    auto label = placeholderLabel();
    if (enabled) {
        // The label is built without text, so the default wording reaches it here.
        label->setText(tableViewPlaceHolderText());
        tableView()->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        label->setHidden(false);
    } else {
        tableView()->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
        label->setHidden(true);
    }
}

void MPSearchDisplayController::dismiss()
{
    if (m_searchBar)
        m_searchBar->cancel();
}

void MPSearchDisplayController::showResultsTable()
{
    // While typing, the table is often the content already; the first call then returns early and
    // only the reload takes effect.
    setContentView(tableView());
    tableView()->reloadData();
}

void MPSearchDisplayController::searchBarTextDidBeginEditing(MPSearchBar& bar)
{
    showUpSearchResult();
    if (bar.searchTextField()->text().empty() && m_supportLiveSearch)
        setContentView(tintView());
    if (auto d = delegate())
        d->searchDisplayControllerWantsScrollEnabled(*this, false);
}

void MPSearchDisplayController::searchBarTextDidChange(MPSearchBar&, const std::string& text)
{
    if (!m_supportLiveSearch)
        return;
    if (!text.empty())
        showResultsTable();
    else
        setContentView(tintView());
}

void MPSearchDisplayController::searchBarSearchButtonClicked(MPSearchBar&)
{
    // A repeated search does not reload the table, so an owner whose rows changed in the meantime
    // has to reload it itself.
    if (contentView() == tableView())
        return;
    showResultsTable();
    tintView()->removeFromSuperview();
}

void MPSearchDisplayController::searchBarTextDidEndEditing(MPSearchBar&)
{
    // Only the tint goes away with editing; a results table stays up. Reading the member avoids
    // building a tint just to compare.
    if (m_tintView && contentView() == m_tintView)
        setContentView(nullptr);
}

void MPSearchDisplayController::searchBarCancelButtonClicked(MPSearchBar&)
{
    // The delegate may drop its last reference to this controller during the callback, so one is
    // held until the method ends.
    auto keep = selfRef();
    if (auto d = delegate())
        d->searchDisplayControllerWantsToRemoveView(*this, *view());
    setContentView(nullptr);
    if (auto d = delegate())
        d->searchDisplayControllerWantsScrollEnabled(*this, true);
}
