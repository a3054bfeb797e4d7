#pragma once
// The ordinary cells of the connection screens' key/value tables: title at
// the left in grey, value in blue (shortened in the middle when too long).
// The last row of a section has its own reuse identifier and, on a tablet,
// the bottom background picture. A cell taken from the reuse pool is
// returned as it is.
// Main thread only.

#include "ui/MPKeyValueTableDataSource.h"

class MPConnectionTableCellQueueManager final : public MPTableCellQueueManager {
public:
    static constexpr const char* kCommonCellID = "MPKeyValueTableDataSourceCellIDCommon";
    static constexpr const char* kBottomCellID = "MPKeyValueTableDataSourceCellIDDown";

    // Shared with the network information cells.
    static platform::Color titleColor() { return platform::Color::fromRGB255(76, 76, 77); }
    // The tablet's stretched cell picture.
    static std::shared_ptr<platform::View> backgroundView(const char* imageName);

    [[nodiscard]] platform::TableViewCellStyle cellStyle() const { return m_cellStyle; }
    void setCellStyle(platform::TableViewCellStyle style) { m_cellStyle = style; }

    platform::TableViewCellRef reusedCellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    bool implementsReusedCellForRow() const override { return true; }

private:
    platform::TableViewCellStyle m_cellStyle { platform::TableViewCellStyle::Value1 };
};
