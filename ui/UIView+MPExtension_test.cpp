/*
 * Checks the layout shortcuts by running real layout passes and comparing the child's frame with
 * one worked out by hand. A table of cases covers the pins, and two further tests cover the named
 * content view and a view with no superview.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui/UIView+MPExtension.h"

namespace view_extension_test {

using namespace platform;

// One row of the table: pin adds the constraints under test, and expected is the child's frame in
// the superview's coordinates after layout.
struct Case {
    const char* name;
    std::function<void(View&)> pin;
    Rect expected;
};

namespace VX = UIView_MPExtension;

// A 200 x 100 superview; each case gives the child a size where it needs one.
TEST(ViewExtension, PinsGiveTheFramesTheirNamesSay)
{
    // Centring a 20 x 10 child gives x = (200 - 20) / 2 = 90 and y = (100 - 10) / 2 = 45.
    const Case cases[] = {
        { "fill", [](View& v) { VX::fillInSuperview(v); }, { 0, 0, 200, 100 } },
        { "center", [](View& v) { VX::addSizeConstraints(v, { 20, 10 }); VX::centerInSuperview(v); }, { 90, 45, 20, 10 } },
        { "center y with constant",
            [](View& v) { VX::addSizeConstraints(v, { 20, 10 }); VX::addLeftOffsetInSuperview(v, 5);
                // The constant is added to the centred position: 45 + 7 = 52.
                VX::centerVerticallyInSuperviewWithConstant(v, 7); },
            { 5, 52, 20, 10 } },
        { "right and bottom offsets are inside",
            [](View& v) { VX::addSizeConstraints(v, { 20, 10 }); VX::addRightOffsetInSuperview(v, 12);
                // x = 200 - 12 - 20 = 168 and y = 100 - 12 - 10 = 78.
                VX::addBottomOffsetInSuperview(v, 12); },
            { 168, 78, 20, 10 } },
        { "left and top",
            [](View& v) { VX::addSizeConstraints(v, { 20, 10 }); VX::addLeftOffsetInSuperview(v, 3);
                // A failed ASSERT_TRUE returns from the lambda only, so the frame is still
                // compared afterwards.
                ASSERT_TRUE(VX::addTopOffsetInSuperview(v, 4)); },
            { 3, 4, 20, 10 } },
        { "format offsets",
            [](View& v) { VX::addHorizontalContraintsInSuperviewWithLeftOffset(v, 10, 30);
                // What remains between the offsets is 200 - 10 - 30 = 160 wide and 100 - 5 - 15 =
                // 80 high.
                VX::addVerticalContraintsInSuperviewWithTopOffset(v, 5, 15); },
            { 10, 5, 160, 80 } },
        { "width then height fill",
            [](View& v) { VX::fillInSuperviewByWidth(v); VX::addHeightConstraint(v, 9); VX::addTopOffsetInSuperview(v, 0); },
            { 0, 0, 200, 9 } },
    };
    for (const auto& c : cases) {
        auto superview = makeView<View>(Rect { 0, 0, 200, 100 });
        auto child = makeView<View>();
        // Without this the child's autoresizing mask would add constraints of its own that
        // conflict with the pins.
        child->setTranslatesAutoresizingMaskIntoConstraints(false);
        superview->addSubview(child);
        c.pin(*child);
        superview->layoutIfNeeded();
        EXPECT_EQ(child->frame(), c.expected) << c.name;
    }
}

TEST(ViewExtension, FillInContentViewAddsToTheNamedView)
{
    auto content = makeView<View>(Rect { 0, 0, 50, 60 });
    auto child = makeView<View>();
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(child);
    VX::fillInContentView(*child, *content);
    // Each of the two formats yields one constraint per edge, so 2 x 2 = 4.
    EXPECT_EQ(content->constraints().size(), 4u);
    content->layoutIfNeeded();
    EXPECT_EQ(child->frame(), Rect(0, 0, 50, 60));
}

TEST(ViewExtension, WithoutASuperviewNothingIsAdded)
{
    auto lonely = makeView<View>();
    VX::fillInSuperview(*lonely);
    VX::centerInSuperview(*lonely);
    EXPECT_FALSE(VX::addTopOffsetInSuperview(*lonely, 3));
    EXPECT_TRUE(lonely->constraints().empty());
}

} // namespace view_extension_test
