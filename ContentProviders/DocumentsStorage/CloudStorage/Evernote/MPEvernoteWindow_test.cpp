// An Evernote account end to end in the window, at phone and tablet size,
// against the Evernote simulator on loopback and the real web engine on the
// tests' private X server: the files screen's add-account row, the
// picker's Evernote entry, the loading screen while the service prepares
// the sign-in, the service's page (user and password typed by script,
// approved), the account's row, its notebooks, a notebook's notes (pulled
// to refresh, searched by title at the service), a note's page with its
// text and picture drawn and its attachment listed and opened, the note
// opened again unchanged (not fetched) and changed (its new text shown),
// three saved documents shared as one note (checked at the service byte
// for byte, with its ENML), and the account signed out from the settings'
// accounts list. Reference pictures of each screen. Also a sign-in the
// service cannot start: its alert, taken away by its OK, with the screens'
// transitions animated as in the application.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountDeletionTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/CloudWindowTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPENLoadingViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteContentViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavouriteAccountsViewController.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteSession.h"
#include "platform/cloud/evernote/EvernoteSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"
#include "ui/MPActionController.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPDefaultStyleTableViewCell.h"
#include "ui/MPSearchBar.h"
#include "ui/MPSearchDisplayController.h"

namespace evernote_window_test {

namespace evernote = platform::cloud::evernote;
using platform::IndexPath;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using testsupport::EvernoteSimulator;

// The limit for a single wait, not a pause: spinUntil returns as soon as its condition holds.
constexpr double kDeadline = 60;

using cloud_window_testing::derOf;
using cloud_window_testing::idiomName;
using cloud_window_testing::presented;
using cloud_window_testing::Stage;

// A picture of our own as PNG bytes: a sky over a sea with a sail.
std::string harbourPicture()
{
    // The size matters to the test, which later reads 160x100 from the image in the note's page.
    // No renderer or no image gives an empty string, and SetUp stops on that.
    auto renderer = platform::ImageRenderer::create({ 160, 100 }, 1, true);
    if (!renderer)
        return {};
    auto& context = renderer->context();
    context.setFillColor(platform::Color::fromRGB255(135, 190, 235));
    context.fillRect({ 0, 0, 160, 60 });
    context.setFillColor(platform::Color::fromRGB255(20, 70, 140));
    context.fillRect({ 0, 60, 160, 40 });
    context.setFillColor(platform::Color::fromRGB255(230, 80, 40));
    // The sail spans 70 to 90 across and 20 to 60 down, so its foot stands on the line where sky
    // and sea meet.
    context.fillRect({ 70, 20, 20, 40 });
    auto image = renderer->takeImage();
    auto png = image ? image->pngData() : platform::Data();
    return std::string(png.begin(), png.end());
}

// One page with a single filled rectangle. The colour makes the documents differ in their bytes,
// so the note's plan (0.2, 0.4, 0.8) and the shared minutes (0.8, 0.2, 0.2) cannot pass for each
// other in the byte comparisons.
std::string pdfDocument(double red, double green, double blue)
{
    platform::testing::PDFTestPage page;
    page.rects.push_back({ 100, 100, 200, 300, red, green, blue });
    return platform::testing::pdfTestFileContents({ page });
}

// A note's ENML: the text, then each resource by its body hash.
std::string noteENML(const std::string& text, const std::vector<EvernoteSimulator::Resource>& resources)
{
    // The text is put into the markup as it stands, so it must already be valid XML: an ampersand
    // would have to come escaped.
    std::string enml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE en-note SYSTEM \"http://xml.example.com/pub/enml2.dtd\">\n"
                       "<en-note><div>";
    enml += text;
    enml += "</div>";
    for (const auto& resource : resources) {
        enml += "<div><en-media type=\"";
        enml += resource.mime;
        enml += "\" hash=\"";
        // ENML names a resource by the MD5 of its bytes, not by its guid or file name. The same
        // bytes must therefore be in the note's resources, or the tag refers to nothing.
        enml += EvernoteSimulator::md5Hex(resource.bytes);
        enml += "\"/></div>";
    }
    enml += "</en-note>";
    return enml;
}

// Keeps the order of the list, so a comparison also checks the sorting; a caller that does not
// care about order sorts the result.
std::vector<std::string> namesOf(const MPStorageItems& items)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item->name());
    return names;
}

// The parameter is the idiom, so each test runs once as a phone and once as a tablet, with a fresh
// simulator, keychain and container every time.
class EvernoteWindow : public platform::testing::WebKitEngineSuite<::testing::TestWithParam<UserInterfaceIdiom>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // Signed-in accounts are kept in a file of the temporary container. CloudSecrets holds
        // just a pointer to the store, which TearDown takes back while the store still exists.
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        // Comes before its certificate and settings are asked for. A failed start ends the test
        // here, before a sign-in could wait in vain.
        ASSERT_TRUE(sim.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
        platform::URLCredentialStorage::shared().reset();
        platform::URLCredentialStorage::shared().setAcceptedCertificate("127.0.0.1", derOf(sim.certificatePEM()));
        sim.installSettings();
        // Makes the next use of the shared session start from the settings just installed.
        evernote::Session::resetSharedSessionForTesting();

        // The account: two notebooks; in one, a note with text, a picture
        // and a PDF attachment, and an older note of text only. Fixed
        // times, so the pictures stay the same.
        sim.addNotebook({ "nb-travel", "Travel" });
        sim.addNotebook({ "nb-recipes", "Recipes" });
        picture = harbourPicture();
        ASSERT_FALSE(picture.empty());
        plan = pdfDocument(0.2, 0.4, 0.8);
        harbour.guid = "note-harbour";
        harbour.notebookGuid = "nb-travel";
        harbour.title = "Harbour walk";
        // Larger by 86400000 than the packing note's value, and so the newer of the two: this puts
        // Harbour walk above Packing list in the notebook.
        harbour.updated = 1797328800000;
        // Two resources that the screens treat differently: the picture is drawn in the page, the
        // PDF is listed as an attachment.
        harbour.resources = { { "res-photo", "image/png", "harbour.png", picture }, { "res-plan", "application/pdf", "plan.pdf", plan } };
        harbour.content = noteENML("Boats in the harbour at dawn.", harbour.resources);
        sim.addNote(harbour);
        EvernoteSimulator::Note packing;
        packing.guid = "note-packing";
        packing.notebookGuid = "nb-travel";
        packing.title = "Packing list";
        packing.updated = 1797242400000;
        packing.content = noteENML("Boots, map, rain coat.", {});
        sim.addNote(packing);

        // Last in SetUp, so that the provider made by the registration finds the simulator's
        // settings, the test keychain and a fresh session.
        MPEvernoteCloudStorage::resetForTesting();
        MPEvernoteCloudStorage::registerAtStartup();
    }
    void TearDown() override
    {
        // An empty handler takes the place of the one for the callback scheme. With the provider
        // unregistered and the accounts updated, the next test can register its own.
        MPMainViewController::registerCloudCallbackScheme(evernote::callbackScheme(EvernoteSimulator::kConsumerKey), {});
        MPAccountProvidersRegistry::unregisterAccountIdentifier(MPEvernoteCloudStorage::kClassIdentifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
        // Reset after the provider has left the registry. The keychain pointer is cleared further
        // down, before m_keychain itself is destroyed.
        evernote::Session::resetSharedSessionForTesting();
        platform::URLCredentialStorage::shared().reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        sim.stop();
    }
    // The store requests of one operation the service received.
    std::vector<std::string> storeCalls(const std::string& operation) const
    {
        // A log line is the operation, a space and its arguments, so "getNote {...}" yields
        // "{...}". The space belongs to the prefix that is compared, which keeps an operation with
        // a longer name of the same beginning out of the list.
        std::vector<std::string> calls;
        for (const auto& line : sim.log())
            if (line.rfind(operation + " ", 0) == 0)
                calls.push_back(line.substr(operation.size() + 1));
        return calls;
    }
    // The fetches of a note's page: the note asked for with its resources' bytes.
    std::size_t pageFetches(const std::string& guid) const
    {
        // Both pieces must stand in the same request: a getNote that does not ask for the
        // resources' bytes is not a page fetch. The match is on the text of the logged arguments,
        // so their spelling, without spaces, matters.
        std::size_t count = 0;
        for (const auto& call : storeCalls("getNote"))
            if (call.find("\"guid\":\"" + guid + "\"") != std::string::npos && call.find("\"withResourcesData\":true") != std::string::npos)
                ++count;
        return count;
    }

    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    EvernoteSimulator sim;
    std::string picture;
    std::string plan;
    // Kept in the fixture because the test changes its text later and hands it to the simulator
    // again under the same guid.
    EvernoteSimulator::Note harbour;
};

TEST_P(EvernoteWindow, AnAccountIsSignedInBrowsedSharedToAndSignedOut)
{
    const UserInterfaceIdiom idiom = GetParam();
    // Phone and tablet are laid out differently, so each has its own set of reference pictures.
    const std::string suffix = "-" + idiomName(idiom) + ".png";
    cloud_window_testing::FilesScreen filesScreen(idiom);
    Stage stage(idiom, filesScreen.root);
    filesScreen.shown();
    auto files = filesScreen.files;
    // Null on the phone. Below, this pointer is what tells the two layouts apart.
    auto split = filesScreen.split;
    if (split) {
        // The tablet's first visit brings the how-to-print banner down over
        // the panes: closed, as a user would.
        ASSERT_TRUE(spinUntil([&] { return split->bannerController() && split->bannerController()->bannerViewController()->view()->window(); }, kDeadline));
        stage.settle();
        auto close = cloud_storage_testing::buttonTitled(split->bannerController()->bannerViewController()->view(), "Close");
        ASSERT_TRUE(close && stage.tap(*close));
        ASSERT_TRUE(spinUntil([&] { return !split->bannerController(); }, kDeadline));
        stage.settle();
    }
    auto* filesNavigation = files->navigationController();
    ASSERT_TRUE(filesNavigation);
    // Asked anew at each use, as the stack changes with every screen pushed or popped.
    const auto top = [&] { return filesNavigation->topViewController(); };
    // The cloud accounts are section 2 of the files screen, the same number that the row checks
    // and taps below pass.
    auto cloud = std::dynamic_pointer_cast<MPCloudStoragesTableViewSection>(files->sections().at(2));
    ASSERT_TRUE(cloud);

    // The add-account row, the picker's Evernote entry.
    ASSERT_EQ(files->tableView()->numberOfRowsInSection(2), 1);
    ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
    auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(filesNavigation->viewControllers().back());
    ASSERT_TRUE(picker);
    const auto providers = picker->configurableAccountProvidersOfType(MPAccountProvider::kProviderTypeDownload);
    // The place in this list is also the row in the picker's table: an entry at index 3 is tapped
    // as row 3.
    const auto at = std::find_if(providers.begin(), providers.end(), [](const auto& provider) { return std::dynamic_pointer_cast<MPEvernoteCloudStorage>(provider) != nullptr; });
    ASSERT_NE(at, providers.end());
    auto storage = std::dynamic_pointer_cast<MPEvernoteCloudStorage>(*at);
    ASSERT_FALSE(storage->isConfigured());
    stage.settle();
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-picker" + suffix);

    // The loading screen while the service prepares the sign-in (its
    // answer held back): the spinner turns, Cancel on the bar.
    sim.queueFault("oauth", { .status = 500, .errorCode = std::nullopt, .body = {}, .stall = true });
    // The held-back answer was queued above, before this tap, because the tap sends the request.
    ASSERT_TRUE(stage.tapRow(*picker->tableView(), static_cast<int>(at - providers.begin())));
    std::shared_ptr<MPENLoadingViewController> loading;
    // The condition also stores what it finds, so loading is set when the wait succeeds. Being in
    // a window is part of it, since a screen can be presented before it is on show.
    ASSERT_TRUE(spinUntil([&] { return (loading = presented<MPENLoadingViewController>(stage.window->rootViewController())) && loading->view()->window(); }, kDeadline))
        << "alert " << (storage->alertController() ? storage->alertController()->title() : "");
    stage.settle();
    ASSERT_TRUE(loading->activityIndicatorView());
    EXPECT_TRUE(loading->activityIndicatorView()->isAnimating());
    // isAnimating alone would also hold for a spinner that was started but belongs to no window.
    EXPECT_TRUE(loading->activityIndicatorView()->window()) << "the spinner is on screen";
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-loading" + suffix);

    // The service's page in the real engine once the service answered.
    ASSERT_TRUE(spinUntil([&] { return sim.log() == std::vector<std::string> { "POST /oauth" }; }, kDeadline)) << "the request held at the service";
    sim.releaseStalls();
    std::shared_ptr<MPEvernoteAuthViewController> page;
    // A loaded page is not enough: it has to be in the window and its form has to answer to a
    // script. On a time-out the message prints each of these states, to show which one was
    // missing.
    ASSERT_TRUE(spinUntil([&] {
        page = presented<MPEvernoteAuthViewController>(stage.window->rootViewController());
        return page && page->isWebViewLoaded() && page->view()->window()
            && page->webView()->stringByEvaluatingJavaScript("document.getElementById('approve') ? 'form' : ''") == "form";
    }, kDeadline)) << "alert " << (storage->alertController() ? storage->alertController()->title() : "") << ", page " << (page != nullptr)
                   << ", loaded " << (page && page->isWebViewLoaded()) << ", on screen " << (page && page->view()->window())
                   << ", loading on screen " << (loading->view()->window() != nullptr) << ", requests " << testing::PrintToString(sim.log());
    stage.settle();
    EXPECT_FALSE(loading->view()->window()) << "the loading screen went";
    // The test lets go of the screen here, so that it does not keep a dismissed screen alive for
    // the rest of the run.
    loading.reset();
    EXPECT_EQ(page->webView()->stringByEvaluatingJavaScript("document.title"), "Sign in to Evernote");
    EXPECT_FALSE(page->activityIndicatorView()->isAnimating()) << "the spinner stopped with the page";
    EXPECT_FALSE(page->internetConnectionAlert());
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-sign-in" + suffix);
    (void)page->webView()->stringByEvaluatingJavaScript(std::string("document.getElementById('username').value = '") + EvernoteSimulator::kUserName
        + "';document.getElementById('password').value = '" + EvernoteSimulator::kPassword + "';"
        + "document.getElementById('approve').click(); 'sent'");
    // Configured, and the configuration over as well: the screen is expected to be gone right
    // after this.
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured() && !storage->configurationStarted(); }, kDeadline));
    stage.settle();
    EXPECT_FALSE(page->view()->window()) << "the sign-in screen went";
    page.reset();
    EXPECT_FALSE(storage->alertController());
    EXPECT_EQ(storage->user()->userName, EvernoteSimulator::kUserName);
    EXPECT_EQ(platform::cloud::CloudSecrets::accounts("Evernote").size(), 1u) << "the access kept in the keychain";

    // The account's row; the notebooks.
    ASSERT_TRUE(spinUntil([&] { return files->tableView()->numberOfRowsInSection(2) == 2; }, kDeadline));
    ASSERT_TRUE(stage.tapRow(*files->tableView(), 0, 2));
    auto notebooksBrowser = dynamic_cast<MPCloudDocumentsStorageController*>(top());
    ASSERT_TRUE(notebooksBrowser);
    // The list is not on the navigation stack itself. It is the content of a cloud browser, which
    // is the screen that was pushed.
    auto notebooks = std::dynamic_pointer_cast<MPEvernoteTableViewController>(notebooksBrowser->contentController());
    ASSERT_TRUE(notebooks);
    // The right number of rows can be there while the storage is still busy, so the end of the
    // listing is waited for too.
    ASSERT_TRUE(spinUntil([&] { return notebooks->items().size() == 2 && !storage->currentlyDownloadedItem(); }, kDeadline));
    stage.settle();
    auto names = namesOf(notebooks->items());
    // The order of the notebooks is not checked here, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Recipes", "Travel" }));
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-notebooks" + suffix);

    // A notebook's notes, newest first; the note cells count the
    // attachments (the picture belongs to the page).
    const auto travelRow = [&] {
        const auto shown = namesOf(notebooks->items());
        return static_cast<int>(std::find(shown.begin(), shown.end(), "Travel") - shown.begin());
    }();
    ASSERT_TRUE(stage.tapRow(*notebooks->tableView(), travelRow));
    auto notesBrowser = dynamic_cast<MPCloudDocumentsStorageController*>(top());
    // A different object from the notebooks' browser shows that the tap really pushed a further
    // screen.
    ASSERT_TRUE(notesBrowser && notesBrowser != notebooksBrowser);
    auto notes = std::dynamic_pointer_cast<MPEvernoteTableViewController>(notesBrowser->contentController());
    ASSERT_TRUE(notes);
    ASSERT_TRUE(spinUntil([&] { return notes->items().size() == 2 && !storage->currentlyDownloadedItem(); }, kDeadline));
    stage.settle();
    EXPECT_EQ(namesOf(notes->items()), (std::vector<std::string> { "Harbour walk", "Packing list" }));
    // 99 marks a cell that is not there or is of another class, so that it fails the check and
    // does not pass for a note without attachments.
    const auto attachmentsShown = [&](int row) -> std::size_t {
        auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(notes->tableView()->cellForRow(IndexPath::forRow(row, 0)));
        return cell ? cell->numberOfAttachments() : 99;
    };
    // The note has two resources and shows 1: the PDF counts, the picture does not.
    EXPECT_EQ(attachmentsShown(0), 1u);
    EXPECT_EQ(attachmentsShown(1), 0u);
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-notes" + suffix);

    // Pulled to refresh: a note made at the service meanwhile shows up.
    EvernoteSimulator::Note ferry;
    ferry.guid = "note-ferry";
    ferry.notebookGuid = "nb-travel";
    ferry.title = "Ferry times";
    // The largest value of the three notes, so after the refresh Ferry times has to come first and
    // push the others down by one row.
    ferry.updated = 1797415200000;
    ferry.content = noteENML("First ferry at seven.", {});
    sim.addNote(ferry);
    ASSERT_TRUE(notes->pullToRefreshFunctionalityEnabled());
    // Pulled 10 points further than the header is high, so that the header is fully out when the
    // finger lets go.
    ASSERT_TRUE(stage.pullDown(*notes->tableView(), notes->pullHeaderView()->frame().size.height + 10)) << "the list follows the finger";
    // Waits for the third note and for the loading to end, so that the picture and the next pull
    // start from a list at rest.
    ASSERT_TRUE(spinUntil([&] { return notes->items().size() == 3 && !notes->isLoading(); }, kDeadline));
    stage.settle();
    EXPECT_EQ(namesOf(notes->items()), (std::vector<std::string> { "Ferry times", "Harbour walk", "Packing list" }));

    // Searched by title at the service: the search bar pulled into view,
    // part of a title typed in another case.
    const std::size_t searches = storeCalls("findNotes").size();
    ASSERT_TRUE(notes->searchFunctionalityEnabled());
    auto bar = notes->searchBar();
    ASSERT_TRUE(stage.pullDown(*notes->tableView(), bar->frame().size.height + 4)) << "the search bar pulled into view";
    ASSERT_TRUE(stage.tap(*bar->searchTextField())) << "the search bar on screen";
    stage.window->typeText("HARB");
    auto display = notes->searchController();
    // The results are an optional value, looked at before the row count; once this wait has passed
    // they can be read on the next lines.
    ASSERT_TRUE(spinUntil([&] { return notes->searchedDocuments() && display->tableView()->numberOfRowsInSection(0) == 1; }, kDeadline));
    stage.settle();
    EXPECT_EQ(namesOf(*notes->searchedDocuments()), std::vector<std::string> { "Harbour walk" });
    const auto asked = storeCalls("findNotes");
    ASSERT_GT(asked.size(), searches) << "the service searched";
    // The last request carries the complete word as typed, in capitals. That it finds Harbour walk
    // shows the service matching without regard to case, and the notebook's guid keeps the search
    // inside Travel.
    EXPECT_NE(asked.back().find("\"words\":\"intitle:*HARB*\""), std::string::npos) << asked.back();
    EXPECT_NE(asked.back().find("\"notebookGuid\":\"nb-travel\""), std::string::npos) << asked.back();
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-search" + suffix);
    ASSERT_TRUE(stage.tap(*bar->cancelButton()));
    // Cancelling drops the results and brings back the whole list, which the three rows confirm.
    EXPECT_FALSE(notes->searchedDocuments());
    ASSERT_EQ(notes->tableView()->numberOfRowsInSection(0), 3);

    // The note opened: its page with its text and its picture drawn, the
    // attachment listed under it.
    auto task = cloud->taskControllerForCloudStorage(storage);
    ASSERT_TRUE(task);
    // On the tablet the note is shown by the split screen, on the phone by the browser of the
    // account's task controller.
    const auto shownBrowser = [&] { return split ? split->browserController() : task->browserController(); };
    // The tablet keeps the note on show selected, and tapping it again
    // does nothing: there another note is opened first.
    const auto openNote = [&]() -> std::shared_ptr<MPEvernoteContentViewController> {
        // After the refresh the rows are Ferry times 0, Harbour walk 1 and Packing list 2. If
        // Harbour walk is on show, row 2 is opened first, and a new browser in the split screen
        // proves that it was.
        if (split && split->browserController() && split->browserController()->documentItem() == notes->items()[1]) {
            const auto shown = split->browserController();
            if (!stage.tapRow(*notes->tableView(), 2) || !spinUntil([&] { return split->browserController() != shown; }, kDeadline))
                return nullptr;
            stage.settle();
        }
        // Remembered so that the wait below does not take the browser of the earlier note for the
        // one just opened.
        const auto before = shownBrowser();
        if (!stage.tapRow(*notes->tableView(), 1))
            return nullptr;
        std::shared_ptr<MPEvernoteContentViewController> viewer;
        (void)spinUntil([&] {
            auto browser = shownBrowser();
            if (!browser || browser == before || !browser->view()->window())
                return false;
            viewer = std::dynamic_pointer_cast<MPEvernoteContentViewController>(browser->documentViewer());
            // The page counts as shown when it is visible, parsed and its images are decoded;
            // before that a picture of the screen could catch it half drawn. A page without images
            // passes the image test, since every() holds for an empty list.
            return viewer && viewer->webView() && !viewer->webView()->isHidden()
                && viewer->webView()->stringByEvaluatingJavaScript("document.readyState") == "complete"
                && viewer->webView()->stringByEvaluatingJavaScript(
                       "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0) ? 'drawn' : ''")
                == "drawn"
                // and the engine's picture of the finished page handed over,
                // which the window's pictures draw
                && viewer->webView()->engineSnapshot();
        }, kDeadline);
        stage.settle();
        return viewer;
    };
    auto viewer = openNote();
    ASSERT_TRUE(viewer) << "the note's page did not show";
    auto note = viewer->evernote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->name(), "Harbour walk");
    // Reads the viewer variable at the time of the call, so it keeps working when a later opening
    // puts a new viewer there.
    const auto pageText = [&] { return viewer->webView()->stringByEvaluatingJavaScript("document.body.innerText"); };
    EXPECT_NE(pageText().find("Boats in the harbour at dawn."), std::string::npos) << pageText();
    // One image although the note has two resources: the PDF has its place in the attachments
    // list.
    EXPECT_EQ(viewer->webView()->stringByEvaluatingJavaScript("String(document.images.length)"), "1");
    EXPECT_EQ(viewer->webView()->stringByEvaluatingJavaScript("String(document.images[0].naturalWidth) + 'x' + document.images[0].naturalHeight"), "160x100");
    auto attachments = viewer->attachmentListController();
    ASSERT_TRUE(attachments) << "the note's attachment is listed";
    ASSERT_TRUE(attachments->headerView()->window()) << "the list's header is on screen";
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-note" + suffix);

    // The attachments list slid up: the PDF's row; chosen, it opens in a
    // further viewer with the service's bytes.
    ASSERT_TRUE(stage.tap(*attachments->headerView()));
    ASSERT_TRUE(attachments->attachmentListRevealed());
    auto attachmentTable = attachments->attachmentsTableController()->tableView();
    // The same single attachment that the note's cell counted.
    ASSERT_EQ(attachmentTable->numberOfRowsInSection(0), 1);
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-attachments" + suffix);
    auto* noteNavigation = shownBrowser()->navigationController();
    ASSERT_TRUE(noteNavigation);
    // The attachment must add exactly one screen, so the depth before the tap is the measure.
    const auto depth = noteNavigation->viewControllers().size();
    ASSERT_TRUE(stage.tapRow(*attachmentTable, 0));
    std::shared_ptr<MPStoredDocumentBrowserController> attachmentBrowser;
    ASSERT_TRUE(spinUntil([&] {
        if (noteNavigation->viewControllers().size() != depth + 1)
            return false;
        attachmentBrowser = std::dynamic_pointer_cast<MPStoredDocumentBrowserController>(noteNavigation->viewControllers().back());
        auto file = attachmentBrowser ? std::dynamic_pointer_cast<MPCloudStorageFile>(attachmentBrowser->documentItem()) : nullptr;
        // The attachment's screen can be there before its bytes are, hence the wait for a path and
        // for a finished download before the file is read.
        return file && file->downloadedFilePath() && file->isDownloaded();
    }, kDeadline));
    stage.settle();
    EXPECT_EQ(attachmentBrowser->documentItem()->name(), "plan.pdf");
    auto copied = platform::FileManager::contentsOfFile(*std::dynamic_pointer_cast<MPCloudStorageFile>(attachmentBrowser->documentItem())->downloadedFilePath());
    ASSERT_TRUE(copied.ok());
    // Compared with the very bytes SetUp gave the simulator, so a damaged or cut-off download
    // shows.
    EXPECT_EQ(std::string(copied.value().begin(), copied.value().end()), plan) << "the attachment as the service keeps it";
    noteNavigation->popViewController(false);
    stage.settle();
    attachmentBrowser.reset();

    // Opened again unchanged: the page is not fetched again.
    if (!split) {
        filesNavigation->popViewController(false);
        stage.settle();
        ASSERT_EQ(top(), notesBrowser);
    }
    // Taken after the first opening, so it is at least 1. The second opening must leave it as it
    // is.
    const std::size_t fetched = pageFetches(harbour.guid);
    ASSERT_GE(fetched, 1u);
    viewer = openNote();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(pageFetches(harbour.guid), fetched) << "unchanged: not fetched again";
    EXPECT_NE(pageText().find("Boats in the harbour at dawn."), std::string::npos) << pageText();

    // Changed at the service: opened again, the new text shows.
    harbour.content = noteENML("Boats in the harbour at noon.", harbour.resources);
    // Raised together with the new text, so that the service's copy is newer than the one opened
    // before.
    harbour.updated = 1797501600000;
    sim.replaceNote(harbour);
    if (!split) {
        filesNavigation->popViewController(false);
        stage.settle();
        ASSERT_EQ(top(), notesBrowser);
    }
    viewer = openNote();
    ASSERT_TRUE(viewer);
    // Waits for the new words, because the page may at first still show the text kept from before.
    ASSERT_TRUE(spinUntil([&] { return pageText().find("at noon.") != std::string::npos; }, kDeadline)) << pageText();
    // One more fetch than before: the change costs a single request for the page.
    EXPECT_EQ(pageFetches(harbour.guid), fetched + 1);
    // The test's own references go first, so that they do not hold the viewer and the note while
    // the controllers are removed.
    viewer.reset();
    note.reset();
    cloud->removeTaskControllers();

    // Three saved documents shared to the account: one note holding the
    // three, byte for byte, with its ENML.
    const std::string documents = platform::Container::documentsDirectory();
    struct Shared {
        const char* name;
        const char* mime;
        std::string bytes;
    } const sharedFiles[] = {
        { "minutes.pdf", "application/pdf", pdfDocument(0.8, 0.2, 0.2) },
        { "sketch.png", "image/png", picture },
        { "agenda.txt", "text/plain", "Agenda: boats, ferries.\n" },
    };
    // The temporary stream closes at the end of the statement, so each file is complete on disk
    // before the folder below looks for it.
    for (const auto& file : sharedFiles)
        std::ofstream(documents + "/" + file.name, std::ios::binary) << file.bytes;
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    // Filled in the order of sharedFiles. The checks below go by index and rely on the resources
    // arriving in that same order.
    MPStorageItems shared;
    for (const auto& file : sharedFiles)
        shared.push_back(local->childWithName(file.name));
    const auto notesBefore = sim.notes().size();
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    issuer->root = stage.navigation;
    storage->uploadDocumentItems(shared, issuer);
    // Waits for the upload to end and for a new note at the service, then checks that there is
    // exactly one more.
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem() && sim.notes().size() > notesBefore; }, kDeadline));
    stage.settle();
    EXPECT_FALSE(storage->alertController()) << "no failure";
    const auto made = sim.notes();
    ASSERT_EQ(made.size(), notesBefore + 1) << "one note";
    const auto& sent = made.back();
    // rfind from position 0 tests the beginning; what follows "Note: " is left open.
    EXPECT_EQ(sent.title.rfind("Note: ", 0), 0u) << sent.title;
    ASSERT_EQ(sent.resources.size(), 3u);
    // Written out here and not made with noteENML: a shared note has no div elements, takes the
    // DTD from the simulator's own address and ends with a line of text.
    std::string enml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE en-note SYSTEM \"" + sim.baseURL() + "/pub/enml2.dtd\">\n<en-note>";
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(sharedFiles[i].name);
        EXPECT_EQ(sent.resources[i].fileName, sharedFiles[i].name);
        EXPECT_EQ(sent.resources[i].mime, sharedFiles[i].mime);
        // Compared inside EXPECT_TRUE, so that a mismatch does not fill the report with binary
        // data.
        EXPECT_TRUE(sent.resources[i].bytes == sharedFiles[i].bytes) << "the document byte for byte";
        enml += "<en-media type=\"";
        enml += sharedFiles[i].mime;
        enml += "\" hash=\"";
        enml += EvernoteSimulator::md5Hex(sharedFiles[i].bytes);
        enml += "\"/>";
    }
    enml += "\nSent from my printer app.</en-note>";
    EXPECT_EQ(sent.content, enml);
    // Counted over the whole test. The notes put in with addNote do not count as createNote
    // requests.
    EXPECT_EQ(storeCalls("createNote").size(), 1u) << "one note made";

    // Settings, Accounts: the account's row with the user's name, deleted:
    // signed out, nothing kept.
    auto accountsList = cloud_storage_testing::showAccountsList(stage, *filesNavigation);
    ASSERT_TRUE(accountsList);
    ASSERT_EQ(accountsList->tableView()->numberOfRowsInSection(0), 1);
    auto row = std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(accountsList->tableView()->cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    // The row names the user, which tells several accounts of one service apart.
    EXPECT_EQ(row->details(), EvernoteSimulator::kUserName);
    if (auto image = stage.picture())
        platform::testing::expectMatchesReference(*image, "evernote-window-accounts" + suffix);
    ASSERT_NO_FATAL_FAILURE(cloud_storage_testing::deleteAccountInSettings(stage, *accountsList, 0));
    EXPECT_FALSE(storage->isConfigured());
    // Signing out has to clear three places: the stored user in the defaults, the access in the
    // keychain and the session itself.
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->objectForKey(MPEvernoteCloudStorage::kSharedUserKey).asData());
    EXPECT_TRUE(platform::cloud::CloudSecrets::accounts("Evernote").empty()) << "the access is gone from the keychain";
    EXPECT_FALSE(storage->session()->isAuthenticated());
}

// The service cannot start the sign-in (it answers with an error, or
// nothing answers at its address): after the loading screen, the alert,
// in the files' picker and in the settings' one; its OK takes it away and
// leaves the picker as it was.
TEST_P(EvernoteWindow, AFailedSignInsAlertGoesWithItsOK)
{
    // Screens come and go with their animations, as in the application's
    // window: the alert arrives while the loading screen is still leaving.
    struct AnimatedTransitions {
        AnimatedTransitions()
        {
            // Delayed calls go to the main run loop, which the waits of this test keep turning, so
            // an animation ends after its time and not at once. A negative delay counts as 0.
            platform::View::setDeferredCallScheduler([](double delay, std::function<void()> call) {
                platform::RunLoop::main()->performAfterDelay(std::max(0.0, delay), nullptr, std::move(call));
            });
        }
        // Done in a destructor, so the scheduler is taken out even when an ASSERT leaves the test
        // early.
        ~AnimatedTransitions() { platform::View::setDeferredCallScheduler({}); }
    } animated;
    struct Case {
        const char* what;
        // Picks the settings' picker class; false takes the files' one.
        bool settings;
        bool unreachable;
        bool late; // the answer held until the loading screen is up
    } const cases[] = {
        { "the files' picker, an error answer once the loading screen is up", false, false, true },
        { "the settings' picker, nothing at the address", true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unreachable) {
            // A port nothing listens on; the storage made anew to take it.
            platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("https://127.0.0.1:1/oauth")), "MPEvernoteTokenURL");
            // The registered provider was set up before the address changed, so it is taken out,
            // the session reset and a new provider registered, in that order.
            MPAccountProvidersRegistry::unregisterAccountIdentifier(MPEvernoteCloudStorage::kClassIdentifier);
            MPAccountProvidersRegistry::updateRegisteredAccounts();
            evernote::Session::resetSharedSessionForTesting();
            MPEvernoteCloudStorage::registerAtStartup();
        } else {
            // Status 503 makes the start of the sign-in fail; stall holds that answer back until
            // releaseStalls is called.
            sim.queueFault("oauth", { .status = 503, .errorCode = std::nullopt, .body = "busy", .stall = c.late });
        }
        std::shared_ptr<MPAccountProviderPickerViewController> picker;
        if (c.settings)
            picker = std::make_shared<MPSettingsAccountProviderPickerViewController>();
        else
            picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeAny);
        // Made anew for each case, so that the second one does not begin with screens left from
        // the first.
        Stage stage(GetParam(), picker);
        const auto& entries = picker->notConfiguredProviders();
        const auto found = std::find_if(entries.begin(), entries.end(), [](const auto& provider) { return std::dynamic_pointer_cast<MPEvernoteCloudStorage>(provider) != nullptr; });
        ASSERT_NE(found, entries.end());
        auto storage = std::dynamic_pointer_cast<MPEvernoteCloudStorage>(*found);
        // The entry's place in the list is its row here too. The storage is fetched before the
        // tap, while it is still among the providers not configured.
        ASSERT_TRUE(stage.tapRow(*picker->tableView(), static_cast<int>(found - entries.begin())));
        if (c.late) {
            ASSERT_TRUE(spinUntil([&] {
                auto loading = presented<MPENLoadingViewController>(stage.window->rootViewController());
                // The screen must be up and the request at the service before the answer is
                // released, or the alert would not meet the loading screen as this case wants.
                return loading && loading->view()->window() && !sim.log().empty();
            }, kDeadline));
            stage.settle();
            sim.releaseStalls();
        }
        // isViewLoaded is asked before view(), as view() would load the view itself, and the test
        // wants to see it brought up by the application.
        ASSERT_TRUE(spinUntil([&] { return storage->alertController() && storage->alertController()->isViewLoaded() && storage->alertController()->view()->window(); }, kDeadline));
        stage.settle();
        auto alert = storage->alertController();
        EXPECT_EQ(alert->title(), "Could not sign in to Evernote");
        EXPECT_FALSE(presented<MPENLoadingViewController>(stage.window->rootViewController())) << "the loading screen went";
        // A single button means that the alert offers nothing but its OK.
        ASSERT_EQ(alert->actions().size(), 1u);
        auto ok = alert->buttonForAction(alert->actions().front().get());
        ASSERT_TRUE(ok);
        ASSERT_TRUE(stage.tap(*ok));
        // The local pointer keeps the alert after the storage has let go of it, so its view can
        // still be asked whether it left the window.
        ASSERT_TRUE(spinUntil([&] { return !storage->alertController() && !alert->view()->window(); }, kDeadline)) << "the alert stays";
        stage.settle();
        EXPECT_FALSE(storage->configurationStarted());
        EXPECT_FALSE(storage->isConfigured());
        // The window and the table are both checked: a picker that is back on screen but deaf to
        // taps would look right in a picture.
        EXPECT_TRUE(stage.window->isUserInteractionEnabled());
        EXPECT_TRUE(picker->view()->window()) << "back on the picker";
        EXPECT_TRUE(picker->tableView()->isUserInteractionEnabled()) << "the picker takes taps again";
    }
}

// The idiom's name becomes the end of the test's name, so it must be made of letters, digits or
// underscores and differ between the two.
INSTANTIATE_TEST_SUITE_P(Idioms, EvernoteWindow, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const ::testing::TestParamInfo<UserInterfaceIdiom>& info) { return idiomName(info.param); });

} // namespace evernote_window_test
