#pragma once
// The single-page row of the page-range picker: its title and, while it is
// the chosen row, a wheel of page numbers (1 to the page count). Reports
// one page at the chosen wheel row when it becomes the chosen row and when
// the wheel turns while it is. Main thread only.

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "printui/settings/MPPageRangeCell.h"

inline constexpr const char* kConfigurationSinglePageCellID = "configurationSinglePageCellID";

class MPSinglePageRangeCell : public MPPageRangeCell, public platform::PickerViewDataSource, public platform::PickerViewDelegate {
    PLATFORM_CLASS(MPSinglePageRangeCell, MPPageRangeCell)
public:
    // The cell with its wheel, which it serves.
    [[nodiscard]] static std::shared_ptr<MPSinglePageRangeCell> create(std::string reuseIdentifier = kConfigurationSinglePageCellID);
    // Without layout and wheel wiring; create() adds both.
    explicit MPSinglePageRangeCell(std::string reuseIdentifier);
    ~MPSinglePageRangeCell() override;

    [[nodiscard]] const std::shared_ptr<platform::Label>& singlePageLabel() const { return m_singlePageLabel; }
    [[nodiscard]] const std::shared_ptr<platform::PickerView>& pageNumberPickerView() const { return m_pageNumberPickerView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& cellContentView() const { return m_cellContentView; }
    [[nodiscard]] std::size_t selectedPage() const { return m_selectedPage; }

    void setPageRange(GBRange range) override { m_selectedPage = range.location; }
    void setDocumentPageCount(std::size_t count) override;

    int numberOfComponents(platform::PickerView&) override { return 1; }
    int numberOfRows(platform::PickerView&, int component) override;
    double rowHeightForComponent(platform::PickerView&, int component) override { return 25; }
    std::shared_ptr<platform::View> viewForRow(platform::PickerView&, int row, int component, std::shared_ptr<platform::View> reusing) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;

protected:
    void activeDidChange() override;

private:
    void setUpLayout();

    std::shared_ptr<platform::View> m_cellContentView;
    std::shared_ptr<platform::Label> m_singlePageLabel;
    std::shared_ptr<platform::PickerView> m_pageNumberPickerView;
    std::size_t m_selectedPage { 0 };
};
