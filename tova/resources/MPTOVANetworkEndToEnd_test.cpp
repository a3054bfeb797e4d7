// The printer's network resources against the printer simulator: located
// through the discovery tree and the IO management manifest, read, and
// written (adapter power, the wireless-direct switch) with the bodies the
// printer then serves.

#include <gtest/gtest.h>

#include "tova/MPTOVAErrors.h"
#include "tova/resources/MPAdaptersHandler.h"
#include "tova/resources/MPTOVAIOAdapters.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIOProfile.h"
#include "tova/resources/MPTOVAIOProtocols.h"
#include "tova/resources/MPTOVAIOWifiNetworks.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/resources/MPTOVANetAppsCap.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace tova_network_end_to_end_test {

using tovatest::TOVASimulatorSession;

// Each test gets a simulator session of its own, so request counts and documents changed by a PUT
// do not carry over. The helpers are static because the session's printer and its run function are
// reached through the class.
class TOVANetworkEndToEnd : public testing::Test {
protected:
    void SetUp() override { session.setUp(); }
    void TearDown() override { session.tearDown(); }

    // Without a path the request has to locate the resource from the class alone. A path is needed
    // where several adapters have a document of the same class, as with the protocols of Eth0 and
    // Wifi0.
    static TOVASimulatorSession::Outcome get(const platform::ClassObject& cls, std::optional<std::string> path = std::nullopt)
    {
        auto request = path ? MPTOVARequest::requestToRetrieveObjectOfClass(cls, path)
                            : MPTOVARequest::requestToRetrieveObjectOfClass(cls);
        // Without this a read after a PUT could be answered with an object decoded earlier, and
        // would prove nothing about what the printer now serves.
        request->setShouldBypassObjectCache(true);
        return TOVASimulatorSession::run(request);
    }
    // Picks the logged requests with this HTTP method, in the order of the log, so that a test can
    // count the writes and look into their bodies.
    static std::vector<testsupport::PrinterSimulator::Request> requests(const std::string& method)
    {
        std::vector<testsupport::PrinterSimulator::Request> found;
        for (const auto& request : TOVASimulatorSession::printer().requests())
            if (request.method == method)
                found.push_back(request);
        return found;
    }

    TOVASimulatorSession session;
};

TEST_F(TOVANetworkEndToEnd, TheAdaptersAndTheirResourcesAreFoundThroughTheManifest)
{
    auto manifest = get(MPTOVAIOManamegentManifest::staticClass()).object<MPTOVAIOManamegentManifest>();
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->adapterURLs().size(), 3u);
    auto adapters = get(MPTOVAIOAdapters::staticClass()).object<MPTOVAIOAdapters>();
    ASSERT_TRUE(adapters);
    // Four adapters against three adapter URLs above: the two numbers come from different
    // documents and need not agree.
    EXPECT_EQ(adapters->adapters().size(), 4u);

    // The manifest is asked by adapter URL and answers with the URL of the related resource, or
    // nothing. That URL is cut down to its path before it is requested.
    auto protocolsURL = manifest->protocolsURLForAdapterURL("/IoMgmt/Adapters/Eth0");
    ASSERT_TRUE(protocolsURL);
    auto protocols = get(MPTOVAIOProtocols::staticClass(), MPTOVAPathOfURL(*protocolsURL)).object<MPTOVAIOProtocols>();
    ASSERT_TRUE(protocols);
    EXPECT_EQ(protocols->protocols().at(0)->addresses()->IPv4Addresses()->addresses().at(0)->address(), "192.0.2.20");

    auto networksURL = manifest->wifiNetworksURLForAdapterURL("/IoMgmt/Adapters/Wifi0");
    ASSERT_TRUE(networksURL);
    auto networks = get(MPTOVAIOWifiNetworks::staticClass(), MPTOVAPathOfURL(*networksURL)).object<MPTOVAIOWifiNetworks>();
    ASSERT_TRUE(networks);
    EXPECT_EQ(networks->networks().size(), 3u);

    auto profileURL = manifest->activeProfileURLForAdapterURL("/IoMgmt/Adapters/Wifi1");
    ASSERT_TRUE(profileURL);
    auto profile = get(MPTOVAIOProfile::staticClass(), MPTOVAPathOfURL(*profileURL)).object<MPTOVAIOProfile>();
    ASSERT_TRUE(profile && profile->adapterProfile() && profile->adapterProfile()->wirelessProfile());
    // The SSID is held as the hex digits of its bytes: 44 49 52 45 43 54 spells DIRECT.
    EXPECT_EQ(profile->adapterProfile()->wirelessProfile()->SSID(), "4449524543542D34322D537465776172642044656D6F");
}

TEST_F(TOVANetworkEndToEnd, TheWirelessDirectSwitchIsWrittenAloneAndReadBack)
{
    auto cap = get(MPTOVANetAppsCap::staticClass()).object<MPTOVANetAppsCap>();
    ASSERT_TRUE(cap && cap->directPrintSupport());
    // The update request below takes a path, so the path is resolved first by a request of its
    // own.
    auto path = TOVASimulatorSession::run(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVANetAppsDyn::staticClass()));
    ASSERT_TRUE(path.response() && path.response()->resolvedPath());
    EXPECT_EQ(*path.response()->resolvedPath(), "/DevMgmt/NetAppsDyn.xml");

    // A new object is sent, not one that was read: it has no DNS-SD config, so the body holds the
    // direct-print switch only. Encoding a read object would write the service name as well.
    auto off = std::make_shared<MPTOVANetAppsDyn>();
    off->setDirectConnectionState(MPDirectConnectionStateDisabled);
    auto put = MPTOVARequest::requestToUpdateObject(off, *path.response()->resolvedPath(), nullptr);
    EXPECT_FALSE(TOVASimulatorSession::run(put).error);
    auto reread = get(MPTOVANetAppsDyn::staticClass()).object<MPTOVANetAppsDyn>();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->directConnectionState(), MPDirectConnectionStateDisabled);
    // The pointer is never null here, because this accessor creates an empty config when none was
    // read. A lost name would therefore fail the comparison and not crash.
    EXPECT_EQ(reread->DNSSDConfig()->applicationServiceName(), "Steward Demo Printer") << "nothing else was written";
}

TEST_F(TOVANetworkEndToEnd, TurningTheWiFiAdapterOnSendsOnePutWithOnlyThePower)
{
    auto handler = std::make_shared<MPAdaptersHandler>(MPTOVAProvider::TOVAProviderForDeviceURIs({ TOVASimulatorSession::printerAddress() }));
    std::optional<std::pair<bool, std::optional<platform::Error>>> outcome;
    handler->scheduleTurningAdapterOfType("WifiAdapter", true, [&](bool ok, std::optional<platform::Error> error) {
        outcome.emplace(ok, std::move(error));
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
    EXPECT_TRUE(outcome->first);
    EXPECT_FALSE(outcome->second);
    auto puts = requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/IoMgmt/Adapters/Wifi0");
    // The search text includes the opening and closing tags around the power element, so it
    // matches only if HardwareConfig holds nothing else and is the last child of the adapter.
    EXPECT_NE(puts[0].body.find("<io:HardwareConfig><dd:Power>on</dd:Power></io:HardwareConfig></io:Adapter>"), std::string::npos)
        << puts[0].body;
    EXPECT_EQ(puts[0].body.find("MacAddress"), std::string::npos);

    // A type the printer does not have: found as nothing, switched never.
    std::optional<std::pair<std::shared_ptr<MPTOVAIOAdapter>, std::optional<platform::Error>>> missing;
    // The outer optional tells "not called back yet" from "called back with no adapter", since a
    // null adapter without an error is the expected answer.
    handler->scheduleRetrievingAdapterOfType("BluetoothAdapter", [&](std::shared_ptr<MPTOVAIOAdapter> adapter, std::optional<platform::Error> error) {
        missing.emplace(std::move(adapter), std::move(error));
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return missing.has_value(); }, 60));
    EXPECT_FALSE(missing->first);
    EXPECT_FALSE(missing->second);

    // The first outcome has to be cleared, or the next wait would end at once on the old result.
    outcome.reset();
    handler->scheduleTurningAdapterOfType("BluetoothAdapter", false, [&](bool ok, std::optional<platform::Error> error) {
        outcome.emplace(ok, std::move(error));
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
    EXPECT_FALSE(outcome->first);
    ASSERT_TRUE(outcome->second);
    EXPECT_TRUE(outcome->second->is(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
    // Still the one PUT from before: the type was not resolved, so nothing was sent for it.
    EXPECT_EQ(requests("PUT").size(), 1u);
}

} // namespace tova_network_end_to_end_test
