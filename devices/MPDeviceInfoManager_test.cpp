// The supported-devices list against the list among the resources.

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/MPDeviceInfoManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace device_info_manager_test {

// The manager under test is one instance shared by the whole process, while googletest builds a
// fresh fixture for each test. The container member is constructed before SetUp runs and destroyed
// after TearDown, so it spans the whole test body.
class SupportedDevices : public testing::Test {
protected:
    void SetUp() override
    {
        // Without this, a list or match cached by an earlier test would still be served here and
        // the result would depend on test order.
        MPDeviceInfoManager::defaultManager().resetForTesting();
    }
    void TearDown() override
    {
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(SupportedDevices, WholeNameMatchIgnoringCase)
{
    auto& manager = MPDeviceInfoManager::defaultManager();
    const std::pair<const char*, bool> cases[] = {
        { "Example Inkdesk 4650 series", true },
        { "EXAMPLE inkdesk 12 SERIES", true },
        { "Example Inkdesk 4650 series plus", false }, // the pattern covers only a part
        { "The Example Inkdesk 4650 series", false },
        { "Example Laserline 5", true }, // first alternative "Laser" ends early: the match is shorter
        { "Example Laser 5", true },
        { "Unknown Printer", false },
    };
    // EXPECT rather than ASSERT lets the remaining names run after a failure, and the streamed
    // name tells which one failed.
    for (const auto& [name, supported] : cases)
        EXPECT_EQ(manager.isDeviceSupportedForName(std::string(name)), supported) << name;
    EXPECT_FALSE(manager.isDeviceSupportedForName(std::nullopt));
}

TEST_F(SupportedDevices, LeftmostFirstAlternativeMustCoverTheName)
{
    // ICU takes the first alternative that matches; "Laser" covers only a
    // prefix of "Example Laserline 5" unless the rest still matches \d+.
    auto& manager = MPDeviceInfoManager::defaultManager();
    // Nothing follows the group, so the engine has no reason to go back for the longer
    // alternative: on "Example Laserline" it stops after "Example Laser", 13 of 17 characters, and
    // the entry is refused.
    platform::Value entry = platform::Value::dictionary({ { "NameMatchingPattern", "Example (Laser|Laserline)" } });
    EXPECT_FALSE(manager.modelInfo(entry, std::string("Example Laserline")));
    EXPECT_TRUE(manager.modelInfo(entry, std::string("Example Laser")));
    // The unclosed group cannot compile. The name equals the pattern text, which shows that there
    // is no fallback to plain comparison.
    platform::Value broken = platform::Value::dictionary({ { "NameMatchingPattern", "Example (" } });
    EXPECT_FALSE(manager.modelInfo(broken, std::string("Example (")));
    EXPECT_FALSE(manager.patternForString("Example ("));
    EXPECT_FALSE(manager.modelInfo(platform::Value::dictionary(), std::string("x")));
}

TEST_F(SupportedDevices, FilteringSwitchedOffSupportsEveryNamedPrinter)
{
    auto& manager = MPDeviceInfoManager::defaultManager();
    // The value comes first and the key second.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPFilteringSupportedDevicesKey);
    EXPECT_TRUE(manager.isDeviceSupportedForName(std::string("Unknown Printer")));
    EXPECT_FALSE(manager.isDeviceSupportedForName(std::nullopt));
}

// The flag denies rather than grants: only an entry with YES refuses eSCL 2.0, and an unknown or
// absent name is allowed, the reverse of isDeviceSupportedForName.
TEST_F(SupportedDevices, ESCL20FollowsTheEntryFlag)
{
    auto& manager = MPDeviceInfoManager::defaultManager();
    EXPECT_TRUE(manager.isESCL20InterfaceSupportedForModel(std::string("Example Inkdesk 1 series"))); // flag absent
    EXPECT_FALSE(manager.isESCL20InterfaceSupportedForModel(std::string("Example Photoline 7"))); // flag YES
    EXPECT_TRUE(manager.isESCL20InterfaceSupportedForModel(std::string("Example Laser 7"))); // flag NO
    EXPECT_TRUE(manager.isESCL20InterfaceSupportedForModel(std::string("Unknown Printer"))); // no entry
    EXPECT_TRUE(manager.isESCL20InterfaceSupportedForModel(std::nullopt));
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPFilteringESCL20SupportedDevicesKey);
    // The same name was refused above, so an earlier refusal must not outlive the switch.
    EXPECT_TRUE(manager.isESCL20InterfaceSupportedForModel(std::string("Example Photoline 7")));
}

TEST_F(SupportedDevices, FirstMatchingEntryDecidesAndIsCached)
{
    auto& manager = MPDeviceInfoManager::defaultManager();
    platform::Value first = manager.modelInfoForName(std::string("Example Photoline 3"));
    ASSERT_TRUE(first.isDictionary());
    EXPECT_EQ(manager.cachedModelInfoForName(std::string("Example Photoline 3")), first);
    // Probing the cache before and after the failed lookup shows that the lookup itself left
    // nothing behind.
    EXPECT_TRUE(manager.cachedModelInfoForName(std::string("Unknown")).isNull());
    EXPECT_TRUE(manager.modelInfoForName(std::string("Unknown")).isNull());
    EXPECT_TRUE(manager.cachedModelInfoForName(std::string("Unknown")).isNull()); // misses are not cached
}

} // namespace device_info_manager_test
