/*
 * Checks the folding picker by working its button and table directly, without a window. Titles
 * fill the table, the button unfolds it, and picking a row changes the button's title, tells the
 * delegate and folds the picker again. The selection is kept as a row number, so it goes back to 0
 * when a new list is set.
 */
#include <gtest/gtest.h>

#include "platform/ui/TableViewCell.h"
#include "ui/MPFlatPickerView.h"

namespace flat_picker_test {

using namespace platform;

// Notes whether the picker was unfolded at the moment of the call, as the order of telling and
// folding can't be seen afterwards.
class Chooser : public MPFlatPickerViewDelegate {
public:
    std::vector<long> picked;
    std::vector<bool> revealedWhenTold;
    void pickerViewDidSelectOption(MPFlatPickerView& picker, long option) override
    {
        picked.push_back(option);
        revealedWhenTold.push_back(picker.isRevealed());
    }
};

// Makes a new list object on each call. The picker tells lists apart by the object and not by the
// titles in it, so equal titles from two calls count as two lists.
std::shared_ptr<const std::vector<std::string>> titles(std::vector<std::string> list)
{
    return std::make_shared<const std::vector<std::string>>(std::move(list));
}


TEST(FlatPicker, OneTitleCannotUnfold)
{
    auto picker = MPFlatPickerView::create({ 0, 0, 200, 31 });
    picker->setRowTitles(titles({ "A4" }));
    // Cells are made during layout; without this pass cellForRow would have none to give.
    picker->tableView().layoutIfNeeded();
    EXPECT_TRUE(picker->disclosureIndicator().isHidden());
    EXPECT_FALSE(picker->disclosureButton().isEnabled());
    auto cell = picker->tableView().cellForRow(IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    // A lone row is first and last at once, so it takes a background of its own. The identifier is
    // how a test can tell which picture was used.
    EXPECT_EQ(cell->backgroundView()->accessibilityIdentifier(), "Dropdown_PaperSize");
    EXPECT_EQ(picker->sizeThatFits({}).height, 31);
}

TEST(FlatPicker, RowsTakeTheirPositionsBackgroundAndTheSelectionIsChecked)
{
    auto picker = MPFlatPickerView::create({ 0, 0, 200, 31 });
    auto list = titles({ "A4", "Letter", "A5" });
    picker->setRowTitles(list);
    // Rows are 36 tall, so three of them make 108.
    EXPECT_EQ(picker->tableView().frame().size.height, 3 * 36);
    picker->tableView().layoutIfNeeded();
    const char* expected[] = { "Dropdown_TableView_Top", "Dropdown_TableView_Middle", "Dropdown_TableView_Bottom" };
    for (int row = 0; row < 3; ++row) {
        auto cell = picker->tableView().cellForRow(IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->backgroundView()->accessibilityIdentifier(), expected[row]);
        EXPECT_EQ(static_cast<bool>(cell->accessoryView()), row == 0);
    }
    // Valid options are 0 to 2. The number just past the end is ignored, not cut down to 2.
    picker->setSelectedOption(3); // out of range: nothing
    EXPECT_EQ(picker->selectedOption(), 0);
    picker->setSelectedOption(2);
    EXPECT_EQ(picker->disclosureButton().titleForState(ControlStateNormal), "A5");
    picker->setRowTitles(list); // the same list: nothing
    EXPECT_EQ(picker->selectedOption(), 2);
    // Same titles, new object: this counts as a change and puts the selection back to 0.
    picker->setRowTitles(titles({ "A4", "Letter", "A5" }));
    EXPECT_EQ(picker->selectedOption(), 0);
}

TEST(FlatPicker, UnfoldsDownwardsAndPickingFoldsAfterTellingTheDelegate)
{
    auto picker = MPFlatPickerView::create({ 10, 100, 200, 31 });
    auto chooser = std::make_shared<Chooser>();
    picker->setDelegate(chooser);
    picker->setRowTitles(titles({ "A4", "Letter" }));
    picker->disclosureButton().sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_TRUE(picker->isRevealed());
    // The folded 31, another 40 and two rows of 36 make 143. The origin stays, so the picker grows
    // downwards.
    EXPECT_EQ(picker->frame(), Rect(10, 100, 200, 31 + 40 + 72));
    EXPECT_EQ(picker->sizeThatFits({}).height, 31 + 40 + 72);
    picker->didSelectRow(picker->tableView(), IndexPath::forRow(1, 0));
    EXPECT_EQ(chooser->picked, (std::vector<long> { 1 }));
    // The delegate is told first and the folding comes second, so a delegate that reads the frame
    // in this call still sees the unfolded one.
    EXPECT_EQ(chooser->revealedWhenTold, (std::vector<bool> { true }));
    EXPECT_FALSE(picker->isRevealed());
    EXPECT_EQ(picker->frame(), Rect(10, 100, 200, 31));
    EXPECT_EQ(picker->disclosureButton().titleForState(ControlStateNormal), "Letter");
    // The identity means that folding has undone any turn of the indicator.
    EXPECT_EQ(picker->disclosureIndicator().transform(), AffineTransform::identity());
}

} // namespace flat_picker_test
