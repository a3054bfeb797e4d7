// A Google Drive account end to end in the window, at phone and tablet
// size, against the Drive simulator on loopback and the real web engine on
// the tests' private X server: the files screen's add-account row, the
// picker's Google Drive entry, the service's sign-in page (user and
// password typed by script, approved), the account's row, the top of the
// Drive listed, searched from the list's search bar (the service finds a
// file in a folder), a document opened and shown, opened again unchanged
// (not fetched again) and changed (fetched again), three saved documents
// shared to the account (one with a name already there: the Drive keeps
// both), the bytes arriving as they were, and the account signed out from
// the settings' accounts list. Reference pictures of what the user sees on
// the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountDeletionTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleAuth2ViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/CloudWindowTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "supplies/MPNotificationBannerController.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/google/DriveSimulator.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDefaultStyleTableViewCell.h"
#include "ui/MPSearchBar.h"
#include "ui/MPSearchDisplayController.h"

namespace drive_window_test {

using cloud_window_testing::idiomName;
using cloud_window_testing::presented;
using cloud_window_testing::Stage;
using platform::IndexPath;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using testsupport::cloud::DriveSimulator;

constexpr double kDeadline = 60;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> sortedNames(const MPStorageItems& items)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item->name());
    std::sort(names.begin(), names.end());
    return names;
}

// The Drive account of a user with an everyday address: the accounts
// list's row shows it whole, also on the phone.
testsupport::cloud::CloudServiceSimulator::Options driveOptions()
{
    auto options = DriveSimulator::defaultOptions();
    options.user = "reader@example.com";
    options.accountId = options.user;
    return options;
}

class DriveWindow : public platform::testing::WebKitEngineSuite<::testing::TestWithParam<UserInterfaceIdiom>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        std::filesystem::create_directories(m_container.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        platform::URLCredentialStorage::shared().reset();
        platform::URLCredentialStorage::shared().setAcceptedCertificate(simulator.core().options().address,
            cloud_window_testing::derOf(simulator.core().certificatePEM()));
        m_keys = testsupport::cloud::pointSettingsAt("Google", simulator.core());
        // The provider made anew for this size, on this simulator's settings.
        forgetProvider();
        MPGoogleDocsCloudStorage::registerAtStartup();

        // A user who has seen the files screen's first-visit hint before.
        platform::UserDefaults::standardUserDefaults()->setBool(true, MPNotificationBannerController::defaultsKey("shown", 1));
        platform::testing::PDFTestPage page;
        page.rects.push_back({ 100, 100, 200, 300, 0.2, 0.4, 0.8 });
        m_pdf = platform::testing::pdfTestFileContents({ page });
        // Fixed dates, so the pictures stay the same.
        const std::string projects = simulator.addFolder("Projects");
        simulator.setModifiedTime(projects, "2026-12-14T10:00:00.000Z");
        simulator.setModifiedTime(simulator.addFile("plan.pdf", "application/pdf", m_pdf, projects), "2026-12-14T10:00:00.000Z");
        m_reportId = simulator.addFile("report.pdf", "application/pdf", m_pdf);
        simulator.setModifiedTime(m_reportId, "2026-12-15T10:00:00.000Z");
    }
    void TearDown() override
    {
        forgetProvider();
        testsupport::cloud::clearSettings(m_keys);
        platform::URLCredentialStorage::shared().reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    static void forgetProvider()
    {
        MPAccountProvidersRegistry::unregisterAccountIdentifier(MPGoogleDocsCloudStorage::kClassIdentifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // The Google sign-in screen on the window, its service page loaded.
    static std::shared_ptr<MPGoogleAuth2ViewController> shownSignIn(Stage& stage)
    {
        auto screen = presented<MPGoogleAuth2ViewController>(stage.window->rootViewController());
        if (!screen || !screen->isViewLoaded() || !screen->view()->window() || !screen->isWebViewLoaded())
            return nullptr;
        if (screen->webView()->stringByEvaluatingJavaScript("document.readyState") != "complete"
            || screen->webView()->stringByEvaluatingJavaScript("document.getElementById('approve') ? 'yes' : ''").empty())
            return nullptr;
        return screen;
    }
    // The stored file's bytes fetched (after the 303 of its download address).
    std::size_t contentRequests() { return simulator.core().requestCount("/content/" + m_reportId); }
    std::size_t recordRequests() { return simulator.core().requestCount("/drive/v3/files/" + m_reportId); }

    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    DriveSimulator simulator { driveOptions() };
    std::vector<std::string> m_keys;
    std::string m_pdf;
    std::string m_reportId;
};

TEST_P(DriveWindow, AnAccountIsSignedInBrowsedSearchedOpenedSharedToAndSignedOut)
{
    const UserInterfaceIdiom idiom = GetParam();
    cloud_window_testing::FilesScreen filesScreen(idiom);
    Stage stage(idiom, filesScreen.root);
    filesScreen.shown();
    auto files = filesScreen.files;
    auto split = filesScreen.split;
    auto* filesNavigation = files->navigationController();
    ASSERT_TRUE(filesNavigation);
    const auto top = [&] { return filesNavigation->topViewController(); };
    auto cloud = std::dynamic_pointer_cast<MPCloudStoragesTableViewSection>(files->sections().at(2));
    ASSERT_TRUE(cloud);

    // The add-account row, the picker's Google Drive entry.
    ASSERT_EQ(files->tableView()->numberOfRowsInSection(2), 1);
    ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
    auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(filesNavigation->viewControllers().back());
    ASSERT_TRUE(picker);
    const auto providers = picker->configurableAccountProvidersOfType(MPAccountProvider::kProviderTypeDownload);
    const auto at = std::find_if(providers.begin(), providers.end(), [](const auto& provider) { return std::dynamic_pointer_cast<MPGoogleDocsCloudStorage>(provider) != nullptr; });
    ASSERT_NE(at, providers.end()) << "the picker offers Google Drive";
    auto storage = std::dynamic_pointer_cast<MPGoogleDocsCloudStorage>(*at);
    ASSERT_TRUE(stage.tapRow(*picker->tableView(), static_cast<int>(at - providers.begin())));

    // The service's page in the real engine; the user signs in.
    std::shared_ptr<MPGoogleAuth2ViewController> screen;
    ASSERT_TRUE(spinUntil([&] { return (screen = shownSignIn(stage)) != nullptr; }, kDeadline))
        << "started " << storage->configurationStarted() << ", alert " << (storage->alertController() ? storage->alertController()->title() : "");
    stage.settle();
    EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScript("document.title"), "Sign in");
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "drive-window-sign-in-" + idiomName(idiom) + ".png");
    // The bar's Cancel: the application's grey text button, enabled.
    auto cancel = std::dynamic_pointer_cast<MPBarItemButton>(cloud_storage_testing::buttonTitled(stage.window, "Cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->titleColorType(), 1u);
    EXPECT_TRUE(cancel->isEnabled());
    const auto& options = simulator.core().options();
    (void)screen->webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + options.user + "';"
        + "document.getElementById('password').value = '" + options.password + "';" + "document.getElementById('approve').click(); 'sent'");
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured() && !storage->configurationStarted(); }, kDeadline));
    stage.settle();
    EXPECT_FALSE(screen->view()->window()) << "the sign-in screen went";
    EXPECT_FALSE(storage->alertController());
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(MPGoogleDocsCloudStorage::kEmailAddressKey), std::optional<std::string>(options.user));

    // The account's row; its folder listed.
    ASSERT_TRUE(spinUntil([&] { return files->tableView()->numberOfRowsInSection(2) == 2; }, kDeadline));
    ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
    auto browser = dynamic_cast<MPCloudDocumentsStorageController*>(top());
    ASSERT_TRUE(browser);
    auto list = std::dynamic_pointer_cast<MPCloudDocumentTableViewController>(browser->contentController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return list->items().size() == 2 && !list->isLoading(); }, kDeadline));
    stage.settle();
    EXPECT_EQ(sortedNames(list->items()), (std::vector<std::string> { "Projects", "report.pdf" }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "drive-window-folder-" + idiomName(idiom) + ".png");

    // Searched from the list's search bar: the service finds the file in
    // the subfolder, and the results list shows it.
    const std::size_t searches = simulator.listQueries().size();
    ASSERT_TRUE(list->searchFunctionalityEnabled());
    auto table = list->tableView();
    auto bar = list->searchBar();
    ASSERT_TRUE(stage.pullDown(*table, bar->frame().size.height + 4)) << "the search bar pulled into view";
    ASSERT_TRUE(stage.tap(*bar->searchTextField())) << "the search bar on screen";
    stage.window->typeText("plan");
    stage.window->pressReturn();
    auto display = list->searchController();
    ASSERT_TRUE(spinUntil([&] { return list->searchedDocuments() && list->searchedDocuments()->size() == 1 && display->tableView()->numberOfRowsInSection(0) == 1; },
        kDeadline));
    stage.settle();
    EXPECT_EQ((*list->searchedDocuments())[0]->name(), "plan.pdf") << "found below Projects, shown in the folder searched";
    ASSERT_GT(simulator.listQueries().size(), searches);
    EXPECT_EQ(simulator.listQueries().back(), "name contains 'plan' and trashed = false") << "the whole Drive searched";
    EXPECT_TRUE(display->tableView()->window()) << "the results are on screen";
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "drive-window-search-" + idiomName(idiom) + ".png");
    ASSERT_TRUE(stage.tap(*bar->cancelButton()));
    EXPECT_FALSE(list->searchedDocuments());
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);

    // Opened: the document fetched and shown (the phone's task over the
    // list, the tablet's split screen on its right).
    const auto rowNamed = [&](const std::string& name) {
        for (std::size_t i = 0; i < list->items().size(); ++i)
            if (list->items()[i]->name() == name)
                return static_cast<int>(i);
        return -1;
    };
    const int reportRow = rowNamed("report.pdf");
    ASSERT_GE(reportRow, 0);
    auto report = std::dynamic_pointer_cast<MPCloudStorageFile>(list->items()[static_cast<std::size_t>(reportRow)]);
    ASSERT_TRUE(report);
    ASSERT_TRUE(stage.tapRow(*table, reportRow));
    auto task = cloud->taskControllerForCloudStorage(storage);
    ASSERT_TRUE(task);
    const auto shown = [&] { return split ? split->browserController() : task->browserController(); };
    ASSERT_TRUE(spinUntil([&] { return report->downloadedFilePath().has_value() && shown() != nullptr; }, kDeadline));
    EXPECT_EQ(shown()->documentItem(), report);
    stage.settle();
    EXPECT_EQ(readFile(*report->downloadedFilePath()), m_pdf) << "the service's bytes";
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "drive-window-document-" + idiomName(idiom) + ".png");
    EXPECT_EQ(contentRequests(), 1u);

    // Opened again unchanged: its record asked for, the bytes not fetched
    // again; changed at the service: fetched again.
    const std::size_t records = recordRequests();
    report->prepareForPresentation();
    ASSERT_TRUE(spinUntil([&] { return recordRequests() > records
                                       && !storage->currentlyUpdatingItem() && !storage->currentlyDownloadedItem(); },
        kDeadline));
    EXPECT_EQ(contentRequests(), 1u) << "unchanged: not fetched again";
    simulator.setModifiedTime(m_reportId, "2026-12-16T09:00:00.000Z");
    report->prepareForPresentation();
    ASSERT_TRUE(spinUntil([&] { return contentRequests() == 2 && !storage->currentlyDownloadedItem() && !storage->currentlyUpdatingItem(); }, kDeadline));
    EXPECT_EQ(readFile(*report->downloadedFilePath()), m_pdf);
    cloud->removeTaskControllers();
    stage.settle();

    // Three saved documents shared to the account: they land at the top of
    // the Drive; "report.pdf" is there already, and the Drive keeps both.
    const std::string documents = platform::Container::documentsDirectory();
    const char* const names[] = { "report.pdf", "notes.pdf", "minutes.pdf" };
    std::map<std::string, std::string> sent;
    for (const char* name : names) {
        sent[name] = std::string("%PDF-1.4 local ") + name + "\n\x01\xff binary tail";
        std::ofstream(documents + "/" + name, std::ios::binary) << sent[name];
    }
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    MPStorageItems shared;
    for (const char* name : names)
        shared.push_back(local->childWithName(name));
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    issuer->root = stage.navigation;
    storage->uploadDocumentItems(shared, issuer);
    ASSERT_TRUE(spinUntil([&] { return simulator.uploads().size() == 3 && !storage->currentlyUploadedItem(); }, kDeadline));
    EXPECT_FALSE(storage->alertController()) << "no failure";
    const auto uploads = simulator.uploads();
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].name, names[i]);
        EXPECT_EQ(uploads[i].parent, "root") << "at the top of the Drive";
        EXPECT_EQ(uploads[i].content, sent[names[i]]) << names[i] << ": byte for byte";
    }
    EXPECT_EQ(simulator.entry(m_reportId)->content, m_pdf) << "the file of that name stays as it was";
    stage.settle();

    // Settings, Accounts: the account's row with the user's name; signed
    // out.
    auto accountsList = cloud_storage_testing::showAccountsList(stage, *filesNavigation);
    ASSERT_TRUE(accountsList);
    ASSERT_EQ(accountsList->tableView()->numberOfRowsInSection(0), 1);
    const int row = cloud_storage_testing::accountRowWithDetails(*accountsList, simulator.core().options().user);
    ASSERT_EQ(row, 0) << "the account's row";
    {
        // The address shown whole: its label is as wide as its text.
        auto cell = std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(accountsList->tableView()->cellForRow(platform::IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        const auto& label = *cell->detailLabel();
        EXPECT_GE(label.bounds().size.width + 0.5, platform::TextLayout::measure(label.text(), label.font(), 0, 1).width);
    }
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "drive-window-accounts-" + idiomName(idiom) + ".png");
    ASSERT_NO_FATAL_FAILURE(cloud_storage_testing::deleteAccountInSettings(stage, *accountsList, row));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->stringForKey(MPGoogleDocsCloudStorage::kEmailAddressKey)) << "the address is gone";
    EXPECT_EQ(cloud_storage_testing::accountRowWithDetails(*accountsList, simulator.core().options().user), -1) << "the row went";
}

INSTANTIATE_TEST_SUITE_P(Idioms, DriveWindow, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const ::testing::TestParamInfo<UserInterfaceIdiom>& info) { return idiomName(info.param); });

} // namespace drive_window_test
