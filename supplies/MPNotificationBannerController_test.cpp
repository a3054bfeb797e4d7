#include "supplies/MPNotificationBannerController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace notification_banner_flags_test {

class BannerFlagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
    }
    void TearDown() override
    {
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(BannerFlagsTest, FlagsLiveUnderTheirKeysPerType)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(0));
    EXPECT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(0));

    MPNotificationBannerController::shownBannerType(0);
    EXPECT_TRUE(defaults->boolForKey("com.vq.banner.shown.0"));
    EXPECT_FALSE(MPNotificationBannerController::shouldShowBannerType(0));
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(1)) << "each type has its own flag";
    EXPECT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(0));

    defaults->setBool(true, "com.vq.banner.learned.1");
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(1));
    defaults->setBool(false, "com.vq.banner.shown.0");
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(0)) << "NO counts like missing";
}

} // namespace notification_banner_flags_test
