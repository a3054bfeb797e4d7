#pragma once
// The printer's states in the notifications screen: one row each (severity
// picture and message), alerts with a disclosure mark. A tapped row, alert
// or not, goes to the delegate. The table does not scroll: the screen
// around it does. Main thread only.

#include <memory>
#include <vector>

#include "devices/MPDeviceStateInfo.h"
#include "platform/ui/TableViewController.h"
#include "supplies/notifications/MPStatusDetailsCell.h"

class MPNotificationsListViewController;

class IMPNotificationsListViewControllerDelegate {
public:
    virtual ~IMPNotificationsListViewControllerDelegate() = default;
    virtual void notificationsListControllerWantsToShowDetailAlertInfo(MPNotificationsListViewController& list,
        const std::shared_ptr<MPDeviceStateInfo>& info)
        = 0;
};

class MPNotificationsListViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPNotificationsListViewController, platform::TableViewController)
public:
    using StateList = std::vector<std::shared_ptr<MPDeviceStateInfo>>;

    explicit MPNotificationsListViewController(StateList alerts);

    [[nodiscard]] const StateList& statusInfo() const { return m_statusInfo; }
    // Replaces the rows and reloads the table.
    void updateWithStatusInfo(StateList alerts);
    void setDelegate(std::weak_ptr<IMPNotificationsListViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The table's width, and the sum of the rows' heights (0 without rows).
    [[nodiscard]] platform::Size preferredListSize();
    // Message and severity picture; alerts are selectable rows with a disclosure mark.
    static void updateCell(MPStatusDetailsCell& cell, const MPDeviceStateInfo& info);

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath& path) override;

private:
    [[nodiscard]] double rowHeight(std::size_t row);

    StateList m_statusInfo;
    // A cell kept for measuring, made at the first height asked for.
    std::shared_ptr<MPStatusDetailsCell> m_calculateCell;
    std::weak_ptr<IMPNotificationsListViewControllerDelegate> m_delegate;
};
