// The sharing settings screen with its sections over a real file-sharing
// manager and server on loopback: the order of the sections, the security
// section coming and going with the sharing switch, document sync locking
// sharing off, and the application settings' row that opens the screen.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "app/settings/MPSettingsSharingSection.h"
#include "app/settings/MPSharingConfigurationViewController.h"
#include "core/testing/InterfaceAddresses.h"
#include "core/testing/ScopedEnvironment.h"
#include "fileserver/sharing/SharingTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

namespace sharing_configuration_test {

class SharingConfigurationScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
        kit.defaults()->setInteger(sharing_testing::freeLoopbackPort(), kLocalStorageSharingPortKey);
        manager = kit.makeManager();
        window->makeKeyAndVisible();
    }
    void TearDown() override { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }

    std::shared_ptr<MPSharingConfigurationViewController> open()
    {
        auto screen = std::make_shared<MPSharingConfigurationViewController>(manager);
        (void)screen->view();
        screen->viewWillAppear(false);
        return screen;
    }
    void tapSwitch(const std::shared_ptr<MPSwitchControlCell>& cell)
    {
        cell->setFrame({ 0, 100, 320, 44 });
        window->addSubview(cell);
        cell->layoutIfNeeded();
        const auto& control = cell->switchControl();
        window->tap(control->convertPointTo(control->bounds().center(), nullptr), m_time += 1);
        cell->removeFromSuperview();
    }
    static std::vector<std::string> classes(const std::vector<std::shared_ptr<MPTableViewSection>>& sections)
    {
        std::vector<std::string> names;
        for (const auto& section : sections)
            names.push_back(section->objectClass().name());
        return names;
    }

    ScopedEnvironment wifiInterface { "STEWARD_WIFI_INTERFACE", "wlan0" };
    sharing_testing::SharingKit kit;
    std::shared_ptr<MPLocalStorageSharingManager> manager;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });

private:
    double m_time { 0 };
};

TEST_F(SharingConfigurationScreen, TheSecuritySectionFollowsTheSharingSwitch)
{
    auto screen = open();
    EXPECT_EQ(screen->navigationItem().title(), platform::localized("cSharing"));
    const std::vector<std::string> withoutSecurity { "MPSyncDocumentsTableViewSection", "MPSharingTableViewSection" };
    const std::vector<std::string> withSecurity { "MPSyncDocumentsTableViewSection", "MPSharingTableViewSection", "MPSecurityTableViewSection" };
    EXPECT_EQ(classes(screen->sections()), withoutSecurity);
    EXPECT_EQ(screen->numberOfSections(*screen->tableView()), 2);

    tapSwitch(screen->sharingSection()->sharingTurnCell());
    EXPECT_EQ(classes(screen->sections()), withSecurity);
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 1), 2); // switch and port
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 2), 1); // password not required
    EXPECT_EQ(screen->titleForHeader(*screen->tableView(), 2), platform::localized("cSecurity"));
    ASSERT_TRUE(kit.serverRunning());
    EXPECT_EQ(sharing_testing::statusOfGet(kit.serverPort(), "/a.txt"), 200);

    tapSwitch(screen->securitySection()->requirePasswordCell());
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 2), 3);
    EXPECT_EQ(sharing_testing::statusOfGet(kit.serverPort(), "/a.txt"), 401);

    tapSwitch(screen->sharingSection()->sharingTurnCell());
    EXPECT_EQ(classes(screen->sections()), withoutSecurity);
    EXPECT_FALSE(kit.serverRunning());

    // Opened again while sharing is on: the security section is there.
    tapSwitch(screen->sharingSection()->sharingTurnCell());
    auto again = open();
    EXPECT_EQ(classes(again->sections()), withSecurity);
    EXPECT_EQ(again->numberOfRows(*again->tableView(), 2), 3);
}

TEST_F(SharingConfigurationScreen, DocumentSyncLocksSharingOffUntilItIsSwitchedOff)
{
    manager->setSharingTurnedOn(true);
    manager->saveSelectedConfiguration();
    kit.defaults()->setBool(true, kMPSyncDocumentsKey);
    auto screen = open();
    EXPECT_EQ(screen->sections().size(), 2u);
    EXPECT_TRUE(screen->sharingSection()->sharingDisabled());
    EXPECT_FALSE(screen->sharingSection()->sharingTurnCell()->switchControlEnabled());
    EXPECT_FALSE(manager->isSharingTurnedOn());
    EXPECT_FALSE(kit.defaults()->boolForKey(kLocalStorageSharingTurnedOnKey));
    EXPECT_EQ(screen->titleForFooter(*screen->tableView(), 1), platform::localized("cYouNeedToTurnSync_Message"));
    EXPECT_TRUE(screen->syncSection()->syncDocumentsCell()->switchControlState());

    // Sync switched off elsewhere (no sync container here to switch it through the storage).
    kit.defaults()->setBool(false, kMPSyncDocumentsKey);
    screen->syncDocumentSectionDidSwitchSync(*screen->syncSection());
    EXPECT_FALSE(screen->sharingSection()->sharingDisabled());
    EXPECT_TRUE(screen->sharingSection()->sharingTurnCell()->switchControlEnabled());
    EXPECT_FALSE(screen->sharingSection()->sharingState());
}

TEST_F(SharingConfigurationScreen, APasswordThatCannotBeReadIsShownUnderSecurity)
{
    manager->setSharingTurnedOn(true);
    manager->setAuthorizationRequired(true);
    manager->setUserName(std::string("u"));
    manager->setPassword(std::string("secret"));
    manager->saveSelectedConfiguration();
    documents_storage_testing::writeFile(kit.keychainFolder.path() + "/keychain.key", "damaged");
    manager = kit.makeManager();
    manager->synchronizeServerWithCurrentConfiguration();
    auto screen = open();
    ASSERT_EQ(screen->sections().size(), 3u);
    EXPECT_EQ(screen->titleForFooter(*screen->tableView(), 2), platform::localized("cSharingPasswordUnreadable_Message"));
    EXPECT_EQ(sharing_testing::statusOfGet(kit.serverPort(), "/a.txt", "--basic -u u:secret"), 503);
}

TEST_F(SharingConfigurationScreen, TheSharingRowOfTheApplicationSettingsOpensIt)
{
    auto section = MPSettingsSharingSection::create();
    auto controller = section->contentViewControllerForRowAtIndex(1);
    ASSERT_TRUE(controller);
    EXPECT_EQ(std::string(controller->objectClass().name()), "MPSharingConfigurationViewController");
}

} // namespace sharing_configuration_test
