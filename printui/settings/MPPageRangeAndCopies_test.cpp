// The page-range picker (all pages, one page on a wheel, several pages
// typed) and the copies row.

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Screen.h"
#include "printui/settings/MPNumbersControlCell.h"
#include "printui/settings/MPPageRangeTableViewController.h"
#include "printui/settings/testing/SettingsStage.h"
#include "printui/settings/testing/SettingsTestKit.h"

namespace page_range_and_copies_test {

using platform::UserInterfaceIdiom;
using printui_settings_testing::ChangeRecorder;
using printui_settings_testing::StackStage;
using CaretMove = platform::Responder::CaretMove;

// Builds the picker from the print info's own values and localized labels, so the rows under test
// are the ones that print info offers and not a list made up here.
std::shared_ptr<MPPageRangeTableViewController> pageRangePicker(const std::shared_ptr<GBPrintInfo>& info)
{
    auto values = info->availableValuesForPrintSetting("pageRange");
    auto titles = GBSettingValues::titlesFromLabels(values, info->localizedSettingValues()["pageRange"]);
    return std::make_shared<MPPageRangeTableViewController>(info, "pageRange", values, titles, platform::TableViewStyle::Grouped);
}

// Fixture that puts the picker on a phone-sized stage over a print info with a chosen page count.
// Tests drive it by tapping rows, turning the wheel or editing fields, then compare the range in
// the print info with the changes the recorder heard. Ranges are a start from 0 and a length, so {
// 1, 2 } means pages 2 and 3.
class PageRange : public ::testing::Test {
protected:
    void show(unsigned long pages)
    {
        m_info = printui_settings_testing::makePrintInfo(m_kit.printer, pages);
        m_picker = pageRangePicker(m_info);
        // The delegate goes in before the stage is built, so a change reported while the table
        // first loads would be recorded too.
        m_picker->setDelegate(m_recorder);
        m_stage = std::make_unique<StackStage>(m_picker, UserInterfaceIdiom::Phone);
        m_table = m_picker->tableView();
    }
    // Types into a field as a user would: focus, the edits, then leaving it.
    void edit(platform::TextField& field, const std::function<void(platform::TextField&)>& typing)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after a
        // call to edit still run.
        ASSERT_TRUE(field.becomeFirstResponder());
        typing(field);
        // Leaving the field is what settles the typed text; the tests read texts and range only
        // after this.
        field.resignFirstResponder();
    }
    GBRange stored() const { return m_info->pageRange(); }

    platform::testing::TemporaryContainer m_container;
    printui_settings_testing::PrinterKit m_kit = printui_settings_testing::makePrinter({});
    std::shared_ptr<GBPrintInfo> m_info;
    std::shared_ptr<MPPageRangeTableViewController> m_picker;
    // The fixture owns the recorder because the picker holds its delegate weakly. It also stays
    // the same across repeated calls of show, so its list grows until a test clears it.
    std::shared_ptr<ChangeRecorder> m_recorder = std::make_shared<ChangeRecorder>();
    std::unique_ptr<StackStage> m_stage;
    std::shared_ptr<platform::TableView> m_table;
};

// A tap on the first row is stored only when it changes something. The first tap finds { 0, 5 }
// already in place and reports nothing; the second replaces { 1, 2 } and reports once.
TEST_F(PageRange, AllPagesStoresTheWholeDocumentOnlyWhenItDiffers)
{
    show(5);
    ASSERT_EQ(m_table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(m_table->cellForRow({ 0, 0 })->textLabel().text(), "All pages");
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 0 }));
    EXPECT_TRUE(m_recorder->changes.empty()) << "the print info already covers the document";
    EXPECT_EQ(stored(), (GBRange { 0, 5 }));

    // Written straight into the print info, past the picker, so this step adds nothing to the
    // recorder and the single change counted below comes from the tap.
    m_info->setPageRange({ 1, 2 });
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 0 }));
    EXPECT_EQ(stored(), (GBRange { 0, 5 }));
    ASSERT_EQ(m_recorder->changes.size(), 1u);
    EXPECT_EQ(m_recorder->changes[0].name, "pageRange");
    // The reported values are the kind of range and not page numbers: 2 for several pages, 0 for
    // all.
    EXPECT_EQ(m_recorder->changes[0].from, platform::Value(2));
    EXPECT_EQ(m_recorder->changes[0].to, platform::Value(0));
    EXPECT_EQ(m_table->cellForRow({ 0, 0 })->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
}

// Follows the wheel's page from the tap through to the print info, then leaves the row and returns
// to show that the cell keeps its page while another row is chosen.
TEST_F(PageRange, TheSinglePageWheelStoresTheChosenPageAndRemembersIt)
{
    show(5);
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 1 }));
    auto single = m_picker->singlePageRangeCell();
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->isActive());
    // The height is the 44 point title row plus the wheel's 141 points.
    EXPECT_EQ(m_table->rectForRow({ 0, 1 }).size.height, 185);
    EXPECT_FALSE(m_picker->shouldHighlightRow(*m_table, { 0, 1 })) << "an expanded row takes no highlight";
    // Opening the row is itself a choice: it stores page 1 before the wheel has moved.
    EXPECT_EQ(stored(), (GBRange { 0, 1 }));
    auto& wheel = *single->pageNumberPickerView();
    ASSERT_EQ(wheel.numberOfRows(0), 5);
    // The wheel's rows count from 0 while their labels count from 1. A null view to reuse makes
    // the cell build a new label each time.
    for (int row = 0; row < 5; ++row) {
        auto label = std::dynamic_pointer_cast<platform::Label>(single->viewForRow(wheel, row, 0, nullptr));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), std::to_string(row + 1));
    }
    // The wheel turned to page 3.
    single->didSelectRow(wheel, 2, 0);
    // Wheel row 2 is page 3, which is stored as start 2 with length 1.
    EXPECT_EQ(stored(), (GBRange { 2, 1 }));
    EXPECT_EQ(m_info->pageRangeEnum(), 1u);

    // Choosing all pages closes the wheel but leaves its row remembered, so the next tap selects
    // row 2 again and stores { 2, 1 } without another turn.
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 0 }));
    EXPECT_EQ(stored(), (GBRange { 0, 5 }));
    EXPECT_FALSE(single->isActive());
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 1 }));
    EXPECT_EQ(wheel.selectedRow(0), 2);
    EXPECT_EQ(stored(), (GBRange { 2, 1 }));
}

// Checks that the two fields stay in order, with the field just edited winning and the other one
// following when they would cross.
TEST_F(PageRange, SeveralPagesAreTypedAsFirstAndLastPage)
{
    show(5);
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 2 }));
    auto several = m_picker->multiplePagesRangeCell();
    ASSERT_TRUE(several);
    EXPECT_TRUE(several->isActive());
    EXPECT_EQ(m_table->rectForRow({ 0, 2 }).size.height, 94);
    auto& first = *several->firstPageNumberTextField();
    auto& last = *several->lastPageNumberTextField();
    EXPECT_TRUE(first.isFirstResponder()) << "the keyboard comes up on the first field";
    // Ends the edit that the tap opened, so each step below starts with its own focus.
    first.resignFirstResponder();

    struct Step {
        const char* name;
        bool inFirst;
        const char* typed;
        const char* firstText;
        const char* lastText;
        GBRange range;
        unsigned pageRangeEnum;
    };
    // The steps run in order on the same two fields, and each starts from the texts the one before
    // left. After first 2 and last 4 the range is { 1, 3 }, pages 2 to 4; typing 1 as the last
    // page then draws the first down to 1.
    const Step steps[] = {
        { "first page 2 pulls the last along", true, "2", "2", "2", { 1, 1 }, 1 },
        { "last page 4", false, "4", "2", "4", { 1, 3 }, 2 },
        { "a last page below the first moves the first", false, "1", "1", "1", { 0, 1 }, 1 },
        { "the whole document reads as all pages", false, "5", "1", "5", { 0, 5 }, 0 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        edit(step.inFirst ? first : last, [&](platform::TextField& field) {
            field.selectAll();
            field.insertText(step.typed);
        });
        EXPECT_EQ(first.text(), step.firstText);
        EXPECT_EQ(last.text(), step.lastText);
        EXPECT_EQ(stored(), step.range);
        EXPECT_EQ(m_info->pageRangeEnum(), step.pageRangeEnum);
    }
}

// Covers the check made while typing, which judges the text as it would become and not the
// inserted characters alone. With 12 pages, a 3 after the 1 would give 13 and is refused, while a
// 2 gives 12 and stays.
TEST_F(PageRange, TypingBeyondThePageCountOrALeadingZeroIsRefused)
{
    show(12);
    ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 2 }));
    auto& last = *m_picker->multiplePagesRangeCell()->lastPageNumberTextField();
    struct Case {
        const char* name;
        const char* before;
        const char* typed;
        const char* after;
    };
    // Twenty nines are more than a 64-bit integer holds, so that case also shows that a number too
    // large to convert is refused and does not wrap into range.
    const Case cases[] = {
        { "13 of 12 pages", "1", "3", "1" },
        { "a leading zero", "", "0", "" },
        { "letters", "1", "ab", "1" },
        { "twenty digits", "", "99999999999999999999", "" },
        { "12 of 12 pages", "1", "2", "12" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(last.becomeFirstResponder());
        // setText plants the starting text directly and the caret goes to its end, so insertText
        // appends to it just as a key press would.
        last.setText(c.before);
        last.moveCaret(CaretMove::End);
        last.insertText(c.typed);
        EXPECT_EQ(last.text(), c.after);
    }
    last.resignFirstResponder();
}

// A page field left at 0, emptied, or holding what is not a page number
// when editing ends is brought back into 1 to the page count: the stored
// range never starts before the first page nor runs past the last.
TEST_F(PageRange, BadPageFieldsEndInsideTheDocument)
{
    struct Case {
        const char* name;
        const char* firstBefore;
        const char* lastBefore;
        bool editFirst;
        std::function<void(platform::TextField&)> typing;
        const char* firstAfter;
        const char* lastAfter;
        GBRange range;
    };
    // Typing refuses a leading zero, but deleting the 1 of 10 still leaves 0 in the field, so the
    // end of editing has to catch it.
    auto deleteLeadingDigit = [](platform::TextField& field) {
        field.moveCaret(CaretMove::Start);
        field.deleteForward();
    };
    auto deleteAll = [](platform::TextField& field) {
        field.selectAll();
        field.deleteBackward();
    };
    // Replaces the text without the check that typing goes through, which is how letters and
    // overlong numbers get into a field here.
    auto put = [](const char* text) { return [text](platform::TextField& field) { field.setText(text); }; };
    // An unusable first page takes the last page's number, so an emptied field beside 7 gives 7
    // and 7, stored as { 6, 1 }. With no usable number in either field both become 1. A number
    // that is too large becomes the page count: 3 to 12 is { 2, 10 }, and as the first page it
    // pulls the last up to 12 as well.
    const Case cases[] = {
        { "first page 10 left at 0", "10", "12", true, deleteLeadingDigit, "1", "12", { 0, 12 } },
        { "last page 10 left at 0", "1", "10", false, deleteLeadingDigit, "1", "1", { 0, 1 } },
        { "first field emptied", "3", "7", true, deleteAll, "7", "7", { 6, 1 } },
        { "both fields empty", "", "", true, put(""), "1", "1", { 0, 1 } },
        { "letters in the first field", "3", "7", true, put("ab"), "7", "7", { 6, 1 } },
        { "letters in both fields", "xy", "zz", false, put("ab"), "1", "1", { 0, 1 } },
        { "twenty digits in the last field", "3", "7", false, put("99999999999999999999"), "3", "12", { 2, 10 } },
        { "twenty digits in the first field", "3", "7", true, put("99999999999999999999"), "12", "12", { 11, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(12);
        // Pages 5 and 6 are a range no case expects, so a picker that stored nothing would fail
        // every one of them.
        m_info->setPageRange({ 4, 2 });
        ASSERT_TRUE(m_stage->tapRow(*m_table, { 0, 2 }));
        auto cell = m_picker->multiplePagesRangeCell();
        auto& first = *cell->firstPageNumberTextField();
        auto& last = *cell->lastPageNumberTextField();
        // The tap puts the focus in the first field. Ending that edit now keeps the texts planted
        // next from being settled before the case's own edit.
        first.resignFirstResponder();
        first.setText(c.firstBefore);
        last.setText(c.lastBefore);
        edit(c.editFirst ? first : last, c.typing);
        EXPECT_EQ(first.text(), c.firstAfter);
        EXPECT_EQ(last.text(), c.lastAfter);
        EXPECT_EQ(stored(), c.range);
        // Reported values are the range kinds 0 to 2, so a larger number would mean a page number
        // had leaked into the report.
        for (const auto& change : m_recorder->changes)
            EXPECT_LE(change.to.integerValue(), 2);
        // The recorder outlives each show, so it is emptied here to keep one case's changes out of
        // the next.
        m_recorder->changes.clear();
    }
}

// The main screen is shared by the whole test process, so its scale is put back to 2 after each
// test, even one that stops early on a failed check.
class CopiesRow : public ::testing::Test {
protected:
    void TearDown() override { platform::Screen::main().setScale(2); }
    platform::testing::TemporaryContainer m_container;
};

// Keeps every reported count in order, so a test can see missing and surplus reports as well as
// the final value.
class CountRecorder : public MPNumbersControlCellDelegate {
public:
    void numbersControllCellDidChangeValue(MPNumbersControlCell&, long value) override { values.push_back(value); }
    std::vector<long> values;
};

// The cell picks its control from the screen scale when it is created: a segmented control up to
// 1, a stepper above. The scale is therefore set before create, and both controls must count and
// report alike.
TEST_F(CopiesRow, CountsBetweenItsLimitsWithEitherControl)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::Screen::main().setScale(scale);
        auto cell = MPNumbersControlCell::create("GBCopiesCellID");
        EXPECT_EQ(static_cast<bool>(cell->segmentControl()), scale <= 1);
        EXPECT_EQ(static_cast<bool>(cell->stepper()), scale > 1);
        auto recorder = std::make_shared<CountRecorder>();
        cell->setDelegate(recorder);
        cell->setMinValue(1);
        cell->setMaxValue(10);
        cell->setValue(1);
        EXPECT_EQ(cell->titleText(), "1 Copy");
        // Drops whatever the setup reported, so the list holds only what the presses cause.
        recorder->values.clear();
        // One press of minus or plus, as the control reports it.
        auto press = [&](bool plus) {
            if (auto segments = cell->segmentControl()) {
                segments->setSelectedSegmentIndex(plus ? 1 : 0);
                segments->sendActionsForControlEvents(platform::ControlEventValueChanged);
                // Clears the selection again, so the next press starts with neither segment
                // chosen, even when it is the same one.
                segments->setSelectedSegmentIndex(platform::kSegmentedControlNoSegment);
            } else {
                auto stepper = cell->stepper();
                stepper->setValue(stepper->value() + (plus ? 1 : -1));
                stepper->sendActionsForControlEvents(platform::ControlEventValueChanged);
            }
        };
        press(false);
        EXPECT_EQ(cell->value(), 1);
        EXPECT_TRUE(recorder->values.empty()) << "minus at the lower limit";
        // Twelve presses from 1 are three more than the limit of 10 allows: nine change the value
        // and report 2 to 10, and the rest must stay silent.
        for (int i = 0; i < 12; ++i)
            press(true);
        EXPECT_EQ(cell->value(), 10);
        EXPECT_EQ(recorder->values, (std::vector<long> { 2, 3, 4, 5, 6, 7, 8, 9, 10 })) << "plus at the upper limit reports nothing";
        EXPECT_EQ(cell->titleText(), "10 Copies");
    }
}

// A maximum of 0 would fall below the minimum of 1, and a minimum of 11 would pass the maximum of
// 10, so both calls leave the limits as they were. Values are treated differently: 25 is not
// refused but becomes 10, and -3 becomes 1.
TEST_F(CopiesRow, LimitsThatWouldCrossAreIgnoredAndValuesAreBroughtInside)
{
    auto cell = MPNumbersControlCell::create("GBCopiesCellID");
    cell->setMinValue(1);
    cell->setMaxValue(10);
    cell->setMaxValue(0);
    EXPECT_EQ(cell->maxValue(), 10);
    cell->setMinValue(11);
    EXPECT_EQ(cell->minValue(), 1);
    struct Case {
        long asked;
        long kept;
    };
    for (const auto& c : { Case { 25, 10 }, Case { -3, 1 }, Case { 4, 4 } }) {
        cell->setValue(c.asked);
        EXPECT_EQ(cell->value(), c.kept) << c.asked;
    }
    // The title follows the last value set, 4, and uses the plural form.
    EXPECT_EQ(cell->titleText(), "4 Copies");
}

// The cell must not keep its delegate alive. The recorder dies at the end of the inner block,
// after which setting a value still works and delegate() returns null.
TEST_F(CopiesRow, ARowOutlivingItsDelegateStillCounts)
{
    auto cell = MPNumbersControlCell::create("GBCopiesCellID");
    {
        auto shortLived = std::make_shared<CountRecorder>();
        cell->setDelegate(shortLived);
    }
    cell->setValue(3);
    EXPECT_EQ(cell->value(), 3);
    EXPECT_FALSE(cell->delegate());
}

} // namespace page_range_and_copies_test
