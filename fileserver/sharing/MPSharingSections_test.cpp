// The sharing and security sections driven as a user drives them: the
// switch tapped, the port and the credentials typed, with the manager's
// saved keys, the keychain and the real server on loopback checked after
// each step; Wi-Fi lost while the screen is open, sharing locked by the
// host, and the analytics event of the section's state.

#include <gtest/gtest.h>

#include "core/testing/InterfaceAddresses.h"
#include "core/testing/ScopedEnvironment.h"
#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/sharing/MPSecurityTableViewSection.h"
#include "fileserver/sharing/MPSharingTableViewSection.h"
#include "fileserver/sharing/SharingTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Window.h"

namespace sharing_sections_test {

using sharing_testing::freeLoopbackPort;
using sharing_testing::statusOfGet;

// The screen hosting the sections, as far as they talk to it.
struct HostRecorder : MPSharingTableViewSectionDelegate {
    // One text per report, in order, such as "insert 1,2" or "sharing on", so that a test can
    // compare the entire exchange at once.
    std::vector<std::string> calls;
    static std::string rows(const std::vector<std::size_t>& indexes)
    {
        std::string text;
        for (auto index : indexes)
            text += (text.empty() ? "" : ",") + std::to_string(index);
        return text;
    }
    void tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>& r) override { calls.push_back("reload " + rows(r)); }
    void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>& r) override { calls.push_back("insert " + rows(r)); }
    void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection&, const std::vector<std::size_t>& r) override { calls.push_back("delete " + rows(r)); }
    bool implementsDidReloadRows() const override { return true; }
    bool implementsDidInsertRows() const override { return true; }
    bool implementsDidDeleteRows() const override { return true; }
    void sharingSectionDidUpdate(MPSharingTableViewSection& section) override
    {
        calls.push_back(std::string("sharing ") + (section.sharingState() ? "on" : "off"));
    }
    // Looks for a report anywhere in the log, whatever its position or number. Tests that care
    // about order compare calls itself.
    bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// Records what the manager tells its own listeners, as opposed to what the section tells its host.
struct SharingStateRecorder : MPLocalStorageSharingManagerDelegate {
    std::vector<bool> states;
    void localStorageSharingManagerDidChangeSharingState(MPLocalStorageSharingManaging&, bool on) override { states.push_back(on); }
};

// A window on a Wi-Fi network, the manager with a free port saved, and
// the user's hands.
class SharingScreen {
public:
    SharingScreen()
    {
        // Wi-Fi and the saved port both have to be there before the manager and the sections are
        // made: the manager restores the port during set-up, and a section without Wi-Fi keeps its
        // switch disabled.
        setWiFi(true);
        kit.defaults()->setInteger(freeLoopbackPort(), kLocalStorageSharingPortKey);
        manager = kit.makeManager();
        window->makeKeyAndVisible();
    }
    // The connectivity override belongs to the process and not to the screen, so it must not
    // outlast it.
    ~SharingScreen() { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }

    void setWiFi(bool on)
    {
        // Without Wi-Fi the default connectivity is used, which lists no interfaces, so there is
        // no address to share.
        platform::NetworkFacts::setConnectivityOverrideForTesting(on
                ? platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true }
                : platform::NetworkConnectivity {});
    }
    std::shared_ptr<MPSharingTableViewSection> openSharingSection()
    {
        auto section = MPSharingTableViewSection::create(manager);
        // The host is connected before the first update, so it also hears what that update
        // reports.
        section->setDelegate(host);
        section->update();
        return section;
    }
    void show(const std::shared_ptr<MPTableViewCell>& cell, double y)
    {
        cell->setFrame({ 0, y, 320, 44 });
        window->addSubview(cell);
        // Layout has to be done now: the tap below is aimed at the switch's position inside the
        // cell, which is only settled once the cell is laid out.
        cell->layoutIfNeeded();
    }
    void tapSwitch(const std::shared_ptr<MPSwitchControlCell>& cell)
    {
        show(cell, 100);
        const auto& control = cell->switchControl();
        // The centre of the switch is converted to the window's coordinates, where the tap lands.
        // The time moves on by 1 with each tap, so two taps never carry the same time.
        window->tap(control->convertPointTo(control->bounds().center(), nullptr), m_time += 1);
        cell->removeFromSuperview();
    }
    // Focus in the field, the text typed, then the focus taken away.
    void type(const std::shared_ptr<MPEditControlCell>& cell, const std::string& text, bool clear = true)
    {
        type(cell, std::vector<std::string> { text }, clear);
    }
    // Key by key.
    void type(const std::shared_ptr<MPEditControlCell>& cell, const std::vector<std::string>& keys, bool clear = true)
    {
        show(cell, 200);
        ASSERT_TRUE(cell->becomeFirstResponder());
        // One backspace per byte of the old text, counted once at the start: "8081" takes four.
        // Bytes equal characters here because the fields hold ASCII only. With clear off, the keys
        // are added to the text already there.
        if (clear)
            for (auto n = cell->valueText().size(); n > 0; --n)
                window->pressBackspace();
        // Each key is offered to the cell by itself, so a refused key leaves the accepted ones in
        // place. Text given as a single key is accepted or refused as a whole.
        for (const auto& key : keys)
            window->typeText(key);
        // Giving up the focus ends the edit, and that is what hands the text to the manager.
        // Checks on saved values only make sense after this.
        EXPECT_TRUE(cell->resignFirstResponder());
        cell->removeFromSuperview();
    }
    std::uint16_t port() const { return kit.serverPort(); }

    // The order of these members matters. The interface name is set before the kit is made, and
    // the manager comes after the kit, so the screen lets go of it before the kit and its
    // keychain, which the manager only refers to, are destroyed.
    ScopedEnvironment wifiInterface { "STEWARD_WIFI_INTERFACE", "wlan0" };
    sharing_testing::SharingKit kit;
    std::shared_ptr<MPLocalStorageSharingManager> manager;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    std::shared_ptr<HostRecorder> host = std::make_shared<HostRecorder>();

private:
    double m_time { 0 };
};

TEST(SharingSection, TheSwitchTurnsSharingOnWithThePortRowAndTheAddressInTheFooter)
{
    SharingScreen screen;
    auto section = screen.openSharingSection();
    EXPECT_EQ(section->cells().size(), 1u);
    EXPECT_FALSE(section->sharingState());
    EXPECT_EQ(section->sharingTurnCell()->labelText(), platform::localized("cFileSharing"));
    // While sharing is off, the footer is a text that names the kind of device. Once it is on, the
    // same place holds the address.
    EXPECT_NE(section->footerTitle().find(platform::Device::currentDevice()->localizedModel()), std::string::npos) << section->footerTitle();

    screen.tapSwitch(section->sharingTurnCell());
    ASSERT_TRUE(section->sharingState());
    ASSERT_EQ(section->cells().size(), 2u);
    // The expected port is read back from user defaults, so the field, the server and the footer
    // are all held against the one saved value.
    const auto saved = screen.kit.defaults()->objectForKey(kLocalStorageSharingPortKey).integerValue();
    EXPECT_EQ(section->sharingPortCell()->valueText(), std::to_string(saved));
    EXPECT_TRUE(screen.host->saw("insert 1"));
    EXPECT_TRUE(screen.host->saw("sharing on"));
    EXPECT_TRUE(screen.kit.defaults()->boolForKey(kLocalStorageSharingTurnedOnKey));
    ASSERT_TRUE(screen.kit.serverRunning());
    EXPECT_EQ(screen.port(), saved);
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt"), 200);
    // The host is the address given by setWiFi, although the requests of this test go over
    // loopback.
    EXPECT_EQ(section->footerTitle(), "http://192.168.1.20:" + std::to_string(saved) + "/");

    screen.tapSwitch(section->sharingTurnCell());
    EXPECT_FALSE(section->sharingState());
    EXPECT_EQ(section->cells().size(), 1u);
    EXPECT_TRUE(screen.host->saw("delete 1"));
    // One tap has to take the row away, stop the server and save the setting; no separate save or
    // synchronisation is called here.
    EXPECT_FALSE(screen.kit.serverRunning());
    EXPECT_FALSE(screen.kit.defaults()->boolForKey(kLocalStorageSharingTurnedOnKey));
}

TEST(SharingSection, ATypedPortInRangeRestartsTheServerAndOthersChangeNothing)
{
    SharingScreen screen;
    auto section = screen.openSharingSection();
    screen.tapSwitch(section->sharingTurnCell());
    ASSERT_TRUE(screen.kit.serverRunning());
    const auto first = screen.port();

    struct Case {
        std::string typed;
        bool moves;
    };
    // 0 and 70000 lie outside the ports 1 to 65535, and an empty text is no number. "next" stands
    // for a port looked up inside the loop, while the server is running, so that it is free at
    // that moment.
    for (const Case& c : { Case { "0", false }, Case { "70000", false }, Case { "", false }, Case { "next", true } }) {
        const auto before = screen.port();
        const auto wanted = c.typed == "next" ? std::to_string(freeLoopbackPort()) : c.typed;
        screen.type(section->sharingPortCell(), wanted);
        // A refused text must leave the manager, the saved key and the running server all on the
        // port they had before the edit.
        const auto expected = c.moves ? std::stoul(wanted) : before;
        EXPECT_EQ(screen.manager->port(), expected) << c.typed;
        EXPECT_EQ(screen.kit.defaults()->objectForKey(kLocalStorageSharingPortKey).integerValue(), static_cast<long long>(expected)) << c.typed;
        ASSERT_TRUE(screen.kit.serverRunning()) << c.typed;
        EXPECT_EQ(screen.port(), expected) << c.typed;
    }
    EXPECT_NE(screen.port(), first);
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt"), 200);
    // The server has moved and not merely opened a second port: the first one no longer answers.
    EXPECT_EQ(statusOfGet(first, "/a.txt"), 0);

    // Keys other than digits are refused.
    screen.type(section->sharingPortCell(), { "8", "a", "0", "-" }, false);
    EXPECT_EQ(section->sharingPortCell()->valueText(), std::to_string(screen.port()) + "80");
}

TEST(SecuritySection, TheUserSwitchesThePasswordOnAndTypesCredentials)
{
    SharingScreen screen;
    auto sharing = screen.openSharingSection();
    screen.tapSwitch(sharing->sharingTurnCell());
    ASSERT_TRUE(screen.kit.serverRunning());
    auto security = MPSecurityTableViewSection::create(screen.manager);
    security->setDelegate(screen.host);
    security->update();
    EXPECT_EQ(security->title(), platform::localized("cSecurity"));
    EXPECT_EQ(security->cells().size(), 1u);

    // Emptied so that the exact comparison below covers the tap alone and not the reports from
    // opening the sections.
    screen.host->calls.clear();
    screen.tapSwitch(security->requirePasswordCell());
    ASSERT_EQ(security->cells().size(), 3u);
    // The insertion has to come first: rows 1 and 2 exist for the host only after it, and the
    // reload names them.
    EXPECT_EQ(screen.host->calls, (std::vector<std::string> { "insert 1,2", "reload 0,1,2" }));
    EXPECT_TRUE(screen.kit.defaults()->boolForKey(kLocalStorageSharingAuthorizationRequiredKey));
    // Both fields empty: credentials are asked, and empty ones pass.
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt"), 401);
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt", "--basic -u ':'"), 200);
    EXPECT_EQ(security->userNameCell()->placeholder(), platform::localized("cRequired") + " ");

    const auto port = screen.port();
    screen.type(security->userNameCell(), "ann");
    screen.type(security->passwordCell(), "pw one");
    EXPECT_EQ(screen.manager->userName(), "ann");
    EXPECT_EQ(screen.kit.keychainPassword(), "pw one");
    EXPECT_TRUE(screen.kit.defaults()->objectForKey(kLocalStorageSharingPasswordKey).isNull());
    EXPECT_EQ(screen.kit.defaults()->objectForKey(kLocalStorageSharingUserNameKey).stringValue(), "ann");
    // An unchanged port and the answers below show that credentials typed one field at a time
    // reach the server without moving it.
    EXPECT_EQ(screen.port(), port);
    EXPECT_EQ(statusOfGet(port, "/a.txt", "--digest -u 'ann:pw one'"), 200);
    // The empty credentials that passed a moment ago are now refused, so the typed ones have
    // replaced them.
    EXPECT_EQ(statusOfGet(port, "/a.txt", "--basic -u ':'"), 401);

    // Characters outside printable ASCII, and line breaks, cannot be typed.
    screen.type(security->passwordCell(), { "p", "w", "\xC3\xA9", "2" });
    EXPECT_EQ(security->passwordCell()->valueText(), "pw2");
    EXPECT_EQ(screen.kit.keychainPassword(), "pw2");
    // The limit is on the upper side only: a tab passes, "~" (0x7E) is the last character accepted
    // and 0x7F the first refused. Line breaks are the exception below the limit.
    for (const auto& [text, valid] : std::vector<std::pair<std::string, bool>> { { "", true }, { "a~ !", true }, { std::string(1, '\t'), true },
             { "a\rb", false }, { "a\nb", false }, { "\x7F", false }, { "\xC3\xA9", false } })
        EXPECT_EQ(MPSecurityTableViewSection::isValidString(text), valid) << text;

    // Return in the user name goes on to the password; in the password it ends editing.
    screen.show(security->userNameCell(), 200);
    screen.show(security->passwordCell(), 250);
    ASSERT_TRUE(security->userNameCell()->becomeFirstResponder());
    screen.window->pressReturn();
    EXPECT_TRUE(security->passwordCell()->valueTextField()->isFirstResponder());
    screen.window->pressReturn();
    EXPECT_FALSE(security->passwordCell()->valueTextField()->isFirstResponder());

    // With the password switched off the fields disappear and the same server answers without
    // credentials.
    screen.tapSwitch(security->requirePasswordCell());
    EXPECT_EQ(security->cells().size(), 1u);
    EXPECT_EQ(statusOfGet(port, "/a.txt"), 200);
}

TEST(SecuritySection, APasswordThatCannotBeReadLetsNobodyInAndSaysSo)
{
    SharingScreen screen;
    // The starting state is set on the manager directly and saved, so that the next manager finds
    // sharing on, a password required and the secret in the keychain.
    screen.manager->setSharingTurnedOn(true);
    screen.manager->setAuthorizationRequired(true);
    screen.manager->setUserName(std::string("u"));
    screen.manager->setPassword(std::string("secret"));
    screen.manager->saveSelectedConfiguration();
    ASSERT_EQ(screen.kit.keychainPassword(), "secret");
    const std::string keyFile = screen.kit.keychainFolder.path() + "/keychain.key";
    // The good content is kept so that the keychain can be made readable again later in the test.
    const std::string key = documents_storage_testing::readFile(keyFile);
    ASSERT_FALSE(key.empty());

    // The next launch finds the keychain damaged.
    documents_storage_testing::writeFile(keyFile, "damaged");
    // A new manager is needed: the old one was given the password and still has it in memory, so
    // it would not notice the damage.
    screen.manager = screen.kit.makeManager();
    screen.manager->synchronizeServerWithCurrentConfiguration();
    // The server does run. It turns requests away itself, so computers get an answer and not a
    // dead port.
    ASSERT_TRUE(screen.kit.serverRunning());
    const auto port = screen.port();
    // Even the right password gets 503, since there is nothing to compare it with. An empty
    // password must not pass either, and the refusal covers other methods besides GET. A 401 would
    // wrongly invite another try with different credentials.
    for (const char* options : { "", "--basic -u 'u:'", "--basic -u u:secret", "--digest -u u:secret", "-X OPTIONS", "-X REPORT" })
        EXPECT_EQ(statusOfGet(port, "/a.txt", options), 503) << options;
    auto security = MPSecurityTableViewSection::create(screen.manager);
    security->setDelegate(screen.host);
    security->update();
    EXPECT_EQ(security->footerTitle(), platform::localized("cSharingPasswordUnreadable_Message"));
    EXPECT_EQ(security->passwordCell()->valueText(), "");

    // Readable again: the settings screen shows it and the server follows.
    documents_storage_testing::writeFile(keyFile, key);
    // update() synchronises because the password is still marked unreadable. That tries the
    // keychain again and brings the server along, still on the same port.
    security->update();
    EXPECT_EQ(security->footerTitle(), "");
    EXPECT_EQ(statusOfGet(port, "/a.txt", "--basic -u u:secret"), 200);
    // Back to the ordinary refusal: with the password known, an empty one is simply wrong, so the
    // answer is 401 and no longer 503.
    EXPECT_EQ(statusOfGet(port, "/a.txt", "--basic -u 'u:'"), 401);

    // Damaged again: a password the user types lets computers in again.
    documents_storage_testing::writeFile(keyFile, "damaged");
    // The section shares ownership of its manager, so it is let go before the manager is replaced;
    // otherwise it would keep the old one alive beside the new one.
    security.reset();
    screen.manager = screen.kit.makeManager();
    screen.manager->synchronizeServerWithCurrentConfiguration();
    security = MPSecurityTableViewSection::create(screen.manager);
    security->setDelegate(screen.host);
    security->update();
    // The requirement was saved, so the first update already shows the fields, and the user can
    // type a password although the stored one cannot be read.
    ASSERT_EQ(security->cells().size(), 3u);
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt", "--basic -u u:secret"), 503);
    screen.type(security->passwordCell(), "typed");
    // The footer goes as part of the edit itself; update() is not called again.
    EXPECT_EQ(security->footerTitle(), "");
    EXPECT_EQ(statusOfGet(screen.port(), "/a.txt", "--basic -u u:typed"), 200);
}

TEST(SharingSection, LosingWiFiTurnsSharingOffAndTellsTheStorage)
{
    SharingScreen screen;
    auto listener = std::make_shared<SharingStateRecorder>();
    // Added before sharing is switched on, so that the listener sees the change to on as well as
    // the later one to off.
    screen.manager->addDelegate(listener);
    auto section = screen.openSharingSection();
    screen.tapSwitch(section->sharingTurnCell());
    ASSERT_TRUE(screen.kit.serverRunning());

    screen.setWiFi(false);
    // The section learns of the lost network while the run loop turns, not inside setWiFi, so the
    // test has to wait. Once the section shows off, the server and the saved key must already have
    // followed.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !section->sharingState(); }));
    EXPECT_FALSE(screen.kit.serverRunning());
    EXPECT_FALSE(screen.kit.defaults()->boolForKey(kLocalStorageSharingTurnedOnKey));
    // Without Wi-Fi there is no address to offer, so the switch itself is blocked and the footer
    // tells why.
    EXPECT_FALSE(section->sharingTurnCell()->switchControlEnabled());
    EXPECT_EQ(section->footerTitle(), platform::localized("cSharingIsNotAvailableDotMake_Message"));
    EXPECT_EQ(listener->states, (std::vector<bool> { true, false }));

    screen.setWiFi(true);
    // The returning network only frees the switch. Sharing was saved as off when Wi-Fi was lost,
    // so documents are not shared again without the user's doing.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return section->sharingTurnCell()->switchControlEnabled(); }));
    EXPECT_FALSE(section->sharingState()) << "the user turns it on again";
}

TEST(SharingSection, DocumentSyncLocksSharingOff)
{
    SharingScreen screen;
    auto section = screen.openSharingSection();
    screen.tapSwitch(section->sharingTurnCell());
    ASSERT_TRUE(screen.kit.serverRunning());

    // Locking acts at once, with no waiting for the run loop: it turns sharing off, stops the
    // server and blocks the switch.
    section->setSharingDisabled(true);
    EXPECT_FALSE(section->sharingState());
    EXPECT_FALSE(screen.kit.serverRunning());
    EXPECT_FALSE(section->sharingTurnCell()->switchControlEnabled());
    EXPECT_EQ(section->footerTitle(), platform::localized("cYouNeedToTurnSync_Message"));
    // A refresh of the screen must not undo the lock, even though Wi-Fi is there and would
    // normally free the switch.
    section->update(); // nothing while locked
    EXPECT_FALSE(section->sharingTurnCell()->switchControlEnabled());

    section->setSharingDisabled(false);
    EXPECT_TRUE(section->sharingTurnCell()->switchControlEnabled());
    // Unlocking gives back the switch but not the former state; sharing was on before the lock and
    // stays off after it.
    EXPECT_FALSE(section->sharingState());
}

TEST(SharingSection, OpeningWithSharingOnSendsTheOnEventOnceWhileAnalyticsIsOn)
{
    SharingScreen screen;
    std::vector<std::string> events;
    MPWebDAVAnalytics::setSink([&](const MPWebDAVAnalyticsEvent& e) {
        // Only the section's own category is kept, so that other events sent in the meantime
        // cannot upset the exact comparison.
        if (e.category == "App-settings")
            events.push_back(e.category + "/" + e.action.value_or("") + "/" + e.label.value_or("") + "/" + std::to_string(e.value));
    });
    screen.manager->setSharingTurnedOn(true);
    // Each round opens a new section, so the event that went unsent with analytics off does not
    // count as already sent in the second round.
    for (bool analytics : { false, true }) {
        screen.kit.defaults()->setBool(analytics, "MPGANEnable");
        events.clear();
        auto section = screen.openSharingSection();
        // Opening the section has already updated it once. This second update must not send the
        // event again, so a single entry is expected.
        section->update();
        EXPECT_TRUE(section->sharingState());
        EXPECT_EQ(events, analytics ? std::vector<std::string> { "App-settings/File-sharing/On/0" } : std::vector<std::string> {});
    }
    // The sink refers to the local list of events, so it has to be removed before that list goes
    // out of scope.
    MPWebDAVAnalytics::setSink(nullptr);
}

} // namespace sharing_sections_test
