// The sharing settings screen with its sections over a real file-sharing
// manager and server on loopback: the order of the sections, the security
// section coming and going with the sharing switch, document sync locking
// sharing off, and the application settings' row that opens the screen;
// document sync against the iCloud simulator: the questions asked when it
// is switched off (alerts 101 and 102) and what each answer does, the
// information row while nobody is signed in, the progress dialog while
// the storage merges; the help link.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "app/help/MPHelpContentViewController.h"
#include "app/settings/MPSettingsSharingSection.h"
#include "app/settings/MPSharingConfigurationViewController.h"
#include "core/testing/InterfaceAddresses.h"
#include "core/testing/ScopedEnvironment.h"
#include "fileserver/sharing/SharingTesting.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationItem.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/Window.h"
#include "tests/support/UbiquitySimulator.h"
#include "ui/shell/MPMainController.h"

namespace sharing_configuration_test {

// The platform calls here are process-wide, so what SetUp sets TearDown must undo. Members are
// constructed before SetUp runs, so the environment variable, the kit and the window exist by the
// time the manager is made.
class SharingConfigurationScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The override offers one interface, wlan0, the name that STEWARD_WIFI_INTERFACE holds
        // below. The two must agree, and with them the tests do not depend on the network of the
        // machine they run on.
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
        // A free port goes into the defaults before the manager is made, so that a server started
        // by a test does not meet a fixed port already in use on the machine.
        kit.defaults()->setInteger(sharing_testing::freeLoopbackPort(), kLocalStorageSharingPortKey);
        manager = kit.makeManager();
        window->makeKeyAndVisible();
    }
    // The override is static state of the platform layer and would otherwise last into the tests
    // that follow in the same process.
    void TearDown() override { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }

    // Makes a screen that stands in no window or navigation controller, which is why
    // viewWillAppear is called by hand after view() has loaded the view. It takes whatever manager
    // the fixture holds at that moment, so a test that replaces the manager must do so first.
    std::shared_ptr<MPSharingConfigurationViewController> open()
    {
        auto screen = std::make_shared<MPSharingConfigurationViewController>(manager);
        (void)screen->view();
        screen->viewWillAppear(false);
        return screen;
    }
    // A screen from open() is not in the window, so its cell is put straight into the window for
    // the tap and taken out again afterwards. The tap goes through the real switch, and so through
    // the cell's delegate, instead of setting the state directly.
    void tapSwitch(const std::shared_ptr<MPSwitchControlCell>& cell)
    {
        cell->setFrame({ 0, 100, 320, 44 });
        window->addSubview(cell);
        // The switch gets its place inside the cell from layout, so the tap point must be worked
        // out after this.
        cell->layoutIfNeeded();
        const auto& control = cell->switchControl();
        // A null view asks for the point in window coordinates, which is what the window's tap
        // takes. The time grows by 1 with each call, giving 1, 2, 3, so that successive taps do
        // not share a time.
        window->tap(control->convertPointTo(control->bounds().center(), nullptr), m_time += 1);
        cell->removeFromSuperview();
    }
    // Class names are compared instead of pointers, so one expectation checks both which sections
    // are present and their order, and a failure prints readable names.
    static std::vector<std::string> classes(const std::vector<std::shared_ptr<MPTableViewSection>>& sections)
    {
        std::vector<std::string> names;
        for (const auto& section : sections)
            names.push_back(section->objectClass().name());
        return names;
    }

    // Declared before the kit, so the variable is set before the kit is constructed and, as
    // members go in reverse order, is restored after the kit is gone.
    ScopedEnvironment wifiInterface { "STEWARD_WIFI_INTERFACE", "wlan0" };
    sharing_testing::SharingKit kit;
    std::shared_ptr<MPLocalStorageSharingManager> manager;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });

private:
    double m_time { 0 };
};

// Runs the switches one after another on one manager, checking the sections on screen and the
// server's own answers at each step, so that the table and the server cannot drift apart
// unnoticed.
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
    // With no password required a plain request is answered with 200. After the password switch
    // below, the same request without credentials must get 401.
    EXPECT_EQ(sharing_testing::statusOfGet(kit.serverPort(), "/a.txt"), 200);

    tapSwitch(screen->securitySection()->requirePasswordCell());
    // Requiring a password takes the security section from one row to three. The new screen at the
    // end must show three as well, because the requirement belongs to the manager and outlives
    // switching sharing off and on.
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
    // Sharing is stored as on first, so that the later check on the stored key shows opening the
    // screen has cleared it, and not that it was off from the start.
    manager->saveSelectedConfiguration();
    kit.defaults()->setBool(true, kMPSyncDocumentsKey);
    // The sync flag must be set before the screen is made: the sync section reads it once in its
    // constructor for the switch's starting state. Found already on, it is not switched on a
    // second time.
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
    // Calls the screen's delegate method by hand, as the sync section does once the storage
    // reports a change. The screen then has to read the flag again by itself.
    screen->syncDocumentSectionDidSwitchSync(*screen->syncSection());
    EXPECT_FALSE(screen->sharingSection()->sharingDisabled());
    EXPECT_TRUE(screen->sharingSection()->sharingTurnCell()->switchControlEnabled());
    // Unlocking frees the switch but does not bring sharing back, although it was on before sync
    // locked it. The user has to turn it on again.
    EXPECT_FALSE(screen->sharingSection()->sharingState());
}

TEST_F(SharingConfigurationScreen, APasswordThatCannotBeReadIsShownUnderSecurity)
{
    manager->setSharingTurnedOn(true);
    manager->setAuthorizationRequired(true);
    manager->setUserName(std::string("u"));
    manager->setPassword(std::string("secret"));
    manager->saveSelectedConfiguration();
    // The key file is overwritten after the password was stored, so the configuration still asks
    // for a password that can no longer be read back.
    documents_storage_testing::writeFile(kit.keychainFolder.path() + "/keychain.key", "damaged");
    // A second manager starts from what was stored, while the first was given the password
    // directly. Synchronising then brings the server up with the stored settings.
    manager = kit.makeManager();
    manager->synchronizeServerWithCurrentConfiguration();
    auto screen = open();
    ASSERT_EQ(screen->sections().size(), 3u);
    EXPECT_EQ(screen->titleForFooter(*screen->tableView(), 2), platform::localized("cSharingPasswordUnreadable_Message"));
    // Even the right name and password get 503: a password that cannot be read must neither open
    // the files nor look like a wrong password, which would be 401.
    EXPECT_EQ(sharing_testing::statusOfGet(kit.serverPort(), "/a.txt", "--basic -u u:secret"), 503);
}

TEST_F(SharingConfigurationScreen, TheSharingRowOfTheApplicationSettingsOpensIt)
{
    auto section = MPSettingsSharingSection::create();
    auto controller = section->contentViewControllerForRowAtIndex(1);
    ASSERT_TRUE(controller);
    EXPECT_EQ(std::string(controller->objectClass().name()), "MPSharingConfigurationViewController");
}

// The application's window, where dialogs over everything go.
class WindowOwner : public platform::ApplicationDelegate, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::Window> mainWindow;
    std::shared_ptr<platform::View> window() const override { return mainWindow; }
};

// Document sync over the iCloud simulator, the sharing manager as above.
class SyncSettings : public SharingConfigurationScreen {
protected:
    // The application object is shared by the process, while the delegate belongs to this fixture,
    // so it is taken off before the base class undoes its own part.
    void TearDown() override
    {
        platform::Application::sharedApplication()->setDelegate(nullptr);
        SharingConfigurationScreen::TearDown();
    }
    void SetUp() override
    {
        // The base comes first because it makes the manager and shows the window that the delegate
        // then hands out for dialogs.
        SharingConfigurationScreen::SetUp();
        owner->mainWindow = window;
        platform::Application::sharedApplication()->setDelegate(owner);
        // Signing in comes before the storage is activated below, so that the activation finds an
        // identity and its container.
        cloud.signIn("user-a");
        navigation->setViewControllers({ std::make_shared<platform::ViewController>() });
        window->setRootViewController(navigation);
        // The storage finds the container as the application's activation has it do.
        storage()->setMetadataBatchingIntervalForTesting(0.2);
        // The work this starts may begin after the call returns, so a bounded wait for the storage
        // to become busy follows. Its result is dropped, as the work may be over before it is
        // seen. Without that wait, idle() could succeed before anything had begun.
        storage()->handleDidBecomeActive();
        (void)platform::testing::spinUntil([&] { return storage()->isBusy(); }, 2);
        ASSERT_TRUE(idle());
    }
    std::shared_ptr<MPMainDocumentsStorage> storage() { return MPDocumentsStorage::defaultMainDocumentsStorage(); }
    // Both conditions are needed: a storage that is not busy may still have a merge under way, and
    // the tests read files and flags that a merge changes.
    bool idle()
    {
        return platform::testing::spinUntil([&] { return !storage()->isBusy() && storage()->currentMergingOperationType() == MPMergingOperationTypeNone; });
    }
    // Sync switched on through the screen's switch, and the merge done.
    std::shared_ptr<MPSharingConfigurationViewController> synchronised()
    {
        // Sync must be off on entry, since the tap toggles the switch; with sync on it would raise
        // the question about local copies instead. The flag is awaited before idle(), because the
        // storage can still look idle just after the tap.
        auto screen = open();
        tapSwitch(screen->syncSection()->syncDocumentsCell());
        EXPECT_TRUE(platform::testing::spinUntil([&] { return MPSyncDocumentsTableViewSection::syncDocumentsState(); }));
        EXPECT_TRUE(idle());
        return screen;
    }
    // Asked anew at each use, so the path follows the storage's current root folder when sync is
    // switched on or off.
    static std::string documentsFolder() { return MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder()->path(); }
    // Taps one of the alert's buttons once it is on screen.
    void answer(platform::AlertView& alert, int index)
    {
        auto controller = alert.controller();
        ASSERT_TRUE(controller);
        std::shared_ptr<platform::View> button;
        // The alert's buttons come on screen some time after show(), so layout is repeated until
        // the button is found in this window, the one the delegate hands out. A failed ASSERT
        // leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            window->layoutIfNeeded();
            button = controller->buttonForAction(controller->actions().at(static_cast<std::size_t>(index)).get());
            return button && button->window() == window.get();
        })) << "the alert is not on screen";
        window->tap(button->convertPointTo(button->bounds().center(), nullptr), m_tapTime += 1);
    }
    // The base class keeps its tap time private, so alert taps have their own counter. Starting at
    // 1000, it stays apart from the 1, 2, 3 that tapSwitch hands out here.
    double m_tapTime { 1000 };

    // The kit is a member of the base class and so already exists when its container path is used
    // here.
    testsupport::UbiquitySimulator cloud { kit.container.path() };
    std::shared_ptr<WindowOwner> owner = std::make_shared<WindowOwner>();
    std::shared_ptr<platform::NavigationController> navigation = std::make_shared<platform::NavigationController>();
};

TEST_F(SyncSettings, SwitchingOffAsksWhatToDoWithTheLocalCopies)
{
    enum class Then { StaysOn, Off };
    // Answers are button indexes: in alert 101, 0 keeps sync on, 1 keeps the copies and 2 deletes
    // them; in alert 102, 0 cancels and 1 confirms. So { 1, 1 } keeps the copies, passes the
    // warning and switches sync off with the copies kept.
    struct Case {
        const char* what;
        bool remoteOnly;           // a document the cloud holds and this device has not downloaded
        std::vector<int> answers;  // button indexes, alert by alert
        std::vector<int> alerts;   // the alerts shown, by tag
        Then then;
        // Read just for the cases that end with sync off; where sync stays on, the value is not
        // checked.
        bool localCopyKept;
    } cases[] = {
        { "keep sync on", false, { 0 }, { 101 }, Then::StaysOn, true },
        { "keep the copies", false, { 1 }, { 101 }, Then::Off, true },
        { "delete the copies", false, { 2 }, { 101 }, Then::Off, false },
        { "keep, warned, confirmed", true, { 1, 1 }, { 101, 102 }, Then::Off, true },
        { "keep, warned, cancelled", true, { 1, 0 }, { 101, 102 }, Then::StaysOn, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = synchronised();
        auto section = screen->syncSection();
        // Written straight to disk after sync is on, so the file lands in the synchronised folder
        // without the storage being told. The wait below is for the storage to notice it by
        // itself.
        documents_storage_testing::writeFile(documentsFolder() + "/kept.pdf", "%PDF-1.4\n");
        cloud.uploadNow();
        // The upload seen: the copy is listed and current.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            auto kept = storage()->rootFolder()->childWithName("kept.pdf");
            return kept && kept->isDownloaded() && !storage()->rootFolder()->hasNotDownloadedChildren();
        }));
        if (c.remoteOnly) {
            // The metadata says a document has not come down yet (the
            // storage fetches such documents at once, so the state is
            // set as the query reports it).
            documents_storage_testing::writeFile(documentsFolder() + "/pending.pdf", "%PDF-1.4\n");
            bool refreshed = false;
            // The storage learns of the second file through this refresh, which reports its end
            // through a callback, so the item is looked up after the flag is set.
            storage()->rootFolder()->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
            ASSERT_TRUE(platform::testing::spinUntil([&] { return refreshed; }));
            auto pending = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(storage()->rootFolder()->childWithName("pending.pdf"));
            ASSERT_TRUE(pending);
            platform::UbiquitousMetadataQuery::Item metadata;
            metadata.path = pending->path();
            metadata.downloadingStatus = platform::Ubiquity::DownloadingStatus::NotDownloaded;
            pending->updateWithMetadataItem(metadata);
            // Checks the condition that makes the section raise alert 102. If it did not hold, the
            // case would fail later on a missing alert and hide the real cause.
            ASSERT_TRUE(storage()->rootFolder()->hasNotDownloadedChildren());
        }
        tapSwitch(section->syncDocumentsCell());
        std::vector<int> shown;
        for (int answer : c.answers) {
            // Holding the alert here keeps the object alive after the section lets go of it, so
            // the comparison after the answer cannot be misled by a new alert at the same address.
            auto alert = section->alertView();
            ASSERT_TRUE(alert);
            shown.push_back(alert->tag());
            EXPECT_TRUE(section->hasModalActivity());
            if (alert->tag() == 101) {
                EXPECT_EQ(alert->title(), platform::localized("cSyncDocuments"));
                EXPECT_EQ(alert->numberOfButtons(), 3);
                EXPECT_EQ(alert->buttonTitleAtIndex(0), platform::localized("cDoNotDisableSync"));
                // A second change while the question is open is ignored.
                tapSwitch(section->syncDocumentsCell());
                // The section marks itself busy when it raises the question and returns early from
                // further switch changes, so the same alert object must still be there.
                EXPECT_EQ(section->alertView(), alert);
            }
            // The loop variable has the same name as the fixture's method and hides it, hence the
            // explicit this.
            this->answer(*alert, answer);
            // Either outcome ends the wait: the section holds no alert after a final answer, or
            // holds alert 102 after the first one.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return section->alertView() != alert; }));
        }
        EXPECT_EQ(shown, c.alerts);
        EXPECT_FALSE(section->alertView());
        EXPECT_FALSE(section->hasModalActivity());
        // The flag may change after the answer's handler has returned. Waiting for it first keeps
        // idle() below from succeeding before the switch-off has started.
        if (c.then == Then::Off)
            ASSERT_TRUE(platform::testing::spinUntil([&] { return !MPSyncDocumentsTableViewSection::syncDocumentsState(); }));
        ASSERT_TRUE(idle());
        if (c.then == Then::StaysOn) {
            EXPECT_TRUE(MPSyncDocumentsTableViewSection::syncDocumentsState());
            EXPECT_TRUE(section->syncDocumentsCell()->switchControlState()) << "the switch goes back on";
        } else {
            EXPECT_FALSE(MPSyncDocumentsTableViewSection::syncDocumentsState());
            EXPECT_FALSE(section->switchSavedState());
            // The folder is asked for again after the switch-off, so this looks where the storage
            // now keeps its documents, not where the file was written.
            EXPECT_EQ(std::filesystem::exists(documentsFolder() + "/kept.pdf"), c.localCopyKept);
            EXPECT_FALSE(screen->sharingSection()->sharingDisabled()) << "sharing is free again";
        }
        // The next case starts unsynchronised.
        if (MPSyncDocumentsTableViewSection::syncDocumentsState()) {
            // Cases that leave sync on are ended here through the storage directly, without
            // questions. The next synchronised() taps a switch that must start in the off
            // position.
            MPDocumentsStorage::disableDocumentSync(true);
            ASSERT_TRUE(idle());
        }
        // Emptied in place: the cloud's folder itself stays watched.
        for (const auto& entry : std::filesystem::directory_iterator(cloud.cloud() + "/Documents"))
            std::filesystem::remove_all(entry.path());
    }
}

TEST_F(SyncSettings, SyncOnLocksSharingAndShowsProgressWhileMerging)
{
    auto screen = open();
    auto section = screen->syncSection();
    EXPECT_TRUE(screen->sharingSection()->sharingTurnCell()->switchControlEnabled());
    // What the section shows while the storage merges, seen by a listener
    // when the merge reports the new state (before it reports its end).
    struct MergeWatch : MPDocumentsStorageDelegate, MPBackgroundTaskDelegate {
        std::shared_ptr<MPSyncDocumentsTableViewSection> section;
        bool busyDuringMerge { false };
        bool progressDuringMerge { false };
        int finished { 0 };
        void documentStorageDidChangeSynchronizationState(MPDocumentsStorage&, bool) override
        {
            // The callback may come more than once, so the result is collected with "or": a later
            // call made after the work has ended cannot erase what an earlier one saw.
            busyDuringMerge = busyDuringMerge || section->hasBackgroundActivity();
            auto progress = section->progressController();
            // isViewLoaded is asked first, because asking for the view of a dialog that was not
            // shown would load it.
            progressDuringMerge = progressDuringMerge || (progress->isViewLoaded() && progress->view()->window());
        }
        void backgroundTaskDidFinish(MPBackgroundTask&) override { ++finished; }
        void backgroundTaskStateChanged(MPBackgroundTask&) override { }
    };
    auto watch = std::make_shared<MergeWatch>();
    watch->section = section;
    storage()->addDelegate(watch);
    section->setBackgroundTaskDelegate(watch);
    tapSwitch(section->syncDocumentsCell());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return MPSyncDocumentsTableViewSection::syncDocumentsState(); }));
    ASSERT_TRUE(idle());
    // At least one, not exactly one, since the storage may report the end of more than one merge.
    EXPECT_GE(watch->finished, 1) << "the merge ends and lets the application go";
    EXPECT_TRUE(watch->busyDuringMerge) << "the merge keeps the application alive";
    EXPECT_TRUE(watch->progressDuringMerge) << "the progress dialog shows";
    EXPECT_FALSE(section->hasBackgroundActivity());
    ASSERT_TRUE(idle());
    // The default storage is shared with the tests that follow, so this local listener must be
    // taken off before it goes out of scope.
    storage()->removeDelegate(watch.get());
    EXPECT_TRUE(MPSyncDocumentsTableViewSection::syncDocumentsState());
    EXPECT_TRUE(screen->sharingSection()->sharingDisabled());
    EXPECT_FALSE(screen->sharingSection()->sharingTurnCell()->switchControlEnabled());
}

TEST_F(SyncSettings, SignedOutTheInformationRowSaysHowToTurnSyncOn)
{
    cloud.signOut();
    auto screen = open();
    auto section = screen->syncSection();
    // The identity is checked through a callback that then passes through the main queue, so the
    // second row appears some turns of the run loop after the screen opens.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return section->cells().size() == 2; })) << "the information row joins";
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0), 2);
    EXPECT_FALSE(section->syncDocumentsCell()->switchControlInteractionEnabled()) << "off, it cannot be switched on";
    const auto message = section->infoCell()->infoTextLabel()->text();
    EXPECT_EQ(message, platform::localized("cToEnableSynchronizationSet_Message")) << "the message has no device name to fill";

    cloud.signIn("user-a");
    // Called by hand because the simulator's sign-in posts no activation here. The section makes
    // the same call for itself when the application becomes active.
    section->ubiquitousTokenDidChange();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return section->cells().size() == 1; })) << "signed in, the row goes";
    EXPECT_TRUE(section->syncDocumentsCell()->switchControlInteractionEnabled());
}

TEST_F(SyncSettings, TheHelpLinkOpensTransferring)
{
    auto screen = std::make_shared<MPSharingConfigurationViewController>(manager);
    // Pushed instead of made with open(), so that the screen really lies in the window: the
    // label's place and the push of the help page both depend on it.
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    auto label = screen->helpLabel();
    EXPECT_EQ(label->text().find("<link>"), std::string::npos) << "the tags are gone";
    EXPECT_TRUE(label->window()) << "under the table";
    screen->linkLabel(*label, *platform::URL::parse("wexmoor://Help/Files"));
    auto content = screen->helpContentViewController();
    ASSERT_TRUE(content);
    EXPECT_EQ(navigation->topViewController(), content.get());
    // The pushed help page gets its table through layout, so this comes before its sections are
    // counted. One section is expected, as the link narrows the help to that subject.
    window->layoutIfNeeded();
    ASSERT_EQ(content->numberOfSections(*content->tableView()), 1);
    EXPECT_EQ(content->sectionWithIndex(0)->identifier(), "Transferring");
}

// Reference picture: signed out, the information row under the switch,
// file sharing, and the help link under the table.
TEST_F(SyncSettings, ReferencePicture)
{
    cloud.signOut();
    auto screen = std::make_shared<MPSharingConfigurationViewController>(manager);
    navigation->pushViewController(screen, false);
    // Two things must settle before the picture is taken: the information row, which arrives
    // through the main queue, and the animations, which would otherwise be caught halfway.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        window->layoutIfNeeded();
        return screen->syncSection()->cells().size() == 2 && !platform::Animator::shared().isAnimating();
    }));
    window->layoutIfNeeded();
    // Scale 1 gives one pixel per point, 320 by 568 for this window, and the reference picture has
    // to be of the same size.
    auto image = platform::snapshotView(*window, 1);
    ASSERT_TRUE(image.ok());
    platform::testing::expectMatchesReference(*image.value(), "sharing-settings-phone.png");
}

} // namespace sharing_configuration_test
