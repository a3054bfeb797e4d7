/*
 * Checks the scroll direction, the offset at which a drag comes to rest, and what happens once the
 * data source is gone. The fixture puts equal cards into a real collection view, so the expected
 * offsets follow by arithmetic. The snap cases form a table, and every row gets a fresh fixture,
 * because the answer depends on where the view rests as well as on the proposed offset.
 */
#include "scanning/pages/MPScanPagesCollectionViewFlowLayout.h"

#include <gtest/gtest.h>

#include "platform/ui/CollectionView.h"

namespace scan_pages_flow_layout_test {

using platform::Point;

class FiveItems : public platform::CollectionViewDataSource {
public:
    int numberOfItems(platform::CollectionView&, int) override { return 5; }
    platform::CollectionViewCellRef cellForItem(platform::CollectionView&, const platform::IndexPath&) override
    {
        return platform::makeView<platform::CollectionViewCell>();
    }
};

// Five cards of 256 points with 10 between them and 32 on either side, in
// a view 320 wide: card i's centre is at 160 + 266 i, and the offset that
// centres it is 266 i; the content is 1384 wide, so offsets end at 1064.
struct Strip {
    Strip()
    {
        layout->setItemSize({ 256, 456 });
        layout->setSectionInset({ 0, 32, 0, 32 });
        layout->setMinimumLineSpacing(10);
        view = platform::makeView<platform::CollectionView>(platform::Rect { 0, 0, 320, 480 }, layout);
        view->setDataSource(source);
        // Runs the layout pass now, so item positions and content size exist before a test asks
        // for them.
        view->layoutIfNeeded();
    }
    // Declared before `view`, so the layout and the source are destroyed after it.
    std::shared_ptr<MPScanPagesCollectionViewFlowLayout> layout = std::make_shared<MPScanPagesCollectionViewFlowLayout>();
    std::shared_ptr<FiveItems> source = std::make_shared<FiveItems>();
    std::shared_ptr<platform::CollectionView> view;
};

TEST(MPScanPagesCollectionViewFlowLayout, ScrollsHorizontally)
{
    EXPECT_EQ(MPScanPagesCollectionViewFlowLayout().scrollDirection(), platform::ScrollDirection::Horizontal);
    Strip strip;
    EXPECT_EQ(strip.view->contentSize().width, 1384);
}

struct SnapCase {
    const char* what;
    // The offset the view has before the call; a weak flick moves on from the card centred here.
    double restingAt;
    double proposed;
    double velocity;
    double expected;
};

TEST(MPScanPagesCollectionViewFlowLayout, CentresACardWhereTheDragEnds)
{
    // Offsets snap to multiples of 266: 600 / 266 is 2.26 and gives card 2 at 532, while 700 / 266
    // is 2.63 and gives card 3 at 798.
    const SnapCase cases[] = {
        { "no flick: nearest card", 532, 600, 0, 532 },
        { "no flick: past the middle", 532, 700, 0, 798 },
        { "weak flick forward on page 3 of 5", 532, 540, 0.5, 798 },
        { "weak flick back on page 3 of 5", 532, 525, -0.5, 266 },
        { "flick that already reaches the next card", 532, 700, 1, 798 },
        { "flick forward on the last page", 1064, 1070, 0.5, 1064 },
        { "flick back on the first page", 0, -5, -0.5, 0 },
        { "velocity below the float epsilon", 532, 540, 1e-8, 532 },
        { "beyond the end", 1064, 1300, 0, 1064 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Strip strip;
        strip.view->setContentOffset({ c.restingAt, 0 });
        // The y of 3 shows that the vertical part of the proposal passes through unchanged.
        const Point target = strip.layout->targetContentOffsetForProposedContentOffset({ c.proposed, 3 }, { c.velocity, 0 });
        EXPECT_EQ(target, (Point { c.expected, 3 }));
    }
}

TEST(MPScanPagesCollectionViewFlowLayout, WithoutDataSourceNothingIsLaidOutAndTheProposalStands)
{
    Strip strip;
    strip.view->setDataSource({});
    EXPECT_TRUE(strip.layout->layoutAttributesForElementsInRect({ 0, 0, 320, 480 }).empty());
    EXPECT_EQ(strip.layout->targetContentOffsetForProposedContentOffset({ 123, 0 }, { 1, 0 }), (Point { 123, 0 }));
}

} // namespace scan_pages_flow_layout_test
