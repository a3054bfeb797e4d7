/*
 * Checks the title view's size, the effect of hiding its button and the delivery of taps. The size
 * test puts in a label with a chosen intrinsic size, so its results don't depend on fonts. The
 * other two go through create() and send the button's touch event, which exercises the stored
 * closure, target and action together.
 */
#include <gtest/gtest.h>

#include "ui/MPNavigationTitleView.h"

namespace navigation_title_view_test {

using namespace platform;

// A label of a fixed intrinsic size.
class SizedLabel : public Label {
public:
    Size size;
    Size intrinsicContentSize() const override { return size; }
};

class Target : public Object {
public:
    // Addresses of the senders, kept for comparing identity; they own nothing.
    std::vector<MPNavigationTitleView*> taps;
};


// The cases cover rounding and the 40-point minimum: 100.4 + 40 = 140.4 gives 140, 100.6 + 40 =
// 140.6 gives 141, and a height of 24 is raised to 40 while 50 stays.
TEST(NavigationTitleView, SizeCountsTheButtonHiddenOrNot)
{
    struct Case {
        Size label;
        Size expected;
    };
    const Case cases[] = {
        { { 100.4, 24 }, { 140, 40 } },
        { { 100.6, 50 }, { 141, 50 } },
        { { 0, 0 }, { 40, 40 } },
    };
    for (const auto& c : cases) {
        // Made without create(), so there is no spacing constraint and hiding only touches the
        // flag, the button and the size.
        auto view = makeView<MPNavigationTitleView>();
        auto label = makeView<SizedLabel>();
        label->size = c.label;
        view->setTitleLabel(label);
        EXPECT_EQ(view->sizeThatFits({ 1000, 1000 }), c.expected) << c.label.width;
        view->setHidesCoachmark(true);
        EXPECT_EQ(view->sizeThatFits({ 1000, 1000 }), c.expected) << c.label.width;
    }
}

TEST(NavigationTitleView, HidingTheCoachmarkHidesTheButtonAndDropsTheSpacing)
{
    auto target = std::make_shared<Target>();
    auto view = MPNavigationTitleView::create("Printers", target, [](Object& t, MPNavigationTitleView& sender) {
        static_cast<Target&>(t).taps.push_back(&sender);
    });
    ASSERT_TRUE(view->labelAndButtonSpacing());
    EXPECT_TRUE(view->labelAndButtonSpacing()->isActive());
    EXPECT_EQ(view->titleLabel().text(), "Printers");
    EXPECT_EQ(view->frame().size.height, 40.0);

    view->setHidesCoachmark(true);
    EXPECT_TRUE(view->coachmarkButton().isHidden());
    EXPECT_FALSE(view->labelAndButtonSpacing()->isActive());
    view->setHidesCoachmark(false);
    EXPECT_FALSE(view->coachmarkButton().isHidden());
    EXPECT_TRUE(view->labelAndButtonSpacing()->isActive());

    view->coachmarkButton().sendActionsForControlEvents(ControlEventTouchUpInside);
    ASSERT_EQ(target->taps.size(), 1u);
    EXPECT_EQ(target->taps[0], view.get());
}

TEST(NavigationTitleView, ATapAfterTheTargetWentDoesNothing)
{
    auto target = std::make_shared<Target>();
    int calls = 0;
    auto view = MPNavigationTitleView::create("", target, [&](Object&, MPNavigationTitleView&) { ++calls; });
    // Drops the last strong reference; the view holds just a weak one, so its lock fails at the
    // tap.
    target.reset();
    view->coachmarkButton().sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(calls, 0);
}

} // namespace navigation_title_view_test
