/*
 * Drives table and collection view controllers as an app would, through a window, a navigation
 * controller and taps, and checks which callbacks run and where the cells end up. The test
 * controllers supply rows, items and sizes, and record calls in a log or a list that the tests
 * compare. The flow layout test works out positions from item sizes, spacings and insets; the last
 * test replaces that layout with a custom one. Cells are looked up only after the window is shown
 * or laid out again, since that is when they are placed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/CollectionViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace list_controllers_test {

class Documents : public TableViewController {
public:
    // Keeps a reference to the caller's log, so the log has to outlive the controller.
    explicit Documents(std::vector<std::string>& log) : TableViewController(TableViewStyle::Grouped), m_log(log) { }
    void viewWillAppear(bool animated) override
    {
        m_log.push_back("viewWillAppear");
        // The base class must still get this call: clearing the selection on return to the screen
        // is tied to it, and the test checks that.
        TableViewController::viewWillAppear(animated);
    }
    int numberOfRows(TableView&, int) override { return 3; }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        // Logged for each request, including one that reuses a cell, so the log shows whether the
        // table asked for its rows again.
        m_log.push_back("cell " + std::to_string(p.row));
        // A cell set aside for reuse may still show another row's text, which is why the text is
        // set below in either case.
        auto cell = table.dequeueReusableCell("Doc");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Doc");
        cell->textLabel().setText("Document " + std::to_string(p.row + 1));
        return cell;
    }
    void didSelectRow(TableView&, const IndexPath& p) override { m_log.push_back("selected " + std::to_string(p.row)); }

private:
    std::vector<std::string>& m_log;
};

// Items of given sizes in two sections; the second section's insets and
// spacings come from the delegate.
class Photos : public CollectionViewController {
public:
    explicit Photos(std::shared_ptr<CollectionViewLayout> layout) : CollectionViewController(std::move(layout)) { }
    int numberOfSections(CollectionView&) override { return 2; }
    int numberOfItems(CollectionView&, int section) override { return section == 0 ? 4 : 3; }
    Size sizeForItem(CollectionView&, const IndexPath& p) override
    {
        static const Size sizes[] = { { 100, 50 }, { 150, 80 }, { 60, 60 }, { 200, 40 } };
        // The negative size makes section 1 fall back to the layout's own item size, 160 x 30 in
        // the test, while section 0 brings a size for each item.
        return p.section == 0 ? sizes[p.row] : Size { -1, -1 };
    }
    EdgeInsets insetForSection(CollectionView&, int section, const EdgeInsets& fallback) override
    {
        // The insets run top, left, bottom, right. Section 1 has none at the sides, and with its
        // item spacing of 0 two items of 160 fill the 320 exactly.
        return section == 1 ? EdgeInsets { 5, 0, 5, 0 } : fallback;
    }
    double minimumLineSpacingForSection(CollectionView&, int section, double fallback) override { return section == 1 ? 0 : fallback; }
    double minimumInteritemSpacingForSection(CollectionView&, int section, double fallback) override { return section == 1 ? 0 : fallback; }
    void didSelectItem(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
    std::vector<IndexPath> selected;
};

// Every item at the same place, fainter and lower the later it comes.
class StackLayout : public CollectionViewLayout {
public:
    int prepared = 0;
    // Counts the calls so that a test can tell whether an invalidation led to a new preparation.
    void prepareLayout() override { ++prepared; }
    Size collectionViewContentSize() const override { return { 320, 200 }; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override
    {
        std::vector<CollectionViewLayoutAttributes> out;
        for (int i = 0; i < 3; ++i)
            if (auto a = layoutAttributesForItem({ 0, i }); a && a->frame.intersects(rect))
                out.push_back(*a);
        return out;
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& p) const override
    {
        CollectionViewLayoutAttributes a;
        a.indexPath = p;
        // Each row is shifted by 20 both ways, so neighbours overlap: row 0 covers 10 to 110, row
        // 1 covers 30 to 130 and row 2 covers 50 to 150.
        a.frame = { 10.0 + 20 * p.row, 10.0 + 20 * p.row, 100, 100 };
        a.alpha = 1 - 0.25 * p.row;
        // Negated so that the first row is in front and later ones lie behind it, the reverse of
        // their index order.
        a.zIndex = -p.row;
        return a;
    }
};

class Stack : public CollectionViewController {
public:
    using CollectionViewController::CollectionViewController;
    int numberOfItems(CollectionView&, int) override { return 3; }
};

} // namespace list_controllers_test

TEST(ListControllers, TableViewControllerServesItsTableAndClearsTheSelection)
{
    using namespace list_controllers_test;
    std::vector<std::string> log;
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto documents = std::make_shared<Documents>(log);
    auto nav = std::make_shared<NavigationController>(documents);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto table = documents->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(documents->view(), table);
    EXPECT_EQ(table->style(), TableViewStyle::Grouped);
    // The order matters as much as the content: the controller hears that it will appear before
    // the table asks for its first cell.
    EXPECT_EQ(log, (std::vector<std::string> { "viewWillAppear", "cell 0", "cell 1", "cell 2" }));
    EXPECT_EQ(table->visibleCells().size(), 3u);

    log.clear();
    // rectForRow answers in the table's coordinates, while the tap is given in the window's, hence
    // the conversion.
    window->tap(table->convertPointTo(table->rectForRow({ 0, 1 }).center(), nullptr), 1.0);
    // The log was emptied just before, so this also shows that selecting a row requests no cell
    // again.
    EXPECT_EQ(log, (std::vector<std::string> { "selected 1" }));
    ASSERT_EQ(table->indexPathsForSelectedRows().size(), 1u);

    // Back from a pushed screen: the selection is cleared, the rows are not
    // loaded again.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    log.clear();
    nav->popViewController(false);
    EXPECT_EQ(log, (std::vector<std::string> { "viewWillAppear" }));
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

    // Unless the controller keeps it.
    documents->setClearsSelectionOnViewWillAppear(false);
    // The previous return left nothing selected, so a row is selected afresh here to have
    // something that the next push and pop could clear.
    table->selectRow(IndexPath { 0, 2 }, false, TableViewScrollPosition::None);
    nav->pushViewController(std::make_shared<ViewController>(), false);
    nav->popViewController(false);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath> { { 0, 2 } }));
}

TEST(ListControllers, FlowLayoutPlacesItemsOfTheirOwnSizesWithSectionInsets)
{
    using namespace list_controllers_test;
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->setItemSize({ 160, 30 });
    flow->setMinimumInteritemSpacing(10);
    flow->setMinimumLineSpacing(5);
    flow->setSectionInset({ 10, 20, 10, 20 });
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto photos = std::make_shared<Photos>(flow);
    window->setRootViewController(photos);
    window->makeKeyAndVisible();
    auto grid = photos->collectionView();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->collectionViewLayout(), flow);
    EXPECT_EQ(flow->collectionView(), grid.get());

    // Worked out by hand: section 0 fills 20...300 across, lines 5 apart;
    // section 1 starts below the 10 of section 0's bottom inset and its own 5.
    const struct {
        IndexPath path;
        Rect frame;
    } expected[] = {
        { { 0, 0 }, { 20, 10, 100, 50 } },
        { { 0, 1 }, { 130, 10, 150, 80 } }, // 130 + 150 = 280 fits
        { { 0, 2 }, { 20, 95, 60, 60 } }, // 290 + 60 does not: a new line 10 + 80 + 5 down
        { { 0, 3 }, { 90, 95, 200, 40 } },
        { { 1, 0 }, { 0, 170, 160, 30 } }, // 95 + 60 + 10 + 5
        { { 1, 1 }, { 160, 170, 160, 30 } },
        { { 1, 2 }, { 0, 200, 160, 30 } },
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(::testing::Message() << e.path);
        EXPECT_EQ(grid->frameForItem(e.path), e.frame);
        auto cell = grid->cellForItem(e.path);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), e.frame);
    }
    // The last line starts at 200 and is 30 high, and section 1's bottom inset adds 5: 235.
    EXPECT_EQ(grid->contentSize(), (Size { 320, 235 }));

    // A tap selects through the controller.
    window->tap({ 200, 30 }, 1.0);
    // The point lies inside the second item, which spans 130 to 280 across and 10 to 90 down.
    EXPECT_EQ(photos->selected, (std::vector<IndexPath> { { 0, 1 } }));

    // Narrower: the line breaks move.
    grid->setFrame({ 0, 0, 200, 568 });
    grid->layoutIfNeeded();
    // The insets now leave 20 to 180. The second item would end at 130 + 150 = 280, so it drops to
    // a new line at 10 + 50 + 5 = 65.
    EXPECT_EQ(grid->frameForItem({ 0, 1 }), Rect(20, 65, 150, 80));
    // A changed setting takes effect on the next pass.
    flow->setSectionInset({ 0, 0, 0, 0 });
    grid->layoutIfNeeded();
    // Section 0 takes the fallback its delegate method is handed, so the layout's new inset shows
    // there at once; section 1 keeps its own.
    EXPECT_EQ(grid->frameForItem({ 0, 0 }), Rect(0, 0, 100, 50));
}

TEST(ListControllers, ACustomLayoutPlacesTheCells)
{
    using namespace list_controllers_test;
    auto layout = std::make_shared<StackLayout>();
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto stack = std::make_shared<Stack>(layout);
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    auto view = stack->collectionView();
    EXPECT_GE(layout->prepared, 1);
    EXPECT_EQ(view->contentSize(), (Size { 320, 200 }));
    for (int i = 0; i < 3; ++i) {
        auto cell = view->cellForItem({ 0, i });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), Rect(10.0 + 20 * i, 10.0 + 20 * i, 100, 100));
        EXPECT_DOUBLE_EQ(cell->alpha(), 1 - 0.25 * i);
    }
    // Where items overlap, the one in front (highest z) is hit, and is
    // the last of the cells among the collection view's subviews.
    EXPECT_EQ(view->indexPathForItemAtPoint({ 60, 60 }), (IndexPath { 0, 0 }));
    EXPECT_EQ(view->indexPathForItemAtPoint({ 125, 125 }), (IndexPath { 0, 1 }));
    EXPECT_EQ(view->indexPathForItemAtPoint({ 140, 140 }), (IndexPath { 0, 2 }));
    std::vector<const View*> cells;
    for (auto& v : view->subviews())
        if (dynamic_cast<const CollectionViewCell*>(v.get()))
            cells.push_back(v.get());
    // Subviews run from back to front, so the expected order is row 2, row 1, row 0, matching z
    // values of -2, -1 and 0.
    EXPECT_EQ(cells, (std::vector<const View*> { view->cellForItem({ 0, 2 }).get(), view->cellForItem({ 0, 1 }).get(),
                         view->cellForItem({ 0, 0 }).get() }));
    // The number of earlier preparations is not fixed, only known to be at least one, so the check
    // compares against the count taken here: one invalidation and one pass add exactly one.
    int prepared = layout->prepared;
    layout->invalidateLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(layout->prepared, prepared + 1);
}
