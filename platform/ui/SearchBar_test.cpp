/*
 * Checks that a field and button kept beyond their search bar can still send events without
 * reaching the bar or its delegate.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace search_bar_test {

// Counts the three calls the test provokes; the test keeps it alive itself, since the bar holds it
// weakly.
struct Counting : SearchBarDelegate {
    int changes = 0;
    int cancels = 0;
    int returns = 0;
    void textDidChange(SearchBar&, const std::string&) override { ++changes; }
    void cancelButtonClicked(SearchBar&) override { ++cancels; }
    void searchButtonClicked(SearchBar&) override { ++returns; }
};


TEST(SearchBar, ItsPartsOutlivingItCallNothing)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto counting = std::make_shared<Counting>();
    auto bar = makeView<SearchBar>();
    bar->setDelegate(counting);
    window->addSubview(bar);
    // Someone keeps the field and the button (a first responder, a screen).
    auto field = std::static_pointer_cast<TextField>(bar->searchField().self());
    auto cancel = std::static_pointer_cast<Button>(bar->cancelButton().self());

    // First shows that the wiring works, so that the unchanged counts at the end mean something.
    field->sendActionsForControlEvents(ControlEventEditingChanged);
    cancel->sendActionsForControlEvents(ControlEventTouchUpInside);
    ASSERT_TRUE(field->delegate());
    field->delegate()->shouldReturn(*field);
    EXPECT_EQ(counting->changes, 1);
    EXPECT_EQ(counting->cancels, 1);
    EXPECT_EQ(counting->returns, 1);

    // The window holds the bar as a subview, so both references have to go before it can be
    // destroyed.
    bar->removeFromSuperview();
    std::weak_ptr<View> weak = bar;
    bar.reset();
    ASSERT_TRUE(weak.expired());
    // Before, these reached the released bar through a raw pointer.
    field->sendActionsForControlEvents(ControlEventEditingChanged);
    cancel->sendActionsForControlEvents(ControlEventTouchUpInside);
    // The bar owned the forwarding delegate, so the field's reference to it must have lapsed.
    EXPECT_FALSE(field->delegate());
    EXPECT_EQ(counting->changes, 1);
    EXPECT_EQ(counting->cancels, 1);
}

} // namespace search_bar_test
