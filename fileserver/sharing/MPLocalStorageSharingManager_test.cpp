// The file-sharing manager over a real server on loopback: the saved
// configuration and its defaults, the password kept in the keychain (and
// moved there from old plain-text settings), starts, restarts and stops as
// the configuration and the application's state change, and its listeners.

#include <gtest/gtest.h>

#include "core/testing/InterfaceAddresses.h"
#include "core/testing/ScopedEnvironment.h"
#include "fileserver/sharing/SharingTesting.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/NotificationCenter.h"

namespace sharing_manager_test {

using sharing_testing::freeLoopbackPort;
using sharing_testing::statusOfGet;

// Keeps the reported states in order of arrival, so that a test can check the sequence and also
// that nothing was reported in between.
struct SharingStateRecorder : MPLocalStorageSharingManagerDelegate {
    std::vector<bool> states;
    void localStorageSharingManagerDidChangeSharingState(MPLocalStorageSharingManaging&, bool on) override { states.push_back(on); }
};

TEST(LocalStorageSharingManager, RestoresTheSavedConfigurationWithItsDefaults)
{
    // A null value means the key is left out of user defaults, not that a null is saved under it.
    struct Case {
        const char* name;
        platform::Value turnedOn, port, required, userName;
        bool expectOn;
        std::uint32_t expectPort;
        bool expectRequired;
        std::optional<std::string> expectUserName;
    };
    // A saved port of 0 counts as no port: the second case saves 0 and expects the default 8081,
    // while the third keeps its 8090.
    const Case cases[] = {
        { "nothing saved", {}, {}, {}, {}, false, 8081, false, std::nullopt },
        { "port 0", true, 0, false, {}, true, 8081, false, std::nullopt },
        { "all saved", true, 8090, true, "ann", true, 8090, true, "ann" },
    };
    for (const auto& c : cases) {
        sharing_testing::SharingKit kit;
        auto defaults = kit.defaults();
        const std::pair<const char*, const platform::Value*> saved[] = { { kLocalStorageSharingTurnedOnKey, &c.turnedOn },
            { kLocalStorageSharingPortKey, &c.port }, { kLocalStorageSharingAuthorizationRequiredKey, &c.required },
            { kLocalStorageSharingUserNameKey, &c.userName } };
        for (const auto& [key, value] : saved)
            if (!value->isNull())
                defaults->setObject(*value, key);
        // Has to follow the writes above, because the manager takes the saved values over during
        // set-up and does not look at them again here.
        auto manager = kit.makeManager();
        EXPECT_EQ(manager->isSharingTurnedOn(), c.expectOn) << c.name;
        EXPECT_EQ(manager->port(), c.expectPort) << c.name;
        EXPECT_EQ(manager->isAuthorizationRequired(), c.expectRequired) << c.name;
        EXPECT_EQ(manager->userName(), c.expectUserName) << c.name;
        // None of the cases puts a password in the keychain or in the old user-defaults key, so
        // there is none even when one is required.
        EXPECT_EQ(manager->password(), std::nullopt) << c.name;
        // A restart is pending after set-up.
        EXPECT_TRUE(manager->restartRequired()) << c.name;
        // Set-up also leaves the configuration marked as changed, so a save right after it writes
        // the values, defaults included.
        EXPECT_TRUE(manager->configurationChanged()) << c.name;
    }
}

TEST(LocalStorageSharingManager, WithNothingSavedTheFirstSynchronisationStartsNothing)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    // A restart is pending here, but sharing is off. The pending restart alone must not bring a
    // server up.
    manager->synchronizeServerWithCurrentConfiguration();
    EXPECT_FALSE(kit.serverRunning());
}

TEST(LocalStorageSharingManager, ThePasswordIsKeptInTheKeychainNotInUserDefaults)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    manager->setAuthorizationRequired(true);
    manager->setUserName(std::string("ann"));
    manager->setPassword(std::string("s3cret"));
    manager->saveSelectedConfiguration();

    platform::UserDefaults::resetStandardUserDefaults(); // read the file afresh
    auto defaults = kit.defaults();
    EXPECT_TRUE(defaults->boolForKey(kLocalStorageSharingAuthorizationRequiredKey));
    EXPECT_EQ(defaults->objectForKey(kLocalStorageSharingUserNameKey).stringValue(), "ann");
    // Nothing may be written under the old plain-text key, even though a password was set and
    // saved.
    EXPECT_TRUE(defaults->objectForKey(kLocalStorageSharingPasswordKey).isNull());
    EXPECT_EQ(kit.keychainPassword(), "s3cret");

    // The next launch reads it back from the keychain.
    MPLocalStorageSharingManager relaunched(*kit.keychain);
    // A manager built directly holds no configuration until initialSetup restores it. This one
    // shares the kit's keychain, so it finds the password the first manager stored.
    relaunched.initialSetup();
    EXPECT_EQ(relaunched.password(), "s3cret");
    EXPECT_EQ(relaunched.userName(), "ann");

    // Absent values remove the saved ones.
    manager->setUserName(std::nullopt);
    // No value differs from an empty one: it takes the item out of the keychain, which the nullopt
    // checked below shows.
    manager->setPassword(std::nullopt);
    manager->saveSelectedConfiguration();
    EXPECT_TRUE(kit.defaults()->objectForKey(kLocalStorageSharingUserNameKey).isNull());
    EXPECT_EQ(kit.keychainPassword(), std::nullopt);
}

TEST(LocalStorageSharingManager, APlainTextPasswordFromAnEarlierVersionMovesIntoTheKeychain)
{
    sharing_testing::SharingKit kit;
    // The old layout has to be in place before the manager is made, since the password is moved
    // while the configuration is restored.
    kit.defaults()->setObject(platform::Value("old secret"), kLocalStorageSharingPasswordKey);
    kit.defaults()->setBool(true, kLocalStorageSharingAuthorizationRequiredKey);
    ASSERT_TRUE(kit.defaults()->synchronize());

    auto manager = kit.makeManager();
    EXPECT_EQ(manager->password(), "old secret");
    EXPECT_EQ(kit.keychainPassword(), "old secret");
    // The defaults object is dropped so that the next reads come from what was stored. This proves
    // the plain-text key is gone from storage and not just from memory, and that its neighbour
    // survived.
    platform::UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(kit.defaults()->objectForKey(kLocalStorageSharingPasswordKey).isNull());
    EXPECT_TRUE(kit.defaults()->boolForKey(kLocalStorageSharingAuthorizationRequiredKey));

    // The moved password guards the server.
    manager->setSharingTurnedOn(true);
    // A port found free at run time keeps the test from depending on whether the default 8081 is
    // in use on the machine.
    manager->setPort(freeLoopbackPort());
    manager->synchronizeServerWithCurrentConfiguration();
    ASSERT_TRUE(kit.serverRunning());
    // No user name was saved, so the name before the colon is empty and only the moved password
    // counts.
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt", "--digest -u ':old secret'"), 200);
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt"), 401);
}

TEST(LocalStorageSharingManager, StartsOnTheConfiguredPortAndRestartsOnANewOne)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    auto recorder = std::make_shared<SharingStateRecorder>();
    manager->addDelegate(recorder);
    const auto first = freeLoopbackPort();
    manager->setPort(first);
    manager->setSharingTurnedOn(true);
    manager->saveSelectedConfiguration();
    manager->synchronizeServerWithCurrentConfiguration();
    ASSERT_TRUE(kit.serverRunning());
    EXPECT_EQ(kit.serverPort(), first);
    EXPECT_EQ(statusOfGet(first, "/a.txt"), 200);
    // Set-up raised both flags. With the configuration saved and the server synchronised, nothing
    // is left to write or to restart.
    EXPECT_FALSE(manager->configurationChanged());
    EXPECT_FALSE(manager->restartRequired());

    // Picked while the server still holds the first port, so that the two differ and the restart
    // really moves the server.
    const auto second = freeLoopbackPort();
    manager->setPort(second);
    EXPECT_TRUE(manager->restartRequired());
    manager->synchronizeServerWithCurrentConfiguration();
    EXPECT_EQ(kit.serverPort(), second);
    EXPECT_EQ(statusOfGet(second, "/a.txt"), 200);
    EXPECT_EQ(statusOfGet(first, "/a.txt"), 0) << "nothing listens on the old port";

    manager->setSharingTurnedOn(false);
    manager->synchronizeServerWithCurrentConfiguration();
    EXPECT_FALSE(kit.serverRunning());
    // Two reports only: the restart on the second port, although it stops and starts the server,
    // is not told to listeners as sharing going off and on.
    EXPECT_EQ(recorder->states, (std::vector<bool> { true, false }));
}

TEST(LocalStorageSharingManager, NewCredentialsApplyToTheRunningServerWithoutARestart)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    manager->setPort(freeLoopbackPort());
    manager->setSharingTurnedOn(true);
    manager->setAuthorizationRequired(true);
    manager->synchronizeServerWithCurrentConfiguration();
    ASSERT_TRUE(kit.serverRunning());
    // Both fields empty: credentials are still asked, empty ones pass.
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt"), 401);
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt", "--basic -u ':'"), 200);

    // An upload let in under the old credentials, its body still to come.
    sharing_testing::HeldConnection held(kit.serverPort());
    ASSERT_TRUE(held.connected());
    // The four announced bytes match "body", which is sent later. Waiting for the 100 Continue
    // makes sure the server has accepted the head under the empty credentials before they are
    // changed.
    ASSERT_TRUE(held.sendHeadAndAwaitContinue("PUT /up.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\n"
                                              "Authorization: " + sharing_testing::basicAuthorization(":") + "\r\n\r\n"));
    manager->setUserName(std::string("ann"));
    manager->setPassword(std::string("two"));
    // Unlike a new port, new credentials do not ask for a restart, which would cut off transfers
    // under way.
    EXPECT_FALSE(manager->restartRequired());
    manager->synchronizeServerWithCurrentConfiguration();
    // The connection still stands (a restart closes it: 0), and the upload
    // is judged against the new password when it completes.
    EXPECT_EQ(held.send("body"), 401);
    // A wrong password for the right user must still fail; otherwise the 200 below would not show
    // that the password is checked.
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt", "--digest -u ann:one"), 401);
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt", "--digest -u ann:two"), 200);

    // Dropping the requirement also reaches the running server: the same request without
    // credentials goes from 401 to 200.
    manager->setAuthorizationRequired(false);
    manager->synchronizeServerWithCurrentConfiguration();
    EXPECT_EQ(statusOfGet(kit.serverPort(), "/a.txt"), 200);
}

TEST(LocalStorageSharingManager, StopsInTheBackgroundAndStartsAgainInTheForeground)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    const auto port = freeLoopbackPort();
    manager->setPort(port);
    manager->setSharingTurnedOn(true);
    manager->saveSelectedConfiguration();
    manager->synchronizeServerWithCurrentConfiguration();
    ASSERT_TRUE(kit.serverRunning());

    // The checks follow without running the loop, so the manager must have stopped the server by
    // the time the post returns.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(kit.serverRunning());
    // Stopping for the background leaves both the saved and the current setting on. That is how
    // the return to the foreground knows to start the server again.
    EXPECT_TRUE(kit.defaults()->boolForKey(kLocalStorageSharingTurnedOnKey));
    EXPECT_TRUE(manager->isSharingTurnedOn());
    EXPECT_EQ(statusOfGet(port, "/a.txt"), 0);

    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(kit.serverRunning());
    EXPECT_EQ(kit.serverPort(), port);
    EXPECT_EQ(statusOfGet(port, "/a.txt"), 200);
}

TEST(LocalStorageSharingManager, ShareURLUsesTheFirstIPv4AddressOfTheWiFiInterface)
{
    sharing_testing::SharingKit kit;
    auto manager = kit.makeManager();
    // Makes wlan0 count as the Wi-Fi interface for this test. The manager has no saved port, so
    // the URLs carry the default 8081.
    ScopedEnvironment wifi("STEWARD_WIFI_INTERFACE", "wlan0");
    struct Case {
        std::vector<platform::InterfaceAddress> interfaces;
        std::optional<std::string> url;
    };
    // In the second case the IPv4 address wins although an IPv6 one is listed before it, and eth0
    // is passed over. An IPv6 host is put in brackets, since its colons would otherwise run into
    // the one before the port.
    const Case cases[] = {
        { {}, std::nullopt },
        { { interface("wlan0", "fe80::5"), interface("wlan0", "192.168.2.5"), interface("eth0", "192.168.1.5") }, "http://192.168.2.5:8081/" },
        { { interface("wlan0", "2001:db8::5") }, "http://[2001:db8::5]:8081/" },
    };
    for (const auto& c : cases) {
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { c.interfaces, true });
        const auto url = manager->shareURL();
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.url);
    }
    // The override holds for the whole process, so it is taken back before other tests ask about
    // the network.
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

} // namespace sharing_manager_test
