/*
 * Checks that the device facts follow the environment and a test's override, and that the vendor
 * identifier belongs to the container. Both tests work on the one shared Device and on
 * process-wide settings, so they clear their overrides when done; a later test would otherwise see
 * them.
 */
#include "platform/foundation/Device.h"

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Device;
using platform::UserInterfaceIdiom;

TEST(Device, IdiomModelAndScreenFollowTheSetting)
{
    auto device = Device::currentDevice();
    // A value inherited from the caller's environment would win over the idiom, so both are
    // cleared first.
    platform::environment::unset("STEWARD_DEVICE_MODEL");
    platform::environment::unset("STEWARD_DEVICE_MACHINE");
    platform::environment::set("STEWARD_IDIOM", "tablet");
    EXPECT_EQ(device->userInterfaceIdiom(), UserInterfaceIdiom::Pad);
    EXPECT_EQ(device->model(), "iPad");
    EXPECT_EQ(device->machine(), "iPad2,5");
    EXPECT_EQ(device->screenSize().width, 768);
    platform::environment::set("STEWARD_IDIOM", "phone");
    EXPECT_EQ(device->userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    EXPECT_EQ(device->model(), "iPhone");
    EXPECT_EQ(device->machine(), "iPhone7,2");
    // The override wins over the idiom, which would give "iPhone7,2".
    platform::environment::set("STEWARD_DEVICE_MACHINE", "iPhone8,1");
    EXPECT_EQ(device->machine(), "iPhone8,1");
    platform::environment::unset("STEWARD_DEVICE_MACHINE");
    EXPECT_EQ(device->screenSize().height, 568);
    platform::environment::unset("STEWARD_IDIOM");
    EXPECT_EQ(device->userInterfaceIdiom(), UserInterfaceIdiom::Phone);

    // With STEWARD_IDIOM unset the environment says phone, so Pad can only come from the override.
    device->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    EXPECT_EQ(static_cast<int>(device->userInterfaceIdiom()), 1);
    device->setUserInterfaceIdiom(std::nullopt);

    EXPECT_EQ(device->systemVersion(), "9.3.0");
    device->setSystemVersionForTesting("8.1");
    EXPECT_EQ(device->systemVersion(), "8.1");
    device->setSystemVersionForTesting(std::nullopt);
}

TEST(Device, VendorIdentifierIsKeptPerInstallation)
{
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    auto device = Device::currentDevice();
    std::string first = device->identifierForVendor();
    EXPECT_TRUE(platform::UUID::fromString(first).has_value());
    // Same root: answered from the cache without reading the file.
    EXPECT_EQ(device->identifierForVendor(), first);

    platform::testing::TemporaryFolder other;
    platform::Container::setRoot(other.path());
    std::string second = device->identifierForVendor();
    EXPECT_NE(second, first);

    // Damaged file: a new identifier replaces it.
    platform::testing::TemporaryFolder damaged;
    // These calls give back an error, so false means success.
    ASSERT_FALSE(platform::FileManager::createDirectory(damaged.file("Library"), true));
    ASSERT_FALSE(platform::FileManager::writeAtomically(damaged.file("Library/identifierForVendor"), platform::dataFromString("garbage")));
    platform::Container::setRoot(damaged.path());
    std::string third = device->identifierForVendor();
    EXPECT_TRUE(platform::UUID::fromString(third).has_value());
    // The file must hold the new identifier too, or the next process would make yet another.
    EXPECT_EQ(platform::stringFromData(*platform::FileManager::contentsOfFile(damaged.file("Library/identifierForVendor"))), third);

    // The cache now holds the damaged container's identifier, so this answer has to come from the
    // first folder's file, which shows that it was written.
    platform::Container::setRoot(folder.path());
    EXPECT_EQ(device->identifierForVendor(), first);
    platform::Container::setRoot("");
}
