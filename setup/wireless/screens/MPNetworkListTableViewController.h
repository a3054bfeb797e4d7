#pragma once
// The table of the Wi-Fi networks a printer sees: one section, a row per
// network, pulled down to ask for a new list. A new list is merged into the
// shown one row by row (deleted, moved and inserted rows animate), keyed by
// SSID value: a network whose row stays at its index keeps the record first
// shown. A list that names one SSID several times (several access points
// of one network) shows it once, in the place of its first record. With no
// networks the no-networks message fills the list instead of the header.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "devices/MPNetworkInfo.h"
#include "setup/wireless/screens/MPNetworkListTableViewCell.h"
#include "setup/wireless/screens/MPWSOWNoNetworksViewController.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/MPPullToRefreshTableViewController.h"

class MPNetworkListTableViewController;

class IMPNetworkListTableViewControllerDelegate {
public:
    virtual ~IMPNetworkListTableViewControllerDelegate() = default;
    virtual void networkListTableViewControllerDidSelectNetwork(MPNetworkListTableViewController& controller,
        const std::shared_ptr<MPNetworkInfo>& network) = 0;
    virtual void networkListTableViewControllerWantsRefresh(MPNetworkListTableViewController& controller) = 0;
};

class MPNetworkListTableViewController : public MPPullToRefreshTableViewController {
    PLATFORM_CLASS(MPNetworkListTableViewController, MPPullToRefreshTableViewController)
public:
    static constexpr double kRowHeight = 44;

    MPNetworkListTableViewController() = default;

    // Merges the list into the shown one and ends a running refresh.
    void updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks);
    // The refresh starts (spinner shown) and the delegate is asked for a new list.
    void notifyWantsRefresh();
    const std::vector<std::shared_ptr<MPNetworkInfo>>& networks() const { return m_networks; }
    std::shared_ptr<IMPNetworkListTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPNetworkListTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPWSOWNoNetworksViewController>& noNetworksController();
    const std::shared_ptr<MPHeaderFooterTableView>& headerView();

    // The key networks are matched by: the SSID value, else the readable name.
    [[nodiscard]] static std::string networkKey(const MPNetworkInfo& network);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void pullToRefreshAction() override;

    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    double heightForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    std::weak_ptr<IMPNetworkListTableViewControllerDelegate> m_delegate;
    std::vector<std::shared_ptr<MPNetworkInfo>> m_networks;
    std::shared_ptr<MPWSOWNoNetworksViewController> m_noNetworksController;
    std::shared_ptr<MPHeaderFooterTableView> m_headerView;
};
