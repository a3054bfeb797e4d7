// The page navigator: where its bar lies for each orientation, what it
// says, when it shows and for how long, and the capsule it draws.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Renderer.h"
#include "printui/pdf/GBFloatingBackgroundView.h"
#include "printui/pdf/GBPageNavigationViewController.h"

namespace page_navigator_test {

using platform::Rect;
using platform::Size;

// Gives no page count or number, so updates return early until a test sets both. The controller is
// held by a shared pointer because showForTime takes a weak reference to it through selfRef.
std::shared_ptr<GBPageNavigationViewController> makeNavigator(Size container = { 320, 480 })
{
    auto navigator = std::make_shared<GBPageNavigationViewController>();
    navigator->setContainerSize(container);
    return navigator;
}

// Holds animation completions until the test lets them run, as the run
// loop would once an animation's time has passed.
struct HeldAnimations {
    std::vector<std::function<void()>> later;
    HeldAnimations()
    {
        platform::View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
    }
    // The installed scheduler captures this object, so it has to be taken out before the object
    // goes; a later animation would otherwise write to a dead vector.
    ~HeldAnimations() { platform::View::setDeferredCallScheduler({}); }
    void finish()
    {
        // The calls are moved out first because a completion may schedule another animation, which
        // would change the vector during the loop. Such a new call waits for the next finish.
        auto calls = std::move(later);
        later.clear();
        for (auto& call : calls)
            call();
    }
};

TEST(PageNavigator, BarLengthIsTheTextPlus26MadeEvenInItsWholePart)
{
    struct Case {
        double textWidth;
        double length;
    };
    // 75 gives 101, which is odd, so 102. 74.5 gives 100.5, whose whole part 100 is even, so it
    // stays. 75.5 gives 101.5 and becomes 102.5: the fraction is kept.
    const Case cases[] = { { 75, 102 }, { 74, 100 }, { 74.5, 100.5 }, { 75.5, 102.5 }, { 0, 26 } };
    auto navigator = makeNavigator();
    for (const auto& c : cases) {
        Rect frame = navigator->viewFrameForTextSize(c.textWidth);
        EXPECT_DOUBLE_EQ(frame.width(), c.length) << c.textWidth;
        EXPECT_DOUBLE_EQ(frame.height(), 34) << c.textWidth;
    }
}

TEST(PageNavigator, FloatsAtTheEdgeThatIsTopForTheUser)
{
    struct Case {
        int orientation;
        Rect frame;
    };
    // A 74-point text gives a 100-point bar in a 320 x 480 container.
    const Case cases[] = {
        { 1, { 110, 18, 100, 34 } },
        { 0, { 110, 18, 100, 34 } },
        { 2, { 110, 428, 100, 34 } },
        { 3, { 268, 190, 34, 100 } },
        { 4, { 18, 190, 34, 100 } },
        { 7, { 110, 18, 100, 34 } },
    };
    // Across the container, x is 160 - 50 = 110. Upside down, y is 480 - 18 - 34 = 428.
    // Orientation 3 has x = 320 - 18 - 34 = 268 and y = 240 - 50 = 190. The value 7 falls to the
    // default case and lies like 1.
    for (const auto& c : cases) {
        auto navigator = makeNavigator();
        navigator->setOrientation(c.orientation);
        EXPECT_EQ(navigator->viewFrameForTextSize(74), c.frame) << c.orientation;
    }
}

TEST(PageNavigator, TurnsWithTheOrientationAndCentresItsLabelInTheBar)
{
    struct Case {
        int orientation;
        double angle; // of the view's transform
        bool lying; // the bar runs along the container's height
    };
    const Case cases[] = {
        { 1, 0, false },
        { 2, std::numbers::pi, false },
        { 3, std::numbers::pi / 2, true },
        { 4, -std::numbers::pi / 2, true },
    };
    for (const auto& c : cases) {
        auto navigator = makeNavigator();
        // Both values are needed before anything is laid out, and the count comes first because
        // the page number is clamped to it.
        navigator->setTotalPagesCount(12);
        navigator->setCurrentPageNumber(7);
        // setOrientation would return early for 1, the initial value; this call lays out for each
        // row.
        navigator->updateContentWithOrientation(c.orientation);
        auto view = navigator->view();
        auto label = navigator->messageLabel();
        EXPECT_EQ(navigator->orientation(), c.orientation);
        const auto& t = view->transform();
        // A rotation holds the cosine in a and the sine in b, so atan2 reads the angle back.
        EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-9) << c.orientation;

        // The bar, drawn along its bounds, is 34 thick and the label's
        // width plus 26 (even) long.
        double textWidth = label->frame().width();
        double length = textWidth + 26;
        if (static_cast<long long>(std::floor(length)) % 2)
            length += 1;
        EXPECT_EQ(view->bounds(), (Rect { 0, 0, length, 34 })) << c.orientation;
        Rect frame = view->frame();
        // The frame is compared with a tolerance because it depends on the rotation, whose sine
        // and cosine are rounded. The bounds above are compared exactly.
        EXPECT_NEAR(frame.width(), c.lying ? 34 : length, 1e-9) << c.orientation;
        EXPECT_NEAR(frame.height(), c.lying ? length : 34, 1e-9) << c.orientation;
        // The label's frame is in the bar's own coordinates, so the same numbers hold for each
        // orientation.
        EXPECT_EQ(label->frame(), (Rect { 13, 5, textWidth, 24 })) << c.orientation;
        // An empty text would still satisfy the checks above, with a bar 26 long.
        EXPECT_GT(textWidth, 0);
    }
}

TEST(PageNavigator, SaysThePageInViewAndHoldsItToTheCount)
{
    auto navigator = makeNavigator();
    navigator->setTotalPagesCount(3);
    // min(5, 3) stores 3. With the two calls swapped, the number would be held to a count of 0 and
    // stay 0.
    navigator->setCurrentPageNumber(5);
    EXPECT_EQ(navigator->currentPageNumber(), 3u);
    std::string pattern = platform::localized("cPage%1$dOf%2$d");
    // Without this check a missing translation would show up only as a puzzling mismatch in the
    // next comparison.
    ASSERT_NE(pattern, "cPage%1$dOf%2$d") << "the key has a text";
    EXPECT_EQ(navigator->messageLabel()->text(), "Page 3 of 3");
}

TEST(PageNavigator, NeverShowsWithoutAPageCountOrNumber)
{
    struct Case {
        const char* name;
        unsigned long count;
        unsigned long number;
    };
    // Page 4 without a count is clamped to 0, so all three rows end with page number 0.
    const Case cases[] = { { "no count, page 4", 0, 4 }, { "no count, no page", 0, 0 }, { "count, no page", 5, 0 } };
    for (const auto& c : cases) {
        auto navigator = makeNavigator();
        navigator->setTotalPagesCount(c.count);
        navigator->setCurrentPageNumber(c.number);
        navigator->showForTime(2, true);
        navigator->showForTime(2, false);
        // Asking for the view loads it here, with the alpha of 0 that loadView gives it.
        EXPECT_EQ(navigator->view()->alpha(), 0) << c.name;
        EXPECT_FALSE(navigator->dismissTimer()) << c.name;
        EXPECT_EQ(navigator->currentPageNumber(), 0u) << c.name;
    }
}

TEST(PageNavigator, ASecondShowDoesNotMoveTheFadeOut)
{
    // Holding the completions lets the test look at the time between the start of the fade-in and
    // its end.
    HeldAnimations animations;
    auto navigator = makeNavigator();
    navigator->setTotalPagesCount(4);
    navigator->setCurrentPageNumber(2);
    navigator->showForTime(0.3, true);
    EXPECT_EQ(navigator->view()->alpha(), 1) << "fading in";
    EXPECT_FALSE(navigator->dismissTimer()) << "the time starts when the fade-in ends";
    navigator->showForTime(0.3, true);
    // The second call sees an alpha of 1 and returns, so the single held call belongs to the first
    // show.
    EXPECT_EQ(animations.later.size(), 1u) << "no second fade-in while fading in";

    animations.finish();
    auto timer = navigator->dismissTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timeInterval(), 0.3);
    platform::Date firstFadeOut = timer->fireDate();
    navigator->showForTime(0.3, true);
    EXPECT_TRUE(animations.later.empty()) << "shown: no new fade-in";
    EXPECT_EQ(navigator->dismissTimer(), timer);
    EXPECT_TRUE(timer->isValid());
    // The fire date is read from the monotonic clock each time: equal to
    // well within a millisecond.
    EXPECT_NEAR(timer->fireDate().timeIntervalSince1970(), firstFadeOut.timeIntervalSince1970(), 1e-3);

    // The timer fades it out by itself.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return navigator->view()->alpha() == 0; }));
    // hide sets the alpha to 0 as its fade begins and drops the timer in the same call, so this
    // already holds once the alpha reads 0.
    EXPECT_FALSE(navigator->dismissTimer());
    EXPECT_FALSE(timer->isValid());

    // Shown again while fading out: back with a full new time.
    navigator->showForTime(0.3, true);
    EXPECT_EQ(navigator->view()->alpha(), 1);
    animations.finish();
    ASSERT_TRUE(navigator->dismissTimer());
    // The first timer is still held by the test, so a new one cannot have the same address.
    EXPECT_NE(navigator->dismissTimer(), timer);
}

TEST(PageNavigator, HideAndRemovalDropTheTimer)
{
    auto parent = platform::makeView<platform::View>(Rect { 0, 0, 320, 480 });
    auto other = platform::makeView<platform::View>(Rect { 0, 0, 10, 10 });
    auto navigator = makeNavigator();
    navigator->setTotalPagesCount(2);
    navigator->setCurrentPageNumber(1);
    navigator->addToParentView(*parent);
    // Puts another view above the navigator, so that a second add which moved it would change the
    // order checked below.
    parent->addSubview(other);
    navigator->addToParentView(*parent);
    EXPECT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews().front(), navigator->view()) << "already there: not moved to the front again";

    // Without animation the timer is started before the call returns. Thirty seconds keeps it from
    // firing during the test.
    navigator->showForTime(30, false);
    auto timer = navigator->dismissTimer();
    ASSERT_TRUE(timer);
    navigator->hide(true);
    EXPECT_EQ(navigator->view()->alpha(), 0);
    EXPECT_FALSE(navigator->dismissTimer());
    EXPECT_FALSE(timer->isValid());

    navigator->showForTime(30, false);
    timer = navigator->dismissTimer();
    // Removal has to undo a shown state: alpha back to 0 and the timer stopped, not just the view
    // detached.
    navigator->removeFromParentView();
    EXPECT_EQ(navigator->view()->superview(), nullptr);
    EXPECT_EQ(navigator->view()->alpha(), 0);
    EXPECT_FALSE(timer->isValid());
}

TEST(PageNavigator, DrawsATranslucentCapsule)
{
    auto view = platform::makeView<GBFloatingBackgroundView>(Rect { 0, 0, 100, 34 });
    EXPECT_FALSE(view->isOpaque());
    // At scale 1 a pixel coordinate equals a point in the view.
    auto image = platform::snapshotView(*view, 1);
    ASSERT_TRUE(image.ok());
    auto alphaAt = [&](int x, int y) { return int(image.value()->pixel(x, y) >> 24); };
    // Light grey at 0.8 inside; nothing in the corners the half circles
    // leave out.
    std::uint32_t middle = image.value()->pixel(50, 17);
    // 0.8 of 255 is 204. The alpha is the top byte of the pixel and the next byte down is the
    // colour channel checked below.
    EXPECT_NEAR(int(middle >> 24), 204, 3);
    EXPECT_NEAR(int(middle >> 16 & 0xff), 170, 3);
    // The end arcs have radius 17, half the height. The centre of pixel (1, 1) is 15.5 from the
    // left arc's centre on both axes, about 21.9 away, so it lies outside; (98, 32) mirrors it on
    // the right.
    EXPECT_EQ(alphaAt(1, 1), 0);
    EXPECT_EQ(alphaAt(98, 32), 0);
    EXPECT_GT(alphaAt(17, 1), 100) << "the top edge runs straight between the arcs";
    EXPECT_GT(alphaAt(1, 17), 100) << "the left arc reaches the edge at mid-height";
}

} // namespace page_navigator_test
