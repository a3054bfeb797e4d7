/*
 * Checks the row's layout, its delegate calls and its title colours. The layout and colour tests
 * work on a cell alone, while the delegate test puts it in a window and taps it, so the whole path
 * from touch through switch and cell to the delegate is run.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/UIColor+KELColors.h"

using namespace platform;

namespace switch_cell_test {

// Keeps each reported state in order, so a test can check both the number of calls and their
// values.
struct StateRecorder : MPSwitchControlCellDelegate {
    std::vector<bool> states;
    void switchControlCellDidChangeState(MPSwitchControlCell&, bool on) override { states.push_back(on); }
    bool implementsDidChangeState() const override { return true; }
};

// The idiom sits on the shared device object, so the destructor resets it even when a test leaves
// early; otherwise it would carry over to later tests.
struct IdiomScope {
    explicit IdiomScope(UserInterfaceIdiom idiom) { Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};


TEST(MPSwitchControlCell, PlacesTitleAndSwitchAtTheOffsetByIdiom)
{
    struct Case {
        UserInterfaceIdiom idiom;
        double width;
        double offset;
    } cases[] = { { UserInterfaceIdiom::Phone, 320, 15 }, { UserInterfaceIdiom::Pad, 540, 20 } };
    for (const auto& c : cases) {
        IdiomScope scope(c.idiom);
        auto cell = makeView<MPSwitchControlCell>("switch");
        cell->setFrame({ 0, 0, c.width, 44 });
        cell->setLabelText("File sharing");
        cell->setLabelText(std::nullopt); // ignored
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->labelText(), "File sharing");
        EXPECT_EQ(cell->titleLabel()->frame().origin.x, c.offset);
        const Rect sw = cell->switchControl()->frame();
        // The right edge mirrors the left: 320 − 15 = 305 on a phone, 540 − 20 = 520 on a tablet.
        EXPECT_NEAR(sw.origin.x + sw.size.width, c.width - c.offset, 0.01);
        EXPECT_NEAR(sw.origin.y + sw.size.height / 2, 22, 0.01);
        cell->setTitleOffset(30);
        // No layout call is needed in between, because setTitleOffset lays out by itself.
        EXPECT_EQ(cell->titleLabel()->frame().origin.x, 30);
    }
}

TEST(MPSwitchControlCell, EachSwitchChangeReachesTheDelegateWithTheNewState)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto cell = makeView<MPSwitchControlCell>("switch");
    cell->setFrame({ 0, 100, 320, 44 });
    window->addSubview(cell);
    cell->layoutIfNeeded();
    auto recorder = std::make_shared<StateRecorder>();
    cell->setDelegate(recorder);
    const auto& sw = cell->switchControl();
    // Window coordinates, as the taps are sent to the window. One reading is enough because the
    // switch's own frame stays put while its strip slides.
    const Point centre = sw->convertPointTo(sw->bounds().center(), nullptr);
    window->tap(centre, 1.0);
    window->tap(centre, 2.0);
    EXPECT_EQ(recorder->states, (std::vector<bool> { true, false }));

    // The base class answers false to implementsDidChangeState. The third tap must still turn the
    // switch on, while the recorder, alive but replaced, stays at two entries.
    auto silent = std::make_shared<MPSwitchControlCellDelegate>();
    cell->setDelegate(silent);
    window->tap(centre, 3.0);
    EXPECT_TRUE(cell->switchControlState());
    EXPECT_EQ(recorder->states.size(), 2u);
}

TEST(MPSwitchControlCell, DisablingGreysTheTitleAndEnablingRestoresDarkGray)
{
    auto cell = makeView<MPSwitchControlCell>("switch");
    EXPECT_EQ(cell->titleLabel()->textColor(), Color::darkGray());
    cell->setSwitchControlEnabled(false);
    EXPECT_EQ(cell->titleLabel()->textColor(), UIColor_KELColors::controlGrayColorForState(0));
    EXPECT_FALSE(cell->switchControlEnabled());
    cell->setSwitchControlEnabled(true);
    EXPECT_EQ(cell->titleLabel()->textColor(), Color::darkGray());
    // Blocking interaction is separate from disabling, so the title must keep its dark gray.
    cell->setSwitchControlInteractionEnabled(false);
    EXPECT_FALSE(cell->switchControlInteractionEnabled());
    EXPECT_EQ(cell->titleLabel()->textColor(), Color::darkGray());
}

} // namespace switch_cell_test
