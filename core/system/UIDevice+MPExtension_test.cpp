/*
 * Steers the device facts by forcing the idiom on the shared current device and by setting the
 * model name through an environment variable. Both overrides are removed before the application
 * identifier is checked.
 */
#include "core/system/UIDevice+MPExtension.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"

namespace {

TEST(DeviceFacts, ModelTypeFollowsTheIdiomAndTheModelName)
{
    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(UIDevice_MPExtension::iPadInterface());
    EXPECT_EQ(UIDevice_MPExtension::modelType(), "iPad");
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_FALSE(UIDevice_MPExtension::iPadInterface());
    // The phone idiom set above must still hold here, or modelType() would answer "iPad" for all
    // three names. "Pixel" contains neither word and so reaches the fallback.
    for (auto [model, type] : { std::pair { "iPod touch", "iPod" }, std::pair { "iPhone", "iPhone" },
             std::pair { "Pixel", "UnknownDeviceModelType" } }) {
        platform::environment::set("STEWARD_DEVICE_MODEL", model);
        EXPECT_EQ(UIDevice_MPExtension::modelType(), type) << model;
    }
    platform::environment::unset("STEWARD_DEVICE_MODEL");
    device->setUserInterfaceIdiom(std::nullopt);

    std::string identifier = UIDevice_MPExtension::uniqueApplicationIdentifier();
    EXPECT_EQ(identifier, device->identifierForVendor() + "-" + platform::Bundle::mainBundle()->bundleIdentifier());
    // A second call must return the same text that the first one fixed.
    EXPECT_EQ(UIDevice_MPExtension::uniqueApplicationIdentifier(), identifier);
}

} // namespace
