/*
 * Lists the photo library's albums in a table and reports the chosen one to a delegate. The
 * controller registers with the library through create, since that needs an owning shared pointer,
 * and deregisters in its destructor. Appearing starts an enumeration if the library asks for one;
 * the table is then refreshed through reloadDataWithUpdate, which also swaps in an empty view when
 * there are no albums. Rows are drawn by a cell class that lays out thumbnail, name and count
 * itself. Callbacks that need the albums fetch the list again and check the row against it.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPAssetsLibraryViewController.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Label.h"
#include "ui/MPCellTheme.h"
#include "ui/MPEmptyHolderViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPhotoLibraryTableViewCell);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPAssetsLibraryViewController);

using namespace platform;

MPPhotoLibraryTableViewCell::MPPhotoLibraryTableViewCell() : TableViewCell(TableViewCellStyle::Value1)
{
    if (auto* detail = detailTextLabel())
        detail->setTextColor(Color::gray());
    imageView().setContentMode(ContentMode::ScaleAspectFill);
    imageView().setClipsToBounds(true);
    // Shortening in the middle keeps both the beginning and the end of a long album name readable.
    textLabel().setLineBreakMode(LineBreakMode::TruncateMiddle);
}

// The thumbnail square at the left, the title after it and the count right
// behind the title; the title gives way when both do not fit.
void MPPhotoLibraryTableViewCell::layoutSubviews()
{
    // The base layout has to run first, as the frames it sets are replaced below.
    TableViewCell::layoutSubviews();
    const Rect content = contentView().bounds();
    auto& title = textLabel();
    auto* detail = detailTextLabel();
    // The huge limits ask for the natural size, free of any constraint from the cell.
    const Size titleFit = title.sizeThatFits({ 1e6, 1e6 });
    const Size detailFit = detail ? detail->sizeThatFits({ 1e6, 1e6 }) : Size {};
    imageView().setFrame(Rect { 0, 0, content.size.height, content.size.height }.integral());
    Rect titleFrame { content.size.height + 10, (content.size.height - titleFit.height) * 0.5, titleFit.width, titleFit.height };
    // The 10 points held back are the gap of 5 before the count and 5 after it. With content 320
    // by 57, a title of 250 and a count of 40, the title starts at 67 and would need 367, so it is
    // cut to 203; it ends at 270 and the count spans 275 to 315.
    if (content.size.width < titleFrame.origin.x + 10 + titleFit.width + detailFit.width)
        titleFrame.size.width = content.size.width - detailFit.width - 10 - titleFrame.origin.x;
    title.setFrame(titleFrame.integral());
    if (detail)
        detail->setFrame(Rect { titleFrame.maxX() + 5, (content.size.height - detailFit.height) * 0.5, detailFit.width, detailFit.height }.integral());
}

MPAssetsLibraryViewController::MPAssetsLibraryViewController(std::shared_ptr<MPAssetsLibrary> library, unsigned presentingStyle)
    : TableViewController(TableViewStyle::Grouped), m_library(std::move(library)), m_presentingStyle(presentingStyle)
{
    setTitle(localized("cPhotos"));
}

// The way to make a working controller: one built by the constructor alone is not registered with
// the library, because no shared pointer owns the object yet while its constructor runs.
std::shared_ptr<MPAssetsLibraryViewController> MPAssetsLibraryViewController::create(std::shared_ptr<MPAssetsLibrary> library,
    unsigned presentingStyle)
{
    auto controller = std::make_shared<MPAssetsLibraryViewController>(std::move(library), presentingStyle);
    controller->attach();
    return controller;
}

void MPAssetsLibraryViewController::attach()
{
    if (m_library)
        m_library->addDelegate(std::shared_ptr<MPAssetsLibraryDelegate>(selfRef(), static_cast<MPAssetsLibraryDelegate*>(this)));
}

MPAssetsLibraryViewController::~MPAssetsLibraryViewController()
{
    // Uses the raw pointer, as shared ownership has already ended at this point.
    if (m_library)
        m_library->removeDelegate(this);
}

// Made on first use and kept, so that reloads can tell whether its view is already in the table.
std::shared_ptr<MPEmptyHolderViewController> MPAssetsLibraryViewController::emptyViewController()
{
    if (!m_emptyViewController) {
        m_emptyViewController = std::make_shared<MPEmptyHolderViewController>();
        m_emptyViewController->setType(1);
    }
    return m_emptyViewController;
}

void MPAssetsLibraryViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    if (m_presentingStyle == 0)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    else
        table->setBackgroundColor(Color::whiteColor());
    table->setContentInset({ -10, 0, 0, 0 });
    table->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    // The inset of 67 equals the title's left edge for a content height of 57, since
    // layoutSubviews places the title at the height plus 10.
    table->setSeparatorInset({ 0, 10 + 57, 0, 0 });
}

void MPAssetsLibraryViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    if (m_library && m_library->enumerationRequired())
        m_library->enumerateAutomatically();
}

// Reloads are skipped while the view is in no window, so this one makes up for changes that came
// in before the screen was showing.
void MPAssetsLibraryViewController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    reloadData();
}

void MPAssetsLibraryViewController::reloadData() { reloadDataWithUpdate(nullptr); }

// Only the table work depends on the view being in a window; the title and the report of removed
// albums go ahead regardless. A null update means a plain reload, with nothing reported to the
// delegate.
void MPAssetsLibraryViewController::reloadDataWithUpdate(const MPAssetsLibraryUpdate* update)
{
    if (isViewLoaded() && view()->window()) {
        auto table = tableView();
        m_numberOfRows = m_library ? static_cast<int>(m_library->groups().size()) : 0;
        auto empty = emptyViewController()->view();
        if (m_numberOfRows > 0) {
            table->setScrollEnabled(true);
            empty->removeFromSuperview();
        } else {
            // Adds and sizes the empty view only when it is not yet in the table, so repeated
            // reloads of an empty library leave it in place.
            if (empty->superview() != table.get()) {
                empty->setFrame(table->bounds());
                table->addSubview(empty);
            }
            table->setScrollEnabled(false);
        }
        table->reloadData();
    }
    updateTitle();
    if (update && update->hasRemovedGroups())
        if (auto d = delegate())
            d->assetsLibraryViewControllerDidDeleteGroups(*this);
}

void MPAssetsLibraryViewController::updateTitle() { setTitle(localized("cAlbums")); }

// Builds a new cell for each request, so no content from another row can linger. A row past the
// end of the current list still gets a cell, just without name, count or thumbnail.
TableViewCellRef MPAssetsLibraryViewController::cellForRow(TableView&, const IndexPath& path)
{
    auto cell = makeView<MPPhotoLibraryTableViewCell>();
    const auto groups = m_library ? m_library->groups() : std::vector<MPAssetsGroupRef> {};
    if (path.row < static_cast<int>(groups.size())) {
        const auto& group = groups[static_cast<std::size_t>(path.row)];
        cell->textLabel().setText(group->name());
        cell->textLabel().setFont(MPCellTheme::regularCustomFontWithSize(17));
        cell->textLabel().setHighlightedTextColor(Color::whiteColor());
        if (auto* detail = cell->detailTextLabel()) {
            // Room enough for the longest int with its sign, the two parentheses and the
            // terminator, 14 characters in all.
            char count[32];
            std::snprintf(count, sizeof count, "(%d)", group->numberOfAssets());
            detail->setText(count);
            detail->setFont(MPCellTheme::regularCustomFontWithSize(17));
            detail->setHighlightedTextColor(Color::whiteColor());
        }
        cell->imageView().setImage(group->thumbnail());
    }
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Returning nothing refuses the selection, so a tap on the row already selected does not open the
// same album again.
std::optional<IndexPath> MPAssetsLibraryViewController::willSelectRow(TableView& table, const IndexPath& path)
{
    if (table.indexPathForSelectedRow() == path)
        return std::nullopt;
    return path;
}

void MPAssetsLibraryViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    // On the tablet the row stays selected to mark the open album, which is what willSelectRow
    // compares against; elsewhere the highlight fades at once and the same album can be tapped
    // again.
    if (Device::currentDevice()->userInterfaceIdiom() != UserInterfaceIdiom::Pad)
        table.deselectRow(path, true);
    const auto groups = m_library ? m_library->groups() : std::vector<MPAssetsGroupRef> {};
    if (path.row >= static_cast<int>(groups.size()))
        return;
    if (auto d = delegate())
        d->assetsLibraryViewControllerDidSelectGroup(*this, groups[static_cast<std::size_t>(path.row)]);
}
