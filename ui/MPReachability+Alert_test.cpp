/*
 * Checks the alert's texts, its single cancel button and its unshown state, taking the expected
 * model name from the current device instead of a fixed string.
 */
#include "ui/MPReachability+Alert.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"

namespace {

TEST(Reachability, UnavailableInternetAlertNamesTheDevice)
{
    auto alert = MPReachability_Alert::unavailableInternetConnectionAlert();
    // Stops here on null, as the checks below dereference it.
    ASSERT_TRUE(alert);
    std::string model = platform::Device::currentDevice()->localizedModel();
    EXPECT_NE(alert->message().find(model), std::string::npos) << alert->message();
    EXPECT_FALSE(alert->title().empty());
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_FALSE(alert->delegate());
    EXPECT_FALSE(alert->isVisible());
}

} // namespace
