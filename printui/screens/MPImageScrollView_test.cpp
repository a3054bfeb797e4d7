// The paged image view: the content of n page widths, at most three page
// views (the current page and its neighbours) framed with the gap at each
// side, page changes told to the paging delegate, jumps of two pages or
// more refused, and the page size of a turned view on a phone and a tablet.

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

#include "platform/foundation/Device.h"
#include "printui/screens/MPImageScrollView.h"

namespace image_scroll_view_test {

// A page that counts its appearance calls.
class CountingPage : public platform::ViewController {
public:
    explicit CountingPage(long page)
        : index(page)
    {
    }
    // The counters show that each appearance call comes once per page, also when a page is kept
    // across several layout passes.
    void viewWillAppear(bool) override { ++willAppear; }
    void viewDidAppear(bool) override { ++didAppear; }
    void viewWillDisappear(bool) override { ++willDisappear; }
    void viewDidDisappear(bool) override { ++didDisappear; }
    long index;
    int willAppear { 0 }, didAppear { 0 }, willDisappear { 0 }, didDisappear { 0 };
};

// One object plays both the data source and the paging delegate, and records what the view asks
// for and reports.
class Pages : public MPImageScrollViewDataSource, public MPImageScrollViewDelegate {
public:
    explicit Pages(unsigned count)
        : pages(count)
    {
    }
    unsigned numberOfPagesInImageScrollView(MPImageScrollView&) override { return pages; }
    std::shared_ptr<platform::ViewController> imageScrollViewViewControllerForPageAtIndex(MPImageScrollView&, long index) override
    {
        // The order of requests is kept, so a test can tell a reused page from one that was asked
        // for again.
        asked.push_back(index);
        auto page = std::make_shared<CountingPage>(index);
        // This second reference keeps a page alive after the view drops it, so its counters and
        // superview can still be read.
        made.push_back(page);
        return page;
    }
    void scrollViewDidChangeVisiblePageIndex(MPImageScrollView&, long index) override { changes.push_back(index); }
    void imageScrollViewDidScroll(MPImageScrollView&) override { ++scrolls; }

    unsigned pages;
    std::vector<long> asked;
    std::vector<std::shared_ptr<CountingPage>> made;
    std::vector<long> changes;
    int scrolls { 0 };
};

constexpr double kWidth = 300;
constexpr double kHeight = 400;
constexpr double kGap = 5;

class ImageScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = MPImageScrollView::initWithFrame({ 0, 0, kWidth, kHeight });
        view->setDistanceBetweenImages(kGap);
    }
    // The idiom is set on the shared device object, so it is cleared to keep one test's choice out
    // of the next.
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }

    void showPages(unsigned count)
    {
        pages = std::make_shared<Pages>(count);
        // The page count is read in this call, so the source must already hold its count and must
        // be set before the layout that builds the pages.
        view->setDataSource(pages);
        view->setPagingDelegate(pages);
        view->layoutSubviews();
    }
    std::vector<long> visibleIndexes() const
    {
        std::vector<long> indexes;
        // The cast holds because Pages always returns a CountingPage, so the view's empty
        // substitute controller never gets into the list.
        for (const auto& controller : view->visiblePageViewControllers())
            indexes.push_back(std::static_pointer_cast<CountingPage>(controller)->index);
        return indexes;
    }
    void scrollTo(long page)
    {
        // Page 2, for example, sits at offset 600. The layout that follows is what turns the
        // offset into a page change, or sets it back when the target is two or more pages away.
        view->setContentOffset({ static_cast<double>(page) * kWidth, 0 });
        view->layoutSubviews();
    }

    std::shared_ptr<MPImageScrollView> view;
    // The view holds its source and delegate weakly, so this member is what keeps them alive
    // during a test.
    std::shared_ptr<Pages> pages;
};

TEST_F(ImageScrollViewTest, StartsOnPageZeroWithPagingOnAndNoKnownPageCount)
{
    EXPECT_EQ(view->currentPageIndex(), 0);
    EXPECT_EQ(view->numberOfPages(), MPImageScrollView::kUnknownPageCount);
    EXPECT_TRUE(view->isPagingEnabled());
    EXPECT_EQ(view->delegate(), std::static_pointer_cast<platform::ScrollViewDelegate>(view)) << "its own scroll delegate";
    view->layoutSubviews();
    // With an unknown count, layout skips both the content size and the pages.
    EXPECT_EQ(view->contentSize().width, 0) << "no pages while the count is unknown";
    // A data source without a page count leaves it unknown.
    struct Silent : MPImageScrollViewDataSource {
        bool implementsNumberOfPages() const override { return false; }
    };
    auto silent = std::make_shared<Silent>();
    // The source says it has no count operation, so its inherited answer of 0 is not used and the
    // count stays unknown instead of becoming zero pages.
    view->setDataSource(silent);
    EXPECT_EQ(view->numberOfPages(), MPImageScrollView::kUnknownPageCount);
}

TEST_F(ImageScrollViewTest, TwoPagesShowPageZeroWithPageOneBesideIt)
{
    showPages(2);
    EXPECT_EQ(view->contentSize().width, 2 * kWidth);
    EXPECT_EQ(view->contentSize().height, kHeight);
    ASSERT_EQ(visibleIndexes(), (std::vector<long> { 0, 1 }));
    const auto pagesShown = view->visiblePageViewControllers();
    // With the gap of 5 on each side, page 0 covers 5 to 295 and page 1 covers 305 to 595.
    EXPECT_EQ(pagesShown[0]->view()->frame(), (platform::Rect { kGap, 0, kWidth - 2 * kGap, kHeight }));
    EXPECT_EQ(pagesShown[1]->view()->frame(), (platform::Rect { kWidth + kGap, 0, kWidth - 2 * kGap, kHeight }));
    EXPECT_EQ(pagesShown[0]->view()->superview(), view.get());
    EXPECT_EQ(pages->made[0]->willAppear, 1);
    EXPECT_EQ(pages->made[0]->didAppear, 1);
    // The first layout stays on index 0, and only a different index is reported.
    EXPECT_TRUE(pages->changes.empty());
}

TEST_F(ImageScrollViewTest, PagesComeAndGoOneAtATimeAsTheUserSwipes)
{
    showPages(5);
    ASSERT_EQ(visibleIndexes(), (std::vector<long> { 0, 1 }));
    scrollTo(1);
    EXPECT_EQ(pages->changes, (std::vector<long> { 1 }));
    EXPECT_EQ(visibleIndexes(), (std::vector<long> { 0, 1, 2 }));
    // The range grows from {0, 2} to {0, 3}, so page 2 is the only new one.
    EXPECT_EQ(pages->asked, (std::vector<long> { 0, 1, 2 })) << "pages 0 and 1 are kept, not asked again";
    scrollTo(2);
    // The range moves from {0, 3} to {1, 3}: pages 1 and 2 are taken from slots 1 and 2 of the old
    // list, page 3 is requested and page 0 leaves.
    EXPECT_EQ(visibleIndexes(), (std::vector<long> { 1, 2, 3 }));
    const auto& first = pages->made[0];
    EXPECT_EQ(first->willDisappear, 1);
    EXPECT_EQ(first->didDisappear, 1);
    EXPECT_EQ(first->view()->superview(), nullptr) << "at most three pages in the view";
    EXPECT_EQ(view->currentPageIndex(), 2);
    EXPECT_EQ(pages->changes, (std::vector<long> { 1, 2 }));
    // Only a lower bound is checked, because layout sets the offset as well and the exact number
    // of scroll reports is not what matters here.
    EXPECT_GT(pages->scrolls, 0) << "every scroll reaches the paging delegate";
}

TEST_F(ImageScrollViewTest, AJumpOfTwoPagesIsSetBack)
{
    showPages(5);
    // Offset 900 gives floor(750 / 300) + 1 = 3, which is three pages from page 0 and therefore
    // refused.
    scrollTo(3);
    EXPECT_EQ(view->currentPageIndex(), 0);
    EXPECT_EQ(view->contentOffset().x, 0) << "the offset returns to the current page";
    EXPECT_TRUE(pages->changes.empty());
    // The refusal still yields the current index, so layout goes on and keeps the same two pages.
    EXPECT_EQ(visibleIndexes(), (std::vector<long> { 0, 1 }));
}

TEST_F(ImageScrollViewTest, NeighbourhoodOfAPage)
{
    showPages(4);
    // Only the middle pages have two neighbours; the first and the last have one, hence a length
    // of 2 at both ends.
    EXPECT_EQ(view->rangeForPageAtIndex(0), (MPPageRange { 0, 2 }));
    EXPECT_EQ(view->rangeForPageAtIndex(1), (MPPageRange { 0, 3 }));
    EXPECT_EQ(view->rangeForPageAtIndex(3), (MPPageRange { 2, 2 }));
}

TEST_F(ImageScrollViewTest, ATurnedViewSwapsItsPageSizeOnAPhoneOnly)
{
    // The view is 300 × 400 in its own coordinates; turned by a quarter
    // its frame is 400 × 300, and a phone takes the frame's height as the
    // page width again.
    struct Case {
        const char* name;
        std::optional<platform::UserInterfaceIdiom> idiom;
        double turn;
        platform::Size expected;
    };
    const double pi = std::numbers::pi;
    // A half turn leaves the frame at 300 × 400 and is not near a quarter turn, so nothing is
    // swapped. On the tablet the frame of the turned view, 400 × 300, is returned as it is, which
    // is why the expected width there is kHeight.
    const Case cases[] = {
        { "phone, quarter turn", platform::UserInterfaceIdiom::Phone, pi / 2, { kWidth, kHeight } },
        { "phone, quarter turn back", platform::UserInterfaceIdiom::Phone, -pi / 2, { kWidth, kHeight } },
        { "no idiom counts as a phone", std::nullopt, pi / 2, { kWidth, kHeight } },
        { "phone, upright", platform::UserInterfaceIdiom::Phone, 0, { kWidth, kHeight } },
        { "phone, half turn", platform::UserInterfaceIdiom::Phone, pi, { kWidth, kHeight } },
        { "tablet, quarter turn keeps the frame", platform::UserInterfaceIdiom::Pad, pi / 2, { kHeight, kWidth } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // pageSize asks for the idiom each time it is called, so the idiom has to be in place
        // before the checks below.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto turned = MPImageScrollView::initWithFrame({ 0, 0, kWidth, kHeight });
        turned->setTransform(platform::AffineTransform::rotation(c.turn));
        // The frame of a turned view comes from rotated corners, so it may differ from whole
        // numbers by rounding.
        EXPECT_NEAR(turned->pageSize().width, c.expected.width, 1e-6);
        EXPECT_NEAR(turned->pageSize().height, c.expected.height, 1e-6);
    }
}

} // namespace image_scroll_view_test
