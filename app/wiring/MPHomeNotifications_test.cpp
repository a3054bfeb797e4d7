// The bell on the home screen: its count follows the printer's states, a
// tap opens the notifications list, the first-time hint is offered once,
// and the printer's online-help and ink-subscription answers reach the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/wiring/MPHomeNotificationsController.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "supplies/MPNotificationBannerController.h"
#include "supplies/notifications/MPBannerListCell.h"
#include "supplies/notifications/MPNotificationViewController.h"
#include "supplies/notifications/MPNotificationsViewController.h"
#include "tova/testing/EndRequestScheduler.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"

namespace home_notifications_test {

// In the tests below severities 1, 2 and 4 each add to the bell's count. When a hint is made, 1
// gives the stop sign and 2 the exclamation sign.
std::shared_ptr<MPDeviceStateInfo> state(const std::string& name, int severity)
{
    auto record = MPDeviceStateInfo::stateInfoWithName(name, 0);
    record->setSeverity(severity);
    return record;
}

// Runs a real bell controller inside a real home screen on a small window, without a printer.
// Tests feed states through report, act through tapBell and look at the result through
// presentedList, so the path from state to badge, hint and list is the app's own.
class HomeBellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turned off before the home screen is built, so that first-launch screens do not cover
        // it.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        // The learn-how-to-print banner was shown and learned: none in the
        // way of the hint, none in the list.
        MPNotificationBannerController::shownBannerType(0);
        MPNotificationBannerController::learnedBannerType(0);
        bell = MPHomeNotificationsController::create();
        // The home screen gets its bell from this seam, so the seam is filled before the home
        // screen is created.
        MPHomeScreenSeams::notificationsController() = bell;
        stage = std::make_unique<ui_testing::MainWindowStage>(platform::Size { 320, 568 });
        home = MPHomeScreenViewController::homeScreenViewController();
        stage->root->rootNavigation()->setViewControllers({ home }, false);
        stage->window->layoutIfNeeded();
    }
    void TearDown() override
    {
        // The window goes first, then the home screen it showed. The seam outlives the fixture and
        // has to be emptied, or this test's bell would stay in it for the next one.
        stage.reset();
        home.reset();
        MPHomeScreenSeams::notificationsController().reset();
    }
    // The printer reports `list`.
    void report(MPDeviceNotificationsController::StateList list)
    {
        // The list is kept in the fixture because the source is a function that reads it whenever
        // it is asked. The source replaces whatever followObserver installed, and statusDidChange
        // then makes the bell take the new states in.
        printer = std::move(list);
        bell->notifications().setStateSource([this] { return printer; });
        bell->notifications().statusDidChange();
    }
    // Fires the button's action directly, without hit testing. Whether a touch really lands on the
    // button is checked in TheBellSitsOnTheHomeScreenAndCountsIssues.
    void tapBell() { bell->bellButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside); }
    // Gives null when nothing is presented, or when the modal is not a navigation with the list as
    // its first screen. Tests can therefore also use it to wait for the list to appear.
    std::shared_ptr<MPNotificationsViewController> presentedList()
    {
        auto* navigation = dynamic_cast<platform::NavigationController*>(stage->root->presentedViewController());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<MPNotificationsViewController>(navigation->viewControllers().front());
    }

    std::shared_ptr<MPHomeNotificationsController> bell;
    std::unique_ptr<ui_testing::MainWindowStage> stage;
    std::shared_ptr<MPHomeScreenViewController> home;
    MPDeviceNotificationsController::StateList printer;
    // Members are built before SetUp runs, so the container is in place before the first write to
    // the user defaults.
    platform::testing::TemporaryContainer m_container;
};

// The bell's controller asks the followed printer whether online help and
// the ink subscription may be offered, and the notifications screen gets
// the answers, at once when it opens and later while it is open.
class BellAvailabilityTest : public HomeBellTest {
protected:
    void SetUp() override
    {
        HomeBellTest::SetUp();
        // This local is the simulated printer and hides the fixture's state list of the same name.
        // It is left to finish its requests before the reset, so that earlier traffic does not run
        // into this test.
        auto& printer = tovatest::TOVASimulatorSession::printer();
        printer.waitUntilIdle(10);
        printer.reset();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        // The address is what makes the printer answer: without one the availability questions get
        // no reply and the waits below would run out.
        device->setIPAddresses({ tovatest::TOVASimulatorSession::printerAddress() });
    }
    void TearDown() override
    {
        // The bell lets go of the printer before the screens are taken down. The request scheduler
        // ends next, and the simulator is reset last.
        bell->updateWithDevice(nullptr);
        HomeBellTest::TearDown();
        tovatest::endDefaultRequestScheduler();
        tovatest::TOVASimulatorSession::printer().reset();
    }
    // The printer's allowed services say the ink subscription is `state`.
    void allowSubscription(const std::string& state)
    {
        auto& printer = tovatest::TOVASimulatorSession::printer();
        const char* path = "/Wendra/WendraConfigDyn.xml";
        auto document = printer.document(path);
        // An ASSERT in a helper leaves only the helper. The test goes on with the document
        // unchanged, but is already marked as failed.
        ASSERT_TRUE(document);
        const std::string open = "<ep:ConsumableSubscription>";
        const auto from = document->find(open);
        const auto to = document->find("</ep:ConsumableSubscription>");
        ASSERT_NE(from, std::string::npos) << *document;
        ASSERT_NE(to, std::string::npos) << *document;
        // Replaces just the text between the two tags. If the opening tag, 27 characters long,
        // starts at 100 and holds "enabled", the closing tag is at 134: the replacement starts at
        // 127 and covers 134 - 100 - 27 = 7 characters.
        printer.setDocument(path, document->replace(from + open.size(), to - from - open.size(), state));
    }

    std::shared_ptr<MPDevice> device;
};

TEST_F(BellAvailabilityTest, ThePrintersAnswersReachTheNotificationsScreen)
{
    EXPECT_TRUE(bell->onlineHelpAvailability()) << "on until a printer says otherwise";
    EXPECT_TRUE(bell->inkSubscriptionAvailability());
    allowSubscription("disabled");
    bell->updateWithDevice(device);
    // The answer arrives in a callback, so the run loop has to turn until the flag flips. The flag
    // starts as true, so false can only have come from the printer's answer.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !bell->inkSubscriptionAvailability(); }, 60))
        << "the printer's allowed services withhold the subscription";
    EXPECT_TRUE(bell->onlineHelpAvailability()) << "a printer without the shop-for-supplies setting allows help";

    tapBell();
    auto list = presentedList();
    ASSERT_TRUE(list);
    // This list was created after the answer, so its value comes from showNotifications handing
    // over the stored flag, not from a change being forwarded.
    EXPECT_FALSE(list->inkSubscriptionAvailability());
    EXPECT_TRUE(list->onlineHelpAvailability());

    // Asked again for the same printer: the open screen follows the answer.
    allowSubscription("enabled");
    // setDevice returns early for the same printer, yet the question is sent again. This time a
    // list is open, so the setter itself has to forward the change.
    bell->updateWithDevice(device);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return list->inkSubscriptionAvailability(); }, 60));
    // Holds as soon as the list has changed, since the setter stores the flag before it tells the
    // screen.
    EXPECT_TRUE(bell->inkSubscriptionAvailability());
    list->dismiss();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !stage->root->presentedViewController(); }));
}

TEST_F(HomeBellTest, TheBellSitsOnTheHomeScreenAndCountsIssues)
{
    ASSERT_TRUE(bell->badgeView()->superview()) << "the home screen placed the bell";
    EXPECT_TRUE(bell->numberLabel()->isHidden());
    // The button fills the bell's holder in the bar, so a tap at the
    // holder's centre reaches it.
    stage->window->layoutIfNeeded();
    // The holder belongs to the home screen, so the tap point is taken from the space the bar
    // gives the bell and not from the bell's own idea of its size.
    auto* holder = bell->badgeView()->superview();
    const auto centre = holder->convertRectTo(holder->bounds(), stage->window.get()).center();
    auto hit = stage->window->hitTest(centre, nullptr);
    ASSERT_TRUE(hit);
    // The hit may be the button itself or a view inside it; both lead to the button.
    EXPECT_TRUE(hit.get() == bell->bellButton().get() || hit->isDescendantOf(bell->bellButton().get()));
    EXPECT_EQ(bell->bellButton()->frame(), bell->badgeView()->bounds());

    // Two states of different severity count as two: the count is of states, not of their weight.
    report({ state("inkLow", 2), state("trayOpen", 4) });
    EXPECT_FALSE(bell->numberLabel()->isHidden());
    EXPECT_EQ(bell->numberLabel()->text(), "2");

    // A ready printer still reports one state, but that state is no issue, so the number
    // disappears instead of showing 1.
    report({ MPDeviceStateInfo::readyDeviceStateInfo() });
    EXPECT_TRUE(bell->numberLabel()->isHidden());
}

// The bell is drawn in the holder the home screen gives it, beside its
// count and under the button that takes the taps.
TEST_F(HomeBellTest, TheBellGlyphIsDrawnBesideTheCount)
{
    report({ state("inkLow", 2), state("trayOpen", 4) });
    stage->window->layoutIfNeeded();
    const auto badge = bell->badgeView();
    const auto& glyph = bell->bellImageView();
    ASSERT_TRUE(glyph);
    ASSERT_TRUE(glyph->image()) << "the bell's picture was found";
    EXPECT_FALSE(glyph->isHidden());
    // Glyph and count are compared by their frames below, which needs the glyph to sit directly in
    // the badge's coordinates.
    EXPECT_EQ(glyph->superview(), badge.get());
    EXPECT_TRUE(badge->bounds().contains(glyph->frame())) << "inside the bell's holder";
    EXPECT_LE(glyph->frame().maxX(), bell->numberLabel()->frame().minX()) << "the count does not cover the bell";

    // Drawn: the bell's blue strokes, where before only the black count was.
    auto drawn = platform::snapshotView(*badge, 2);
    ASSERT_TRUE(drawn.ok());
    const auto& picture = drawn.value();
    int blue = 0;
    // The snapshot has two pixels per point, so a glyph ending at 20 points limits the scan to 40
    // columns. This keeps the count's digits out of the search, and min keeps x inside the
    // picture.
    const int columns = std::min(picture->pixelWidth(), static_cast<int>(glyph->frame().maxX() * 2));
    for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < columns; ++x) {
            const auto pixel = picture->pixel(x, y);
            const int r = (pixel >> 16) & 0xFF, b = pixel & 0xFF, a = pixel >> 24;
            // Blue has to exceed red clearly in a mostly opaque pixel. With red 30 and blue 220
            // the pixel counts, as 220 > 110. Black gives 0 > 80 and white 255 > 335, so neither
            // the digits nor a light ground is taken for the bell.
            if (a > 128 && b > r + 80)
                ++blue;
        }
    EXPECT_GT(blue, 40) << "the bell glyph is drawn";
}

TEST_F(HomeBellTest, TappingTheBellOpensTheListOnceAndCloseDismissesIt)
{
    // The banner goes in before the tap, because the list receives its banners when it is created.
    bell->addBannerInfo(*MPBannerInfo::bannerInfoWithKindType(1));
    report({ state("inkLow", 2) });

    tapBell();
    auto list = presentedList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Notifications");
    (void)list->view();
    // No printer address: the banners only.
    auto banners = list->bannerListController();
    ASSERT_EQ(banners->banners().size(), 1u);
    auto row = std::dynamic_pointer_cast<MPBannerListCell>(banners->cellForRow(*banners->tableView(), { 0, 0 }));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->bannerViewController()->messageLabel()->text(), "Learn how to print documents.");
    // inkLow was reported, but no printer is followed, so shownStates hands the list nothing.
    EXPECT_TRUE(list->notificationsListController()->statusInfo().empty());

    tapBell();
    // The same object has to come back: a second list would be a different pointer even if it
    // looked the same.
    EXPECT_EQ(presentedList(), list) << "a second tap while the list is up does nothing";

    list->dismiss();
    // The dismissal is animated, so the presented controller goes away some turns of the run loop
    // later.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !stage->root->presentedViewController(); }));
}

// A banner closed from the list leaves the bell's banners and counts as
// learned, so that it does not join the list again at the next launch.
TEST_F(HomeBellTest, ABannerClosedFromTheListIsLearned)
{
    // A banner first has to be marked as shown. The check below proves that it is still to be
    // learned, so that the false at the end really comes from closing it.
    MPNotificationBannerController::shownBannerType(1);
    ASSERT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(1));
    bell->addBannerInfo(*MPBannerInfo::bannerInfoWithKindType(1));
    tapBell();
    auto list = presentedList();
    ASSERT_TRUE(list);
    (void)list->view();
    auto banners = list->bannerListController();
    auto row = std::dynamic_pointer_cast<MPBannerListCell>(banners->cellForRow(*banners->tableView(), { 0, 0 }));
    ASSERT_TRUE(row);
    // Acts as a tap on the banner's close button. The event travels from the row through the list
    // to the bell, which drops the banner and marks its kind as learned.
    row->bannerViewController()->tapUp(MPNotificationOverlayViewController::kCloseButtonTag);
    EXPECT_TRUE(bell->notifications().banners().empty());
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(1));
}

// An opened state no longer counts on the bell.
TEST_F(HomeBellTest, AStateOpenedFromTheListNoLongerCounts)
{
    // Kept in a variable because the very record that was reported is the one passed on as opened.
    auto jam = state("jam", 1);
    report({ jam, state("inkLow", 2) });
    EXPECT_EQ(bell->numberLabel()->text(), "2");
    tapBell();
    auto list = presentedList();
    ASSERT_TRUE(list);
    // Calls the handler the list uses when a row is opened, so no table row has to be laid out and
    // tapped. Of the two states only inkLow is left to count.
    list->notificationsListControllerWantsToShowDetailAlertInfo(*list->notificationsListController(), jam);
    EXPECT_EQ(bell->notifications().numberOfNotifications(), 1);
}

// No banner is added and no state reported, and SetUp has already learned banner 0, so both parts
// of the list are empty and the placeholder has to show.
TEST_F(HomeBellTest, AnEmptyListSaysSo)
{
    tapBell();
    auto list = presentedList();
    ASSERT_TRUE(list);
    (void)list->view();
    EXPECT_TRUE(list->bannerListController()->banners().empty());
    EXPECT_FALSE(list->placeholderTitleLabel()->isHidden());
    EXPECT_EQ(list->placeholderTitleLabel()->text(), "No notifications");
}

TEST_F(HomeBellTest, TheFirstTimeHintIsOfferedOnceThenNever)
{
    report({ state("jam", 1) });
    ASSERT_TRUE(home->hintController()) << "the home screen holds the hint";
    // The key is set by way of notificationViewControllerDidShow, so it proves that the hint came
    // on screen and was not merely created.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPNotificationWasShownKey))
        << "the hint appeared";

    // Takes the first hint away by the same delegate call the bell makes. Otherwise the check
    // below would find the old hint and could not tell whether a second one was offered.
    home->deviceNotificationsControllerIssuesResolved(*bell);
    report({ state("jam", 1) });
    EXPECT_FALSE(home->hintController()) << "no hint after the first";
}

TEST_F(HomeBellTest, TheHintIsABubbleAtTheBellWithItsWholeMessage)
{
    report({ state("jam", 1) });
    auto hint = home->hintController();
    ASSERT_TRUE(hint);
    ASSERT_TRUE(hint->isVisible());
    stage->window->layoutIfNeeded();
    const auto window = stage->window->bounds();
    // Converting to null gives window coordinates. Bubble and bell live in different view trees,
    // so their edges can be compared only in this shared space.
    const auto bubble = hint->hintView()->convertRectTo(hint->hintView()->bounds(), nullptr);
    const auto badge = bell->badgeView();
    const auto bellRect = badge->convertRectTo(badge->bounds(), nullptr);
    EXPECT_TRUE(window.contains(bubble)) << "inside the window";
    // On the 320 by 568 stage the limit is 181760 / 4 = 45440 square points.
    EXPECT_LT(bubble.size.width * bubble.size.height, window.size.width * window.size.height / 4) << "a bubble, not a layer";
    // One point of tolerance allows for rounding in the layout.
    EXPECT_NEAR(bubble.minY(), bellRect.maxY(), 1) << "hanging from the bell";
    EXPECT_GE(bellRect.center().x, bubble.minX());
    EXPECT_LE(bellRect.center().x, bubble.maxX());
    auto background = hint->backgroundView();
    ASSERT_TRUE(background);
    // Either form will do: no dimming view at all, or one that is hidden.
    EXPECT_TRUE(!background->dimmingView() || background->dimmingView()->isHidden()) << "nothing greys the screen";
    const auto& layer = hint->view()->backgroundColor();
    EXPECT_TRUE(!layer || layer->alpha() == 0) << "the home screen shows through the layer that takes the taps";

    auto content = std::dynamic_pointer_cast<MPNotificationViewController>(hint->contentViewController());
    ASSERT_TRUE(content);
    const auto& message = content->messageLabel;
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Something is wrong with the printer.");
    const auto frame = message->frame();
    // The label is measured at its actual width with practically unlimited height. If the message
    // needs three lines there and the frame has room for one, the frame is the smaller and the
    // check fails.
    EXPECT_GE(frame.size.height, message->sizeThatFits({ frame.size.width, 10000 }).height) << "the whole message, not one cut line";
    EXPECT_TRUE(content->view()->bounds().contains(frame));
    // The stop sign beside the message, inside the bubble.
    ASSERT_TRUE(content->imageView);
    EXPECT_EQ(content->imageName(), "Stop-icon");
    EXPECT_TRUE(content->imageView->image()) << "the artwork is found";
    EXPECT_TRUE(content->view()->bounds().contains(content->imageView->frame()));
    EXPECT_LE(content->imageView->frame().maxX(), frame.minX()) << "the sign does not cover the message";
}

// A warning's hint shows the exclamation sign; a tap on the hint takes it
// away and opens the notifications screen.
TEST_F(HomeBellTest, TappingTheHintOpensTheNotifications)
{
    report({ state("inkLow", 2) });
    auto hint = home->hintController();
    ASSERT_TRUE(hint);
    ASSERT_TRUE(hint->isVisible());
    stage->window->layoutIfNeeded();
    auto content = std::dynamic_pointer_cast<MPNotificationViewController>(hint->contentViewController());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->imageName(), "Exclamation-icon");
    // Compared through the localization table, so the test follows the wording if it is changed
    // there.
    EXPECT_EQ(content->messageLabel->text(), platform::localized("cThzAdadeerNeedsYourAttention"));
    const auto bubble = content->view()->convertRectTo(content->view()->bounds(), nullptr);
    // Unlike tapBell, this is a touch in window coordinates, so it also proves that no other view
    // lies over the hint and swallows the tap.
    stage->window->tap(bubble.center(), 1.0);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return presentedList() != nullptr; })) << "the notifications screen opens";
    // Can be checked once the list is up, because the bell tells its delegate to remove the hint
    // before it opens the list.
    EXPECT_FALSE(home->hintController()) << "the hint is taken away";
    auto list = presentedList();
    ASSERT_TRUE(list);
    list->dismiss();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !stage->root->presentedViewController(); }));
}

// Tests the values on both sides of the valid pair. A null result is what makes presentHint hand
// the home screen no content.
TEST(NotificationHint, OnlyTheStopAndExclamationSignsMakeAHint)
{
    EXPECT_EQ(MPNotificationViewController::initWithImageType(1, "m")->imageName(), "Stop-icon");
    EXPECT_EQ(MPNotificationViewController::initWithImageType(0, "m")->imageName(), "Exclamation-icon");
    EXPECT_FALSE(MPNotificationViewController::initWithImageType(2, "m"));
    EXPECT_FALSE(MPNotificationViewController::initWithImageType(-1, "m"));
}

TEST_F(HomeBellTest, AnUnreachablePrinterShowsNoCountOnItsNextStateChange)
{
    auto device = MPDevice::initWithModelName("Model", "Printer", "SN-0001");
    ASSERT_TRUE(device);
    // Must come before report: following a printer replaces the state source, which would throw
    // the reported list away. It also makes the bell the device's delegate, without which the
    // state change below would not reach it.
    bell->updateWithDevice(device);
    report({ state("jam", 1) });
    // The count has to be 1 first, or the 0 below would prove nothing.
    ASSERT_EQ(bell->notifications().badgeCount(), 1);

    device->postDeviceStateDidChange(); // no address, no interface: not available
    EXPECT_EQ(bell->notifications().badgeCount(), 0);
    EXPECT_TRUE(bell->numberLabel()->isHidden());
    // Losing the printer clears the count but not the records, so the two are checked separately.
    EXPECT_EQ(bell->notifications().status().size(), 1u) << "the list itself stays";
}

// Opening the notifications sends one "Printers-status" event per state
// the printer reports, only while analytics is on.
TEST_F(HomeBellTest, OpeningTheNotificationsSendsEachStatesEvent)
{
    // The transport may be called from another thread, so each access to hits takes this lock.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    report({ state("jam", 1), state("inkLow", 2) });
    // Collects the labels of the matching hits in the order they were sent, so the comparison
    // below checks their order and number as well as their names. A hit without a label gives an
    // empty string and shows up as a mismatch.
    auto statusEvents = [&] {
        std::vector<std::string> labels;
        std::lock_guard lock(mutex);
        for (const auto& hit : hits)
            if (hit.count("&ea") && hit.at("&ea") == "Printers-status") {
                EXPECT_EQ(hit.at("&ec"), "Printer");
                labels.push_back(hit.count("&el") ? hit.at("&el") : std::string());
            }
        return labels;
    };
    // Off comes first, and the hits are cleared in each round, so an event sent in spite of the
    // switch cannot be mistaken for one of the later round.
    for (bool enabled : { false, true }) {
        SCOPED_TRACE(enabled ? "analytics on" : "analytics off");
        {
            std::lock_guard lock(mutex);
            hits.clear();
        }
        MPGANEnvironment::environment().enableGATracking(enabled);
        tapBell();
        ASSERT_TRUE(presentedList());
        EXPECT_EQ(statusEvents(), enabled ? std::vector<std::string>({ "jam", "inkLow" }) : std::vector<std::string>());
        presentedList()->dismiss();
        // The list must be gone before the next round, since the bell ignores a tap while it is
        // presented and would send no events.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage->root->presentedViewController(); }));
    }
    MPGANEnvironment::environment().enableGATracking(false);
    // The client is shared and the transport refers to this test's local variables, so it has to
    // be removed before they go out of scope.
    MPGANClient::sharedInstance()->setTransport(nullptr);
}

} // namespace home_notifications_test
