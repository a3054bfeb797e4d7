// The search bar driven as a user would: tapping into the field, typing,
// the Search key, the magnifier, Cancel, taps outside the bar, the keyboard
// and going to the background; delegate and controller hear every event
// in that order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"
#include "ui/MPSearchBar.h"
#include "ui/testing/UITestImages.h"

using namespace platform;

namespace mp_search_bar_test {

// Records every event with its listener's name; answers the "should"
// questions as told.
struct Recorder : MPSearchBarDelegate {
    // Both listeners write into one vector, so a test can check their order against each other and
    // not only within each. The vector is held by reference and has to outlive the recorder's use.
    Recorder(std::string name, std::vector<std::string>& log) : who(std::move(name)), events(log) { }
    std::string who;
    std::vector<std::string>& events;
    // Left empty, the question stays unanswered, which the bar counts as yes.
    std::optional<bool> beginAnswer;
    std::optional<bool> endAnswer;
    std::optional<bool> searchBarShouldBeginEditing(MPSearchBar&) override
    {
        events.push_back(who + ":shouldBegin");
        return beginAnswer;
    }
    void searchBarTextDidBeginEditing(MPSearchBar&) override { events.push_back(who + ":didBegin"); }
    std::optional<bool> searchBarShouldEndEditing(MPSearchBar&) override
    {
        events.push_back(who + ":shouldEnd");
        return endAnswer;
    }
    void searchBarTextDidEndEditing(MPSearchBar&) override { events.push_back(who + ":didEnd"); }
    void searchBarTextDidChange(MPSearchBar&, const std::string& text) override { events.push_back(who + ":change " + text); }
    void searchBarSearchButtonClicked(MPSearchBar&) override { events.push_back(who + ":search"); }
    void searchBarCancelButtonClicked(MPSearchBar&) override { events.push_back(who + ":cancel"); }
};

// A phone window with a list-like view below a search bar at the top.
struct SearchScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<MPSearchBar> bar;
    std::shared_ptr<View> below;
    // Declared before the recorders, whose initialisers take a reference to it. The recorders are
    // owned here because the bar keeps only weak pointers to them.
    std::vector<std::string> events;
    std::shared_ptr<Recorder> owner = std::make_shared<Recorder>("owner", events);
    std::shared_ptr<Recorder> display = std::make_shared<Recorder>("display", events);
    int tapsBelow = 0;

    explicit SearchScreen(bool pad = false)
    {
        // The idiom is set before the bar is made, since create() reads it to choose the width.
        Device::currentDevice()->setUserInterfaceIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
        window = makeView<Window>(Rect { 0, 0, 320, 568 });
        window->makeKeyAndVisible();
        // Starts at 64, where the bar ends (20 + 44). Its tap count tells whether a touch got past
        // the touch view.
        below = makeView<Control>(Rect { 0, 64, 320, 504 });
        static_cast<Control&>(*below).addAction([this](Control&) { ++tapsBelow; }, ControlEventTouchUpInside);
        window->addSubview(below);
        bar = MPSearchBar::create();
        bar->setFrame({ 0, 20, 320, 44 });
        bar->setDelegate(owner);
        bar->setController(display);
        window->addSubview(bar);
        window->layoutIfNeeded();
    }
    ~SearchScreen()
    {
        // The first responder and the idiom are shared state, so they are put back for the next
        // screen. Resigning here, while the members still exist, lets the end events go into a
        // live log.
        if (auto* responder = dynamic_cast<View*>(Responder::firstResponder()))
            (void)responder->resignFirstResponder();
        Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // The point is right of the magnifier and half-way down the bar; in the window it is (100,
    // 42).
    void tapField() { window->tap(bar->convertPointTo({ 100, 22 }, nullptr), 1.0); }
    // fullScreenView() makes the view when there is none, so asking before any editing simply
    // gives false.
    bool touchViewShown() const { return bar->fullScreenView()->superview() == window.get(); }
};

TEST(MPSearchBar, LooksAsDesignedWithCancelHiddenAndShown)
{
    ui_testing::TestImages images;
    // The picture is registered before the screen is made, because the field loads it and sizes
    // the magnifier while the bar is being built.
    images.add("Icon_zoom", 14, 14);
    SearchScreen screen;
    auto& bar = *screen.bar;
    EXPECT_EQ(bar.bounds().size, (Size { 320, 44 }));
    EXPECT_EQ(*bar.backgroundColor(), Color::fromRGB255(203, 203, 203));
    auto field = bar.searchTextField();
    // 5, (44 − 31) × 0.5 = 6.5, 310, 31, made integral (grown to whole points).
    EXPECT_EQ(field->frame(), (Rect { 5, 6, 310, 32 }));
    EXPECT_EQ(field->placeholder(), "Search");
    EXPECT_EQ(field->borderStyle(), TextBorderStyle::RoundedRect);
    EXPECT_EQ(field->returnKeyType(), ReturnKeyType::Search);
    EXPECT_TRUE(field->enablesReturnKeyAutomatically());
    EXPECT_EQ(field->textColor(), Color::fromRGB255(163, 163, 163));
    // The magnifier: the picture's size plus 10 each way; the field places
    // it 6 in from its left edge, centred.
    EXPECT_EQ(bar.searchButton()->frame(), (Rect { 6, 4, 24, 24 }));
    EXPECT_EQ(field->leftView(), bar.searchButton());

    auto cancel = bar.cancelButton();
    // The button's width depends on its title and font, so it is measured and the expected frames
    // are derived from it.
    const double w = cancel->frame().size.width;
    EXPECT_EQ(cancel->titleForState(ControlStateNormal).value_or(""), "Cancel");
    EXPECT_EQ(cancel->frame().origin.x, 320); // just outside the bar
    screen.tapField();
    EXPECT_EQ(cancel->frame().origin.x, 320 - 5 - w);
    // The wrap view starts at 5 and is 305 − w wide, so it ends at 310 − w, five points short of
    // the button at 315 − w.
    EXPECT_EQ(screen.bar->wrapView()->frame().size.width, 320 - 15 - w);
    EXPECT_EQ(field->frame().size.width, 320 - 15 - w);
    EXPECT_EQ(field->superview(), screen.bar->wrapView().get());
}

// The field is 200 by 31. A 24-high left view is centred at (31 − 24) / 2 = 3.5 and starts at 6,
// so the text starts at 30 and has 170 left. With the clear button shown while editing, the
// editing area is 24 narrower, 146. In these cases the modes Never and Always take nothing from
// it.
TEST(MPSearchBar, TextFieldPlacesItsPartsAfterTheLeftView)
{
    struct Case {
        // No value means that no left view is set, which differs from one of size zero: that one
        // still gets a place, at x 6 and half the height, 15.5. The text starts at 6 in both
        // cases.
        std::optional<Size> leftView;
        TextFieldViewMode clear;
        Rect left, text, editing;
    };
    const Case cases[] = {
        { Size { 24, 24 }, TextFieldViewMode::WhileEditing, { 6, 3.5, 24, 24 }, { 30, 0, 170, 31 }, { 30, 0, 146, 31 } },
        { Size { 24, 24 }, TextFieldViewMode::Never, { 6, 3.5, 24, 24 }, { 30, 0, 170, 31 }, { 30, 0, 170, 31 } },
        { std::nullopt, TextFieldViewMode::WhileEditing, {}, { 6, 0, 194, 31 }, { 6, 0, 170, 31 } },
        { Size { 0, 0 }, TextFieldViewMode::Always, { 6, 15.5, 0, 0 }, { 6, 0, 194, 31 }, { 6, 0, 194, 31 } },
    };
    for (const auto& c : cases) {
        auto field = makeView<MPTextField>(Rect { 0, 0, 200, 31 });
        if (c.leftView)
            field->setLeftView(makeView<View>(Rect { { 0, 0 }, *c.leftView }));
        field->setClearButtonMode(c.clear);
        const Rect b = field->bounds();
        EXPECT_EQ(field->leftViewRectForBounds(b), c.left);
        EXPECT_EQ(field->textRectForBounds(b), c.text);
        EXPECT_EQ(field->placeholderRectForBounds(b), c.text);
        EXPECT_EQ(field->editingRectForBounds(b), c.editing);
    }
}

TEST(MPSearchBar, WidthFollowsTheIdiom)
{
    {
        // The inner block ends the tablet screen first: its destructor resets the idiom, which
        // would otherwise happen after the phone screen had set its own.
        SearchScreen pad(true);
        EXPECT_EQ(MPSearchBar::create()->bounds().size.width, 320); // whatever the screen
    }
    SearchScreen phone(false);
    EXPECT_EQ(MPSearchBar::create()->bounds().size.width, platform::Screen::main().bounds().size.width);
}

TEST(MPSearchBar, DelegateHearsFirstAndDecidesTheShouldQuestions)
{
    struct Case {
        std::optional<bool> owner, display;
        bool begins;
        std::vector<std::string> asked;
    };
    // Editing begins unless one of the two says false. A false from the owner ends the questions,
    // so the display's true has no say in the third case.
    const Case cases[] = {
        { std::nullopt, std::nullopt, true, { "owner:shouldBegin", "display:shouldBegin" } },
        { true, false, false, { "owner:shouldBegin", "display:shouldBegin" } },
        { false, true, false, { "owner:shouldBegin" } }, // the controller is not asked
        { std::nullopt, true, true, { "owner:shouldBegin", "display:shouldBegin" } },
    };
    for (const auto& c : cases) {
        SearchScreen screen;
        screen.owner->beginAnswer = c.owner;
        screen.display->beginAnswer = c.display;
        screen.tapField();
        EXPECT_EQ(screen.bar->searchTextField()->isFirstResponder(), c.begins);
        // The size is asserted first because the next line takes an iterator that far into the
        // log. Only the start of the log is compared, since didBegin entries follow when editing
        // begins.
        ASSERT_GE(screen.events.size(), c.asked.size());
        EXPECT_EQ(std::vector<std::string>(screen.events.begin(), screen.events.begin() + long(c.asked.size())), c.asked);
        // The touch view is laid whatever the answer.
        EXPECT_TRUE(screen.touchViewShown());
        EXPECT_EQ(screen.bar->fullScreenView()->frame(), screen.window->bounds());
    }
}

TEST(MPSearchBar, TypingSearchingAndCancellingInOrder)
{
    ui_testing::TestImages images;
    images.add("Icon_zoom", 14, 14);
    SearchScreen screen;
    auto field = screen.bar->searchTextField();
    screen.tapField();
    EXPECT_TRUE(screen.bar->isActive());
    screen.window->typeText("a");
    screen.window->typeText("b");
    EXPECT_TRUE(screen.bar->searchButton()->isUserInteractionEnabled());
    // The Return key goes through shouldReturn to search(), which also gives up the focus.
    screen.window->pressReturn();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->superview(), screen.bar.get()); // back in the bar
    EXPECT_EQ(screen.bar->wrapView()->superview(), nullptr);
    EXPECT_TRUE(screen.touchViewShown()); // results: stays until Cancel
    // The search entries come before the end of editing because search() tells the listeners first
    // and resigns afterwards.
    const std::vector<std::string> expected { "owner:shouldBegin", "display:shouldBegin", "owner:didBegin", "display:didBegin",
        "owner:change a", "display:change a", "owner:change ab", "display:change ab", "owner:search", "display:search",
        "owner:shouldEnd", "display:shouldEnd", "owner:didEnd", "display:didEnd" };
    EXPECT_EQ(screen.events, expected);

    screen.events.clear();
    screen.window->tap(screen.bar->convertPointTo(screen.bar->cancelButton()->frame().center(), nullptr), 2.0);
    // Return already ended editing, so Cancel brings no second end event, and clearing the text
    // from code is not reported as a change.
    EXPECT_EQ(screen.events, (std::vector<std::string> { "owner:cancel", "display:cancel" }));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(screen.bar->isActive());
    EXPECT_FALSE(screen.touchViewShown());
    EXPECT_EQ(screen.bar->keyboardFrame(), Rect {});
    EXPECT_EQ(screen.bar->cancelButton()->frame().origin.x, 320);
    EXPECT_FALSE(screen.bar->searchButton()->isUserInteractionEnabled());
}

TEST(MPSearchBar, MagnifierSearchesOnlyWithText)
{
    ui_testing::TestImages images;
    images.add("Icon_zoom", 14, 14);
    SearchScreen screen;
    screen.tapField();
    auto magnifier = screen.bar->searchButton();
    const Point onMagnifier = magnifier->convertPointTo(magnifier->bounds().center(), nullptr);
    // With no text the magnifier takes no touches, so this tap starts no search.
    screen.window->tap(onMagnifier, 2.0);
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:search"), 0);
    screen.window->typeText("x");
    // The typed letter switched the magnifier on through the text observer. The point lies inside
    // the bar, so the touch view lets the tap through.
    screen.window->tap(magnifier->convertPointTo(magnifier->bounds().center(), nullptr), 3.0);
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:search"), 1);
    EXPECT_FALSE(screen.bar->searchTextField()->isFirstResponder());
}

TEST(MPSearchBar, TapOutsideWithAnEmptyFieldCancelsAndIsSwallowed)
{
    SearchScreen screen;
    screen.tapField();
    // A point on the list, below the bar and outside the keyboard, so it gets as far as the check
    // for an empty field.
    screen.window->tap({ 160, 200 }, 2.0);
    EXPECT_EQ(screen.tapsBelow, 0); // the touch view kept the tap
    // Editing ends during the hit test itself; only the cancel waits.
    EXPECT_FALSE(screen.bar->searchTextField()->isFirstResponder());
    // The cancel runs on the next turn of the run loop.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !screen.touchViewShown(); }));
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:cancel"), 1);
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "display:cancel"), 1);
    EXPECT_EQ(screen.bar->cancelButton()->frame().origin.x, 320);
}

TEST(MPSearchBar, TapOutsideWithTextEndsEditingAndReachesTheList)
{
    SearchScreen screen;
    screen.tapField();
    screen.window->typeText("printer");
    // With text in the field the touch view ends editing but answers false, so the same tap goes
    // on to the list and is counted.
    screen.window->tap({ 160, 200 }, 2.0);
    EXPECT_EQ(screen.tapsBelow, 1);
    EXPECT_FALSE(screen.bar->searchTextField()->isFirstResponder());
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:didEnd"), 1);
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:cancel"), 0);
    // Ending editing does not take the touch view away; cancel() does, and it has not run.
    EXPECT_TRUE(screen.touchViewShown());
    // A tap on the bar itself passes through to the bar.
    screen.tapField();
    EXPECT_TRUE(screen.bar->searchTextField()->isFirstResponder());
}

// Hit tests without a touch (which window takes a point, whether a control
// is covered) only ask: they neither end editing nor cancel, with or
// without text, and answer what a tap there would meet.
TEST(MPSearchBar, HitTestsWithoutATouchLeaveEditingAlone)
{
    // The two texts cover both answers of a probe: with none the touch view claims the point, with
    // some the list below is found.
    for (const char* text : { "", "printer" }) {
        SCOPED_TRACE(text);
        SearchScreen screen;
        screen.tapField();
        screen.window->typeText(text);
        const Point outside { 160, 200 };
        auto hit = screen.window->hitTest(outside, nullptr);
        EXPECT_EQ(hit.get(), *text ? screen.below.get() : static_cast<View*>(screen.bar->fullScreenView().get()));
        EXPECT_EQ(ApplicationWindows::shared().windowForTouch(outside), screen.window);
        // A cancel would be queued for the next turn of the run loop: one
        // queued after the probes has run once it would have.
        bool turned = false;
        // The flag's address is the target the call is queued under, which keeps it apart from
        // calls queued under the bar.
        RunLoop::main()->performAfterDelay(0, &turned, [&turned] { turned = true; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return turned; }));
        EXPECT_TRUE(screen.bar->searchTextField()->isFirstResponder());
        EXPECT_TRUE(screen.bar->isActive());
        EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:cancel"), 0);
        EXPECT_EQ(screen.bar->searchTextField()->text(), text);
    }
}

TEST(MPSearchBar, KeyboardClaimsItsOwnPoints)
{
    SearchScreen screen;
    struct Case {
        Rect keyboard;
        Point point;
        bool claimed;
    };
    // The edges are inclusive: 266 and 731 are claimed, while 730 is in the gap. The point at y
    // 400 has an x within the left half but lies above the frame's top at 500, so it is refused
    // before the halves are looked at. In the 264-high frame x 500 counts, although it would fall
    // in the gap of a 216-high one.
    const Case cases[] = {
        { { 0, 500, 1024, 216 }, { 500, 600 }, false }, // the gap of the split keyboard
        { { 0, 500, 1024, 216 }, { 200, 600 }, true },
        { { 0, 500, 1024, 216 }, { 266, 600 }, true },
        { { 0, 500, 1024, 216 }, { 800, 600 }, true },
        { { 0, 500, 1024, 216 }, { 731, 600 }, true }, // 1024 − 293
        { { 0, 500, 1024, 216 }, { 730, 600 }, false },
        { { 0, 500, 1024, 216 }, { 200, 400 }, false }, // above the keyboard
        { { 0, 352, 320, 216 }, { 100, 400 }, true },
        { { 0, 300, 1024, 264 }, { 500, 400 }, true }, // not 216 high: all of it counts
        { {}, { 0, 0 }, false },
    };
    for (const auto& c : cases) {
        // Set by hand, so no editing has to begin; keyboardHandlePoint looks only at this frame
        // and the system version.
        screen.bar->setKeyboardFrame(c.keyboard);
        EXPECT_EQ(screen.bar->keyboardHandlePoint(c.point), c.claimed) << c.point.x << "," << c.point.y;
    }
}

TEST(MPSearchBar, KeyboardFrameComesFromTheKeyboardWhileEditing)
{
    SearchScreen screen;
    screen.tapField();
    // The frame reached the bar through the keyboard notification, observed since
    // shouldBeginEditing.
    EXPECT_EQ(screen.bar->keyboardFrame(), screen.window->keyboardFrame());
    // A tap on the keyboard neither ends editing nor reaches the list.
    const Rect k = screen.window->keyboardFrame();
    // The field is empty and the event is null, so without the keyboard's claim the answer would
    // be true; false shows that the keyboard check came first.
    EXPECT_FALSE(screen.bar->shouldViewHandleEvent(*screen.bar->fullScreenView(), nullptr, k.center()));
    EXPECT_TRUE(screen.bar->searchTextField()->isFirstResponder());
}

TEST(MPSearchBar, BackgroundEndsEditingAndForegroundResumesIt)
{
    SearchScreen screen;
    screen.tapField();
    screen.window->typeText("q");
    auto& center = NotificationCenter::defaultCenter();
    // The handler runs during post(), so its effects can be checked on the next line without
    // turning the run loop.
    center.post(kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(screen.bar->searchTextField()->isFirstResponder());
    EXPECT_FALSE(screen.bar->isActive());
    center.post(kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(screen.bar->searchTextField()->isFirstResponder());
    EXPECT_TRUE(screen.bar->isActive());
    // didEndEditing had put the field back in the bar; taking the focus again ran
    // shouldBeginEditing, which wrapped it once more.
    EXPECT_EQ(screen.bar->searchTextField()->superview(), screen.bar->wrapView().get());
    // Heard once: the foreground observation ended with it.
    center.post(kApplicationWillEnterForegroundNotification);
    // One from the tap and one from the first return to the foreground.
    EXPECT_EQ(std::count(screen.events.begin(), screen.events.end(), "owner:didBegin"), 2);
}

TEST(MPSearchBar, PlaceholderChangesOnlyWhenDifferent)
{
    SearchScreen screen;
    screen.bar->setPlaceHolder("Find a printer");
    EXPECT_EQ(screen.bar->searchTextField()->placeholder(), "Find a printer");
    // Set directly on the field, so the bar's stored text and the shown one differ. The next call
    // then shows that the bar compares with its own.
    screen.bar->searchTextField()->setPlaceholder("other");
    screen.bar->setPlaceHolder("Find a printer"); // unchanged: the field is left alone
    EXPECT_EQ(screen.bar->searchTextField()->placeholder(), "other");
    screen.bar->setPlaceHolder("");
    EXPECT_EQ(screen.bar->searchTextField()->placeholder(), "");
}

} // namespace mp_search_bar_test
