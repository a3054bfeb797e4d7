#pragma once
// A section whose top cell opens and closes a list of child cells under it.
// `cells` is empty, the top cell alone (closed), or the top cell followed by
// every child cell (disclosed); row 0 is always the top cell.
// Lives on the main thread.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/MPTableViewSection.h"

class MPTopDiscloseTableViewCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPTopDiscloseTableViewCell, platform::TableViewCell)

public:
    explicit MPTopDiscloseTableViewCell(std::string reuseIdentifier = {});

    bool disclosed() const { return m_disclosed; }
    void setDisclosed(bool disclosed);
    const std::shared_ptr<platform::ImageView>& disclosedStateView() const { return m_disclosedStateView; }
    const std::shared_ptr<platform::Label>& detailLabel();
    const std::shared_ptr<platform::Label>& titleLabel();
    const std::shared_ptr<platform::View>& iconView() const { return m_iconView; }
    void setIconView(std::shared_ptr<platform::View> iconView);

    void layoutSubviews() override;

private:
    bool m_disclosed { false };
    std::shared_ptr<platform::ImageView> m_disclosedStateView;
    std::shared_ptr<platform::Label> m_detailLabel;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::View> m_iconView;
};

class MPDiscloseTableViewSection : public MPDeviceTableViewSection {
    PLATFORM_CLASS(MPDiscloseTableViewSection, MPDeviceTableViewSection)

public:
    const Cells& childCells() const { return m_childCells; }
    // Replaces the child cells and brings the rows up to date.
    void setChildCells(const std::shared_ptr<const Cells>& childCells);
    // Row 0 opens or closes the section; other rows do nothing.
    void rowWasSelectedAtIndex(std::size_t row) override;

    // Supplied by the concrete section; cleared when the section empties.
    virtual std::shared_ptr<MPTopDiscloseTableViewCell> topCell() { return m_topCell; }
    void setTopCell(std::shared_ptr<MPTopDiscloseTableViewCell> cell) { m_topCell = std::move(cell); }

    void discloseCells();
    void closeCells();
    void addTopCell();
    void removeTopCell();
    [[nodiscard]] std::vector<std::size_t> childIndexes() const;

private:
    // Kept as the caller's array, so setting the same one again is recognised.
    std::shared_ptr<const Cells> m_childArray;
    Cells m_childCells;
    std::shared_ptr<MPTopDiscloseTableViewCell> m_topCell;
};
