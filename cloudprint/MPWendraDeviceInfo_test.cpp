// The e-mail printing holder of a device: what it answers from the print
// interface and the installed cloud print favourites, and how it follows
// the device.

#include <gtest/gtest.h>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/RegisteredEmailFavorites.h"

namespace wendra_device_info_test {

using Favorites = devices_testing::RegisteredEmailFavorites;

// Turns each callback into one line of text, so a test can compare the order and the content of
// all answers in a single check.
struct Answers : MPInfoDelegate {
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        // Null is tested first, then text, and what remains is read as a boolean: a null address
        // gives "got email=<null>", an activation flag gives "got isWendraActivated=NO".
        events.push_back("got " + name.value_or("<nil>") + "=" + (value.isNull() ? "<null>" : value.asString() ? *value.asString() : value.boolValue() ? "YES" : "NO"));
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        events.push_back("failed " + name.value_or("<nil>") + " code " + std::to_string(error ? error->code() : -1));
    }
    std::vector<std::string> events;
};

// The favourites object stands behind the print interface and maps a serial number to an address.
// Editing its map is how a test switches e-mail printing on or off for "SN-MAIL".
class WendraDeviceInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        favorites = std::make_shared<Favorites>();
        MPPrintInterface::setCloudPrintFavorites(favorites);
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-MAIL");
        device->addInterface(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("SN-MAIL")));
        answers = std::make_shared<Answers>();
    }
    // The favourites are installed through a static setter, so they are taken out again to keep
    // them from reaching later tests.
    void TearDown() override { MPPrintInterface::setCloudPrintFavorites(nullptr); }

    std::shared_ptr<Favorites> favorites;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<Answers> answers;
};

TEST_F(WendraDeviceInfo, NoDeviceGivesNoHolder)
{
    EXPECT_FALSE(MPWendraDeviceInfo::WendraDeviceInfoForDevice(nullptr));
}

TEST_F(WendraDeviceInfo, AnswersAtOnceFromThePrintInterfaceAndFailsUnknownNames)
{
    auto info = MPWendraDeviceInfo::WendraDeviceInfoForDevice(device);
    ASSERT_TRUE(info);
    info->addDelegate(answers);
    EXPECT_EQ(*info->supportedAttributeNames(), (MPInfo::AttributeNames { "email", "isWendraActivated" }));

    info->scheduleRetrievingAttributeWithName(std::string("isWendraActivated"));
    info->scheduleRetrievingAttributeWithName(std::string("email"));
    // No event is posted after this change. The next activation answer turns to YES because it is
    // read live, and the next "email" request reads the interface before answering.
    favorites->emails["SN-MAIL"] = "hall@print.example.com";
    info->scheduleRetrievingAttributeWithName(std::string("isWendraActivated"));
    info->scheduleRetrievingAttributeWithName(std::string("email"));
    // This holder does not list "beaconState" among its names, so the request goes to the base
    // class, which reports the failure with code 0.
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    EXPECT_EQ(answers->events, (std::vector<std::string> {
                                   "got isWendraActivated=NO",
                                   "got email=<null>",
                                   "got isWendraActivated=YES",
                                   "got email=hall@print.example.com",
                                   "failed beaconState code 0",
                               }));
    EXPECT_TRUE(info->isWendraAvailable());
}

TEST_F(WendraDeviceInfo, DropsTheCachedAddressWhenEmailPrintingGoes)
{
    favorites->emails["SN-MAIL"] = "hall@print.example.com";
    auto info = MPWendraDeviceInfo::WendraDeviceInfoForDevice(device);
    info->scheduleRetrievingAttributeWithName(std::string("email"));
    ASSERT_EQ(info->email(), "hall@print.example.com");
    favorites->emails.clear();
    // The callback is called directly. The emptied map leaves the interface without an address,
    // and that takes the branch that resets the cache.
    info->interfaceDidBecomeAvailable(*device->interfaceForIdentifier("print"), false);
    EXPECT_FALSE(info->email());
}

TEST_F(WendraDeviceInfo, TakesAPrintInterfaceThatAppearsLater)
{
    auto bare = MPDevice::initWithModelName("Example Inkline 3", "Annex", "SN-LATE");
    // The holder is made while the device has no interface, so bind leaves its interface pointer
    // null and only the device subscription is in place.
    auto info = MPWendraDeviceInfo::WendraDeviceInfoForDevice(bare);
    favorites->emails["SN-LATE"] = "annex@print.example.com";
    EXPECT_FALSE(info->isWendraActivated()) << "no print interface yet";
    bare->addInterface(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("SN-LATE")));
    // This notification makes the holder look for the interface again; until it arrives the holder
    // still has none.
    bare->postDeviceStateDidChange();
    EXPECT_TRUE(info->isWendraActivated());
    // Reads the interface itself rather than email(), whose cached copy is filled by a request or
    // an availability event.
    EXPECT_EQ(info->emailInPrintInterface(), "annex@print.example.com");
}

} // namespace wendra_device_info_test
