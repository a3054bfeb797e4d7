/*
 * Draws screens in the middle or at the end of a movement and compares them with reference
 * pictures, once as a phone and once as a tablet. PhoneOrTablet sets up the device and window for
 * one pass and can replace timers and clock, so that a test moves time itself: start an animation,
 * advance `clock`, take the picture, then run the held calls. Rows and ListScreen supply the table
 * content. The device kind, scheduler and clock source are global, so the fixture's destructor
 * puts them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

using namespace platform;
using platform::testing::expectMatchesReference;

namespace motion_screenshots_test {

// A phone or a tablet for the length of a test, with deferred calls held
// and a clock moved by hand (animations stop where the test looks).
struct PhoneOrTablet {
    bool pad;
    Size size;
    std::vector<std::function<void()>> later;
    double clock = 2000;
    std::shared_ptr<Window> window;

    // The device kind is set before the window is made, so that the window and the views added
    // later are built for it.
    explicit PhoneOrTablet(bool isPad) : pad(isPad), size(isPad ? Size { 768, 1024 } : Size { 320, 568 })
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
        window = makeView<Window>(Rect { { 0, 0 }, size });
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
    }
    // The scheduler and clock set by holdAnimations() capture `this`, so they must be removed
    // before the object goes. This runs whether or not a test called holdAnimations().
    ~PhoneOrTablet()
    {
        View::setDeferredCallScheduler({});
        AnimationClock::setSourceForTesting({});
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    void holdAnimations()
    {
        // The delay is dropped: a held call waits for runLater(), however short or long its delay
        // was. Calls run in the order they came in.
        View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
        AnimationClock::setSourceForTesting([this] { return clock; });
    }
    void runLater()
    {
        // The list is moved out first because a call may schedule another one. That one lands in
        // the new `later` and waits for the next runLater(), instead of changing the vector during
        // the loop.
        auto calls = std::move(later);
        later.clear();
        for (auto& c : calls)
            c();
    }
    // Phone and tablet have separate pictures: "cross-dissolve" gives "cross-dissolve-phone.png"
    // and "cross-dissolve-pad.png".
    std::string name(const std::string& what) const { return what + (pad ? "-pad.png" : "-phone.png"); }
    void expectScreen(const std::string& what)
    {
        // Settles pending layout, so that the picture shows the final frames.
        window->layoutIfNeeded();
        auto image = snapshotView(*window, 1);
        // A failure here leaves expectScreen() but not the calling test, which goes on to its next
        // step.
        ASSERT_TRUE(image.ok());
        expectMatchesReference(*image.value(), name(what));
    }
};

// Supplies one line of text per row from a fixed list of titles. The section number is ignored, so
// a table with several sections would show the same rows in all of them.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Rows(std::vector<std::string> titles) : m_titles(std::move(titles)) { }
    int numberOfRows(TableView&, int) override { return static_cast<int>(m_titles.size()); }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("Row");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Row");
        // Set for new and reused cells alike; a reused cell would otherwise still show the title
        // of its former row.
        cell->textLabel().setText(m_titles[static_cast<std::size_t>(p.row)]);
        return cell;
    }

private:
    std::vector<std::string> m_titles;
};

// Counts from 1: ("Page", 3) gives "Page 1", "Page 2", "Page 3". A count of zero gives an empty
// list.
std::vector<std::string> numbered(const std::string& stem, int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(stem + " " + std::to_string(i));
    return out;
}

// A list screen: a table of rows in a controller, wanting `preferred`.
class ListScreen : public ViewController {
public:
    ListScreen(std::string title, std::vector<std::string> rows, Size preferred) : m_rows(std::make_shared<Rows>(std::move(rows)))
    {
        setTitle(title);
        setPreferredContentSize(preferred);
    }
    // The table itself becomes the controller's view. The controller holds m_rows, which serves as
    // the table's data source and as its delegate.
    void loadView() override
    {
        auto table = makeView<TableView>(Rect { 0, 0, 320, 480 }, TableViewStyle::Plain);
        table->setDataSource(m_rows);
        table->setDelegate(m_rows);
        setView(table);
    }

private:
    std::shared_ptr<Rows> m_rows;
};


// Pulls a table down past its top, takes the picture with the finger still down, then checks that
// the table returns to offset 0. holdAnimations() is not used, because the way back has to run by
// itself while spinUntil() waits.
TEST(MotionScreenshots, PullToRefreshTableMidPull)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        PhoneOrTablet device(pad);
        const double w = device.size.width;
        auto rows = std::make_shared<Rows>(numbered("Document", 40));
        auto table = makeView<TableView>(Rect { 0, 20, w, device.size.height - 20 }, TableViewStyle::Plain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        // The refresh header sits above the first row, in the negative area.
        auto header = makeView<View>(Rect { 0, -52, w, 52 });
        auto text = makeView<Label>(Rect { 0, 0, w, 52 });
        text->setText("Pull down to refresh\u2026");
        text->setFont(Font::systemFont(12));
        text->setTextColor(Color::gray());
        text->setTextAlignment(TextAlignment::Center);
        auto arrow = makeView<Label>(Rect { 16, 4, 27, 44 });
        arrow->setText("\u2193");
        arrow->setFont(Font::systemFont(30));
        arrow->setTextColor(Color::gray());
        header->addSubview(text);
        header->addSubview(arrow);
        table->addSubview(header);
        device.window->addSubview(table);
        device.window->layoutIfNeeded();

        // The finger pulls 180 points down and stays there.
        device.window->touchDown({ w / 2, 150 }, 1.0);
        // Six moves of 30 points, 0.02 seconds apart, take the finger from 150 to 330. The release
        // below comes at the same point 0.88 seconds after the last move, so the finger has been
        // at rest.
        for (int i = 1; i <= 6; ++i)
            device.window->touchMove({ w / 2, 150 + 30.0 * i }, 1.0 + 0.02 * i);
        // Negative while the content is pulled below its top. The limits are the header's height,
        // 52, and the finger's whole way, 180.
        const double y = table->contentOffset().y;
        EXPECT_LT(y, -52); // the whole header shows...
        EXPECT_GT(y, -180); // ...stretched less than the finger went
        device.expectScreen("pull-to-refresh");
        device.window->touchUp({ w / 2, 330 }, 2.0);
        // The way back takes real time, so the offset is checked only after the table has stopped.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !table->isDecelerating(); }));
        EXPECT_EQ(table->contentOffset().y, 0);
    }
}

// Stops a cross dissolve between two looks of one card at its midpoint. The clock is held before
// the transition begins, so its start is exactly the fixture's clock value.
TEST(MotionScreenshots, CrossDissolveHalfWay)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        PhoneOrTablet device(pad);
        device.holdAnimations();
        auto card = makeView<View>(rectFromCenter(device.window->bounds().center(), { device.size.width - 40, 120 }));
        card->setBackgroundColor(Color::fromRGB255(40, 160, 70));
        card->setCornerRadius(12);
        auto status = makeView<Label>(card->bounds());
        status->setText("Printer ready");
        status->setFont(Font::systemFont(22));
        status->setTextColor(Color::whiteColor());
        status->setTextAlignment(TextAlignment::Center);
        card->addSubview(status);
        device.window->addSubview(card);
        View::transition(card.get(), 0.4, ViewTransition::CrossDissolve, [&] {
            card->setBackgroundColor(Color::fromRGB255(30, 90, 200));
            status->setText("Printing page 1 of 3");
        });
        // 0.2 of the 0.4 seconds have passed, so the picture mixes the green card and its old text
        // with the blue card and its new text.
        device.clock += 0.2;
        device.expectScreen("cross-dissolve");
        // Completes the 0.4 seconds, then runs the held calls while the card and the window still
        // exist.
        device.clock += 0.2;
        device.runLater();
    }
}

// Pushes a longer list inside a popover and checks the popover's size after the animation. The
// popover is presented without animation, so its first size is settled before time is held.
TEST(MotionScreenshots, PopoverAfterResizing)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        PhoneOrTablet device(pad);
        auto screen = std::make_shared<ListScreen>("Print", numbered("Page", 3), Size {});
        device.window->setRootViewController(screen);
        device.window->layoutIfNeeded();
        auto settings = std::make_shared<NavigationController>(
            std::make_shared<ListScreen>("Settings", std::vector<std::string> { "Paper size", "Copies", "Colour" }, Size { 320, 176 }));
        settings->setModalPresentationStyle(ModalPresentationStyle::Popover);
        settings->popoverPresentationController()->setSourceView(screen->view());
        settings->popoverPresentationController()->setSourceRect({ 20, 30, 100, 44 });
        screen->presentViewController(settings, false);

        // The user picks "Paper size": a longer list, a taller popover.
        device.holdAnimations();
        // Asks for 396 points of height where the first list asked for 176; the width of 320 stays
        // the same.
        auto sizes = std::make_shared<ListScreen>("Paper size",
            std::vector<std::string> { "A4", "A5", "A6", "Letter", "Legal", "Photo 4 x 6", "Photo 5 x 7", "Envelope" }, Size { 320, 396 });
        settings->pushViewController(sizes, true);
        // Moves the held clock on by a full second before the deferred calls run. The tick() below
        // must then report that no animation is left.
        device.clock += 1;
        device.runLater();
        EXPECT_FALSE(Animator::shared().tick());
        // The exact size is checked on the tablet; on the phone the reference picture is the
        // check.
        if (pad) {
            EXPECT_EQ(settings->view()->frame().size, (Size { 320, 396 }));
        }
        device.expectScreen("popover-resized");
        // Takes the popover down while the window and the fixture are still there.
        settings->dismissViewController(false);
    }
}

} // namespace motion_screenshots_test
