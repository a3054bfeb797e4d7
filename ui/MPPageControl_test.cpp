#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "ui/MPPageControl.h"
#include "ui/testing/UITestImages.h"

using namespace platform;

namespace page_control_test {

struct ClampCase {
    long pages;
    long before;   // current page set while there are `pages`
    long newPages; // then the count becomes this (-1: unchanged)
    long set;      // then this page is asked for (-100: none)
    long expected;
};

TEST(MPPageControl, CurrentPageStaysWithinThePages)
{
    const ClampCase cases[] = {
        { 5, 0, -1, 7, 4 },
        { 5, 0, -1, -2, 0 },
        { 5, 4, 3, -100, 2 },
        { 0, 0, -1, 3, 0 },
        { 5, 3, -4, -100, 0 }, // a negative count is no pages
        { 5, 2, -1, 2, 2 },
    };
    for (const auto& c : cases) {
        auto control = makeView<MPPageControl>(Rect { 0, 0, 100, 40 });
        control->setNumberOfPages(c.pages);
        control->setCurrentPage(c.before);
        if (c.newPages != -1)
            control->setNumberOfPages(c.newPages);
        if (c.set != -100)
            control->setCurrentPage(c.set);
        EXPECT_EQ(control->currentPage(), c.expected) << c.pages << " " << c.before << " " << c.newPages << " " << c.set;
        EXPECT_GE(control->numberOfPages(), 0);
    }
}

struct DotsCase {
    std::optional<UserInterfaceIdiom> idiom;
    std::vector<double> xs;
};

TEST(MPPageControl, DotsAreARowCentredInTheControl)
{
    ui_testing::TestImages images;
    images.add("PageControl_GrayDot", 7, 7);
    images.add("PageControl_BlueDot", 7, 7);
    // Five 7-point dots in 100 points: gap 9 on a phone (half row
    // round(71 / 2) = 36), gap 10 elsewhere (half row round(75 / 2) = 38).
    const DotsCase cases[] = {
        { UserInterfaceIdiom::Phone, { 14, 30, 46, 62, 78 } },
        { std::nullopt, { 14, 30, 46, 62, 78 } },
        { UserInterfaceIdiom::Pad, { 12, 29, 46, 63, 80 } },
    };
    for (const auto& c : cases) {
        Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto control = makeView<MPPageControl>(Rect { 0, 0, 100, 40 });
        control->setNumberOfPages(5);
        control->setCurrentPage(2);
        control->layoutIfNeeded();
        ASSERT_EQ(control->subviews().size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            auto dot = std::dynamic_pointer_cast<ImageView>(control->subviews()[i]);
            ASSERT_TRUE(dot);
            EXPECT_EQ(dot->frame(), Rect(c.xs[i], 16, 7, 7)) << i; // 20 - round(3.5)
            EXPECT_EQ(dot->isHighlighted(), i == 2) << i;
        }
        // Fewer pages: the last dots go.
        control->setNumberOfPages(2);
        control->layoutIfNeeded();
        EXPECT_EQ(control->subviews().size(), 2u);
    }
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(MPPageControl, NoPagesLayNoDots)
{
    auto control = makeView<MPPageControl>(Rect {});
    control->setNumberOfPages(0);
    control->layoutIfNeeded();
    EXPECT_TRUE(control->subviews().empty());
}

TEST(MPPageControl, ATapOnEitherHalfMovesOnePage)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto control = makeView<MPPageControl>(Rect { 10, 100, 300, 40 });
    window->addSubview(control);
    window->makeKeyAndVisible();
    control->setNumberOfPages(3);
    std::vector<long> sent;
    control->addAction([&](Control&) { sent.push_back(control->currentPage()); }, ControlEventValueChanged);
    double time = 1;
    auto tapAt = [&](double x) { window->tap({ x, 120 }, time += 1); };

    tapAt(30); // left half on the first page: nothing
    EXPECT_EQ(control->currentPage(), 0);
    tapAt(160); // the midpoint counts as the right half
    tapAt(300);
    EXPECT_EQ(control->currentPage(), 2);
    tapAt(300); // the last page: nothing, no action
    EXPECT_EQ(control->currentPage(), 2);
    tapAt(20);
    EXPECT_EQ(control->currentPage(), 1);
    EXPECT_EQ(sent, (std::vector<long> { 1, 2, 1 }));
}

} // namespace page_control_test
