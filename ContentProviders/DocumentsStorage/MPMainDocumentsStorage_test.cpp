/*
 * Runs the main documents storage against a throwaway container and a simulated iCloud, then
 * compares folders on disk, the storage's own listing and the delegate's events with what each
 * switch should leave behind. All tests but one start from a Kit, which signs in before it creates
 * the storage. Merges go on after the call that starts them returns, so a test waits for the
 * storage to go idle before it looks at files. User defaults, the analytics sink and the default
 * storage are process-wide, so they outlive a single storage.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Application.h"
#include "tests/support/UbiquitySimulator.h"

namespace main_storage_test {

using namespace documents_storage_testing;

// Turns each callback into one short word in order of arrival, so a test can compare a whole
// sequence at once. The words do not say which storage sent them, so a test with a second storage
// needs a second listener.
class StorageListener : public MPDocumentsStorageDelegate {
public:
    void documentStorageWillStartMergeOfSynchronizedItems(MPDocumentsStorage&) override { events.push_back("start"); }
    void documentStorageDidFinishMergeOfSynchronizedItems(MPDocumentsStorage&) override { events.push_back("finish"); }
    void documentStorageDidChangeSynchronizationState(MPDocumentsStorage&, bool on) override { events.push_back(on ? "on" : "off"); }
    std::vector<std::string> events;
};

// Member order matters: the simulator is built from the container's path, so the container comes
// first. Destruction runs backwards, so the Kit lets go of its storage before the simulator and
// the container end.
struct Kit {
    FreshContainer container;
    testsupport::UbiquitySimulator cloud { container.path() };
    std::shared_ptr<MPMainDocumentsStorage> storage;
    std::shared_ptr<StorageListener> listener = std::make_shared<StorageListener>();
    std::string sandbox;

    Kit()
    {
        // The identity has to be there before create(), so that the storage starts with an account
        // signed in. A test that needs another starting state must set it up and make its own
        // storage.
        cloud.signIn("user-a");
        sandbox = container.documents();
        storage = MPMainDocumentsStorage::create();
        storage->setMetadataBatchingIntervalForTesting(0.2);
        storage->addDelegate(listener);
    }

    // Waits until no work is running and no merge is under way, and answers false if that does not
    // come in time. It is true at once when work has not yet begun, so call it only after
    // something that has already made the storage busy.
    bool idle()
    {
        return spinUntil([&] { return !storage->isBusy() && storage->currentMergingOperationType() == MPMergingOperationTypeNone; });
    }

    void activate()
    {
        // Becoming active does not make the storage busy at once, and idle() alone could pass
        // before the work starts. The short wait for busy closes that gap; its result is ignored,
        // because the idle check below decides.
        storage->handleDidBecomeActive();
        // The activation's answer arrives on the main thread first.
        spinUntil([&] { return storage->isBusy(); }, 2);
        // A fatal assertion returns only from the function it stands in, so a failure here is
        // recorded but the calling test goes on.
        ASSERT_TRUE(idle());
    }

    // Puts the file outside the documents folder first, then hands it to the storage as an import.
    // True means that the completion ran once and reported success.
    bool save(const std::string& name, const std::string& contents)
    {
        writeFile(container.path() + "/incoming/" + name, contents);
        int calls = 0;
        bool success = false;
        // The completion writes to locals of this function by reference, which is why save waits
        // for it before returning.
        storage->saveDocumentWithSourceURL(container.path() + "/incoming/" + name, std::nullopt, true, [&](bool ok, const auto&) {
            ++calls;
            success = ok;
        });
        return spinUntil([&] { return calls == 1; }) && success;
    }

    std::string root() { return storage->rootFolder()->path(); }
    // Asks the storage's folder tree and not the disk. The two can change at different moments, so
    // tests check a file's existence and its listing separately.
    bool listed(const std::string& name) { return storage->rootFolder()->childWithName(name) != nullptr; }
};


// Switching synchronisation on and off is reported while analytics are on.
TEST(MPMainDocumentsStorage, SwitchingSyncIsReportedToAnalyticsWhileTheyAreOn)
{
    Kit kit;
    std::vector<std::string> sent;
    // The sink is shared by the whole process and refers to a local vector, so it is taken out
    // again before the test ends.
    MPDocumentsStorageAnalytics::setSink([&](const std::string& category) { sent.push_back(category); });
    struct Case {
        bool analytics;
        std::vector<std::string> expected;
    } cases[] = {
        { false, {} },
        { true, { "Enable to use iCloud", "Disable to use iCloud" } },
    };
    // Both cases share one storage. Each pass ends with sync off, so the next starts from the
    // local state again; with analytics on, one pass yields exactly the enable and then the
    // disable category.
    for (const auto& c : cases) {
        sent.clear();
        platform::UserDefaults::standardUserDefaults()->setBool(c.analytics, "MPGANEnable");
        kit.storage->enableDocumentSync();
        ASSERT_TRUE(kit.idle());
        kit.storage->disableDocumentSync(true);
        ASSERT_TRUE(kit.idle());
        EXPECT_EQ(sent, c.expected) << (c.analytics ? "on" : "off");
    }
    MPDocumentsStorageAnalytics::setSink(nullptr);
    platform::UserDefaults::standardUserDefaults()->setBool(false, "MPGANEnable");
}

// Walks one storage through local, synchronised, signed out, signed in again and local once more,
// adding a document at each stage up to the sign-out. Later checks depend on the files left by
// earlier ones, so the steps cannot be reordered.
TEST(MPMainDocumentsStorage, EveryStateOfSynchronisationKeepsEveryDocument)
{
    Kit kit;
    // Local: the root lies in the sandbox and watches it.
    EXPECT_EQ(kit.root(), kit.sandbox);
    EXPECT_TRUE(kit.storage->rootFolder()->fileEventsObserver());
    ASSERT_TRUE(kit.save("a.pdf", "a"));
    EXPECT_TRUE(kit.listed("a.pdf"));

    // Enabling, then Synchronised.
    kit.storage->enableDocumentSync();
    // Checked before waiting: the root's path changes inside the call, while the files follow
    // during the merge.
    EXPECT_EQ(kit.root(), kit.cloud.documents()) << "the root moves at once";
    ASSERT_TRUE(kit.idle());
    // The state change is reported inside the merge, after its start and before its finish.
    EXPECT_EQ(kit.listener->events, (std::vector<std::string> { "start", "on", "finish" }));
    EXPECT_EQ(readFile(kit.cloud.documents() + "/a.pdf"), "a");
    // The document is moved, not copied, so nothing stays behind in the sandbox.
    EXPECT_FALSE(exists(kit.sandbox + "/a.pdf"));
    EXPECT_TRUE(kit.storage->isQueryRunning());
    EXPECT_TRUE(kit.storage->isObservingSharedLocation());
    EXPECT_TRUE(kit.listed("a.pdf"));
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPSyncDocumentsKey));

    // Another writer puts a file in the sandbox: it moves into iCloud.
    writeFile(kit.sandbox + "/b.pdf", "b");
    // One wait covers both conditions, since the file may arrive on disk before the folder lists
    // it.
    ASSERT_TRUE(spinUntil([&] { return exists(kit.cloud.documents() + "/b.pdf") && kit.listed("b.pdf"); }));
    EXPECT_FALSE(exists(kit.sandbox + "/b.pdf"));
    // Uploading before c.pdf is written leaves a.pdf and b.pdf in the cloud and c.pdf only on this
    // device. The sign-out below relies on that difference.
    kit.cloud.uploadNow();
    writeFile(kit.cloud.documents() + "/c.pdf", "c, not uploaded");

    // Identity lost: what iCloud has not received comes back; the flag stays.
    kit.cloud.signOut();
    // The sign-out alone is not enough here; the storage takes up the changed identity when the
    // application becomes active.
    kit.activate();
    EXPECT_EQ(kit.root(), kit.sandbox);
    // The user's setting and the root's place are separate: sync still counts as on although the
    // root is back in the sandbox.
    EXPECT_TRUE(kit.storage->isSynchronized());
    EXPECT_EQ(readFile(kit.sandbox + "/c.pdf"), "c, not uploaded");
    // This is the simulator's cloud side, not the local iCloud folder, so it still holds a.pdf
    // after the sign-out.
    EXPECT_TRUE(exists(kit.cloud.cloud() + "/Documents/a.pdf"));
    EXPECT_TRUE(kit.storage->rootFolder()->fileEventsObserver()) << "the sandbox root is watched";
    ASSERT_TRUE(kit.save("d.pdf", "saved meanwhile"));
    EXPECT_TRUE(kit.listed("d.pdf"));

    // Identity back: everything merges into iCloud again.
    kit.cloud.signIn("user-a");
    kit.activate();
    EXPECT_EQ(kit.root(), kit.cloud.documents());
    EXPECT_EQ(readFile(kit.cloud.documents() + "/d.pdf"), "saved meanwhile");
    EXPECT_EQ(readFile(kit.cloud.documents() + "/c.pdf"), "c, not uploaded");
    // The query downloads what was evicted.
    ASSERT_TRUE(spinUntil([&] { return exists(kit.cloud.documents() + "/a.pdf") && exists(kit.cloud.documents() + "/b.pdf"); }));
    ASSERT_TRUE(spinUntil([&] { return kit.listed("a.pdf") && kit.listed("b.pdf") && kit.listed("c.pdf") && kit.listed("d.pdf"); }));

    // Disabling, keeping local copies: every document returns.
    kit.listener->events.clear();
    kit.storage->disableDocumentSync(true);
    ASSERT_TRUE(kit.idle());
    EXPECT_EQ(kit.listener->events, (std::vector<std::string> { "start", "off", "finish" }));
    EXPECT_EQ(kit.root(), kit.sandbox);
    for (const char* name : { "a.pdf", "b.pdf", "c.pdf", "d.pdf" }) {
        EXPECT_TRUE(exists(kit.sandbox + "/" + name)) << name;
        EXPECT_TRUE(kit.listed(name)) << name;
    }
    EXPECT_FALSE(kit.storage->isQueryRunning());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPSyncDocumentsKey));
}

// Two files show the rule: up.pdf is uploaded, so its local copy may go, while pending.pdf is
// written after the upload and exists nowhere else, so it has to come back to the sandbox.
TEST(MPMainDocumentsStorage, SwitchingOffDeletingCopiesKeepsWhatICloudLacks)
{
    Kit kit;
    ASSERT_TRUE(kit.save("up.pdf", "uploaded"));
    kit.storage->enableDocumentSync();
    ASSERT_TRUE(kit.idle());
    kit.cloud.uploadNow();
    writeFile(kit.cloud.documents() + "/pending.pdf", "pending");
    kit.storage->disableDocumentSync(false);
    ASSERT_TRUE(kit.idle());
    EXPECT_EQ(readFile(kit.sandbox + "/pending.pdf"), "pending");
    EXPECT_FALSE(exists(kit.sandbox + "/up.pdf"));
    EXPECT_TRUE(exists(kit.cloud.cloud() + "/Documents/up.pdf"));
}

// An identity without a container is not enough to enable sync. The checks follow without a wait,
// so the refusal has to be complete when the call returns: no setting, no event and no new root.
TEST(MPMainDocumentsStorage, EnablingWithoutAContainerChangesNothing)
{
    Kit kit;
    kit.cloud.removeContainer();
    kit.storage->enableDocumentSync();
    EXPECT_FALSE(kit.storage->isSynchronized());
    EXPECT_TRUE(kit.listener->events.empty());
    EXPECT_EQ(kit.root(), kit.sandbox);
}

// Built by hand because the container must be gone and the setting on before the storage is
// created, whereas a Kit creates its storage first. The root is checked both after creation and
// after activation, as either could try to move it.
TEST(MPMainDocumentsStorage, SyncOnWithAnIdentityButNoContainerKeepsTheSandbox)
{
    FreshContainer container;
    testsupport::UbiquitySimulator cloud(container.path());
    cloud.signIn("user-a");
    cloud.removeContainer();
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPSyncDocumentsKey);
    writeFile(container.documents() + "/kept.pdf", "kept");
    auto storage = MPMainDocumentsStorage::create();
    EXPECT_EQ(storage->rootFolder()->path(), container.documents());
    storage->handleDidBecomeActive();
    spinUntil([&] { return storage->isBusy(); }, 2);
    ASSERT_TRUE(spinUntil([&] { return !storage->isBusy() && storage->currentMergingOperationType() == MPMergingOperationTypeNone; }));
    EXPECT_EQ(storage->rootFolder()->path(), container.documents());
    EXPECT_TRUE(storage->rootFolder()->childWithName("kept.pdf"));
    EXPECT_EQ(readFile(container.documents() + "/kept.pdf"), "kept");
}

TEST(MPMainDocumentsStorage, DisablingWithoutAContainerReturnsAtOnce)
{
    Kit kit;
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPSyncDocumentsKey);
    kit.cloud.removeContainer();
    // A second storage is needed, since the Kit's was made before the setting and the container
    // changed. Its own listener keeps the events apart.
    auto storage = MPMainDocumentsStorage::create();
    auto listener = std::make_shared<StorageListener>();
    storage->addDelegate(listener);
    storage->disableDocumentSync(true);
    ASSERT_TRUE(spinUntil([&] { return listener->events.size() == 2; }));
    // With no container there is nothing to merge, so no start is reported, yet the finish still
    // comes for whoever waits on it.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "off", "finish" }));
}

// Asking to delete local copies must not touch the sandbox when the root has already returned
// there: its files may be the only ones. The document uploaded earlier stays in the cloud.
TEST(MPMainDocumentsStorage, SwitchingOffAfterTheIdentityWentKeepsWhatWasSavedMeanwhile)
{
    Kit kit;
    ASSERT_TRUE(kit.save("a.pdf", "a"));
    kit.storage->enableDocumentSync();
    ASSERT_TRUE(kit.idle());
    kit.cloud.uploadNow();
    kit.cloud.signOut();
    kit.activate();
    ASSERT_EQ(kit.root(), kit.sandbox);
    ASSERT_TRUE(kit.save("meanwhile.pdf", "saved while signed out"));
    // Written straight to disk in a subfolder, so this file never passes through a save and must
    // survive all the same.
    writeFile(kit.sandbox + "/Unmerged/notes.txt", "never merged");
    for (bool keep : { false }) {
        kit.storage->disableDocumentSync(keep);
        ASSERT_TRUE(kit.idle());
    }
    EXPECT_EQ(readFile(kit.sandbox + "/meanwhile.pdf"), "saved while signed out");
    EXPECT_EQ(readFile(kit.sandbox + "/Unmerged/notes.txt"), "never merged");
    EXPECT_TRUE(kit.listed("meanwhile.pdf"));
    EXPECT_TRUE(exists(kit.cloud.cloud() + "/Documents/a.pdf"));
}

TEST(MPMainDocumentsStorage, TheApplicationsStateChangesReachTheStorage)
{
    Kit kit;
    kit.storage->enableDocumentSync();
    ASSERT_TRUE(kit.idle());
    kit.storage->observeApplicationState();
    auto application = platform::Application::sharedApplication();
    application->enterBackground();
    // Checked without a wait: the query and the observation have to stop before the background
    // notice returns. Starting them again takes time, so the last check waits.
    EXPECT_FALSE(kit.storage->isQueryRunning());
    EXPECT_FALSE(kit.storage->isObservingSharedLocation());
    application->enterForeground();
    application->becomeActive();
    ASSERT_TRUE(spinUntil([&] { return kit.storage->isQueryRunning() && kit.storage->isObservingSharedLocation(); }));
}

// The process-wide storage works on the container's folders as they are
// when it acts; one made for an earlier container (and told of the
// application's state by that test) must not act on the next one.
TEST(MPMainDocumentsStorage, TheDefaultStorageEndsWithItsContainer)
{
    // A weak pointer lets the earlier storage end. If it has ended, lock() gives null; a kept raw
    // address could match by chance if the new storage were placed there.
    std::weak_ptr<MPMainDocumentsStorage> earlier;
    {
        Kit kit;
        kit.storage->enableDocumentSync();
        ASSERT_TRUE(kit.idle());
        earlier = MPDocumentsStorage::defaultMainDocumentsStorage();
    }
    FreshContainer next;
    // Asked for only after the first container is gone and the next one exists, so the root must
    // lie in the new sandbox.
    auto current = MPDocumentsStorage::defaultMainDocumentsStorage();
    EXPECT_NE(current.get(), earlier.lock().get());
    EXPECT_EQ(current->rootFolder()->path(), MPRootMainDocumentsStorageFolder::sandboxURL());
}

TEST(MPMainDocumentsStorage, TheLegacyFolderMergesIntoTheSandbox)
{
    Kit kit;
    std::string legacy = kit.sandbox + "/.SynchronizedDocuments";
    // Three cases in one merge: Inbox gets a new name although this test makes none in the
    // sandbox, Report.pdf clashes with a current file, and Scans has no clash and keeps its name.
    writeFile(legacy + "/Inbox/handed.pdf", "handed");
    writeFile(legacy + "/Report.pdf", "legacy report");
    writeFile(legacy + "/Scans/p.jpg", "p");
    writeFile(kit.sandbox + "/Report.pdf", "current report");
    ASSERT_TRUE(kit.storage->needsMergeLegacyStorage());
    kit.storage->mergeLegacyStorage();
    EXPECT_FALSE(exists(legacy));
    EXPECT_EQ(readFile(kit.sandbox + "/Inbox_1/handed.pdf"), "handed");
    // On a clash the current file keeps its name and the legacy one takes the suffix, so neither
    // is overwritten.
    EXPECT_EQ(readFile(kit.sandbox + "/Report.pdf"), "current report");
    EXPECT_EQ(readFile(kit.sandbox + "/Report_1.pdf"), "legacy report");
    EXPECT_EQ(readFile(kit.sandbox + "/Scans/p.jpg"), "p");
}

} // namespace main_storage_test
