/*
 * Tests table sections, mostly the disclose section with its empty, closed and disclosed states,
 * and the layout of its top cell. A recording delegate turns each insert or delete message into a
 * line of text that includes the section's row count at that moment. Comparing those lines checks
 * the messages, their order and the state the section held when it sent them.
 */
#include <gtest/gtest.h>

#include "platform/ui/Label.h"
#include "ui/MPDiscloseTableViewSection.h"

using namespace platform;

namespace table_section_test {

// Answers true only for inserts and deletes, so the tell methods would hold back reload and reveal
// messages and they would not appear in calls.
struct Recorder : MPTableViewSectionDelegate {
    std::vector<std::string> calls;
    static std::string rows(const std::vector<std::size_t>& r)
    {
        std::string s;
        // The separator is added only once the string has content: rows 1, 2 and 3 give "1,2,3".
        for (auto i : r)
            s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    }
    void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& s, const std::vector<std::size_t>& r) override
    {
        // The count is read inside the callback, which shows that the cells had already changed
        // when the delegate was told.
        calls.push_back("insert " + rows(r) + " (" + std::to_string(s.numberOfRows()) + " rows)");
    }
    void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& s, const std::vector<std::size_t>& r) override
    {
        calls.push_back("delete " + rows(r) + " (" + std::to_string(s.numberOfRows()) + " rows)");
    }
    bool implementsDidInsertRows() const override { return true; }
    bool implementsDidDeleteRows() const override { return true; }
};

// A disclose section as a concrete one makes it: the top cell made when asked after it was cleared.
struct PrinterSection : MPDiscloseTableViewSection {
    // Lets a test tell a newly made top cell from one that was kept.
    int topCellsMade = 0;
    std::shared_ptr<MPTopDiscloseTableViewCell> topCell() override
    {
        // The qualified name reaches the stored cell; a plain topCell() would call this override
        // again without end.
        if (!MPDiscloseTableViewSection::topCell()) {
            ++topCellsMade;
            setTopCell(makeView<MPTopDiscloseTableViewCell>("top"));
        }
        return MPDiscloseTableViewSection::topCell();
    }
};

// Returns a shared array because the section compares arrays by identity in the test below, and
// the caller needs to keep a handle on it.
std::shared_ptr<const MPTableViewSection::Cells> someCells(std::size_t n)
{
    auto cells = std::make_shared<MPTableViewSection::Cells>();
    for (std::size_t i = 0; i < n; ++i)
        cells->push_back(makeView<TableViewCell>(TableViewCellStyle::Default));
    return cells;
}


TEST(MPDiscloseTableViewSection, MovesBetweenEmptyClosedAndDisclosedTellingTheDelegate)
{
    auto section = std::make_shared<PrinterSection>();
    auto recorder = std::make_shared<Recorder>();
    section->setDelegate(recorder);

    auto three = someCells(3);
    // Only the top cell becomes a row; the three children are held back until the section is
    // disclosed.
    section->setChildCells(three); // empty → closed
    EXPECT_EQ(section->numberOfRows(), 1u);
    section->setChildCells(three); // the same array: nothing
    section->rowWasSelectedAtIndex(0); // closed → disclosed
    EXPECT_TRUE(section->topCell()->disclosed());
    // The top cell takes row 0, so child 1 is found at row 2.
    EXPECT_EQ(section->cells()[2], (*three)[1]);
    section->rowWasSelectedAtIndex(2); // not row 0: nothing
    // A change while disclosed is reported as removing all old children and then inserting the new
    // ones: "delete 1,2,3" leaves 1 row, then "insert 1" makes 2.
    section->setChildCells(someCells(1)); // disclosed → disclosed, shorter
    // Emptying a disclosed section takes two messages, the child first and then the top cell, so
    // the counts go from 2 to 1 to 0.
    section->setChildCells(nullptr); // disclosed → empty
    EXPECT_EQ(section->numberOfRows(), 0u);
    // The qualified call avoids PrinterSection's override, which would make a new cell and hide
    // that the old one was cleared.
    EXPECT_EQ(section->MPDiscloseTableViewSection::topCell(), nullptr);

    EXPECT_EQ(recorder->calls, (std::vector<std::string> {
                                   "insert 0 (1 rows)",
                                   "insert 1,2,3 (4 rows)",
                                   "delete 1,2,3 (1 rows)",
                                   "insert 1 (2 rows)",
                                   "delete 1 (1 rows)",
                                   "delete 0 (0 rows)",
                               }));

    recorder->calls.clear();
    section->setChildCells(someCells(2)); // empty → closed with a new top cell
    // One top cell was made for the first filling and another after the section had been emptied.
    EXPECT_EQ(section->topCellsMade, 2);
    EXPECT_FALSE(section->topCell()->disclosed());
    // No message is expected here, but the next selection inserts rows 1 to 4, which proves that
    // the new children were stored.
    section->setChildCells(someCells(4)); // closed → closed: stored, no rows change
    section->rowWasSelectedAtIndex(0);
    section->rowWasSelectedAtIndex(0); // disclosed → closed
    EXPECT_FALSE(section->topCell()->disclosed());
    // An empty array empties the section just as null does. It is closed by now, so only row 0 is
    // deleted.
    section->setChildCells(std::make_shared<MPTableViewSection::Cells>()); // closed → empty
    EXPECT_EQ(recorder->calls, (std::vector<std::string> {
                                   "insert 0 (1 rows)",
                                   "insert 1,2,3,4 (5 rows)",
                                   "delete 1,2,3,4 (1 rows)",
                                   "delete 0 (0 rows)",
                               }));
}

TEST(MPDiscloseTableViewSection, ADelegateWithoutTheOptionalCallsHearsNothingButRowsStillChange)
{
    auto section = std::make_shared<PrinterSection>();
    // The base delegate answers false to every query.
    auto silent = std::make_shared<MPTableViewSectionDelegate>();
    section->setDelegate(silent);
    section->setChildCells(someCells(2));
    section->rowWasSelectedAtIndex(0);
    // The top cell and two children.
    EXPECT_EQ(section->numberOfRows(), 3u);
}

TEST(MPTableViewSection, BaseAnswersAndTheHeaderViewIsBuiltOnce)
{
    auto section = std::make_shared<MPTableViewSection>();
    section->setTitle("Printers");
    EXPECT_EQ(section->footerView(), nullptr);
    EXPECT_EQ(section->contentViewControllerForRowAtIndex(0), nullptr);
    EXPECT_FALSE(section->isModalViewControllerForRowAtIndex(0));
    EXPECT_TRUE(section->isSelectionAllowedForRowAtIndex(0));
    auto header = section->headerView();
    // Changed after the header was built, so the same view must come back with its label still
    // reading "PRINTERS".
    section->setTitle("Other");
    ASSERT_EQ(section->headerView(), header);
    auto label = std::dynamic_pointer_cast<Label>(header->subviews().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "PRINTERS");
    header->setFrame({ 0, 0, 320, 40 });
    header->layoutIfNeeded();
    EXPECT_EQ(label->frame().origin.x, 10);
    // The label's bottom is 5 points above the header's: 40 - 5 = 35.
    EXPECT_NEAR(label->frame().origin.y + label->frame().size.height, 35, 0.01);
}

TEST(MPTopDiscloseTableViewCell, LaysOutIconTitleAndDetail)
{
    // With an icon the text starts after a 12 point margin, the 30 point icon and a 12 point gap,
    // at 54; without one it starts at 12. The 20 point height is the case where the two labels do
    // not fit and the title must stay at the top.
    struct Case {
        double height;
        bool icon;
        double textX;
        bool titleAtTop;
    } cases[] = { { 60, false, 12, false }, { 60, true, 12 + 30 + 12, false }, { 20, false, 12, true } };
    for (const auto& c : cases) {
        auto cell = makeView<MPTopDiscloseTableViewCell>("top");
        cell->setFrame({ 0, 0, 320, c.height });
        cell->titleLabel()->setText("Office printer");
        cell->detailLabel()->setText("Connected over the network");
        if (c.icon)
            cell->setIconView(makeView<View>(Rect { 0, 0, 30, 20 }));
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        const Rect title = cell->titleLabel()->frame(), detail = cell->detailLabel()->frame();
        EXPECT_EQ(title.origin.x, c.textX);
        EXPECT_EQ(detail.origin.y, title.origin.y + title.size.height);
        const double H = cell->contentView().bounds().size.height;
        if (c.titleAtTop) {
            EXPECT_EQ(title.origin.y, 0); // never negative
        } else {
            // Title and detail are centred as one block and rounded to whole points: with H 60 and
            // labels 20 and 15 high, 12.5 becomes 13.
            EXPECT_EQ(title.origin.y, std::round((H - title.size.height - detail.size.height) * 0.5));
        }
        if (c.icon) {
            // The icon is centred on its own, independently of the labels: with H 60 its top is at
            // 20.
            EXPECT_EQ(cell->iconView()->frame(), (Rect { 12, std::round((H - 20) * 0.5), 30, 20 }));
        }
    }
    auto cell = makeView<MPTopDiscloseTableViewCell>("top");
    EXPECT_EQ(cell->accessoryView(), cell->disclosedStateView());
    cell->setDisclosed(true);
    EXPECT_TRUE(cell->disclosed());
}

} // namespace table_section_test
