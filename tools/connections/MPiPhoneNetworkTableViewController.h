#pragma once
// The phone's detail table of one printer link: the network information rows
// of the link's record, 48 points each. A row with a screen pushes a fresh
// one on every selection (a name editor or the network reports). Back from
// an editor that changed the name, the new name is written into the record
// and the table is rebuilt. MPiPhoneWirelessNetworkTableViewController shows
// the wired or Wi-Fi link, MPiPhoneWirelessDirectTableViewController the
// wireless direct access point; only the latter passes the editor's request
// to look the printer up again on to its delegate.
// Each table has a header describing its link (MPiPhoneAboutView), made on
// first use. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "tools/connections/MPConnectionTableCellQueueManager.h"
#include "tools/connections/MPiPhoneAboutView.h"
#include "tools/connections/MPNetworkCellsInfo.h"

class MPiPhoneNetworkTableViewController;

class MPiPhoneNetworkTableViewControllerDelegate {
public:
    virtual ~MPiPhoneNetworkTableViewControllerDelegate() = default;
    virtual void controllerWantsToUpdatePrinterConnectionInformation(MPiPhoneNetworkTableViewController&) { }
};

class MPiPhoneNetworkTableViewController : public platform::TableViewController, public MPNetworkNameViewControllerDelegate {
    PLATFORM_CLASS(MPiPhoneNetworkTableViewController, platform::TableViewController)
public:
    static constexpr double kRowHeight = 48;

    [[nodiscard]] const std::shared_ptr<MPNetworkInfo>& networkInfo() const { return m_networkInfo; }
    // A different record rebuilds the cells.
    void setNetworkInfo(std::shared_ptr<MPNetworkInfo> info);
    void setDelegate(std::weak_ptr<MPiPhoneNetworkTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::vector<platform::TableViewCellRef>& cells() const { return m_cells; }
    [[nodiscard]] const std::shared_ptr<MPNetworkNameViewController>& editViewController() const { return m_editViewController; }
    [[nodiscard]] MPNetworkCellsInfo& networkCellsInfo() const { return *m_cellsInfo; }

    // The screen a row opens, fresh each time; none for a plain row.
    [[nodiscard]] std::shared_ptr<platform::ViewController> contentViewControllerForRow(int row);
    void updateCells();
    // The table's header, set up by the subclass on first use.
    [[nodiscard]] const std::shared_ptr<MPiPhoneAboutView>& aboutView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(m_cells.size()); }
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override { return aboutView(); }
    // The about view's height at the table's width.
    double heightForHeader(platform::TableView& tableView, int) override;
    void controllerRequestToUpdatePrinterConnectionInformation(MPNetworkNameViewController&) override;

protected:
    explicit MPiPhoneNetworkTableViewController(std::shared_ptr<MPNetworkCellsInfo> cellsInfo);
    // Writes the editor's new name into the record.
    virtual void updateNetworkInfo() { }
    // Title, picture and summary of the header.
    virtual void setupAboutView(MPiPhoneAboutView& view) = 0;

private:
    std::shared_ptr<MPNetworkCellsInfo> m_cellsInfo;
    std::shared_ptr<MPNetworkInfo> m_networkInfo;
    std::shared_ptr<MPKeyValueTableDataSource> m_dataSource;
    std::shared_ptr<MPConnectionTableCellQueueManager> m_cellQueueManager;
    std::vector<platform::TableViewCellRef> m_cells;
    std::shared_ptr<MPNetworkNameViewController> m_editViewController;
    std::optional<platform::IndexPath> m_editedItem;
    std::weak_ptr<MPiPhoneNetworkTableViewControllerDelegate> m_delegate;
    std::shared_ptr<MPiPhoneAboutView> m_aboutView;
};

class MPiPhoneWirelessNetworkTableViewController final : public MPiPhoneNetworkTableViewController {
    PLATFORM_CLASS(MPiPhoneWirelessNetworkTableViewController, MPiPhoneNetworkTableViewController)
public:
    MPiPhoneWirelessNetworkTableViewController();

protected:
    void updateNetworkInfo() override;
    void setupAboutView(MPiPhoneAboutView& view) override;
};

class MPiPhoneWirelessDirectTableViewController final : public MPiPhoneNetworkTableViewController {
    PLATFORM_CLASS(MPiPhoneWirelessDirectTableViewController, MPiPhoneNetworkTableViewController)
public:
    MPiPhoneWirelessDirectTableViewController();

protected:
    void updateNetworkInfo() override;
    void setupAboutView(MPiPhoneAboutView& view) override;
};
