// The home screen's report of how the current printer is connected.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPiPhoneHomeScreenViewController.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace home_connection_analytics_test {

// Network records of one adapter whose type the test sets.
class FakeNetworkInfo final : public MPDeviceNetworkInfo {
public:
    // The list stays empty because the reported type does not come from here: each case sets it
    // through the networkSchemeProvider seam.
    NetworkInfoList networkInfoList() const override { return {}; }
    int retrievals { 0 };
    // Counts the call and then hands it to the base class, since the report goes out when the
    // attribute arrives, not when it is asked for.
    void scheduleRetrievingAllAttributes() override
    {
        ++retrievals;
        MPDeviceNetworkInfo::scheduleRetrievingAllAttributes();
    }
};

// The phone form with the connection report reachable.
class ReportingHome final : public MPiPhoneHomeScreenViewController {
public:
    using MPHomeScreenViewController::sendConnectionInfoForCurrentDevice;
};

// A service reached only through the cloud e-mail print service.
class EmailOnlyService final : public devices_testing::FakeRawService {
public:
    using FakeRawService::FakeRawService;
    // This type is what makes isOnlyWendraActivated() true for the device built further down.
    int type() const override { return 2; }
};

TEST(MPHomeScreenViewController, TheConnectionTypeIsReportedWithTheModelName)
{
    platform::testing::TemporaryContainer container;
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // Keeps the hits of the "Printer network" category, so anything else tracked on the way cannot
    // upset the expected count of one.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        if (hit.count("&ec") && hit.at("&ec") == "Printer network")
            hits.push_back(hit);
    });
    MPGANEnvironment::environment().enableGATracking(true);
    std::shared_ptr<FakeNetworkInfo> lastInfo;
    // Remembers the last record handed out, which lets the test reach its counter and, later, tell
    // that none was made at all.
    MPDeviceNetworkInfo::registerRealisation([&](const std::shared_ptr<MPDevice>&) {
        lastInfo = std::make_shared<FakeNetworkInfo>();
        return lastInfo;
    });

    struct Case {
        std::optional<std::uint32_t> type;
        int wirelessDirect;
        // nullopt expects a hit without an action field, which is not the same as an empty action.
        std::optional<std::string> action;
    };
    const Case cases[] = {
        { 2u, 0, "Wi-Fi" },
        { 1u, 0, "Wired" },
        { 2u, 3, "Wireless Direct" }, // joined to the printer's own network, though it is on Wi-Fi too
        { 0u, 0, std::nullopt },
        { std::nullopt, 0, std::nullopt },
    };
    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-NET", "Office", { "127.0.0.1" }));
    device->setModelName(std::string("Example Inkdesk 2"));
    for (const auto& c : cases) {
        MPHomeScreenSeams::networkSchemeProvider() = [&](const MPDeviceNetworkInfo&) { return MPNetworkScheme { c.type, c.wirelessDirect }; };
        // A new screen for each case starts without network records, so nothing from the case
        // before is cancelled or reused.
        auto home = std::make_shared<ReportingHome>();
        {
            // The lock has to end before the report is sent: the transport takes the same mutex,
            // and std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(mutex);
            hits.clear();
        }
        home->sendConnectionInfoForCurrentDevice(device);
        ASSERT_TRUE(lastInfo);
        // The factory makes a new record for each case, so the count is 1 each time and does not
        // add up.
        EXPECT_EQ(lastInfo->retrievals, 1);
        std::lock_guard lock(mutex);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].count("&ea") ? std::optional<std::string>(hits[0].at("&ea")) : std::nullopt, c.action);
        EXPECT_EQ(hits[0].at("&el"), "Example Inkdesk 2");
        EXPECT_EQ(hits[0].at("&ev"), "0");
    }

    // Known only through the cloud e-mail print service: "Wendra" at once, nothing retrieved.
    lastInfo.reset();
    auto emailOnly = MPDevice::initWithService(
        std::make_shared<EmailOnlyService>("SN-EMAIL", "Office", MPDevice::IPAddressList { devices_testing::address("127.0.0.1") }));
    emailOnly->setModelName(std::string("Example Inkdesk 3"));
    ASSERT_TRUE(emailOnly->isOnlyWendraActivated());
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }
    // An unavailable device is dropped before the e-mail check, so availability is a precondition
    // for the hit expected here.
    ASSERT_TRUE(emailOnly->isAvailable());
    auto home = std::make_shared<ReportingHome>();
    home->sendConnectionInfoForCurrentDevice(emailOnly);
    EXPECT_FALSE(lastInfo);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].at("&ea"), "Wendra");
        EXPECT_EQ(hits[0].at("&el"), "Example Inkdesk 3");
    }

    // These hooks are shared by the whole process and their lambdas refer to locals of this test,
    // so they are cleared before those locals go.
    MPHomeScreenSeams::networkSchemeProvider() = nullptr;
    MPDeviceNetworkInfo::registerRealisation(nullptr);
    MPGANEnvironment::environment().enableGATracking(false);
    MPGANClient::sharedInstance()->setTransport(nullptr);
}

} // namespace home_connection_analytics_test
