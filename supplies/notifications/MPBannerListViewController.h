#pragma once
// The banners waiting in the notifications screen, one row each. A banner
// tapped there opens its help page on the screen's navigation stack; one
// tapped or closed ("I know" or close) counts as learned and leaves the
// list, and the delegate hears of it. The table does not scroll: the
// screen around it does. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/notifications/MPBannerListCell.h"

class MPBannerListViewController;

class IMPBannerListViewControllerDelegate {
public:
    virtual ~IMPBannerListViewControllerDelegate() = default;
    // A banner left the list; it is to leave the device notifications too.
    virtual void bannerListControllerDidCloseBanner(MPBannerListViewController& list, const MPBannerInfo& banner) = 0;
    // The list's rows changed, and with them its preferred height.
    virtual void bannerListControllerUpdated(MPBannerListViewController& list) = 0;
};

class MPBannerListViewController : public platform::TableViewController, public MPBannerListCellDelegate {
    PLATFORM_CLASS(MPBannerListViewController, platform::TableViewController)
public:
    explicit MPBannerListViewController(std::vector<MPBannerInfo> banners);

    [[nodiscard]] const std::vector<MPBannerInfo>& banners() const { return m_banners; }
    void setDelegate(std::weak_ptr<IMPBannerListViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // The table's width, and the sum of the rows' heights.
    [[nodiscard]] platform::Size preferredListSize();

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;

    void bannerListCellTapped(MPBannerListCell& cell) override;
    void bannerListCellWantsToClose(MPBannerListCell& cell) override;

private:
    [[nodiscard]] double rowHeight(std::size_t row);
    // Takes the cell's banner out of the list and its row out of the table.
    void removeCell(const MPBannerListCell& cell);

    std::vector<MPBannerInfo> m_banners;
    std::shared_ptr<MPBannerListCell> m_calculateCell;
    std::weak_ptr<IMPBannerListViewControllerDelegate> m_delegate;
};
