// The slide show driven as a person sees it: slides added, the automatic
// advance fired, a swipe by finger, and pictures at phone and tablet size.

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPSlideShowViewController.h"

using namespace platform;

namespace slide_show_test {

// A coloured picture with a lighter rectangle in the middle, half as wide and half as high. At 240
// by 160 the rectangle starts at 60, 40 and measures 120 by 80, so stretching or cropping would
// show.
std::shared_ptr<Image> picture(Color color, Size size = { 240, 160 })
{
    ImageRenderer renderer(size, 1.0, false);
    renderer.context().setFillColor(color);
    renderer.context().fillRect({ 0, 0, size.width, size.height });
    renderer.context().setFillColor(Color(1, 1, 1, 0.6));
    renderer.context().fillRect({ size.width / 4, size.height / 4, size.width / 2, size.height / 2 });
    return renderer.image();
}

// A slide show shown in a window of the idiom's screen size.
struct SlideShowScreen {
    explicit SlideShowScreen(std::optional<UserInterfaceIdiom> idiom = UserInterfaceIdiom::Phone, Size size = { 320, 568 })
    {
        // The idiom comes first because slides read their margin and spacing from it when they are
        // added. An empty idiom is passed on as it is.
        Device::currentDevice()->setUserInterfaceIdiom(idiom);
        window = makeView<Window>(Rect { { 0, 0 }, size });
        window->makeKeyAndVisible();
        window->setRootViewController(show);
    }
    ~SlideShowScreen()
    {
        // Removing the root controller takes its view off the window, which stops the timer. The
        // idiom belongs to the shared device and is cleared so that it does not reach the next
        // test.
        window->setRootViewController(nullptr);
        Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    void addSlides(int count, bool messages = true)
    {
        const Color colors[] = { Color(0.85, 0.3, 0.25), Color(0.2, 0.55, 0.85), Color(0.3, 0.7, 0.4), Color(0.9, 0.7, 0.2),
            Color(0.5, 0.4, 0.8) };
        for (int i = 0; i < count; ++i)
            show->addPageWithImage(picture(colors[i % 5]),
                messages ? std::optional<std::string>("Slide " + std::to_string(i + 1) + ": the printer is getting ready")
                         : std::nullopt);
        // The automatic advance multiplies the page by the scroll view's width, so the frames must
        // be final before a timer is fired. Colours repeat from the sixth slide on.
        window->layoutIfNeeded();
    }
    long page() const { return show->pageControl()->currentPage(); }
    // The pages the automatic advance shows, one per firing.
    std::vector<long> advance(int times)
    {
        // Firing by hand avoids waiting 10 seconds per step. The page is read right after each
        // firing, so the offset has to change when the animation starts, not when it ends.
        std::vector<long> seen;
        for (int i = 0; i < times; ++i) {
            show->timer()->fire();
            seen.push_back(page());
        }
        return seen;
    }

    std::shared_ptr<MPSlideShowViewController> show = std::make_shared<MPSlideShowViewController>();
    std::shared_ptr<Window> window;
};

TEST(MPSlideShow, TheAdvanceBouncesBetweenTheFirstAndTheLastSlide)
{
    // Pages count from 0 and the starting page is not listed. Two slides turn at every step; one
    // slide has nowhere to go and stays at 0.
    struct Case {
        int slides;
        std::vector<long> pages;
    } cases[] = {
        { 4, { 1, 2, 3, 2, 1, 0, 1 } }, // slides 2, 3, 4, 3, 2, 1, 2
        { 2, { 1, 0, 1, 0 } },
        { 1, { 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        // A new screen for each case starts again at page 0 with the direction forward.
        SlideShowScreen s;
        s.addSlides(c.slides);
        ASSERT_TRUE(s.show->timer());
        EXPECT_TRUE(s.show->timer()->isValid());
        EXPECT_EQ(s.show->timer()->timeInterval(), 10.0);
        EXPECT_TRUE(s.show->timer()->repeats());
        EXPECT_EQ(s.advance(static_cast<int>(c.pages.size())), c.pages) << c.slides;
        // The page control and the scroll position must agree: page 1 in a window 320 wide means
        // offset 320.
        EXPECT_EQ(s.show->scrollView()->contentOffset().x, s.page() * 320.0);
    }
}

TEST(MPSlideShow, NoSlidesIsNoCrash)
{
    SlideShowScreen s;
    // With a count of 0 the target page 1 is out of range, so the offset stays 0.
    EXPECT_EQ(s.advance(2), (std::vector<long> { 0, 0 }));
    EXPECT_EQ(s.show->pageControl()->numberOfPages(), 0);
}

TEST(MPSlideShow, TheTimerRunsOnlyWhileShown)
{
    auto screen = std::make_unique<SlideShowScreen>();
    screen->addSlides(2);
    // This reference keeps the timer alive for the last check, after the screen and its controller
    // are gone.
    auto timer = screen->show->timer();
    ASSERT_TRUE(timer && timer->isValid());
    screen.reset(); // the view leaves the window
    EXPECT_FALSE(timer->isValid());
}

TEST(MPSlideShow, SlidesSitSideBySideAndHoldImageAndMessage)
{
    // The spacing is the gap between image and message, the margin the label's distance from each
    // side. A device without an idiom is laid out like a phone.
    struct Case {
        std::optional<UserInterfaceIdiom> idiom;
        Size screen;
        double spacing;
        double margin;
    } cases[] = {
        { UserInterfaceIdiom::Phone, { 320, 568 }, 25, 10 },
        { std::nullopt, { 320, 568 }, 25, 10 },
        { UserInterfaceIdiom::Pad, { 768, 1024 }, 0, 60 },
    };
    for (const auto& c : cases) {
        SlideShowScreen s(c.idiom, c.screen);
        s.show->addPageWithImage(picture(Color(0.2, 0.5, 0.8)), "Connecting to the printer");
        s.show->addPageWithImage(picture(Color(0.8, 0.5, 0.2)), std::nullopt);
        s.window->layoutIfNeeded();
        const Rect scroll = s.show->scrollView()->frame();
        // Two slides side by side are twice as wide as the scroll view and exactly as high, so
        // nothing scrolls vertically.
        EXPECT_EQ(s.show->scrollView()->contentSize(), (Size { 2 * scroll.width(), scroll.height() }));
        ASSERT_EQ(s.show->pages().size(), 2u);
        const auto& withMessage = s.show->pages()[0];
        const auto& without = s.show->pages()[1];
        EXPECT_EQ(withMessage.slidePage->frame(), Rect(0, 0, scroll.width(), scroll.height()));
        EXPECT_EQ(without.slidePage->frame(), Rect(scroll.width(), 0, scroll.width(), scroll.height()));
        EXPECT_FALSE(without.pageLabel);
        ASSERT_TRUE(withMessage.pageLabel);

        // The image view is added to the slide before the label, which makes it the first subview.
        const View& image = *withMessage.slidePage->subviews()[0];
        const Label& label = *withMessage.pageLabel;
        // The vertical chain ends at the slide's bottom edge: the label sits there, and the image
        // ends the given spacing above it.
        EXPECT_EQ(label.frame().minY() - image.frame().maxY(), c.spacing);
        EXPECT_EQ(label.frame().maxY(), scroll.height());
        EXPECT_EQ(label.frame().minX(), c.margin);
        EXPECT_EQ(label.frame().maxX(), scroll.width() - c.margin);
        // The wrap width equals the label's real width: 320 - 20 = 300 on the phone, 768 - 120 =
        // 648 on the tablet.
        EXPECT_EQ(label.preferredMaxLayoutWidth(), scroll.width() - 2 * c.margin);
        EXPECT_EQ(label.textAlignment(), TextAlignment::Center);
        EXPECT_EQ(label.numberOfLines(), 0);
        // Without a message the image reaches the slide's bottom edge.
        const View& lone = *without.slidePage->subviews()[0];
        EXPECT_EQ(lone.frame(), Rect(0, 0, scroll.width(), scroll.height()));
        EXPECT_EQ(lone.contentMode(), ContentMode::ScaleAspectFit);
        EXPECT_EQ(s.show->pageControl()->numberOfPages(), 2);
    }
}

// The page follows the scroll position, cut toward zero; past the left edge it is 0.
TEST(MPSlideShow, ThePageControlFollowsTheScrollPosition)
{
    SlideShowScreen s;
    s.addSlides(3);
    // The values lie on both sides of each page border: 319 / 320 is cut to 0, 320 gives exactly
    // 1, and 639.5 / 320 is just under 2 and stays 1.
    const struct {
        double x;
        long page;
    } cases[] = { { 0, 0 }, { 319, 0 }, { 320, 1 }, { 639.5, 1 }, { 640, 2 }, { -40, 0 } };
    for (const auto& c : cases) {
        s.show->scrollViewDidScroll(*s.show->scrollView()); // from where it is
        s.show->scrollView()->setContentOffset({ c.x, 0 });
        s.show->scrollViewDidScroll(*s.show->scrollView());
        EXPECT_EQ(s.page(), c.page) << c.x;
    }
}

// Five slides: the advance reaches the last and turns; the user swipes one
// slide back to slide 3. The drag pauses the advance; the release starts a
// new 10-second period, and the next step goes on backwards.
TEST(MPSlideShow, ASwipePausesTheAdvanceAndTheReleaseRestartsIt)
{
    SlideShowScreen s;
    s.addSlides(5);
    // The fourth step reaches the last slide, page 4, and the fifth is already on the way back at
    // page 3, or offset 960.
    EXPECT_EQ(s.advance(5), (std::vector<long> { 1, 2, 3, 4, 3 }));
    EXPECT_EQ(s.show->slideshowDirection(), -1);

    auto before = s.show->timer();
    // Touch times are made up and passed in, so the finger's speed does not depend on how fast the
    // test runs.
    double t = 50;
    s.window->touchDown({ 40, 200 }, t);
    // Ten moves of 20 points take the finger from x 40 to x 240. Moving right brings back earlier
    // slides, so the offset falls from 960 to about 760, which is nearer to page 2 at 640 than to
    // page 3.
    for (int i = 1; i <= 10; ++i)
        s.window->touchMove({ 40 + 20.0 * i, 200 }, t += 0.01);
    EXPECT_FALSE(before->isValid()); // paused while dragging
    // Staying in place for 0.1 seconds lets the swipe lose its speed, so the position decides the
    // page rather than a fling.
    s.window->touchMove({ 240, 200 }, t += 0.1);
    // Taken before the release, so the new timer cannot have been started earlier than this
    // moment.
    const Date released = Date::now();
    s.window->touchUp({ 240, 200 }, t += 0.005);
    // The scroll view settles while the run loop turns. Until then the offset may lie between two
    // pages, and the page read from it is not final.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return !s.show->scrollView()->isDecelerating() && !s.show->scrollView()->isDragging();
    }));
    EXPECT_EQ(s.page(), 2);
    auto after = s.show->timer();
    ASSERT_TRUE(after && after->isValid());
    // The release makes a new timer instead of reviving the stopped one, hence a different
    // pointer.
    EXPECT_NE(after, before);
    // Together the two bounds show a full period that began at the release: no less than 10
    // seconds after it, and no more than 10 seconds from now.
    EXPECT_GE(after->fireDate().timeIntervalSince(released), 10.0 - 1e-3);
    EXPECT_LE(after->fireDate().timeIntervalSinceNow(), 10.0);

    // Page 2 is at neither end, so the direction is still -1 after the drag and the next step goes
    // to page 1.
    EXPECT_EQ(s.advance(1), (std::vector<long> { 1 }));
}

std::shared_ptr<Image> drawSlideShow(UserInterfaceIdiom idiom, Size size)
{
    SlideShowScreen s(idiom, size);
    s.show->view()->setBackgroundColor(Color::whiteColor());
    // Each label takes the font and colour when its slide is added, so both must be set before
    // addSlides(). The one advance after it puts the second slide in the picture.
    s.show->setMessageFont(Font::systemFont(idiom == UserInterfaceIdiom::Pad ? 22 : 17));
    s.show->setMessageColor(Color::fromRGB255(76, 76, 77));
    s.addSlides(3);
    (void)s.advance(1);
    s.window->layoutIfNeeded();
    auto image = snapshotView(*s.window, 1);
    // A failed snapshot becomes null, which the caller checks before it dereferences the picture.
    return image.ok() ? image.value() : nullptr;
}

TEST(MPSlideShowScreenshot, PhoneAndTabletMatchTheirReferences)
{
    auto phone = drawSlideShow(UserInterfaceIdiom::Phone, { 320, 568 });
    ASSERT_NE(phone, nullptr);
    platform::testing::expectMatchesReference(*phone, "ui-slide-show-phone.png");
    auto pad = drawSlideShow(UserInterfaceIdiom::Pad, { 768, 1024 });
    ASSERT_NE(pad, nullptr);
    platform::testing::expectMatchesReference(*pad, "ui-slide-show-tablet.png");
}

} // namespace slide_show_test
