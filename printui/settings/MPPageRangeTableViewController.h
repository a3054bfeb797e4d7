#pragma once
// The page-range picker ("pageRange"): all pages, a single page on a wheel,
// or several pages typed as first and last page. The chosen row expands
// to show its control, and every change is written at once into the print
// info as a page range and reported to the delegate. Main thread only.

#include <memory>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "printui/settings/MPMultiplePagesRangeCell.h"
#include "printui/settings/MPSinglePageRangeCell.h"

class MPPageRangeTableViewController : public GBSettingTableViewController, public MPPageRangeCellDelegate {
    PLATFORM_CLASS(MPPageRangeTableViewController, GBSettingTableViewController)
public:
    // initWithServiceInfo:settingName:values:itemTitles:style: with the
    // print info's values 0 (all), 1 (one page) and 2 (several pages).
    MPPageRangeTableViewController(const std::shared_ptr<GBPrintInfo>& printInfo, std::string settingName, platform::Value values,
        GBSettingValues::ItemTitles itemTitles, platform::TableViewStyle style);
    ~MPPageRangeTableViewController() override;

    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const { return m_printInfo.lock(); }
    [[nodiscard]] const std::shared_ptr<MPMultiplePagesRangeCell>& multiplePagesRangeCell() const { return m_multiplePagesRangeCell; }
    void setMultiplePagesRangeCell(std::shared_ptr<MPMultiplePagesRangeCell> cell);
    [[nodiscard]] const std::shared_ptr<MPSinglePageRangeCell>& singlePageRangeCell() const { return m_singlePageRangeCell; }
    void setSinglePageRangeCell(std::shared_ptr<MPSinglePageRangeCell> cell);

    // The print info's pageRangeEnum.
    [[nodiscard]] platform::Value currentValue() const override;
    void updateSelectedCellWithRow(int row);
    void pageRangeCellDidChangeValue(MPPageRangeCell& cell, GBRange range) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

private:
    [[nodiscard]] double heightOfRow(int row) const;
    // Animates the rows to the heights of their state.
    static void refreshRowHeights(platform::TableView& table);
    // Stores a range that differs from the print info's and reports it.
    void storePageRange(GBRange range);

    std::weak_ptr<GBPrintInfo> m_printInfo;
    std::shared_ptr<MPMultiplePagesRangeCell> m_multiplePagesRangeCell;
    std::shared_ptr<MPSinglePageRangeCell> m_singlePageRangeCell;
};
