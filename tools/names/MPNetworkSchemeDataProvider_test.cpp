// The connection scheme read from adapter records, case by case, with the
// phone's Wi-Fi network fixed by the platform's test seam.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/NetworkFacts.h"
#include "tools/names/MPNetworkSchemeDataProvider.h"

namespace network_scheme_test {

// A short form of MPNetworkInfo that keeps each case on a line or two. A null ssid leaves the
// record without a network name.
struct Record {
    std::uint32_t type;
    bool connected;
    bool powerOn;
    const char* ssid;
};

std::shared_ptr<MPNetworkInfo> record(const Record& r)
{
    auto info = std::make_shared<MPNetworkInfo>();
    info->setNetworkType(r.type);
    info->setConnected(r.connected);
    info->setPowerOn(r.powerOn);
    if (r.ssid)
        info->setHumanReadableSSID(std::string(r.ssid));
    return info;
}

class NetworkSchemeTest : public ::testing::Test {
protected:
    // The phone is on "Home" in each case, so an access point record (type 3) named "Home" means
    // that the phone has joined it, while "DIRECT-1" means it has not.
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    // An empty outer optional takes the override away, so the fixed name does not leak into other
    // tests of the process.
    void TearDown() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt); }
};

} // namespace network_scheme_test

using namespace network_scheme_test;

TEST_F(NetworkSchemeTest, LinksAndNamesByAdapterRecords)
{
    struct Case {
        const char* name;
        // Empty means that no list is set, which must read differently from a list with no
        // records: router 0 and "?" against router 1 and "Home".
        std::optional<std::vector<Record>> records;
        int router;
        const char* networkName;
        int network;
        int direct;
        std::optional<std::uint32_t> networkRecordType;
    };
    // In the case with three records the access point's SSID equals the phone's "Home", so router
    // is 0 and the name comes from the Wi-Fi record, "Office". The wired record is not connected,
    // so Wi-Fi stands for the network link with state 3, and the joined access point has 3 as
    // well.
    const Case cases[] = {
        { "no list", std::nullopt, 0, "?", 0, 0, std::nullopt },
        { "an empty list", std::vector<Record> {}, 1, "Home", 0, 0, std::nullopt },
        { "wired, connected", std::vector<Record> { { 1, true, true, nullptr } }, 1, "Home", 3, 0, 1u },
        { "wired, not connected", std::vector<Record> { { 1, false, true, nullptr } }, 1, "Home", 1, 0, std::nullopt },
        { "Wi-Fi on, not connected", std::vector<Record> { { 2, false, true, "Office" } }, 1, "Home", 2, 0, 2u },
        { "Wi-Fi off, access point off", std::vector<Record> { { 2, false, false, nullptr }, { 3, false, false, "DIRECT-1" } }, 1, "Home", 1, 1,
            2u },
        { "access point on, phone elsewhere", std::vector<Record> { { 2, true, true, "Home" }, { 3, true, true, "DIRECT-1" } }, 1, "Home", 3,
            2, 2u },
        { "phone joined to the access point, Wi-Fi connected",
            std::vector<Record> { { 1, false, false, nullptr }, { 2, true, true, "Office" }, { 3, true, true, "Home" } }, 0, "Office", 3, 3,
            2u },
        { "phone joined, Wi-Fi on but not connected", std::vector<Record> { { 2, false, true, "Office" }, { 3, true, true, "Home" } }, 0,
            "Office", 2, 3, 2u },
    };
    for (const auto& c : cases) {
        auto scheme = std::make_shared<MPNetworkSchemeDataProvider>();
        EXPECT_EQ(scheme->networkName(), "?");
        std::optional<MPNetworkSchemeDataProvider::NetworkInfoList> list;
        if (c.records) {
            list.emplace();
            for (const auto& r : *c.records)
                list->push_back(record(r));
        }
        scheme->setNetworkInfoList(list);
        // Setting no list on a new provider changes nothing and returns early, so this call makes
        // the first case run the computation too. For the others it shows that a second run gives
        // the same results.
        scheme->updateScheme();
        EXPECT_EQ(scheme->routerState(), c.router) << c.name;
        EXPECT_EQ(scheme->networkName(), c.networkName) << c.name;
        EXPECT_EQ(scheme->networkAvailability(), c.network) << c.name;
        EXPECT_EQ(scheme->wirelessDirectAvailability(), c.direct) << c.name;
        const auto& networkRecord = scheme->networkConnectionNetworkInfo();
        EXPECT_EQ(networkRecord ? std::optional<std::uint32_t>(networkRecord->networkType()) : std::nullopt, c.networkRecordType) << c.name;
    }
}

TEST_F(NetworkSchemeTest, OnlyADifferentListRecomputesAndTheDemoPrinterHasItsOwnNetwork)
{
    auto scheme = std::make_shared<MPNetworkSchemeDataProvider>();
    // Kept in a variable because the second call must pass the same record pointer; a new record
    // with equal values would count as a different list.
    MPNetworkSchemeDataProvider::NetworkInfoList list { record({ 1, true, true, nullptr }) };
    scheme->setNetworkInfoList(list);
    EXPECT_EQ(scheme->networkName(), "Home");
    // The phone moves to another network, so a name that is still "Home" below proves that nothing
    // was computed again.
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Cafe"));
    scheme->setNetworkInfoList(list);
    EXPECT_EQ(scheme->networkName(), "Home") << "the same list is not read again";
    // The outer optional is filled and the inner one is empty: the override stays on and says the
    // phone has no Wi-Fi name. A bare nullopt would remove the override instead.
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::optional<std::string>>(std::optional<std::string>()));
    EXPECT_EQ(MPNetworkSchemeDataProvider::mobileSSID(), "?");

    auto demo = MPDevice::initWithModelName("Example Inkline 3", "Demo", "SN-DEMO");
    demo->setIsVirtual(true);
    MPDevicesManager::defaultManager()->setCurrentDevice(demo);
    // The demo printer is asked about before the phone's network, so its name is given although
    // the override still reports none.
    EXPECT_EQ(MPNetworkSchemeDataProvider::mobileSSID(), platform::localized("cMyVirtualNetwork"));
    EXPECT_NE(MPNetworkSchemeDataProvider::mobileSSID(), "cMyVirtualNetwork");
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
}
