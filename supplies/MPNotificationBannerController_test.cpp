/*
 * Checks that the shown and learned flags are kept apart for each type and that a stored value of
 * any listed kind gives the right answer. The static functions are called without building a
 * banner, while the tests read and write the same keys directly in the user defaults. That pins
 * the key format as well as the logic.
 */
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
    // Both questions return the inverse of their flag, so with nothing stored both are true. This
    // needs defaults that hold neither key at the start.
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(0));
    EXPECT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(0));

    MPNotificationBannerController::shownBannerType(0);
    EXPECT_TRUE(defaults->boolForKey("com.vq.banner.shown.0"));
    EXPECT_FALSE(MPNotificationBannerController::shouldShowBannerType(0));
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(1)) << "each type has its own flag";
    EXPECT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(0));

    // Written by hand under its full key: if defaultsKey() built another name, type 1 would still
    // read as unlearned.
    defaults->setBool(true, "com.vq.banner.learned.1");
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(1));
    defaults->setBool(false, "com.vq.banner.shown.0");
    EXPECT_TRUE(MPNotificationBannerController::shouldShowBannerType(0)) << "NO counts like missing";
}

// Values of another kind under the keys (a damaged or foreign preferences
// file) read as the platform reads them, and a value that is no flag at
// all counts as missing; writing puts a flag back.
TEST_F(BannerFlagsTest, KeysOfAnotherKindDoNotBreakTheFlags)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    struct Case {
        const char* what;
        platform::Value value;
        bool set;
    };
    // `set` is how the value reads as a flag, and the functions return its inverse: the text YES
    // reads as true, so the banner is not to be shown, while NO reads as false and it is.
    const Case cases[] = {
        { "a list", platform::Value::array({ 1, 2 }), false },
        { "a dictionary", platform::Value::dictionary({ { "shown", true } }), false },
        { "an empty text", platform::Value(std::string()), false },
        { "a text saying no", platform::Value(std::string("NO")), false },
        { "a text saying yes", platform::Value(std::string("YES")), true },
        { "the number 1", platform::Value(1), true },
        { "the number 0", platform::Value(0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the true that the case before left under both keys, so their order
        // does not matter.
        defaults->setObject(c.value, "com.vq.banner.shown.0");
        defaults->setObject(c.value, "com.vq.banner.learned.0");
        EXPECT_EQ(MPNotificationBannerController::shouldShowBannerType(0), !c.set);
        EXPECT_EQ(MPNotificationBannerController::shouldBannerTypeLearned(0), !c.set);
        // Writing has to replace whatever is there. The last check wants a real true under the
        // key, not, say, the text YES kept because it already reads as set.
        MPNotificationBannerController::shownBannerType(0);
        MPNotificationBannerController::learnedBannerType(0);
        EXPECT_FALSE(MPNotificationBannerController::shouldShowBannerType(0));
        EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(0));
        EXPECT_EQ(defaults->objectForKey("com.vq.banner.learned.0"), platform::Value(true));
    }
}

} // namespace notification_banner_flags_test
