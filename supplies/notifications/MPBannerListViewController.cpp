/*
 * Feeds the table from m_banners and keeps the two in step as banners leave. A tap or a close
 * arrives from a cell through its delegate calls; both end in bannerListCellWantsToClose, a tap
 * only after its help page has been shown. That method marks the banner as learned, removes it and
 * tells the delegate. Row heights come from a separate measuring cell, so they can be computed
 * without any visible row.
 */
#include "supplies/notifications/MPBannerListViewController.h"

#include <algorithm>

#include "platform/ui/TableView.h"
#include "supplies/MPNotificationBannerController.h"
#include "supplies/MPNotificationHelpSeam.h"

PLATFORM_DEFINE_CLASS(MPBannerListViewController);

MPBannerListViewController::MPBannerListViewController(std::vector<MPBannerInfo> banners)
    : TableViewController(platform::TableViewStyle::Plain)
    , m_banners(std::move(banners))
{
}

void MPBannerListViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->registerCell(MPBannerListCell::kReuseIdentifier, [] { return std::make_shared<MPBannerListCell>(); });
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setScrollEnabled(false);
}

int MPBannerListViewController::numberOfRows(platform::TableView&, int)
{
    return int(m_banners.size());
}

platform::TableViewCellRef MPBannerListViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<MPBannerListCell>(table.dequeueReusableCell(MPBannerListCell::kReuseIdentifier, path));
    // A negative row turns into a huge unsigned number and fails this check too, so the vector is
    // never read out of range.
    if (cell && std::size_t(path.row) < m_banners.size()) {
        cell->setDelegate(std::static_pointer_cast<MPBannerListViewController>(shared_from_this()));
        cell->setBannerInfo(m_banners[std::size_t(path.row)]);
    }
    return cell;
}

double MPBannerListViewController::rowHeight(std::size_t row)
{
    if (row >= m_banners.size())
        return 0;
    // Made on first use and kept for later calls. It gets no delegate and is never put in the
    // table, so it serves for measuring only.
    if (!m_calculateCell)
        m_calculateCell = std::make_shared<MPBannerListCell>();
    m_calculateCell->setBannerInfo(m_banners[row]);
    return m_calculateCell->sizeThatFits({ tableView()->bounds().size.width, 0 }).height;
}

double MPBannerListViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return rowHeight(std::size_t(path.row));
}

platform::Size MPBannerListViewController::preferredListSize()
{
    double height = 0;
    // Uses the same rowHeight as the table does, so the sum agrees with what is laid out: three
    // banners give three times kBannerHeight + 1.
    for (std::size_t row = 0; row < m_banners.size(); ++row)
        height += rowHeight(row);
    return { tableView()->bounds().size.width, height };
}

// Once the page is on the stack the banner counts as learned and leaves
// the list, as if closed.
void MPBannerListViewController::bannerListCellTapped(MPBannerListCell& cell)
{
    // The seam's function may be empty; a tap then does nothing and the banner stays listed.
    auto& show = MPNotificationHelpSeam::showDocument();
    if (!show || !cell.bannerInfo())
        return;
    // The page may finish opening after the list or the cell is gone, so neither is kept alive and
    // the closing step is skipped if one has died.
    std::weak_ptr<MPBannerListViewController> weak = std::static_pointer_cast<MPBannerListViewController>(shared_from_this());
    std::weak_ptr<MPBannerListCell> weakCell = std::static_pointer_cast<MPBannerListCell>(cell.shared_from_this());
    show(cell.bannerInfo()->identifier, MPNotificationHelpSeam::DocumentPresentation::Pushed, *this, [weak, weakCell] {
        auto self = weak.lock();
        auto tapped = weakCell.lock();
        if (self && tapped)
            self->bannerListCellWantsToClose(*tapped);
    });
}

void MPBannerListViewController::bannerListCellWantsToClose(MPBannerListCell& cell)
{
    if (!cell.bannerInfo())
        return;
    // A copy, because removing the row may let the cell be reused or released, while the delegate
    // still needs the banner afterwards.
    const MPBannerInfo banner = *cell.bannerInfo();
    MPNotificationBannerController::learnedBannerType(banner.kind);
    removeCell(cell);
    if (auto delegate = m_delegate.lock())
        delegate->bannerListControllerDidCloseBanner(*this, banner);
}

// The cell must hold a banner, as its caller has checked. Rows are matched by equality, and the
// first equal banner goes.
void MPBannerListViewController::removeCell(const MPBannerListCell& cell)
{
    auto found = std::find(m_banners.begin(), m_banners.end(), *cell.bannerInfo());
    if (found == m_banners.end())
        return;
    // The index is taken before erase, which invalidates the iterator. The vector must also shrink
    // before deleteRows, since the table compares its rows with numberOfRows: closing the second
    // of three deletes row 1 and leaves two.
    const int row = int(found - m_banners.begin());
    m_banners.erase(found);
    if (isViewLoaded())
        tableView()->deleteRows({ platform::IndexPath::forRow(row, 0) }, platform::TableViewRowAnimation::Automatic);
    if (auto delegate = m_delegate.lock())
        delegate->bannerListControllerUpdated(*this);
}
