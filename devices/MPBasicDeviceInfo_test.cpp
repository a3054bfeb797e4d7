// The basic information holder and the attribute protocol.

#include <gtest/gtest.h>

#include "devices/MPAttributesRequestAsynchTask.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/testing/DevicesTestDoubles.h"

namespace basic_device_info_test {

// Keeps what a holder reports, successes and failures in separate lists, each in the order it
// arrived. A missing name is stored as "(nil)", so a test can index and compare it like the
// others.
class InfoRecorder : public MPInfoDelegate {
public:
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        retrieved.emplace_back(name.value_or("(nil)"), value);
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        failed.emplace_back(name.value_or("(nil)"), error);
    }
    std::vector<std::pair<std::string, platform::Value>> retrieved;
    std::vector<std::pair<std::string, std::optional<platform::Error>>> failed;
};

// Neither operation: must be skipped quietly.
class SilentListener : public MPInfoDelegate { };

class BasicDeviceInfo : public testing::Test {
protected:
    void SetUp() override
    {
        device = MPDevice::initWithModelName("Example Laser 5", "Office", "SN1");
        device->setIPAddresses({ devices_testing::address("127.0.0.10") });
        holder = MPBasicDeviceInfo::basicDeviceInfoForDevice(device);
        ASSERT_TRUE(holder);
        recorder = std::make_shared<InfoRecorder>();
        silent = std::make_shared<SilentListener>();
        // The silent listener is registered beside the recorder, so the callbacks in every test
        // also meet a delegate that overrides neither operation.
        holder->addDelegate(silent);
        holder->addDelegate(recorder);
    }
    // The registered factory outlives a single test, and the status test's lambda captures a local
    // counter by reference. Clearing it here keeps a later test from calling into a dead stack
    // frame.
    void TearDown() override { MPDeviceStatusInfo::registerRealisation(nullptr); }

    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPBasicDeviceInfo> holder;
    std::shared_ptr<InfoRecorder> recorder;
    std::shared_ptr<SilentListener> silent;
};

TEST_F(BasicDeviceInfo, UnsupportedAndNilNamesFailAtOnce)
{
    holder->scheduleRetrievingAttributeWithName(std::string("fwVersion")); // only a realisation fetches it
    holder->scheduleRetrievingAttributeWithName(std::nullopt);
    // The lists are read straight after the calls with no waiting, so both failures must be
    // delivered before scheduleRetrievingAttributeWithName returns. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(recorder->failed.size(), 2u);
    EXPECT_EQ(recorder->failed[0].first, "fwVersion");
    ASSERT_TRUE(recorder->failed[0].second);
    EXPECT_EQ(recorder->failed[0].second->domain(), "MPInfoDomain");
    EXPECT_EQ(recorder->failed[0].second->code(), 0);
    EXPECT_EQ(recorder->failed[0].second->localizedDescription(), "Attribute name \"fwVersion\" is not supported.");
    EXPECT_EQ(recorder->failed[1].first, "(nil)");
    EXPECT_EQ(recorder->failed[1].second->localizedDescription(), "Attribute name is nil.");
    EXPECT_TRUE(recorder->retrieved.empty());
}

TEST_F(BasicDeviceInfo, IPAddressIsAnsweredFromTheDevice)
{
    holder->scheduleRetrievingAttributeWithName(std::string("IPAddress"));
    ASSERT_EQ(recorder->retrieved.size(), 1u);
    EXPECT_EQ(recorder->retrieved[0].second, platform::Value("127.0.0.10"));

    // Losing the address is not a failure: the second request is still answered as retrieved, this
    // time with a null value, which makes two entries.
    device->setIPAddresses({});
    holder->scheduleRetrievingAttributeWithName(std::string("IPAddress"));
    ASSERT_EQ(recorder->retrieved.size(), 2u);
    EXPECT_TRUE(recorder->retrieved[1].second.isNull());
}

TEST_F(BasicDeviceInfo, StatusComesThroughOneStatusHolder)
{
    int made = 0;
    // The holder already exists from SetUp when this factory is registered, so the counter can
    // reach 1 only if the status holder is made on request.
    MPDeviceStatusInfo::registerRealisation([&](const std::shared_ptr<MPDevice>& forDevice) {
        ++made;
        auto status = std::make_shared<MPDeviceStatusInfo>();
        EXPECT_TRUE(status->initWithDevice(forDevice));
        status->setTopPriorityStatus(MPDeviceStateInfo::readyDeviceStateInfo());
        return status;
    });
    holder->scheduleRetrievingAttributeWithName(std::string("status"));
    holder->scheduleRetrievingAttributeWithName(std::string("status"));
    // Two requests give two answers but one factory call, so the second request must reuse the
    // status holder made by the first.
    EXPECT_EQ(made, 1);
    ASSERT_EQ(recorder->retrieved.size(), 2u);
    EXPECT_EQ(recorder->retrieved[0].first, "status");
    auto state = recorder->retrieved[0].second.as<MPDeviceStateInfo>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->name(), "ready");
    // Compares pointers: the holder keeps the very state object that it handed to its delegates.
    EXPECT_EQ(holder->status(), state);
}

TEST_F(BasicDeviceInfo, ValuesFallBackToTheDevice)
{
    // Nothing has been set on the holder yet, so these three values are the ones SetUp gave the
    // device.
    EXPECT_EQ(holder->attributeWithName(std::string("name")), platform::Value("Office"));
    EXPECT_EQ(holder->attributeWithName(std::string("serialNumber")), platform::Value("SN1"));
    EXPECT_EQ(holder->attributeWithName(std::string("makeAndModel")), platform::Value("Example Laser 5"));
    // Once the holder has a name of its own, it wins over the device's "Office".
    holder->setName(std::string("Printer's own name"));
    EXPECT_EQ(holder->attributeWithName(std::string("name")), platform::Value("Printer's own name"));
    // The firmware version has no counterpart in the device to fall back to, so it stays null.
    EXPECT_TRUE(holder->attributeWithName(std::string("fwVersion")).isNull());
    // No status was requested in this test, hence the "(null)"; the other three parts come from
    // the device.
    EXPECT_EQ(holder->description(), "DeviceInfo:{ SerialNumber:SN1 MakeAndModel:Example Laser 5 Status:(null) IPAddress:127.0.0.10 }");
    EXPECT_TRUE(holder->putProductSettings(platform::Value::dictionary({ { "language", "french" } })));
    EXPECT_FALSE(MPBasicDeviceInfo::basicDeviceInfoForDevice(nullptr));
}

TEST_F(BasicDeviceInfo, RequestTaskAsksForEachAttributeInOrder)
{
    auto status = MPDeviceStatusInfo::deviceStatusInfoWithDevice(device);
    auto statusRecorder = std::make_shared<InfoRecorder>();
    // The recorder listens to the status holder, not to the task, because the answers are
    // delivered through the holder's delegates.
    status->addDelegate(statusRecorder);
    MPAttributesRequestAsynchTask task({ "status", "alerts", "bogus" }, status);
    // The results are checked as soon as this returns. Three names must give three answers: two
    // retrieved, in the order asked, and one failed.
    task.performTaskWithTimeout(5);
    ASSERT_EQ(statusRecorder->retrieved.size(), 2u);
    EXPECT_EQ(statusRecorder->retrieved[0].first, "status");
    EXPECT_EQ(statusRecorder->retrieved[1].first, "alerts");
    ASSERT_EQ(statusRecorder->failed.size(), 1u);
    EXPECT_EQ(statusRecorder->failed[0].first, "bogus");
}

} // namespace basic_device_info_test
