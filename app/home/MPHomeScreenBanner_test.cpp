// The home screen's learn-how-to-print banner: shown once, where a closed
// banner goes, the banners put back into the list at launch, and its look.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/testing/UITestStage.h"

namespace home_banner_test {

using platform::Size;
using platform::UserInterfaceIdiom;

// The notifications controller as far as banners go: it records them.
class RecordingNotifications final : public IMPDeviceNotificationsController {
public:
    std::shared_ptr<platform::View> badgeView() override { return badge; }
    bool hasAlerts() const override { return false; }
    void updateWithDevice(const std::shared_ptr<MPDevice>&) override { }
    void setDelegate(std::weak_ptr<IMPDeviceNotificationsControllerDelegate>) override { }
    // Kept in call order, which the launch test needs to check that kind 1 comes before kind 0.
    void addBannerInfo(const MPBannerInfo& info) override { banners.push_back(info); }
    std::shared_ptr<platform::View> badge = platform::makeView<platform::View>();
    std::vector<MPBannerInfo> banners;
};

// Gives each test its own container and its own recording notifications controller. Both are
// members, so they exist before SetUp runs and outlive TearDown, which takes the controller out of
// the shared seam again.
class HomeBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_testing::registered());
        // Swallows the analytics hits that the screens send during these tests.
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        MPHomeScreenSeams::notificationsController() = notifications;
    }
    // Undoes the process-wide settings. It also runs after a failed ASSERT has left the test body
    // early, so later tests do not inherit them.
    void TearDown() override
    {
        MPMainViewController::setTrackingBannerAdder(nullptr);
        MPHomeScreenSeams::notificationsController().reset();
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    std::shared_ptr<RecordingNotifications> notifications = std::make_shared<RecordingNotifications>();
    platform::testing::TemporaryContainer m_container;
};

// The home screen as the root of the root navigation in a key window.
struct HomeStage {
    // The comma expression calls notFirstLaunch() and then yields the size, so the launch state is
    // set before the stage is constructed. The stage is declared before the home screen and is
    // therefore built first and destroyed last.
    explicit HomeStage(Size size = { 320, 568 }, UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone)
        : stage((home_testing::notFirstLaunch(), size), idiom)
    {
        home = MPHomeScreenViewController::homeScreenViewController();
        stage.root->rootNavigation()->setViewControllers({ home }, false);
        stage.window->layoutIfNeeded();
    }
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPHomeScreenViewController> home;
};

TEST_F(HomeBannerTest, TheBannerComesOncePerScreenAndNeverOnceShown)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    {
        // The block destroys the first stage before a second one is built below, while the stored
        // defaults stay as they are.
        HomeStage s;
        auto banner = s.home->bannerController();
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->info().kind, 0);
        auto view = banner->bannerViewController()->view();
        EXPECT_EQ(view->superview(), s.home->view().get());
        EXPECT_EQ(view->frame().origin.y, 0) << "pinned to the top of the screen";
        // The full width of the default 320 by 568 stage.
        EXPECT_EQ(view->frame().size.width, 320);
        EXPECT_TRUE(defaults->boolForKey("com.vq.banner.shown.0"));
        EXPECT_TRUE(s.home->bannerShown());

        // Closed, it does not come back when the screen appears again.
        banner->bannerViewController()->knowButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        ASSERT_FALSE(s.home->bannerController());
        // Called by hand to act out the screen appearing again.
        s.home->viewDidAppear(false);
        EXPECT_FALSE(s.home->bannerController());
    }
    // A new home screen over the same defaults. The shown mark written in the first block keeps
    // the banner away, and bannerShown() is false here because it tells of this screen, not of the
    // stored mark.
    HomeStage again;
    EXPECT_FALSE(again.home->bannerShown()) << "type 0 is marked shown";
    EXPECT_FALSE(again.home->bannerController());
}

TEST_F(HomeBannerTest, ClosedWithoutKnowingItLandsInTheNotificationsList)
{
    struct Case {
        const char* name;
        bool tapKnow;
        size_t listed;
    };
    const Case cases[] = { { "close", false, 1 }, { "I know", true, 0 } };
    for (const auto& c : cases) {
        // Without the reset, the shown mark from the first case would keep the banner from
        // appearing in the second.
        platform::UserDefaults::resetStandardUserDefaults();
        notifications->banners.clear();
        HomeStage s;
        auto banner = s.home->bannerController();
        ASSERT_TRUE(banner) << c.name;
        // The view and its controller are taken before the tap, because the home screen no longer
        // has a banner controller afterwards. Holding the view allows the check that it has left
        // its superview.
        auto view = banner->bannerViewController()->view();
        auto overlay = banner->bannerViewController();
        (c.tapKnow ? overlay->knowButton() : overlay->closeButton())->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        // An ASSERT, because reading the first banner below needs a non-empty list.
        ASSERT_EQ(notifications->banners.size(), c.listed) << c.name;
        if (c.listed) {
            EXPECT_EQ(notifications->banners[0], *MPBannerInfo::bannerInfoWithKindType(0));
        }
        EXPECT_FALSE(s.home->bannerController()) << c.name;
        EXPECT_EQ(view->superview(), nullptr) << c.name;
        EXPECT_TRUE(s.home->view()->isUserInteractionEnabled()) << c.name;
    }
}

// A kind is listed when it is marked shown and not marked learned. With both kinds shown and kind
// 1 learned only 0 remains; with both shown and none learned the order is 1, then 0.
TEST_F(HomeBannerTest, ShownButNotLearnedBannersJoinTheListAtLaunchKindOneFirst)
{
    struct Case {
        const char* name;
        std::vector<const char*> stored;
        std::vector<long> listed;
    };
    const Case cases[] = {
        { "nothing stored", {}, {} },
        { "kind 0 shown", { "com.vq.banner.shown.0" }, { 0 } },
        { "kind 0 shown and learned", { "com.vq.banner.shown.0", "com.vq.banner.learned.0" }, {} },
        { "kind 0 learned, never shown", { "com.vq.banner.learned.0" }, {} },
        { "both shown", { "com.vq.banner.shown.0", "com.vq.banner.shown.1" }, { 1, 0 } },
        { "both shown, kind 1 learned", { "com.vq.banner.shown.0", "com.vq.banner.shown.1", "com.vq.banner.learned.1" }, { 0 } },
    };
    for (const auto& c : cases) {
        platform::UserDefaults::resetStandardUserDefaults();
        notifications->banners.clear();
        ui_testing::MainWindowStage stage((home_testing::notFirstLaunch(), Size { 320, 568 }));
        // Emptied again after the stage is built, so that only banners added by the
        // setupEnvironment call below are counted.
        notifications->banners.clear();
        // The marks are written after the reset, which would drop them, and before
        // setupEnvironment, which acts on them.
        for (const char* key : c.stored)
            platform::UserDefaults::standardUserDefaults()->setBool(true, key);
        // The adder is static, so it is set just for the one call under test and removed straight
        // after, before the next case builds its stage.
        MPMainViewController::setTrackingBannerAdder(&MPHomeScreenViewController::addTrackingBannerKindTypeIfAny);
        stage.root->setupEnvironment();
        MPMainViewController::setTrackingBannerAdder(nullptr);
        std::vector<long> listed;
        for (const auto& info : notifications->banners)
            listed.push_back(info.kind);
        // Compares whole lists, so a wrong order fails as well as a missing or extra kind.
        EXPECT_EQ(listed, c.listed) << c.name;
    }
}

TEST_F(HomeBannerTest, LooksAtPhoneAndTabletSizeWithItsBanner)
{
    struct Case {
        Size size;
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 568 }, UserInterfaceIdiom::Phone, "home-screen-banner-phone.png" },
        { { 1024, 768 }, UserInterfaceIdiom::Pad, "home-screen-banner-pad.png" },
    };
    for (const auto& c : cases) {
        // The phone case marks the banner as shown; without the reset the tablet case would have
        // none to draw.
        platform::UserDefaults::resetStandardUserDefaults();
        HomeStage s(c.size, c.idiom);
        ASSERT_TRUE(s.home->bannerController());
        // Laid out once more so that the banner has its final frame before the picture is taken.
        s.stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*s.stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace home_banner_test
