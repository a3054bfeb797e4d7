#pragma once
// The supplies-shopping section of the privacy settings: one switch that
// stores whether printer details may be sent when shopping for supplies
// ("MPPrinterInformationAllowKey"; on the first time a section is made
// without a stored choice). Lives on the main thread.

#include <memory>

#include "ui/MPHeaderFooterTableView.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"

class MPSuppliesShopingTableViewSection : public MPTableViewSection, public MPSwitchControlCellDelegate {
    PLATFORM_CLASS(MPSuppliesShopingTableViewSection, MPTableViewSection)

public:
    // initWithBorderedCells:
    [[nodiscard]] static std::shared_ptr<MPSuppliesShopingTableViewSection> create(bool borderedCells);
    ~MPSuppliesShopingTableViewSection() override;

    [[nodiscard]] bool isBorderedCells() const { return m_borderedCells; }
    // The only row, made on first read.
    const std::shared_ptr<MPSwitchControlCell>& switchCell();
    const std::shared_ptr<MPHeaderFooterTableView>& header();
    const std::shared_ptr<MPHeaderFooterTableView>& footer();
    std::shared_ptr<platform::View> headerView() override { return header(); }
    std::shared_ptr<platform::View> footerView() override { return footer(); }

    void switchControlCellDidChangeState(MPSwitchControlCell& cell, bool on) override;
    [[nodiscard]] bool implementsDidChangeState() const override { return true; }

    explicit MPSuppliesShopingTableViewSection(bool borderedCells);

private:
    bool m_borderedCells { false };
    std::shared_ptr<MPSwitchControlCell> m_switchCell;
    std::shared_ptr<MPHeaderFooterTableView> m_header;
    std::shared_ptr<MPHeaderFooterTableView> m_footer;
};
