// The paged scroll view controller with a data source of plain page
// controllers, driven by code, by the page control and by a finger.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Window.h"
#include "ui/MPScrollViewController.h"
#include "ui/shell/MPParallaxItemsHolder.h"

using namespace platform;

namespace scroll_view_controller_test {

class Page : public ViewController {
public:
    int appearances { 0 };
    void viewWillAppear(bool) override { ++appearances; }
};

class ParallaxPage : public Page, public MPParallaxItemsHolder {
public:
    std::vector<double> offsets;
    void updateWithContentOffset(Point offset) override { offsets.push_back(offset.x); }
};

// Hands out one controller per index, the same every time, and counts the questions.
struct Pages : MPScrollViewControllerDataSource, MPScrollViewControllerDelegate {
    std::map<unsigned long, std::shared_ptr<Page>> made;
    int asked { 0 };
    std::vector<long> reported;
    std::shared_ptr<ViewController> viewControllerAtIndex(unsigned long index) override
    {
        ++asked;
        auto& page = made[index];
        if (!page)
            page = index == 1 ? std::make_shared<ParallaxPage>() : std::make_shared<Page>();
        return page;
    }
    void scrollViewControllerDidScrollToPageAtIndex(long page) override { reported.push_back(page); }
};

struct Screen {
    explicit Screen(unsigned long count)
        : controller(std::make_shared<MPScrollViewController>(count))
    {
        controller->setScrollDataSource(pages);
        controller->setScrollViewControllerDelegate(pages);
        window->makeKeyAndVisible();
        window->setRootViewController(controller);
        window->layoutIfNeeded();
    }
    ~Screen() { window->setRootViewController(nullptr); }
    ScrollView& scroll() { return *controller->scrollView(); }
    // Page views in the scroll view.
    std::size_t placed() { return scroll().subviews().size(); }

    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    std::shared_ptr<MPScrollViewController> controller;
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
};

TEST(MPScrollViewController, FramesOfTheScrollViewPagesAndPageControl)
{
    Screen s(3);
    EXPECT_EQ(s.controller->view()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(s.scroll().frame(), Rect(0, 0, 320, 528));
    EXPECT_EQ(s.scroll().contentSize(), (Size { 960, 528 }));
    EXPECT_TRUE(s.scroll().isPagingEnabled());
    EXPECT_FALSE(s.scroll().bounces());
    EXPECT_FALSE(s.scroll().scrollsToTop());
    EXPECT_EQ(s.controller->pageControl()->frame(), Rect(0, 528, 320, 40));
    EXPECT_EQ(s.controller->pageControl()->numberOfPages(), 3);
    ASSERT_EQ(s.placed(), 3u);
    for (unsigned long i = 0; i < 3; ++i) {
        auto page = s.pages->made[i];
        EXPECT_EQ(page->view()->frame().origin, (Point { 320.0 * i, 0 })) << i;
        EXPECT_EQ(page->view()->frame().size.width, 320) << i;
        EXPECT_EQ(page->appearances, 1) << i;
        EXPECT_EQ(page->parentViewController(), nullptr); // not a child controller
    }
    // The parallax page heard the offset on appearing.
    auto parallax = std::static_pointer_cast<ParallaxPage>(s.pages->made[1]);
    EXPECT_EQ(parallax->offsets, (std::vector<double> { 0 }));
}

TEST(MPScrollViewController, NoPagesAskForNothing)
{
    Screen s(0);
    EXPECT_EQ(s.pages->asked, 0);
    EXPECT_EQ(s.placed(), 0u);
    s.controller->reloadPages();
    s.controller->loadViewControllerAtIndex(0);
    s.controller->loadViewControllerAtIndex(-1);
    EXPECT_EQ(s.pages->asked, 0);
}

TEST(MPScrollViewController, ReloadingPlacesEveryPageOnce)
{
    Screen s(3);
    s.controller->reloadPages();
    s.controller->reloadPages();
    s.controller->loadViewControllerAtIndex(3); // past the last: nothing
    EXPECT_EQ(s.placed(), 3u);
    for (auto& [index, page] : s.pages->made)
        EXPECT_EQ(page->appearances, 1) << index;
}

// Nearest page: exactly half-way counts as the next page.
TEST(MPScrollViewController, TheReportedPageIsTheNearest)
{
    Screen s(3);
    const struct {
        double x;
        long page;
    } cases[] = { { 159.5, 0 }, { 160, 1 }, { 479.5, 1 }, { 480, 2 }, { 640, 2 }, { 0, 0 } };
    for (const auto& c : cases) {
        s.pages->reported.clear();
        s.scroll().setContentOffset({ c.x, 0 });
        EXPECT_EQ(s.pages->reported, (std::vector<long> { c.page })) << c.x;
        EXPECT_EQ(s.controller->pageControl()->currentPage(), c.page) << c.x;
    }
    // The same page again is reported again.
    s.pages->reported.clear();
    s.scroll().setContentOffset({ 5, 0 });
    EXPECT_EQ(s.pages->reported, (std::vector<long> { 0 }));
    // Only placed parallax pages hear the offset, each time the view scrolls.
    auto parallax = std::static_pointer_cast<ParallaxPage>(s.pages->made[1]);
    EXPECT_EQ(parallax->offsets.back(), 5);
}

// A tap on the page control scrolls to the next page; the pages passing by
// do not move the page control until the user drags again.
TEST(MPScrollViewController, ThePageControlLeadsUntilTheNextDrag)
{
    Screen s(3);
    s.window->tap({ 300, 548 }, 1.0); // right half of the page control
    EXPECT_TRUE(s.controller->pageControlUsed());
    EXPECT_EQ(s.scroll().contentOffset().x, 320);
    EXPECT_EQ(s.controller->pageControl()->currentPage(), 1);
    s.scroll().setContentOffset({ 10, 0 }); // a page passing by
    EXPECT_EQ(s.controller->pageControl()->currentPage(), 1);
    EXPECT_EQ(s.pages->reported.back(), 0); // the delegate still hears it

    // A drag to the left hands the page control back to scrolling.
    double t = 10;
    s.window->touchDown({ 280, 200 }, t);
    for (int i = 1; i <= 10; ++i)
        s.window->touchMove({ 280 - 20.0 * i, 200 }, t += 0.01);
    s.window->touchMove({ 80, 200 }, t += 0.1);
    s.window->touchUp({ 80, 200 }, t += 0.005);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.scroll().isDecelerating() && !s.scroll().isDragging(); }));
    EXPECT_FALSE(s.controller->pageControlUsed());
    EXPECT_EQ(s.scroll().contentOffset().x, 320);
    EXPECT_EQ(s.controller->pageControl()->currentPage(), 1);
}

TEST(MPScrollViewController, ANewPageCountReplacesThePagesAndShowsTheFirst)
{
    Screen s(3);
    s.scroll().setContentOffset({ 640, 0 });
    auto oldFirst = s.pages->made[0];
    s.pages->made.clear();
    s.controller->setNumberOfPages(2);
    EXPECT_EQ(oldFirst->view()->superview(), nullptr);
    EXPECT_EQ(s.placed(), 2u);
    EXPECT_EQ(s.scroll().contentOffset().x, 0);
    EXPECT_EQ(s.controller->pageControl()->numberOfPages(), 2);
    EXPECT_EQ(s.controller->pageControl()->currentPage(), 0);
    // Frames and content size wait for updateControlFrames.
    EXPECT_EQ(s.scroll().contentSize(), (Size { 960, 528 }));
    s.controller->updateControlFrames();
    EXPECT_EQ(s.scroll().contentSize(), (Size { 640, 528 }));
    const int asked = s.pages->asked;
    s.controller->setNumberOfPages(2); // unchanged: nothing
    EXPECT_EQ(s.pages->asked, asked);
}

} // namespace scroll_view_controller_test
