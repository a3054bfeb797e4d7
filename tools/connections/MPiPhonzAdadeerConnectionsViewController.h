#pragma once
// The phone's printer connections screen: retrieves the current printer's
// adapter records under a progress dialog and lists up to two links, each a
// one-row section with a footer: the wireless direct access point first,
// the network link (wired or Wi-Fi) second. A row pushes that link's detail
// table. Coming back from a detail table retrieves nothing again; coming
// back after the wireless direct editor asked for the printer to be looked
// up again shows the error view. No local Wi-Fi (other than on the demo
// printer), an unavailable printer or a failed retrieval show the error
// view. Made with `new` (std::make_shared). Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "devices/MPDeviceNetworkInfo.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "tools/connections/MPiPhoneNetworkTableViewController.h"
#include "tools/names/MPNetworkSchemeDataProvider.h"

class MPDecoratedProgressViewController;
class MPDisabledWorkflowViewController;

class MPiPhonzAdadeerConnectionsViewController final : public platform::ViewController,
                                                       public platform::TableViewDataSource,
                                                       public platform::TableViewDelegate,
                                                       public MPInfoDelegate,
                                                       public MPiPhoneNetworkTableViewControllerDelegate {
    PLATFORM_CLASS(MPiPhonzAdadeerConnectionsViewController, platform::ViewController)
public:
    static constexpr double kRowHeight = 78;

    // One link: its detail table and its row's cell.
    struct Section {
        bool wirelessDirect { false };
        std::shared_ptr<MPiPhoneNetworkTableViewController> controller;
        platform::TableViewCellRef cell;
        std::string footerTitle;
    };

    MPiPhonzAdadeerConnectionsViewController();
    ~MPiPhonzAdadeerConnectionsViewController() override;

    [[nodiscard]] const std::vector<Section>& sections() const { return m_sections; }
    [[nodiscard]] const std::shared_ptr<platform::TableView>& networkInfoTableView() const { return m_tableView; }
    [[nodiscard]] bool showsProgress() const { return m_progressController != nullptr; }
    [[nodiscard]] bool showsError() const { return m_errorController != nullptr; }
    void updateWithNetworkInfoList(std::optional<MPNetworkSchemeDataProvider::NetworkInfoList> list);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override { return static_cast<int>(m_sections.size()); }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<platform::View> viewForFooter(platform::TableView& tableView, int section) override;
    double heightForFooter(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    void controllerWantsToUpdatePrinterConnectionInformation(MPiPhoneNetworkTableViewController&) override;

private:
    void onAppear();
    void onDisappear();
    void installProgressController();
    void uninstallProgressController();
    void installErrorController();
    void uninstallErrorController();
    void installNetworkInfoTableView();
    void uninstallNetworkInfoTableView();
    void resetDeviceNetworkInfo();
    Section& showSection(bool wirelessDirect, const std::shared_ptr<MPNetworkInfo>& record);

    MPNetworkSchemeDataProvider m_schemeDataProvider;
    std::shared_ptr<MPDeviceNetworkInfo> m_deviceNetworkInfo;
    std::shared_ptr<platform::TableView> m_tableView;
    std::vector<Section> m_sections;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<MPDisabledWorkflowViewController> m_errorController;
    bool m_returnedFromPrinterSetup { false };
    bool m_showErrorController { false };
};
