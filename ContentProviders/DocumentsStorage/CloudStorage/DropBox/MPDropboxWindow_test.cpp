// A Dropbox account end to end in the window, at phone and tablet size,
// against the Dropbox simulator on loopback and the real web engine on the
// tests' private X server: the files screen's add-account row, the
// picker's Dropbox entry, the library's sign-in page (user and password
// typed by script, approved; a reference picture of the page), the
// account's row, its folder listed (a reference picture), searched, a
// document opened, refreshed unchanged and changed, three saved documents
// shared to the account, and the account signed out from the settings'
// accounts list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountDeletionTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/CloudWindowTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/dropbox/DropboxTestEnvironment.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace dropbox_window_test {

using platform::IndexPath;
using platform::localized;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using testsupport::cloud::DropboxSimulator;
using testsupport::cloud::DropboxTestEnvironment;

// The order matters: the tablet pass begins by undoing what the phone pass left on the simulator.
constexpr UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };
// The limit for a single wait, not for the whole test. Each wait stands in an assertion, so one
// that runs out ends the test.
constexpr double kDeadline = 60;

using cloud_window_testing::Stage;
using cloud_window_testing::derOf;
using cloud_window_testing::idiomName;
using cloud_window_testing::presented;

// The fixture prepares the simulator's files, the accepted certificate and the Dropbox provider's
// registration, then takes the process-wide parts down again. The simulator lives as long as the
// fixture, so both window sizes work against the same account.
class DropboxWindow : public platform::testing::WebKitEngineSuite<> {
protected:
    void SetUp() override
    {
        // A fatal failure in the base class only leaves the base's own SetUp; the wrapper makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string("9.3"));
        platform::URLCredentialStorage::shared().reset();
        // The simulator answers with its own certificate, which is accepted for its address alone.
        // It is supplied as PEM and derOf turns it into the form the storage takes. The reset
        // before it drops whatever an earlier test stored.
        platform::URLCredentialStorage::shared().setAcceptedCertificate(environment->simulator().service().options().address,
            derOf(environment->simulator().service().certificatePEM()));
        platform::testing::PDFTestPage page;
        page.rects.push_back({ 100, 100, 200, 300, 0.2, 0.4, 0.8 });
        m_pdf = platform::testing::pdfTestFileContents({ page });
        // Fixed dates, so the pictures stay the same.
        environment->simulator().addFile("/report.pdf", m_pdf, 1797328800);
        // 1797328800 - 1797242400 = 86400 seconds, so the plan is exactly one day older than the
        // report.
        environment->simulator().addFile("/Projects/plan.pdf", m_pdf, 1797242400);
        // The provider's state is cleared before it registers, so the test starts with no account
        // signed in.
        MPDropboxCloudStorage::resetForTesting();
        MPDropboxCloudStorage::registerAtStartup();
    }
    void TearDown() override
    {
        // The same scheme is built from the simulator's application key, and registering it with
        // an empty handler drops the one left from the sign-in.
        const std::string scheme = std::string("db-") + DropboxSimulator::kAppKey;
        MPMainViewController::registerCloudCallbackScheme(scheme, {});
        // Unregistering is followed by an update of the registry, so that its list of accounts no
        // longer holds the provider when the provider's own state is reset.
        MPAccountProvidersRegistry::unregisterAccountIdentifier(MPDropboxCloudStorage::kClassIdentifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
        MPDropboxCloudStorage::resetForTesting();
        platform::URLCredentialStorage::shared().reset();
        platform::Device::currentDevice()->setSystemVersionForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }

    // Made with the fixture and so before SetUp runs, which already reads the simulator's address
    // and certificate.
    std::unique_ptr<DropboxTestEnvironment> environment = std::make_unique<DropboxTestEnvironment>();
    // Kept so that the tablet pass can put the very same report back.
    std::string m_pdf;
};

// One test walks through the whole life of an account, and each step needs the state the one
// before it left. Both sizes run in the same loop, so the second pass has to restore the files and
// the provider first.
TEST_F(DropboxWindow, AnAccountIsSignedInBrowsedSharedToAndSignedOut)
{
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        if (idiom == UserInterfaceIdiom::Pad) {
            // The account as it was for the second size, the provider made anew.
            for (const char* path : { "/report (1).pdf", "/notes.pdf", "/minutes.pdf" })
                environment->simulator().remove(path);
            // The phone pass replaced this file with changed contents and a later date. The first
            // contents and date are put back so that the listing and its pictures match again.
            environment->simulator().addFile("/report.pdf", m_pdf, 1797328800);
            MPAccountProvidersRegistry::unregisterAccountIdentifier(MPDropboxCloudStorage::kClassIdentifier);
            MPAccountProvidersRegistry::updateRegisteredAccounts();
            MPDropboxCloudStorage::resetForTesting();
            MPDropboxCloudStorage::registerAtStartup();
        }
        // The files screen comes first because the stage is built around its root controller; it
        // is told that it is shown only once the stage exists.
        cloud_window_testing::FilesScreen filesScreen(idiom);
        Stage stage(idiom, filesScreen.root);
        filesScreen.shown();
        auto files = filesScreen.files;
        auto split = filesScreen.split;
        auto* filesNavigation = files->navigationController();
        ASSERT_TRUE(filesNavigation);
        // Looked up anew at each call, since the top controller changes as rows are tapped.
        const auto top = [&] { return filesNavigation->topViewController(); };

        // The add-account row, the picker's Dropbox entry.
        ASSERT_EQ(files->tableView()->numberOfRowsInSection(2), 1);
        // With no account yet, the section's single row is the one that adds an account.
        ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
        auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(filesNavigation->viewControllers().back());
        ASSERT_TRUE(picker);
        const auto providers = picker->configurableAccountProvidersOfType(MPAccountProvider::kProviderTypeDownload);
        // The entry is found by its type, so the test does not depend on where Dropbox stands
        // among the providers. Its distance from the start is then the row to tap.
        const auto at = std::find_if(providers.begin(), providers.end(), [](const auto& provider) { return std::dynamic_pointer_cast<MPDropboxCloudStorage>(provider) != nullptr; });
        ASSERT_NE(at, providers.end());
        // This same object is watched through sign-in, search, upload and sign-out.
        auto storage = std::dynamic_pointer_cast<MPDropboxCloudStorage>(*at);
        ASSERT_TRUE(stage.tapRow(*picker->tableView(), static_cast<int>(at - providers.begin())));

        // The sign-in page in the real engine.
        std::shared_ptr<MPDropboxConnectController> screen;
        // The condition also assigns the screen, so the last one found is at hand for the failure
        // message and for the steps that follow. A screen alone is not enough: its first page has
        // to have loaded.
        ASSERT_TRUE(spinUntil([&] { return (screen = presented<MPDropboxConnectController>(stage.window->rootViewController())) && screen->hasLoadedPage(); }, kDeadline))
            << "started " << storage->configurationStarted() << ", screen " << (screen != nullptr) << ", alert " << (screen && screen->loadFailureAlert() ? screen->loadFailureAlert()->title() : "")
            << ", storage alert " << (storage->alertController() ? storage->alertController()->title() : "");
        stage.settle();
        ASSERT_FALSE(screen->loadFailureAlert());
        EXPECT_FALSE(screen->activityIndicator()->superview()) << "the spinner went with the page";
        // Read through the engine's script, which shows that the page itself arrived and not only
        // the callback.
        EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScript("document.title"), "Sign in");
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "dropbox-window-sign-in-" + idiomName(idiom) + ".png");
        // The user and password are the simulator's own, so the sign-in is accepted. The script
        // clicks the approve button itself and ends in a plain string, which gives the evaluation
        // a simple result.
        const auto& options = environment->simulator().service().options();
        (void)screen->webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + options.user + "';"
            + "document.getElementById('password').value = '" + options.password + "';" + "document.getElementById('approve').click(); 'sent'");
        // Both conditions are needed: the account is set up, and the configuration that presents
        // the screen has ended. Only then is the screen expected to be out of the window.
        ASSERT_TRUE(spinUntil([&] { return storage->isConfigured() && !storage->configurationStarted(); }, kDeadline));
        stage.settle();
        EXPECT_FALSE(screen->view()->window()) << "the sign-in screen went";

        // The account's row; its folder listed.
        ASSERT_TRUE(spinUntil([&] { return files->tableView()->numberOfRowsInSection(2) == 2; }, kDeadline));
        // The account now takes row 0, where the add-account row was before, so the same tap opens
        // the account's folder.
        ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
        auto browser = dynamic_cast<MPCloudDocumentsStorageController*>(top());
        ASSERT_TRUE(browser);
        auto list = std::dynamic_pointer_cast<MPCloudDocumentTableViewController>(browser->contentController());
        ASSERT_TRUE(list);
        // Two items are the report and the Projects folder; the plan lies inside the folder and
        // does not count here.
        ASSERT_TRUE(spinUntil([&] { return list->items().size() == 2; }, kDeadline));
        stage.settle();
        std::vector<std::string> names;
        for (const auto& item : list->items())
            names.push_back(item->name());
        EXPECT_EQ(names, (std::vector<std::string> { "report.pdf", "Projects" })) << "newest first";
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "dropbox-window-folder-" + idiomName(idiom) + ".png");

        // Searched: the service finds the file in the subfolder.
        auto rootFolder = std::dynamic_pointer_cast<MPCloudStorageFolder>(storage->rootItem());
        // The search is started on the folder directly, not through a search field, and is over
        // when exactly one item has been found.
        rootFolder->searchItemsWithText("plan", true);
        ASSERT_TRUE(spinUntil([&] { return rootFolder->storageItemsFound().size() == 1; }, kDeadline));
        EXPECT_EQ(rootFolder->storageItemsFound()[0]->URL().path(), "/Projects/plan.pdf");

        // Opened: the document downloaded; opened again unchanged, not fetched again.
        ASSERT_TRUE(stage.tapRow(*list->tableView(), 0));
        // Taken from the row just tapped: the report is first in the list, as the names checked
        // above show.
        auto report = std::dynamic_pointer_cast<MPCloudStorageFile>(list->items()[0]);
        ASSERT_TRUE(spinUntil([&] { return report->downloadedFilePath().has_value() && report->isDownloaded(); }, kDeadline));
        // The number of file requests so far is the mark that the next two steps are measured
        // against.
        const std::size_t fetched = environment->simulator().requestedPaths("/files/").size();
        report->prepareForPresentation();
        // The count is compared only after the update has ended; compared earlier, it could miss a
        // request still to come.
        ASSERT_TRUE(spinUntil([&] { return !report->isUpdating(); }, kDeadline));
        EXPECT_EQ(environment->simulator().requestedPaths("/files/").size(), fetched);
        // The new date is 1797415200, which is 86400 seconds or one day after the old one, so the
        // document counts as changed.
        environment->simulator().addFile("/report.pdf", "%PDF-1.4 changed", 1797415200);
        report->prepareForPresentation();
        // Waits for exactly one request more than the mark: the changed document is fetched again,
        // and only once.
        ASSERT_TRUE(spinUntil([&] { return environment->simulator().requestedPaths("/files/").size() == fetched + 1; }, kDeadline));
        stage.settle();

        // Three saved documents shared to the account: free names where they clash.
        const std::string documents = platform::Container::documentsDirectory();
        MPStorageItems shared;
        auto local = [&] {
            for (const char* name : { "report.pdf", "notes.pdf", "minutes.pdf" }) {
                // The stream is a temporary and closes at the end of the statement, so each file
                // is complete on disk before the folder over the directory is created.
                std::ofstream(documents + "/" + name) << "%PDF-1.4 local " << name;
            }
            return MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        }();
        for (const char* name : { "report.pdf", "notes.pdf", "minutes.pdf" })
            shared.push_back(local->childWithName(name));
        auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
        // The issuer is given the stage's navigation as its root, so the upload has a controller
        // of this window to work from.
        issuer->root = stage.navigation;
        storage->uploadDocumentItems(shared, issuer);
        // The last of the three documents must be there and no item may still be uploading, so the
        // checks below see the finished batch.
        ASSERT_TRUE(spinUntil([&] { return environment->simulator().exists("/minutes.pdf") && !storage->currentlyUploadedItem(); }, kDeadline));
        // The account already holds a report.pdf, so the shared one goes up as "report (1).pdf",
        // while notes.pdf meets no clash and keeps its name.
        EXPECT_EQ(environment->simulator().contents("/report (1).pdf"), "%PDF-1.4 local report.pdf");
        EXPECT_EQ(environment->simulator().contents("/notes.pdf"), "%PDF-1.4 local notes.pdf");
        EXPECT_FALSE(storage->alertController()) << "no failure";
        stage.settle();

        // Settings, Accounts: the account's row, then signed out.
        auto accountsList = cloud_storage_testing::showAccountsList(stage, *filesNavigation);
        ASSERT_TRUE(accountsList);
        auto accountsTable = accountsList->tableView();
        ASSERT_EQ(accountsTable->numberOfRowsInSection(0), 1);
        // The row is looked up by the account's display name and must be row 0, the one deleted
        // below.
        ASSERT_EQ(cloud_storage_testing::accountRowWithDetails(*accountsList, DropboxSimulator::kDisplayName), 0);
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "dropbox-window-accounts-" + idiomName(idiom) + ".png");
        // The helper makes assertions of its own; the wrapper ends the test here if one fails,
        // before the signed-out state is checked.
        ASSERT_NO_FATAL_FAILURE(cloud_storage_testing::deleteAccountInSettings(stage, *accountsList, 0));
        // Signing out has to show in three places: the provider, the saved user id and the shared
        // session.
        EXPECT_FALSE(storage->isConfigured());
        EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->stringForKey(MPDropboxCloudStorage::kSharedAccountUserIdKey));
        EXPECT_FALSE(platform::dropbox::DropboxSession::sharedSession()->isLinked()) << "the tokens are gone";
        // The saved information is expected to hold one account in each pass, although the
        // sign-out has removed the link.
        EXPECT_EQ(MPDropboxCloudStorage::savedAccountInfos().count(), 1u) << "the account's information stays";
    }
}

} // namespace dropbox_window_test
