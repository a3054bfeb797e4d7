/*
 * Checks the table and its cells from outside, through frames, recorded data source calls and
 * simulated touches. Most table tests share a fixture that puts a grouped table of two sections
 * into a window, with a source that logs what it is asked. They start with reloadData(), because
 * the fixture only connects the objects. The last two tests lay out a single cell without a table
 * and compare its label frames with what the texts need.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace table_view_test {

// Data source and delegate in one, with a log of the questions asked and the rows selected. Its
// row counts can be changed by a test, and deletions change them too.
class Source : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry for each section: 3 rows that fit on the screen and 40 that don't, so there is
    // something to scroll.
    std::vector<int> rows { 3, 40 };
    std::vector<std::string> calls;
    std::vector<IndexPath> selected;
    // Counts cells really constructed, as opposed to those taken from the reuse queue.
    int cellsMade = 0;

    int numberOfSections(TableView&) override
    {
        calls.push_back("sections");
        return static_cast<int>(rows.size());
    }
    int numberOfRows(TableView&, int s) override
    {
        calls.push_back("rows " + std::to_string(s));
        return rows[s];
    }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        calls.push_back("cell " + std::to_string(p.section) + "." + std::to_string(p.row));
        auto cell = table.dequeueReusableCell("Cell");
        if (!cell) {
            ++cellsMade;
            cell = makeView<TableViewCell>(TableViewCellStyle::Value1, "Cell");
        }
        // Set for new and reused cells alike, since a reused one still carries the text of its
        // former row.
        cell->textLabel().setText("Row " + std::to_string(p.row));
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, int s) override { return s == 0 ? "Printers" : "Documents"; }
    void didSelectRow(TableView&, const IndexPath& p) override { selected.push_back(p); }
    std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& p) override
    {
        // Gives the tests one row that a tap can't select.
        if (p.section == 0 && p.row == 2)
            return std::nullopt; // not selectable
        return p;
    }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, const IndexPath& p) override
    {
        // The count is lowered before the table is told, so that the table finds the new number if
        // it asks during the deletion.
        rows[p.section] -= 1;
        table.deleteRows({ p }, TableViewRowAnimation::Automatic);
    }
};

struct Fixture {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<TableView> table = makeView<TableView>(Rect { 0, 0, 320, 568 }, TableViewStyle::Grouped);
    // Held here so that the source lives as long as the table under test, and so that tests can
    // read its log.
    std::shared_ptr<Source> source = std::make_shared<Source>();
    Fixture()
    {
        window->addSubview(table);
        table->setDataSource(source);
        table->setDelegate(source);
    }
};

TEST(TableView, AsksItsDataSourceInOrderAndOnlyForVisibleRows)
{
    Fixture f;
    f.table->reloadData();
    ASSERT_GE(f.source->calls.size(), 4u);
    EXPECT_EQ(f.source->calls[0], "sections");
    EXPECT_EQ(f.source->calls[1], "rows 0");
    EXPECT_EQ(f.source->calls[2], "rows 1");
    EXPECT_EQ(f.source->calls[3], "cell 0.0");
    // Grouped: 55.5 header, three rows, 17.5 footer, 38 header of the next section...
    EXPECT_EQ(f.table->rectForRow({ 0, 0 }), Rect(0, 55.5, 320, 44));
    // The second section's first row starts at 55.5 + 132 + 17.5 + 38 = 243.
    EXPECT_EQ(f.table->rectForRow({ 1, 0 }).y(), 55.5 + 3 * 44 + 17.5 + 38);
    int visible = static_cast<int>(f.table->visibleCells().size());
    // Below 243 there are 325 points left, room for 8 rows at least partly visible; with the first
    // section's 3 that makes 11, well short of all 43.
    EXPECT_LT(visible, 14);
    // Nothing can be reused on the first load, so each visible row costs one new cell.
    EXPECT_EQ(f.source->cellsMade, visible);
    EXPECT_EQ(f.table->contentSize().height, 55.5 + 3 * 44 + 17.5 + 38 + 40 * 44 + 17.5);
    EXPECT_EQ(f.table->headerViewForSection(0)->frame().height(), 55.5);
}

TEST(TableView, ScrollingReusesCells)
{
    Fixture f;
    f.table->reloadData();
    int made = f.source->cellsMade;
    // The offsets go up to 1400. The content is 2020.5 high, so the last valid offset is 1452.5
    // and no step overshoots the end.
    for (double y = 0; y < 1500; y += 100) {
        f.table->setContentOffset({ 0, y });
        f.table->layoutIfNeeded();
    }
    EXPECT_GE(f.source->cellsMade, made);
    // A screen of 568 points holds 12.9 rows, so at most 14 can be partly visible at once. Without
    // reuse the count would climb with each step.
    EXPECT_LE(f.source->cellsMade, 14); // one screenful of 44-point rows in 568 points
    auto paths = f.table->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.empty());
    // At offset 1400 the first section, which ends before 243, is long gone; the top row is number
    // 26 of the second section, since (1400 - 243) / 44 is about 26.3.
    EXPECT_EQ(paths.front().section, 1);
    auto cell = f.table->cellForRow(paths.front());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel().text(), "Row " + std::to_string(paths.front().row));
    // The lookup must work in both directions, from path to cell and back.
    EXPECT_EQ(f.table->indexPathForCell(cell.get()), paths.front());
}

TEST(TableView, TapsSelectThroughTheDelegate)
{
    Fixture f;
    f.table->reloadData();
    Rect r = f.table->rectForRow({ 0, 1 });
    f.window->tap(r.center(), 1.0);
    ASSERT_EQ(f.source->selected.size(), 1u);
    EXPECT_EQ(f.source->selected[0], (IndexPath { 0, 1 }));
    EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    EXPECT_TRUE(f.table->cellForRow({ 0, 1 })->isSelected());
    // The delegate refuses row 2: the selection stays.
    f.window->tap(f.table->rectForRow({ 0, 2 }).center(), 2.0);
    EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    // A drag that scrolls selects nothing.
    f.window->touchDown({ 160, 400 }, 3.0);
    f.window->touchMove({ 160, 300 }, 3.1);
    f.window->touchMove({ 160, 250 }, 3.2);
    f.window->touchUp({ 160, 250 }, 3.3);
    EXPECT_EQ(f.source->selected.size(), 1u);
    // The finger moved up from 400 to 250, and the content followed it by the same 150 points.
    EXPECT_EQ(f.table->contentOffset().y, 150);
}

TEST(TableView, DeletingInEditingModeUpdatesRowsAndSelection)
{
    Fixture f;
    f.table->reloadData();
    // Selecting from code isn't refused like a tap: the delegate turns this row down in
    // willSelectRow, yet the selection is expected to hold.
    f.table->selectRow(IndexPath { 0, 2 }, false, TableViewScrollPosition::None);
    f.table->setEditing(true);
    auto cell = f.table->cellForRow({ 0, 0 });
    ASSERT_TRUE(cell && cell->isEditing());
    cell->setShowingDeleteConfirmation(true);
    ASSERT_TRUE(cell->onDeleteConfirmed);
    // Stands in for a tap on the delete button. The table answers with commitEditingStyle, where
    // the source drops a row and calls deleteRows.
    cell->onDeleteConfirmed(*cell);
    EXPECT_EQ(f.table->numberOfRowsInSection(0), 2);
    // The selected row moved up with the deletion.
    EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    EXPECT_EQ(f.table->cellForRow({ 0, 0 })->textLabel().text(), "Row 0");

    // The second section shrinks from 40 rows to 1, though only one path is named below. The table
    // is expected to end up with the source's count, not with its old count less one.
    f.source->rows = { 2, 1 };
    f.table->deleteRows({ { 1, 3 } }, TableViewRowAnimation::None);
    EXPECT_EQ(f.table->numberOfRowsInSection(1), 1);
    // Two rows in the first section and one in the second now all fit on the screen.
    EXPECT_EQ(f.table->visibleCells().size(), 3u);
}

TEST(TableView, AutomaticRowHeightsFollowTheCellsConstraints)
{
    // Has two rows, one short and one long, whose cells carry a label of their own held by
    // constraints instead of the built-in text label.
    struct Wrapped : TableViewDataSource {
        std::vector<std::string> texts { "Short", "A much longer line of text that wraps onto a second and maybe a third line in the cell" };
        int numberOfRows(TableView&, int) override { return 2; }
        TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
        {
            auto cell = table.dequeueReusableCell("Info");
            std::shared_ptr<Label> label;
            if (!cell) {
                cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Info");
                label = makeView<Label>();
                label->setTranslatesAutoresizingMaskIntoConstraints(false);
                // Zero means no limit on the number of lines, so the long text can wrap.
                label->setNumberOfLines(0);
                // The tag is how the label is found again when the cell comes back from the reuse
                // queue.
                label->setTag(7);
                cell->contentView().addSubview(label);
                std::map<std::string, ViewRef> views { { "l", label } };
                cell->contentView().addConstraints(LayoutConstraint::withVisualFormat("|-15-[l]-15-|", 0, {}, views));
                // This vertical chain from top to bottom is what ties the row's height to the
                // label: text height plus 20.
                cell->contentView().addConstraints(LayoutConstraint::withVisualFormat("V:|-10-[l]-10-|", 0, {}, views));
            } else {
                label = std::static_pointer_cast<Label>(cell->contentView().viewWithTag(7));
            }
            label->setText(texts[p.row]);
            return cell;
        }
    };
    Fixture f;
    auto source = std::make_shared<Wrapped>();
    f.table->setDataSource(source);
    // The fixture's source was the delegate too, and it knows nothing about these rows.
    f.table->setDelegate(std::weak_ptr<TableViewDelegate>());
    f.table->setRowHeight(kTableViewAutomaticDimension);
    f.table->reloadData();
    double one = f.table->rectForRow({ 0, 0 }).height();
    double more = f.table->rectForRow({ 0, 1 }).height();
    // One line of 17-point text plus the 10-point margins.
    EXPECT_GE(one, 40);
    EXPECT_LE(one, 45);
    // The margins are equal in both rows, so a difference of more than 15 points can only come
    // from further lines of text.
    EXPECT_GT(more, one + 15);
}

TEST(TableViewCell, ASubtitleOfSeveralLinesGetsTheHeightOfItsWrappedText)
{
    auto cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle, "Subtitle");
    // Leaves the labels 220 - 30 = 190 points, too narrow for the detail on one line, and enough
    // height for it to wrap.
    cell->setFrame({ 0, 0, 220, 78 });
    cell->textLabel().setText("Title");
    // Safe to dereference because the Subtitle style has a detail label; the default style would
    // return null.
    Label& detail = *cell->detailTextLabel();
    detail.setNumberOfLines(0);
    detail.setLineBreakMode(LineBreakMode::WordWrap);
    detail.setText("A description that is wider than the cell");
    cell->layoutIfNeeded();
    const Rect frame = detail.frame();
    ASSERT_GT(frame.width(), 0);
    // Two lines or more: the label is as high as the wrapped text needs.
    EXPECT_GE(frame.height(), detail.sizeThatFits({ frame.width(), 100000 }).height);
}

// Side by side, a title and a value each keep what they need while both
// fit; a value too long gives way (it truncates) and the title keeps its
// width, up to half the row.
TEST(TableViewCell, AValueTooLongToSitBesideItsTitleGivesWay)
{
    struct Case {
        const char* name;
        const char* title;
        const char* value;
    };
    const Case cases[] = {
        { "both fit", "E-mail", "a@example.com" },
        { "a long value", "E-mail", "walk-printer@print.example.com, and a good deal more besides" },
        { "both long", "A title of some length for a row", "walk-printer@print.example.com, and a good deal more besides" },
    };
    for (const auto& c : cases) {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Value1, "Value");
        cell->setFrame({ 0, 0, 300, 44 });
        cell->textLabel().setText(c.title);
        cell->detailTextLabel()->setText(c.value);
        cell->layoutIfNeeded();
        const Rect title = cell->textLabel().frame();
        const Rect value = cell->detailTextLabel()->frame();
        const double titleNeeds = cell->textLabel().intrinsicContentSize().width;
        const double valueNeeds = cell->detailTextLabel()->intrinsicContentSize().width;
        // The content view is 300 wide here, as there is no accessory, so the two labels share 270
        // points between the margins.
        const double room = cell->contentView().bounds().width() - 2 * 15;
        // A title is owed its full width or half of the room, 135 points, whichever is less. Half
        // a point is allowed for rounding.
        EXPECT_GE(title.width(), std::min(titleNeeds, room / 2) - 0.5) << c.name;
        EXPECT_LE(title.maxX(), value.minX()) << c.name << ": side by side, not over each other";
        EXPECT_LE(value.maxX(), cell->contentView().bounds().width()) << c.name;
        // The 8 is the gap that the cell's layout keeps between title and value. Only when both
        // fit with it must neither be shortened.
        if (titleNeeds + valueNeeds + 8 <= room) {
            EXPECT_NEAR(title.width(), titleNeeds, 0.5) << c.name;
            EXPECT_NEAR(value.width(), valueNeeds, 0.5) << c.name;
        }
    }
}

} // namespace table_view_test
