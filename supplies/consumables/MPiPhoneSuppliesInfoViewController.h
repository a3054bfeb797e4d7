#pragma once
// The phone's supplies screen: the strip of gauges, a row that opens the
// list of installed cartridges with the numbers that fit each, and the
// purchase panel under it, in one scrolling column. Built anew at every
// arrival of the list; the list's open or closed state is kept.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "supplies/consumables/MPSuppliesInfoViewController.h"

class MPSuppliesInfoInkViewController;

class MPiPhoneSuppliesInfoViewController : public MPSuppliesInfoViewController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate {
    PLATFORM_CLASS(MPiPhoneSuppliesInfoViewController, MPSuppliesInfoViewController)
public:
    inline static constexpr const char* kSuppliesCellIdentifier = "MPSuppliesCellIdentifier";
    inline static constexpr const char* kDetailedSuppliesCellIdentifier = "MPDetailedSuppliesCellIdentifier";

    MPiPhoneSuppliesInfoViewController() = default;

    bool isExpandedTableView() const { return m_expanded; }
    [[nodiscard]] bool isConsumableInfoAvailable();
    const std::vector<platform::TableViewCellRef>& detailedSuppliesCells() const { return m_detailedCells; }
    // The installed cartridge's line and the numbers that fit, as the list shows them.
    [[nodiscard]] static std::string mainTextForInfo(const MPSupplyConsumableInfo& info);
    [[nodiscard]] static std::string detailTextForInfo(const MPSupplyConsumableInfo& info);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void onDidRetrieveSuppliesInfo() override;
    unsigned supportedInterfaceOrientations() const override;

    void setupNavigation();
    void supplyAction();
    void showInkView();
    void showMerrowView();
    void setupDetailedSuppliesCells();
    void updateSuppliesInfoTableView();

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView&, int) override { return 0; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> contentScrollView;
    std::shared_ptr<platform::ScrollView> inkViewHolder;
    std::shared_ptr<platform::TableView> suppliesInfoTableView;
    std::shared_ptr<platform::View> merrowHolderView;

private:
    double rowHeight(int row);
    platform::TableViewCellRef supportedCartridgesCell();

    bool m_expanded { false };
    std::vector<platform::TableViewCellRef> m_detailedCells;
    std::vector<double> m_detailedHeights;
    platform::TableViewCellRef m_headerCell;
    std::shared_ptr<MPSuppliesInfoInkViewController> m_ink;
};
