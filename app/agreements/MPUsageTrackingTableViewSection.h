#pragma once
// The usage tracking section of the privacy settings: two rows, "send
// automatically" and "don't allow", the tick on the stored choice
// ("MPGANEnable"). Until the user has chosen, analytics stays off and
// neither row is ticked. Lives on the main thread.

#include <memory>
#include <string>

#include "ui/MPHeaderFooterTableView.h"
#include "ui/MPTableViewCell.h"
#include "ui/MPTableViewSection.h"

class MPUsageTrackingTableViewSection : public MPTableViewSection {
    PLATFORM_CLASS(MPUsageTrackingTableViewSection, MPTableViewSection)

public:
    // initWithBorderedCells:
    explicit MPUsageTrackingTableViewSection(bool borderedCells = false);

    // Rebuilds the two rows from the stored choice.
    void update() override;
    [[nodiscard]] Cells predefinedCells() const;
    [[nodiscard]] std::shared_ptr<MPTableViewCell> cellWithName(const std::string& name, bool checked) const;

    std::shared_ptr<platform::View> headerView() override { return header(); }
    std::shared_ptr<platform::View> footerView() override { return footer(); }
    const std::shared_ptr<MPHeaderFooterTableView>& header();
    const std::shared_ptr<MPHeaderFooterTableView>& footer();
    [[nodiscard]] bool isBorderedCells() const { return m_borderedCells; }
    void setBorderedCells(bool bordered) { m_borderedCells = bordered; }

private:
    bool m_borderedCells { false };
    std::shared_ptr<MPHeaderFooterTableView> m_header;
    std::shared_ptr<MPHeaderFooterTableView> m_footer;
};
