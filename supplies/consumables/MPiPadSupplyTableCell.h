#pragma once
// One row of the tablet's cartridge table, one 160-point column per
// cartridge after a heading column: mode 0 the colours (icon and name),
// mode 1 the installed cartridges (name, or the state message of a missing
// or unnamed one), mode 2 the cartridges that fit. A text that wraps raises
// every column of the row to its height plus 10 (48 at least).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MPSupplyConsumableInfo;

class MPiPadSupplyTableCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPiPadSupplyTableCell, platform::TableViewCell)
public:
    inline static constexpr double kColumnWidth = 160;
    inline static constexpr double kDefaultHeight = 48;
    inline static constexpr const char* kReuseIdentifier = "MPSupplyTableCellIdentifier";

    [[nodiscard]] static std::shared_ptr<MPiPadSupplyTableCell> cellForSupplyInfo(
        std::vector<std::shared_ptr<MPSupplyConsumableInfo>> infos, unsigned mode);
    MPiPadSupplyTableCell();

    unsigned cellMode() const { return m_mode; }
    const std::vector<std::shared_ptr<MPSupplyConsumableInfo>>& consumableInfos() const { return m_infos; }
    float maxViewHeight() const { return m_maxViewHeight; }
    [[nodiscard]] platform::Size cellSize() const;
    // The columns, heading first.
    const std::vector<std::shared_ptr<platform::View>>& columns() const { return m_columns; }
    // The texts of the text columns, heading first (empty for mode 0).
    [[nodiscard]] std::vector<std::string> columnTexts() const;

    // "VQ <n>" for each fitting number of the maker's brand, the number
    // alone otherwise, joined by ", "; empty without numbers.
    [[nodiscard]] static std::string supportedCartridgeForSupply(const MPSupplyConsumableInfo& info);

    void layoutSubviews() override;

private:
    void build();
    std::shared_ptr<platform::View> cartridgeViewWithName(const std::string& text);
    std::shared_ptr<platform::View> titleColumnWithColor(const MPSupplyConsumableInfo& info);
    void calculateMaxLabelHeight(platform::Label& label, double width);

    unsigned m_mode { 0 };
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> m_infos;
    std::vector<std::shared_ptr<platform::View>> m_columns;
    std::vector<std::shared_ptr<platform::Label>> m_texts;
    std::shared_ptr<platform::ImageView> m_border;
    float m_maxViewHeight { 0 };
};
