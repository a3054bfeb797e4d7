// The theme builder's answers for table cells: row heights from
// self-aligning cells, the printer-list background, and the grouped-cell
// background pictures by the cell's place.

#include <gtest/gtest.h>

#include <map>

#include "app/shell/MPUIScreenBuilder.h"
#include "platform/ui/TableView.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/testing/UITestImages.h"

using namespace platform;

namespace screen_builder_cells_test {

// A cell that answers a fixed height for any width, and notes the width asked.
class AligningCell : public TableViewCell, public MPSelfAligningTableViewCell {
public:
    // The height is handed back unchanged, so a test can feed the builder values that make no
    // sense for a row, such as 0 or -3.
    explicit AligningCell(double height) : TableViewCell(TableViewCellStyle::Default, "aligning"), m_height(height) { }
    double calculateHeigthForWidth(double width) override
    {
        // Keeps the last width asked; the starting -1 can't be a real width, so a cell that was
        // never asked shows up in a comparison.
        askedWidth = width;
        return m_height;
    }
    bool hasMargins() const override { return false; }
    void setHasMargins(bool) override { }
    double askedWidth { -1 };

private:
    double m_height;
};

// A data source whose counts and cells stay open to the test. The builder reaches them through the
// table, so changing a field between two calls changes what the next call sees.
struct Rows : TableViewDataSource {
    std::map<int, int> rowsBySection;
    int sections { 1 };
    std::map<std::pair<int, int>, TableViewCellRef> cells;
    int numberOfSections(TableView&) override { return sections; }
    // The map's operator[] adds a 0 for a section not listed, so such a section counts as empty.
    int numberOfRows(TableView&, int section) override { return rowsBySection[section]; }
    TableViewCellRef cellForRow(TableView&, const IndexPath& path) override
    {
        // A reference to the map's slot: the plain cell made below is stored in it, and a later
        // request for the same row gets the same cell back.
        auto& cell = cells[{ path.section, path.row }];
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "plain");
        return cell;
    }
};

// Rows 0 to 2 hold aligning cells and row 3 is left to the data source, which makes a plain cell.
// Heights that aren't above zero must fall back to 44, as must a cell that can't tell its height.
TEST(UIScreenBuilderCells, SelfAligningCellsGiveTheirOwnHeight)
{
    MPUIScreenBuilder builder;
    auto table = makeView<TableView>(Rect { 0, 0, 300, 500 }, TableViewStyle::Grouped);
    auto rows = std::make_shared<Rows>();
    rows->rowsBySection[0] = 4;
    auto tall = makeView<AligningCell>(87.5);
    rows->cells[{ 0, 0 }] = tall;
    rows->cells[{ 0, 1 }] = makeView<AligningCell>(0);
    rows->cells[{ 0, 2 }] = makeView<AligningCell>(-3);
    table->setDataSource(rows);
    const struct {
        int row;
        double height;
    } cases[] = { { 0, 87.5 }, { 1, 44 }, { 2, 44 }, { 3, 44 } }; // row 3: a plain cell
    for (const auto& c : cases)
        EXPECT_EQ(builder.heightForRowAtIndexPath(IndexPath::forRow(c.row, 0), *table), c.height) << c.row;
    EXPECT_EQ(tall->askedWidth, 300); // the table's width

    // Without a data source there is no cell to ask, and the height must still be 44.
    auto orphan = makeView<TableView>(Rect { 0, 0, 300, 500 }, TableViewStyle::Plain);
    EXPECT_EQ(builder.heightForRowAtIndexPath(IndexPath::forRow(0, 0), *orphan), 44);
}

TEST(UIScreenBuilderCells, PrinterListBackgroundByRow)
{
    ui_testing::TestImages images;
    // The two pictures differ in width, 20 against 30, so the width of the image found in a cell
    // tells which one it was made from.
    images.add("TableView_Printers_Grey_Top", 20, 50);
    images.add("TableView_Printers_Grey_Center", 30, 50);
    images.add("icon-list-arrow-normal", 9, 14);
    MPUIScreenBuilder builder;
    auto table = makeView<TableView>(Rect { 0, 0, 320, 500 }, TableViewStyle::Plain);
    auto rows = std::make_shared<Rows>();
    rows->rowsBySection[0] = 3;
    table->setDataSource(rows);
    // Row 0 takes the top picture with an upper cap of 22. Rows 1 and 2 both take the center one
    // with 21, so the last of the three rows has no picture of its own.
    const struct {
        int row;
        double topCap;
        double pictureWidth;
    } cases[] = { { 0, 22, 20 }, { 1, 21, 30 }, { 2, 21, 30 } };
    for (const auto& c : cases) {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Default, "printer");
        // Set before the builder runs, because the test expects the standard indicator to be
        // answered with a view as large as the 9 by 14 arrow picture.
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        builder.setupBackgroundForCell(*cell, *table, IndexPath::forRow(c.row, 0));
        auto background = std::dynamic_pointer_cast<ImageView>(cell->backgroundView());
        ASSERT_TRUE(background && background->image()) << c.row;
        // Of the picture's 50 points the caps leave 50 - 22 - 22 = 6 to stretch in row 0, and 50 -
        // 21 - 22 = 7 in the others.
        EXPECT_EQ(background->image()->capInsets(), (EdgeInsets { c.topCap, 3, 22, 3 })) << c.row;
        EXPECT_EQ(background->image()->resizingMode(), ImageResizingMode::Stretch);
        EXPECT_EQ(background->image()->size().width, c.pictureWidth) << c.row;
        EXPECT_EQ(cell->contentView().backgroundColor(), Color::clear());
        ASSERT_TRUE(cell->accessoryView());
        EXPECT_EQ(cell->accessoryView()->frame().size, (Size { 9, 14 }));
    }
    // An empty section, or no sections: the cell is left alone.
    rows->rowsBySection[1] = 0;
    // One cell serves both checks below, so a background set by either call would be noticed.
    auto untouched = makeView<TableViewCell>(TableViewCellStyle::Default, "printer");
    builder.setupBackgroundForCell(*untouched, *table, IndexPath::forRow(0, 1));
    EXPECT_FALSE(untouched->backgroundView());
    // Section 0 still lists 3 rows here, so it is the section count of 0 that must stop the
    // builder.
    rows->sections = 0;
    builder.setupBackgroundForCell(*untouched, *table, IndexPath::forRow(0, 0));
    EXPECT_FALSE(untouched->backgroundView());
}

TEST(UIScreenBuilderCells, GroupedCellPicturesFollowTheCellsPlace)
{
    ui_testing::TestImages images;
    // Each picture a width of its own, to tell them apart.
    const std::map<std::string, double> widths { { "TableView_Cell_Grey", 20 }, { "TableView_Grey_Top", 21 },
        { "TableView_Grey_Center", 22 }, { "TableView_Grey_Bottom", 23 }, { "TableView_White_Plain_Bottom", 24 },
        { "TableView_White_Top_Prsd", 25 } };
    for (const auto& [name, width] : widths)
        images.add(name, width, 50);
    MPUIScreenBuilder builder;
    auto grouped = makeView<TableView>(Rect { 0, 0, 320, 500 }, TableViewStyle::Grouped);
    auto plain = makeView<TableView>(Rect { 0, 0, 320, 500 }, TableViewStyle::Plain);
    auto rows = std::make_shared<Rows>();
    // Section 0 has a single row and section 1 has three, which covers the single, top, center and
    // bottom places.
    rows->rowsBySection = { { 0, 1 }, { 1, 3 } };
    grouped->setDataSource(rows);
    plain->setDataSource(rows);
    // Makes a fresh cell for each case, so nothing carries over from an earlier one. The shared
    // image outlives the temporary image view it is taken from; a missing picture comes back null
    // and is caught by the assertion in the loop.
    auto picture = [&](TableView& table, int section, int row, unsigned spectrum, bool selected) {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Default, "cell");
        return builder.backgroundViewForCell(*cell, table, IndexPath::forRow(row, section), spectrum, selected)->image();
    };
    // The fifth case, for example, is row 0 of 3 in a grouped table with spectrum 1 and selected,
    // which must give the pressed white top picture. In the plain table the row's place makes no
    // difference: row 1 of 3 and the lone row get the same picture.
    const struct {
        TableView& table;
        int section, row;
        unsigned spectrum;
        bool selected;
        const char* name;
    } cases[] = {
        { *grouped, 0, 0, 0, false, "TableView_Cell_Grey" },
        { *grouped, 1, 0, 0, false, "TableView_Grey_Top" },
        { *grouped, 1, 1, 0, false, "TableView_Grey_Center" },
        { *grouped, 1, 2, 0, false, "TableView_Grey_Bottom" },
        { *grouped, 1, 0, 1, true, "TableView_White_Top_Prsd" },
        { *plain, 1, 1, 0, false, "TableView_White_Plain_Bottom" }, // grey's plain is the white picture
        { *plain, 0, 0, 1, false, "TableView_White_Plain_Bottom" },
    };
    for (const auto& c : cases) {
        auto got = picture(c.table, c.section, c.row, c.spectrum, c.selected);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->capInsets(), (EdgeInsets { 22, 3, 22, 3 })) << c.name;
        EXPECT_EQ(got->resizingMode(), ImageResizingMode::Stretch) << c.name;
        EXPECT_EQ(got->size().width, widths.at(c.name)) << c.name;
    }
    // The same picture object each time, and none for unknown values.
    EXPECT_EQ(builder.cellBackgroundImageOfType(2, 0, false), builder.cellBackgroundImageOfType(2, 0, false));
    // Position 5 is one past the last known position, 4, with a valid spectrum. The next line
    // turns it round: position 1 is valid and spectrum 2 is one past the last.
    EXPECT_FALSE(builder.cellBackgroundImageOfType(5, 0, false));
    EXPECT_FALSE(builder.cellBackgroundImageOfType(1, 2, false));
}

} // namespace screen_builder_cells_test
