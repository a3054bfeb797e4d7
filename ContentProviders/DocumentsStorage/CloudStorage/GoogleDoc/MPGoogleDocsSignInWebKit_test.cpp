// The Google Drive account from the sign-in to the sign-out in the real
// engine (WebKitGTK on the tests' private X server) against the Drive
// simulator: the storage asked to sign in presents the Google sign-in
// screen (in the modal container on a tablet), the user and password are
// typed into the service's page by script and approved (also from the
// provider picker's Google Drive row), the storage is
// signed in under the account's e-mail address, lists the top of the
// Drive, opens a document as PDF, refreshes it unchanged, shares three
// documents to the top of the Drive, and signs out (a reference picture of
// the screen with the service's page in each idiom). The page's Cancel
// button closes the screen without signing in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/google/DriveSimulator.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPContainers.h"
#include "ui/testing/UITestStage.h"

namespace google_docs_sign_in_webkit_test {

using platform::testing::spinUntil;
using testsupport::cloud::DriveSimulator;

// Drops the BEGIN line, cuts at the END line and decodes the Base64 between them. Text without a
// line break is kept from its start, because npos + 1 wraps to 0, and a body that does not decode
// gives an empty string.
std::string derOf(const std::string& pem)
{
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = platform::Base64::decode(body, true).value_or(platform::Data());
    return std::string(bytes.begin(), bytes.end());
}

// Keeps just the outcome and the item's name; the error itself is dropped, as these tests check
// only whether an item arrived.
struct Listener : MPStorageItemDelegate {
    void storageItemDidStartPreparingForPresentation(MPStorageItem&) override { }
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override { lines.push_back("done " + item.name()); }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error&) override { lines.push_back("failed " + item.name()); }
    std::vector<std::string> lines;
};

// Every test here runs once for each idiom. The parameter decides the size of the window and, in
// presentSignIn(), which kind of presentation is expected.
class GoogleDocsSignInWebKit : public platform::testing::WebKitEngineSuite<::testing::TestWithParam<platform::UserInterfaceIdiom>> {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base class's set-up returns only from that function, so it
        // has to be checked here to stop the rest.
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        std::filesystem::create_directories(m_container.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(m_simulator.start());
        // The certificate is needed in two places and two forms: URLSession takes the PEM text,
        // the credential storage takes the DER bytes together with the host's address.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(m_simulator.core().certificatePEM());
        // Clears what an earlier test may have accepted before the certificate of this run's
        // simulator is added.
        platform::URLCredentialStorage::shared().reset();
        platform::URLCredentialStorage::shared().setAcceptedCertificate(m_simulator.core().options().address, derOf(m_simulator.core().certificatePEM()));
        m_keys = testsupport::cloud::pointSettingsAt("Google", m_simulator.core());
        // A tablet on its side, 1024 by 768, or a phone upright, 320 by 568. The reference
        // pictures depend on these sizes.
        m_stage = std::make_unique<ui_testing::MainWindowStage>(GetParam() == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 },
            GetParam());
        // The issuer is made with the fixture, before there is a stage, so it gets the controller
        // to present from only now.
        m_issuer->root = m_stage->root;
    }
    void TearDown() override
    {
        // The storage and the stage go while the keychain, the settings and the accepted
        // certificate are still in place.
        m_storage.reset();
        m_stage.reset();
        testsupport::cloud::clearSettings(m_keys);
        platform::URLCredentialStorage::shared().reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        // CloudSecrets holds a bare pointer to m_keychain, which is destroyed only after TearDown,
        // so the pointer is withdrawn first.
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
    }

    // The sign-in screen, presented and showing the service's page.
    std::shared_ptr<MPGoogleAuth2ViewController> presentSignIn()
    {
        // Starts the way the app does, through the issuer, where the other tests of this storage
        // talk to the sign-in client directly. The function returns a value, so it can use only
        // the EXPECT macros; the callers check the screen for null.
        m_storage->configureWithIssuer(m_issuer);
        EXPECT_TRUE(m_storage->hasLoginController());
        auto screen = m_storage->loginController();
        // The page loads in the engine's own time. Scripts run before that would find neither the
        // title nor the form.
        EXPECT_TRUE(spinUntil([&] { return screen->isWebViewLoaded(); }, 60));
        EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScript("document.title"), "Sign in");
        auto* presented = m_stage->root->presentedViewController();
        EXPECT_TRUE(presented);
        if (GetParam() == platform::UserInterfaceIdiom::Pad) {
            // In the modal container, whose bar carries the screen's title.
            auto container = screen->presentedModalViewController();
            // The container is checked by its type, and each step after it allows for null, so a
            // missing container fails the test instead of crashing it.
            EXPECT_TRUE(container && dynamic_cast<MPModalViewController*>(container.get()));
            auto* navigation = container ? container->navigationController() : nullptr;
            EXPECT_TRUE(navigation);
            if (navigation)
                EXPECT_EQ(navigation->navigationBar().topItem()->title(), platform::localized("cGoogle"));
        } else {
            // On a phone the screen is presented without the container, so the title is read from
            // its own navigation item.
            EXPECT_FALSE(screen->presentedModalViewController());
            EXPECT_EQ(screen->navigationItemRef()->title(), platform::localized("cGoogle"));
        }
        return screen;
    }

    // Declared first and so destroyed last: the keychain's directory lies inside it.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    DriveSimulator m_simulator;
    std::vector<std::string> m_keys;
    std::unique_ptr<ui_testing::MainWindowStage> m_stage;
    std::shared_ptr<cloud_storage_testing::RecordingIssuer> m_issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    std::shared_ptr<MPGoogleDocsCloudStorage> m_storage = std::make_shared<MPGoogleDocsCloudStorage>();
};

TEST_P(GoogleDocsSignInWebKit, SignInBrowseOpenAndSignOut)
{
    m_simulator.addFolder("Reports");
    m_simulator.addDocument("Plan");
    auto screen = presentSignIn();
    ASSERT_TRUE(screen);
    // Nothing has drawn the window yet, so the layout is brought up to date before the picture is
    // taken.
    m_stage->window->layoutIfNeeded();
    // Taken before anything is typed, so the picture shows the empty form. Each idiom has its own
    // reference, google-sign-in-pad.png or google-sign-in-phone.png.
    if (auto image = platform::snapshotView(*m_stage->window, 1); image && *image)
        platform::testing::expectMatchesReference(**image, std::string("google-sign-in-") + (GetParam() == platform::UserInterfaceIdiom::Pad ? "pad" : "phone") + ".png");
    (void)screen->webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + m_simulator.core().options().user + "';"
        + "document.getElementById('password').value = '" + m_simulator.core().options().password + "';"
        + "document.getElementById('approve').click(); 'sent'");
    // The script returns right after the click. The redirect, the trade of the code and the
    // storage's own steps follow through the run loop, so the test waits for the last of them.
    ASSERT_TRUE(spinUntil([&] { return m_storage->isConfigured(); }, 60));
    EXPECT_FALSE(m_storage->hasLoginController());
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(MPGoogleDocsCloudStorage::kEmailAddressKey),
        std::optional<std::string>(m_simulator.core().options().user));
    // The storage can be signed in before the screen has gone, so the dismissal gets its own wait.
    ASSERT_TRUE(spinUntil([&] { return !m_stage->root->presentedViewController(); }, 60));
    // The issuer's last notice tells the two endings apart: "finish" here, "cancel" in the test
    // below.
    EXPECT_EQ(m_issuer->notices.back(), "finish");

    auto listener = std::make_shared<Listener>();
    auto root = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(m_storage->rootItem());
    root->setDelegate(listener);
    m_storage->downloadItem(root);
    ASSERT_TRUE(spinUntil([&] { return !listener->lines.empty(); }, 60));
    // The wait for the document below depends on this line being the last one; with any other it
    // would end at once.
    ASSERT_EQ(listener->lines.back(), "done /");
    auto plan = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(root->childWithName("Plan.pdf"));
    ASSERT_TRUE(plan);
    plan->setDelegate(listener);
    m_storage->downloadItem(plan);
    // Waits for the last line to change from the folder's outcome, so a failed download ends the
    // wait as well and shows up in the next check.
    ASSERT_TRUE(spinUntil([&] { return listener->lines.back() != "done /"; }, 60));
    EXPECT_EQ(listener->lines.back(), "done Plan.pdf");
    // Opened in binary mode, since the exported PDF is compared byte for byte.
    std::ifstream in(*plan->downloadedFilePath(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), DriveSimulator::exportedPDF("Plan"));

    // Refreshed unchanged: nothing downloaded again.
    const auto exports = m_simulator.core().requestCount("/drive/v3/files/" + *plan->identifier() + "/export");
    // A document is fetched from its export address, so that is the address whose requests are
    // counted; asking for its metadata does not go there.
    m_storage->updateMetadataForItem(plan);
    // Both the running update and the schedule have to be empty, or the count below could be read
    // before the update had its chance to fetch.
    ASSERT_TRUE(spinUntil([&] { return !m_storage->currentlyUpdatingItemInProgress() && m_storage->scheduledUpdatingItems().empty(); }, 60));
    EXPECT_EQ(m_simulator.core().requestCount("/drive/v3/files/" + *plan->identifier() + "/export"), exports);

    // Three documents shared to the account land at the top of the Drive.
    const std::string documents = platform::Container::documentsDirectory();
    // Each file has its own contents, the PDF mark followed by its name, such as "%PDF-1.4
    // one.pdf".
    for (const char* name : { "one.pdf", "two.pdf", "three.pdf" })
        documents_storage_testing::writeFile(documents + "/" + name, std::string("%PDF-1.4 ") + name);
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    m_storage->uploadDocumentItems({ local->childWithName("one.pdf"), local->childWithName("two.pdf"), local->childWithName("three.pdf") }, m_issuer);
    // The third upload is recorded before the storage has its answer, so the wait also asks that
    // no upload is current.
    ASSERT_TRUE(spinUntil([&] { return m_simulator.uploads().size() == 3 && !m_storage->currentlyUploadedItem(); }, 60));
    for (const auto& upload : m_simulator.uploads())
        EXPECT_EQ(upload.parent, "root") << upload.name;

    m_storage->invalidateConfiguration();
    EXPECT_FALSE(m_storage->isConfigured());
}

TEST_P(GoogleDocsSignInWebKit, CancelClosesTheScreenWithoutSigningIn)
{
    auto screen = presentSignIn();
    ASSERT_TRUE(screen);
    // Calls the screen's cancel() directly instead of pressing the button, so this covers what
    // happens after the press.
    screen->cancel();
    ASSERT_TRUE(spinUntil([&] { return !m_stage->root->presentedViewController(); }, 60));
    // Cancelling has to leave the storage as it was before: signed out, without a screen and
    // without a configuration under way.
    EXPECT_FALSE(m_storage->isConfigured());
    EXPECT_FALSE(m_storage->hasLoginController());
    EXPECT_FALSE(m_storage->configurationStarted());
    EXPECT_EQ(m_issuer->notices.back(), "cancel");
}

TEST_P(GoogleDocsSignInWebKit, FromTheProviderPicker)
{
    // The storage registered itself when its library loaded.
    bool turned = false;
    // Blocks run in the order they were queued, so once this one has run the registration has too,
    // and the picker can know the class.
    platform::RunLoop::main()->perform([&] { turned = true; });
    ASSERT_TRUE(spinUntil([&] { return turned; }));
    auto picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeDownload);
    auto navigation = std::make_shared<platform::NavigationController>(picker);
    m_stage->root->presentViewController(navigation, false);
    // The table gives cells for visible rows, so the picker has to be in a window before a row is
    // asked for.
    ASSERT_TRUE(spinUntil([&] { return picker->view()->window() != nullptr; }));
    // Has the picker gather its providers again now that it is on screen; the list read below is
    // the result.
    picker->reload();
    const auto& offered = picker->notConfiguredProviders();
    const auto found = std::find_if(offered.begin(), offered.end(), [](const auto& provider) {
        return provider->identifier() == std::optional<std::string>(MPGoogleDocsCloudStorage::kClassIdentifier);
    });
    ASSERT_NE(found, offered.end()) << "the picker offers Google Drive";
    // The picker has made its own storage object, so the rest of the test works with that one and
    // not with m_storage.
    auto provider = std::dynamic_pointer_cast<MPGoogleDocsCloudStorage>(*found);
    ASSERT_TRUE(provider);
    // The providers that are not signed in fill section 0 in list order, so the index in the list
    // is also the row: the first provider is row 0.
    const int row = static_cast<int>(found - offered.begin());
    auto cell = picker->tableView()->cellForRow(platform::IndexPath::forRow(row, 0));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->imageView().image()) << "the row shows the service's logo";

    // Calls the table's delegate method as a tap on the row would, which starts the sign-in at
    // once.
    picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(row, 0));
    ASSERT_TRUE(provider->hasLoginController());
    auto screen = provider->loginController();
    ASSERT_TRUE(spinUntil([&] { return screen->isWebViewLoaded(); }, 60));
    (void)screen->webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + m_simulator.core().options().user + "';"
        + "document.getElementById('password').value = '" + m_simulator.core().options().password + "';"
        + "document.getElementById('approve').click(); 'sent'");
    ASSERT_TRUE(spinUntil([&] { return provider->isConfigured(); }, 60));
    EXPECT_FALSE(provider->hasLoginController());
    EXPECT_EQ(provider->account()->accountIdentifier(), std::optional<std::string>(m_simulator.core().options().user));
    // Signs out again, so the account's e-mail address and authorisation do not stay behind for a
    // later test.
    provider->invalidateConfiguration();
    EXPECT_FALSE(provider->isConfigured());
    // Takes the picker off the stage without an animation, so nothing is still moving when
    // TearDown removes the window.
    m_stage->root->dismissViewController(false);
}

// The function gives each run a readable ending in place of an index, as in
// Idioms/GoogleDocsSignInWebKit.FromTheProviderPicker/pad. GoogleTest allows only letters, digits
// and underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(Idioms, GoogleDocsSignInWebKit, ::testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
    [](const ::testing::TestParamInfo<platform::UserInterfaceIdiom>& info) { return info.param == platform::UserInterfaceIdiom::Pad ? "pad" : "phone"; });

} // namespace google_docs_sign_in_webkit_test
