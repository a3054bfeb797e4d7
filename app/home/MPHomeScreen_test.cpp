// The home screen on the demo printer: its look at phone and tablet size,
// where URLs go, the alerts hint and the analytics it sends.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/home/MPiPadHomeScreenViewController.h"
#include "app/home/MPiPhoneHomeScreenViewController.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "devices/MPDevicesManager.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "tova/testing/EndRequestScheduler.h"
#include "ui/testing/UITestStage.h"

namespace home_screen_test {

using platform::Size;
using platform::UserInterfaceIdiom;

// A fresh container with the shared client's hits recorded.
class HomeScreenTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, while TearDown still runs and
    // restores the shared objects.
    void SetUp() override
    {
        ASSERT_TRUE(home_testing::registered());
        // The transport captures the fixture, and the client outlives it, so TearDown has to take
        // the transport away again. The lock lets a hit arrive on another thread while the test
        // reads the list.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
    }
    // The seams, the tracking switch and the client are shared by the whole process. Whatever a
    // test installs there has to go, or the next test would start with it.
    void TearDown() override
    {
        MPHomeScreenSeams::notificationsController().reset();
        MPHomeScreenSeams::printerConnectionViewControllerMaker() = nullptr;
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    void optIn()
    {
        // Tracking is switched on before the lock is taken: the transport locks the same mutex,
        // which is not recursive, so a hit sent from inside this call would deadlock. Clearing
        // afterwards drops hits recorded so far, so that tests count from here.
        MPGANEnvironment::environment().enableGATracking(true);
        std::lock_guard lock(mutex);
        hits.clear();
    }
    std::vector<MPGANHit> recorded()
    {
        // Returns a copy made under the lock, so a test can filter its hits with erase_if and
        // leave the recorded list as it is.
        std::lock_guard lock(mutex);
        return hits;
    }
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    platform::testing::TemporaryContainer m_container;
};

// The home screen as the root of the root navigation in a key window.
struct HomeStage {
    // The comma expression runs notFirstLaunch() before the stage is constructed, and the stage is
    // complete before the body makes the home screen.
    HomeStage(Size size, UserInterfaceIdiom idiom)
        : stage((home_testing::notFirstLaunch(), size), idiom)
    {
        home = MPHomeScreenViewController::homeScreenViewController();
        stage.root->rootNavigation()->setViewControllers({ home }, false);
        // Two passes, because the first can change the tile side and with it the toolbar's height
        // constraint; the second lays the window out with the new height.
        stage.window->layoutIfNeeded();
        stage.window->layoutIfNeeded();
    }
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPHomeScreenViewController> home;
};

// Starts the built-in demo printer and waits until it is the current device.
struct DemoPrinter {
    DemoPrinter()
    {
        // The host override and the emptied resources are in place before the device starts. The
        // destructor undoes both, but only after the manager has stopped.
        MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.78"));
        MPVirtualResourcesManager::defaultManager().reset();
        manager->startVirtualDevice();
        // The device is checked for null before it is asked whether it is available, since there
        // may be none at first. A constructor cannot use the fatal ASSERT macros, so the outcome
        // is kept in `started` for the test to assert.
        started = platform::testing::spinUntil([&] { return manager->currentDevice() && manager->currentDevice()->isAvailable(); }, 60);
    }
    ~DemoPrinter()
    {
        manager->setCurrentDevice(nullptr);
        manager->stop();
        tovatest::endDefaultRequestScheduler();
        MPVirtualResourcesManager::defaultManager().reset();
        MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
    }
    // Initialised before the constructor body runs, which already uses it.
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::defaultManager();
    bool started { false };
};

TEST_F(HomeScreenTest, LooksAtPhoneAndTabletSizeOnTheDemoPrinter)
{
    // Declared before the stages, so each stage is gone before the printer is stopped.
    DemoPrinter demo;
    ASSERT_TRUE(demo.started);
    // Has to come before the first stage is built, as the banner is due at the screen's first
    // appearance.
    MPNotificationBannerController::shownBannerType(0); // the banner has its own pictures
    struct Case {
        Size size;
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 568 }, UserInterfaceIdiom::Phone, "home-screen-phone.png" },
        { { 1024, 768 }, UserInterfaceIdiom::Pad, "home-screen-pad.png" },
    };
    for (const auto& c : cases) {
        HomeStage s(c.size, c.idiom);
        // The printer became current before this screen existed, so the screen must have picked it
        // up by itself and not from a change callback.
        EXPECT_EQ(s.home->device(), demo.manager->currentDevice());
        auto image = platform::snapshotView(*s.stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

TEST_F(HomeScreenTest, ThePrinterListURLIsTheScreensOwnOthersGoToTheToolbar)
{
    int listsMade = 0;
    // The maker counts through a reference to the local above, so it is valid only during this
    // test body; TearDown removes it.
    MPHomeScreenSeams::printerConnectionViewControllerMaker() = [&] {
        ++listsMade;
        return std::make_shared<platform::ViewController>();
    };
    HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    auto devicesList = *platform::URL::parse("wexmoor://DevicesList");
    ASSERT_TRUE(s.home->canHandleURL(devicesList));
    EXPECT_TRUE(s.home->handleURL(devicesList));
    EXPECT_EQ(listsMade, 1);
    // The list is presented on the root controller, not on the home screen itself.
    EXPECT_NE(s.stage.root->presentedViewController(), nullptr);
    // Takes the list away without animation, so that the next URL starts with nothing presented.
    s.stage.root->hideModalViewControllerAnimated(false, nullptr);

    auto scan = *platform::URL::parse("wexmoor://capture");
    ASSERT_TRUE(s.home->canHandleURL(scan));
    EXPECT_TRUE(s.home->handleURL(scan));
    // The toolbar pushes content for a URL without animation, so the new top controller can be
    // checked right after the call.
    EXPECT_EQ(s.stage.root->rootNavigation()->topViewController()->title(), "Capture");
    // Two ways to be refused: a known scheme with an unknown host, then a known host with a
    // foreign scheme.
    EXPECT_FALSE(s.home->canHandleURL(*platform::URL::parse("wexmoor://nobody")));
    EXPECT_FALSE(s.home->canHandleURL(*platform::URL::parse("other://DevicesList")));
}

// Notifications with alerts that the test switches; the bell is a plain view.
class FakeNotifications final : public IMPDeviceNotificationsController {
public:
    std::shared_ptr<platform::View> badgeView() override { return badge; }
    bool hasAlerts() const override { return alerts; }
    // Ignores the device, so the alerts change only when a test changes them.
    void updateWithDevice(const std::shared_ptr<MPDevice>&) override { }
    void setDelegate(std::weak_ptr<IMPDeviceNotificationsControllerDelegate> d) override { delegate = std::move(d); }
    void addBannerInfo(const MPBannerInfo&) override { }
    // Plays the bell asking for its popover. The delegate is locked without a check, so call this
    // only while a home screen that has set itself as delegate is alive.
    void ask()
    {
        auto content = std::make_shared<platform::ViewController>();
        content->setPreferredContentSize({ 200, 100 });
        delegate.lock()->deviceNotificationsControllerWantsToPresentController(*this, content);
    }
    std::shared_ptr<platform::View> badge = platform::makeView<platform::View>();
    std::weak_ptr<IMPDeviceNotificationsControllerDelegate> delegate;
    bool alerts { true };
};

TEST_F(HomeScreenTest, AHintAskedForWhileCoveredWaitsUntilTheScreenIsVisibleAgain)
{
    optIn();
    auto notifications = std::make_shared<FakeNotifications>();
    // Installed before the stage is built, so that the screen finds this controller when it sets
    // itself up.
    MPHomeScreenSeams::notificationsController() = notifications;
    MPNotificationBannerController::shownBannerType(0); // no banner in the way
    HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    s.home->setCanPresentPopover(false); // as while the root controller handles a URL
    notifications->ask();
    // The hint controller is made at once even though it may not show yet; shouldPresentHint
    // records that it is still waiting.
    ASSERT_TRUE(s.home->hintController());
    EXPECT_TRUE(s.home->shouldPresentHint());
    EXPECT_FALSE(s.home->hintController()->isVisible());

    // Giving the permission back is enough to show the waiting hint; the notifications controller
    // does not ask a second time.
    s.home->setCanPresentPopover(true);
    EXPECT_FALSE(s.home->shouldPresentHint());
    EXPECT_TRUE(s.home->hintController()->isVisible());
    auto hits = recorded();
    // Only hits with an event category stay. Exactly one is expected, so the request made while
    // covered must not send an event of its own.
    std::erase_if(hits, [](const MPGANHit& hit) { return !hit.count("&ec"); }); // the screen view
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&ec"), "Home");
    EXPECT_EQ(hits[0].at("&ea"), "Printer-alerts-pop-up");

    // Resolved issues take the hint away.
    notifications->delegate.lock()->deviceNotificationsControllerIssuesResolved(*notifications);
    EXPECT_FALSE(s.home->hintController());
}

TEST_F(HomeScreenTest, AHintWaitingWithoutAlertsStaysHidden)
{
    auto notifications = std::make_shared<FakeNotifications>();
    MPHomeScreenSeams::notificationsController() = notifications;
    MPNotificationBannerController::shownBannerType(0); // no banner in the way
    HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    s.home->setCanPresentPopover(false);
    notifications->ask();
    // The alerts go away after the request but before the permission returns. The hint then stays
    // hidden and still counts as waiting, which the two expectations below check.
    notifications->alerts = false;
    s.home->setCanPresentPopover(true);
    EXPECT_TRUE(s.home->shouldPresentHint());
    EXPECT_FALSE(s.home->hintController()->isVisible());
}

// At the first launch the learn-how-to-print banner is up when the
// printer's alerts ask for the bell's hint: the hint does not wait for the
// banner, whether it is asked for while the screen shows or was waiting
// for the first launch to end, on both idioms.
TEST_F(HomeScreenTest, AHintShowsAtOnceWhileTheBannerIsUp)
{
    struct Case {
        Size size;
        UserInterfaceIdiom idiom;
        bool waitsForFirstLaunch;
    };
    const Case cases[] = {
        { { 320, 568 }, UserInterfaceIdiom::Phone, false },
        { { 320, 568 }, UserInterfaceIdiom::Phone, true },
        { { 1024, 768 }, UserInterfaceIdiom::Pad, false },
        { { 1024, 768 }, UserInterfaceIdiom::Pad, true },
    };
    for (const auto& c : cases) {
        // The traces add the width and the waiting flag to a failure message, which together
        // identify the case.
        SCOPED_TRACE(c.size.width);
        SCOPED_TRACE(c.waitsForFirstLaunch);
        // Clears what the previous case left in the defaults, including that the banner was shown;
        // otherwise the banner would not be due again in cases two to four.
        platform::UserDefaults::resetStandardUserDefaults();
        optIn();
        auto notifications = std::make_shared<FakeNotifications>();
        MPHomeScreenSeams::notificationsController() = notifications;
        HomeStage s(c.size, c.idiom);
        ASSERT_TRUE(s.home->bannerController()) << "the banner is due at the first appearance";
        if (c.waitsForFirstLaunch)
            s.home->setCanPresentPopover(false);
        notifications->ask();
        ASSERT_TRUE(s.home->hintController());
        if (c.waitsForFirstLaunch) {
            EXPECT_FALSE(s.home->hintController()->isVisible());
            s.home->setCanPresentPopover(true);
        }
        EXPECT_TRUE(s.home->hintController()->isVisible()) << "the hint waits for nothing";
        EXPECT_FALSE(s.home->shouldPresentHint());
        EXPECT_TRUE(s.home->bannerController()) << "the banner stays";
        auto hits = recorded();
        // Filters by the event action, so that other events sent while the banner is up do not
        // disturb the count.
        std::erase_if(hits, [](const MPGANHit& hit) { return !hit.count("&ea") || hit.at("&ea") != "Printer-alerts-pop-up"; });
        EXPECT_EQ(hits.size(), 1u) << "the hint's event is sent when it shows";
        MPHomeScreenSeams::notificationsController().reset();
    }
}

TEST_F(HomeScreenTest, TheScreenViewIsSentOnlyWhileTheUserOptedIn)
{
    {
        // This stage lives in its own block, so it is gone before tracking is switched on and
        // cannot add to the hits checked below.
        HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
        EXPECT_TRUE(recorded().empty());
    }
    optIn();
    HomeStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    auto hits = recorded();
    // More hits may follow, but the screen view has to be the first. The fatal assertion also
    // guards the access to hits[0].
    ASSERT_GE(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&cd"), "/home");
    // Only the presence of this field is checked, not its value.
    EXPECT_EQ(hits[0].count("&cd1"), 1u);
}

} // namespace home_screen_test
