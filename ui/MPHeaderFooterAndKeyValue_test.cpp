/*
 * Checks a table header view that sizes itself to wrapped text, and a data source that turns key
 * and title descriptors into table rows. The first test compares the view's frame with a size
 * worked out from its own label, so no font measurements are written down. The second feeds the
 * source from a small in-memory model whose switch decides whether it supplies its own cells, and
 * then reads rows that have a value, lack one, or only fill up the table.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/TableView.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/MPKeyValueTableDataSource.h"

using namespace platform;

namespace header_footer_key_value_test {

struct PrinterModel : MPKeyValueModel {
    std::map<std::string, std::string> values { { "ipAddress", "192.0.2.10" }, { "name", "Office" } };
    bool makesCells = false;
    // An unknown key gives nullopt rather than an empty string, which is how the "location" row
    // comes to have no value.
    std::optional<std::string> valueForKey(const std::string& key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    TableViewCellRef cellForRow(TableView&, const IndexPath&) override
    {
        return makeView<TableViewCell>(TableViewCellStyle::Subtitle, "custom");
    }
    // Tells the source whether cellForRow above may be used; the test flips it to see both the
    // fallback and the custom cell.
    bool implementsCellForRow() const override { return makesCells; }
};


// Covers the size for a given width, the position of the label inside the insets, and the changes
// that must not cause a resize.
TEST(MPHeaderFooterTableView, SizesToItsWrappedTextForTheEstimatedWidth)
{
    auto view = makeView<MPHeaderFooterTableView>();
    const std::string text = "Printers on this network appear here as soon as they answer. This may take a moment.";
    view->setInsets({ 10, 15, 5, 15 });
    view->setTitle(text);
    view->setEstimatedWidth(320);
    // The label may use the estimated width less the side insets: 320 - 15 - 15 = 290. The height
    // is left unlimited so that all wrapped lines count.
    const Size label = view->textLabel()->sizeThatFits({ 290, std::numeric_limits<double>::max() });
    EXPECT_EQ(view->frame().size, (Size { 15 + label.width + 15, 10 + label.height + 5 }));
    EXPECT_GT(label.height, TextLayout::measure("P", view->titleFont()).height); // wrapped
    EXPECT_EQ(view->heightConstraint()->constant(), label.height);
    view->layoutIfNeeded();
    EXPECT_EQ(view->textLabel()->frame().origin, (Point { 15, 10 }));

    // Unchanged insets or a width change below the float epsilon do not resize.
    view->setFrame({ 0, 0, 1, 1 });
    view->setInsets({ 10, 15, 5, 15 });
    view->setEstimatedWidth(320 + 1e-8);
    EXPECT_EQ(view->frame().size, (Size { 1, 1 }));
    // A real change resizes again. The text now has 540 - 30 = 510 to run in, needs fewer lines,
    // and so the view must become lower than before.
    view->setEstimatedWidth(540);
    EXPECT_LT(view->frame().size.height, 10 + label.height + 5);
}

TEST(MPKeyValueTableDataSource, RowsFollowTheDescriptorsAndTheMinimumCount)
{
    auto table = makeView<TableView>(Rect { 0, 0, 320, 480 }, TableViewStyle::Grouped);
    auto model = std::make_shared<PrinterModel>();
    MPKeyValueTableDataSource source;
    source.keyValueDataSource = model;
    source.cellsValuesAndKeys = {
        { "IP address", "ipAddress", nullptr, false, false, std::nullopt },
        { "Location", "location", std::make_shared<ViewController>(), false, false, std::nullopt }, // value nil
        { "Name", "name", nullptr, false, true, std::nullopt }, // custom style, model makes no cells
    };
    struct Case {
        std::size_t minimum;
        int rows;
    } cases[] = { { 5, 5 }, { 2, 3 }, { 0, 3 } };
    // The row count is the larger of the minimum and the three descriptors: 5 gives 5, while 2 and
    // 0 both give 3. Section 7 is passed to show that the section does not affect the count.
    for (const auto& c : cases) {
        source.numberOfCells = c.minimum;
        EXPECT_EQ(source.numberOfRows(*table, 7), c.rows);
    }

    // The loop left the minimum at 0; five rows are needed again so that row 4 exists as a filler
    // without a descriptor.
    source.numberOfCells = 5;
    auto first = source.cellForRow(*table, IndexPath::forRow(0, 0));
    EXPECT_EQ(first->textLabel().text(), "IP address");
    EXPECT_EQ(first->detailTextLabel()->text(), "192.0.2.10");
    EXPECT_EQ(first->selectionStyle(), TableViewCellSelectionStyle::None); // neither action nor details
    auto second = source.cellForRow(*table, IndexPath::forRow(1, 0));
    // A missing value shows as empty text, and the row can still be selected because its
    // descriptor carries a view controller.
    EXPECT_EQ(second->detailTextLabel()->text(), "");
    EXPECT_EQ(second->selectionStyle(), TableViewCellSelectionStyle::Blue);
    EXPECT_TRUE(source.doesDetailsExistForRowAtIndexPath(IndexPath::forRow(1, 0)));
    EXPECT_FALSE(source.doesDetailsExistForRowAtIndexPath(IndexPath::forRow(4, 0)));
    auto third = source.cellForRow(*table, IndexPath::forRow(2, 0));
    // The descriptor asks for a custom cell, but the model says it makes none, so the default cell
    // is used and still gets its title.
    EXPECT_EQ(third->reuseIdentifier(), MPKeyValueTableDataSource::kDefaultCellID);
    EXPECT_EQ(third->textLabel().text(), "Name");
    model->makesCells = true;
    EXPECT_EQ(source.cellForRow(*table, IndexPath::forRow(2, 0))->reuseIdentifier(), "custom");
    // Row 4 lies past the last descriptor and must come out empty, unselectable and without an
    // accessory.
    auto blank = source.cellForRow(*table, IndexPath::forRow(4, 0));
    EXPECT_EQ(blank->textLabel().text(), "");
    EXPECT_EQ(blank->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_EQ(blank->accessoryView(), nullptr);
}

} // namespace header_footer_key_value_test
