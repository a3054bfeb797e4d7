#pragma once
// The tablet connection screen's two panes, each a titled table of one
// link's network information rows (MPWirelessNetworkCellsInfo,
// MPWirelessDirectCellsInfo) at the root of its own navigation stack, so
// the name editors and the network reports open inside the pane. Picking
// a name row enters edit mode (the delegate covers the other pane); coming
// back to the pane leaves it, writing a changed name into the record and
// reloading that row. Both panes are 329 points of rows high: the network
// pane shows 7 rows (a wired record's six and a blank one), the wireless
// direct pane's heights depend on whether it has a passphrase, with a
// blank filler last. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "tools/connections/MPConnectionTableCellQueueManager.h"
#include "tools/connections/MPNetworkCellsInfo.h"

class MPiPadNetworkInfoViewController;

class MPNetworkInfoViewControllerDelegate {
public:
    virtual ~MPNetworkInfoViewControllerDelegate() = default;
    virtual void networkInfoViewControllerWillStartEditing(MPiPadNetworkInfoViewController&) = 0;
    virtual void networkInfoViewControllerDidEndEditing(MPiPadNetworkInfoViewController&) = 0;
    virtual void controllerWantsToUpdatePrinterConnectionInformation(MPiPadNetworkInfoViewController&) = 0;
};

class MPiPadNetworkInfoViewController : public platform::ViewController, public platform::TableViewDelegate {
    PLATFORM_CLASS(MPiPadNetworkInfoViewController, platform::ViewController)
public:
    static constexpr double kBaseHeight = 44;

    [[nodiscard]] const std::shared_ptr<MPNetworkInfo>& networkInfo() const { return m_networkInfo; }
    // Stores the record, retitles the pane and rebuilds its rows.
    virtual void setNetworkInfo(std::shared_ptr<MPNetworkInfo> info);
    void setDelegate(std::weak_ptr<MPNetworkInfoViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<platform::TableView>& tableView() const { return m_tableView; }
    [[nodiscard]] const std::shared_ptr<MPKeyValueTableDataSource>& dataSource() const { return m_dataSource; }
    [[nodiscard]] const std::shared_ptr<MPNetworkNameViewController>& editViewController() const { return m_editViewController; }
    [[nodiscard]] MPNetworkCellsInfo& cellsInfo() const { return *m_cellsInfo; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setEditing(bool editing, bool animated) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kBaseHeight; }
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

protected:
    explicit MPiPadNetworkInfoViewController(std::shared_ptr<MPNetworkCellsInfo> cellsInfo);
    virtual void updateTitle() = 0;
    // Writes the editor's new name into the record.
    virtual void writeBackName() = 0;
    // At least this many rows (blank past the record's).
    [[nodiscard]] virtual std::size_t numberOfCells() const = 0;
    void tellDelegateToUpdate();

private:
    void rebuildRows();
    void setupNavigationBar();

    std::shared_ptr<MPNetworkCellsInfo> m_cellsInfo;
    std::shared_ptr<MPNetworkInfo> m_networkInfo;
    std::shared_ptr<platform::TableView> m_tableView;
    std::shared_ptr<MPKeyValueTableDataSource> m_dataSource;
    std::shared_ptr<MPConnectionTableCellQueueManager> m_tableCellQueueManager;
    std::weak_ptr<MPNetworkInfoViewControllerDelegate> m_delegate;
    std::shared_ptr<MPNetworkNameViewController> m_editViewController;
    std::optional<platform::IndexPath> m_editedItem;
};

class MPiPadWirelessNetworkViewController final : public MPiPadNetworkInfoViewController {
    PLATFORM_CLASS(MPiPadWirelessNetworkViewController, MPiPadNetworkInfoViewController)
public:
    MPiPadWirelessNetworkViewController();
    // A row's own height ("MPCellHeightKey") when it has one, else 44.
    double heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;

protected:
    void updateTitle() override;
    void writeBackName() override;
    std::size_t numberOfCells() const override { return 7; }
};

class MPiPadWirelessDirectViewController final : public MPiPadNetworkInfoViewController, public MPNetworkNameViewControllerDelegate {
    PLATFORM_CLASS(MPiPadWirelessDirectViewController, MPiPadNetworkInfoViewController)
public:
    MPiPadWirelessDirectViewController();
    // 44, 44, 65, 176 without a passphrase; 44, 44, 44, 65, 132 with one.
    [[nodiscard]] static std::vector<double> rowHeightsWithNetworkInfo(const std::shared_ptr<MPNetworkInfo>& info);
    [[nodiscard]] const std::vector<double>& rowHeights() const { return m_rowHeights; }
    void setNetworkInfo(std::shared_ptr<MPNetworkInfo> info) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void controllerRequestToUpdatePrinterConnectionInformation(MPNetworkNameViewController&) override;

protected:
    void updateTitle() override;
    void writeBackName() override;
    std::size_t numberOfCells() const override { return m_rowHeights.size(); }

private:
    std::vector<double> m_rowHeights;
};
