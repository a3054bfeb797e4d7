// A Facebook account end to end in the window, at phone and tablet size,
// on the real web engine (WebKitGTK on the tests' private X server) against
// the Graph simulator on loopback: the picker's Facebook entry, the
// service's sign-in page with the user and password typed by script (with
// a reference picture of the page), a picture shared from the sharing list
// (Facebook offered first), which asks for publishing on the page again and
// then arrives at the service byte for byte, and the account signed out
// from the settings' accounts list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountDeletionTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/CloudWindowTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/MPFacebookCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudSignInViewController.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookLoginManager.h"
#include "platform/cloud/facebook/FacebookProfile.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/facebook/FacebookSimulator.h"
#include "ui/MPBarItemButton.h"

namespace facebook_window_test {

namespace facebook = platform::facebook;
using platform::IndexPath;
using platform::localized;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using testsupport::cloud::FacebookSimulator;

// Both sizes are passes of one test body, in this order, and share the fixture's simulator and
// keychain, so whatever the phone pass leaves behind is met by the tablet pass.
constexpr UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };
// The one limit given to each wait on the sign-in page, the sign-in and the upload.
constexpr double kDeadline = 60;

using cloud_window_testing::Stage;
using cloud_window_testing::derOf;
using cloud_window_testing::idiomName;

// A small PNG of our own.
std::string picture()
{
    // The size 24 by 16 is repeated where the test checks the received picture and walks its
    // pixels, so change them together. If no image can be made, the result is an empty string,
    // which the test refuses before it signs in.
    auto image = platform::Image::blank(24, 16);
    auto png = image ? image->pngData() : platform::Data();
    return std::string(png.begin(), png.end());
}

// The sharing list's side of the sharing task.
struct Sharer : IMPSharingTableViewControllerDataSource, IMPSharingTableViewControllerDelegate {
    // The list is offered the cloud upload alone, which lets the test tap row 0 and expect a
    // storage there.
    std::vector<unsigned> supportedTasks() override { return { kMPSharingTaskUploadToCloudStorage }; }
    void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController&, unsigned task, const std::optional<MPSharingAdditionalInfo>& info) override
    {
        // Another task leaves chosen as it was. The info handed over may itself be empty, so the
        // test looks at chosen before it reads the storage from it.
        if (task == kMPSharingTaskUploadToCloudStorage)
            chosen = info;
    }
    // Outlives the delegate's call, so the test can compare the chosen storage with the registered
    // one afterwards.
    std::optional<MPSharingAdditionalInfo> chosen;
};

// Points the process-wide network, keychain and settings at a simulator and a temporary directory,
// so that the storage registered at load can sign in there unchanged. TearDown has to undo these
// by hand, as they do not end with the fixture.
class FacebookWindow : public platform::testing::WebKitEngineSuite<> {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so the macro is
        // needed to stop this one as well.
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        std::filesystem::create_directories(m_container.path() + "/keychain");
        m_keychain = platform::Keychain::fileStore(m_container.path() + "/keychain");
        // CloudSecrets is given a bare pointer while m_keychain keeps the ownership, so the
        // pointer must be withdrawn before the fixture is destroyed.
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        // The steps below take the certificate, the address and the settings from the simulator,
        // so a failed start ends the set-up here. TearDown still runs then, with m_settings empty.
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        platform::URLCredentialStorage::shared().reset();
        // The same certificate is registered a second time: URLSession takes it as PEM, the
        // credential storage as DER under the simulator's address. The reset above comes first so
        // that it does not wipe this entry.
        platform::URLCredentialStorage::shared().setAcceptedCertificate(simulator.core().options().address, derOf(simulator.core().certificatePEM()));
        m_settings = simulator.pointSettings();
        (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value("granted"), "MPFacebookDeviceAccountState");
    }
    void TearDown() override
    {
        // The current token and the profile are static state, and a test that stopped halfway
        // never reached its own sign-out, so they are cleared here too.
        facebook::AccessToken::setCurrent(nullptr);
        facebook::FacebookProfile::resetForTesting();
        testsupport::cloud::clearSettings(m_settings);
        platform::URLCredentialStorage::shared().reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        // Done while m_keychain is still alive, since members are destroyed only after TearDown.
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // Gives null both when nothing is registered under the identifier and when the provider is of
    // another class.
    static std::shared_ptr<MPFacebookCloudStorage> facebookStorage()
    {
        return std::dynamic_pointer_cast<MPFacebookCloudStorage>(
            MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(MPFacebookCloudStorage::kClassIdentifier));
    }
    // The sign-in page on screen, loaded.
    static std::shared_ptr<platform::cloud::CloudSignInViewController> shownPage(const std::shared_ptr<MPFacebookCloudStorage>& storage)
    {
        // Each unmet step gives null instead of a failure, so spinUntil can ask again until the
        // page is ready. Without an auth manager no sign-in is under way.
        if (!storage->hasAuthManager())
            return nullptr;
        auto screen = storage->authManager()->loginManager()->signInViewController();
        // The controller can exist before its view is in a window, and only a screen really shown
        // counts.
        if (!screen || !screen->view()->window())
            return nullptr;
        // A finished document is not enough, as a blank page is complete too. The second script
        // answers 'yes' only when the approve button exists; otherwise its empty answer has size 0
        // and the page counts as not ready.
        if (screen->webView()->stringByEvaluatingJavaScript("document.readyState") != "complete"
            || !screen->webView()->stringByEvaluatingJavaScript("document.getElementById('approve') ? 'yes' : ''").size())
            return nullptr;
        return screen;
    }
    // The user types the account's user and password and approves.
    void approveOnPage(platform::cloud::CloudSignInViewController& screen)
    {
        (void)screen.webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + simulator.core().options().user
            + "';document.getElementById('password').value = '" + simulator.core().options().password
            + "';document.getElementById('approve').click(); 'sent'");
    }

    // Declared before m_keychain, so it is destroyed after the file store that works in its
    // directory.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    FacebookSimulator simulator;
    std::vector<std::string> m_settings;
};

// Plays the same account story once for each idiom. A pass must end with the account deleted,
// because the next one starts by asserting that the storage is not configured.
TEST_F(FacebookWindow, SignsInSharesAPictureAndSignsOut)
{
    const std::string photo = picture();
    ASSERT_FALSE(photo.empty());
    const std::string documents = platform::Container::documentsDirectory();
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // folder lists it.
    std::ofstream(documents + "/holiday.png", std::ios::binary) << photo;
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        auto storage = facebookStorage();
        ASSERT_TRUE(storage) << "registered at load";
        ASSERT_FALSE(storage->isConfigured());

        // The picker's Facebook entry opens the service's page.
        auto picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeAny);
        Stage stage(idiom, picker);
        const auto& entries = picker->notConfiguredProviders();
        const auto found = std::find(entries.begin(), entries.end(), storage);
        ASSERT_NE(found, entries.end());
        // The table row is the storage's position in the list of providers not yet configured: an
        // entry at begin() + 2 is row 2.
        ASSERT_TRUE(stage.tapRow(*picker->tableView(), static_cast<int>(found - entries.begin())));
        std::shared_ptr<platform::cloud::CloudSignInViewController> page;
        // The condition also stores the screen, so page is set once the wait succeeds.
        ASSERT_TRUE(spinUntil([&] { return (page = shownPage(storage)) != nullptr; }, kDeadline));
        stage.settle();
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "facebook-window-sign-in-" + idiomName(idiom) + ".png");
        // The bar's Cancel: the application's grey text button, as on the
        // other services' sign-in screens.
        auto cancel = std::dynamic_pointer_cast<MPBarItemButton>(cloud_storage_testing::buttonTitled(stage.window, localized("cCancel")));
        ASSERT_TRUE(cancel);
        // Colour type 1 is what the maker in MPFacebookSignInScreenStyle.cpp passes to create. A
        // button of another class would already have failed the cast above.
        EXPECT_EQ(cancel->titleColorType(), 1u);
        EXPECT_TRUE(cancel->isEnabled());
        approveOnPage(*page);
        // Waiting for the auth manager to go matters for later: shownPage then gives null until a
        // new sign-in starts, so the wait for the publishing page cannot be met by this first one.
        ASSERT_TRUE(spinUntil([&] { return storage->isConfigured() && !storage->configurationStarted() && !storage->hasAuthManager(); }, kDeadline));
        stage.settle();
        // The test's own pointer keeps the controller alive, so its view can still be asked after
        // it has left the window.
        EXPECT_FALSE(page->view()->window()) << "the page went";
        EXPECT_FALSE(storage->alertController());
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("MPFacebookAccountFullName").value_or(""), FacebookSimulator::kFullName);

        // Shared: Facebook comes first in the sharing list; the upload asks
        // for publishing on the page, then posts the picture.
        auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        const MPStorageItems shared { local->childWithName("holiday.png") };
        auto sharer = std::make_shared<Sharer>();
        auto sharing = std::make_shared<MPSharingTableViewController>(shared);
        sharing->setDataSource(sharer);
        sharing->setDelegate(sharer);
        stage.navigation->pushViewController(sharing, false);
        stage.settle();
        auto& sharingStage = stage;
        ASSERT_FALSE(sharing->sharingCells().empty());
        ASSERT_TRUE(sharingStage.tapRow(*sharing->tableView(), 0));
        ASSERT_TRUE(sharer->chosen && sharer->chosen->cloudStorage == storage) << "Facebook first";
        auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
        issuer->root = sharing;
        // The simulator serves both passes, so the wait is for one picture more than the count so
        // far, for instance from 1 to 2 on the tablet pass.
        const auto before = simulator.pictures().size();
        // Sharer only records the choice, so the test starts the upload itself, with an issuer
        // whose root is the sharing list.
        storage->uploadDocumentItems(shared, issuer);
        ASSERT_TRUE(spinUntil([&] { return (page = shownPage(storage)) != nullptr; }, kDeadline)) << "publishing asked for";
        approveOnPage(*page);
        // Arrival at the simulator and the end of the upload are separate events. Waiting for both
        // means the alert and token checks below see the finished state.
        ASSERT_TRUE(spinUntil([&] { return simulator.pictures().size() == before + 1 && !storage->currentlyUploadedItem(); }, kDeadline));
        EXPECT_EQ(simulator.pictures().back(), photo) << "the picture arrived as it was";
        const auto received = simulator.pictures().back();
        auto decoded = platform::Image::fromData(platform::Data(received.begin(), received.end()));
        ASSERT_TRUE(decoded) << "the service's copy decodes";
        EXPECT_EQ(decoded->pixelWidth(), 24);
        EXPECT_EQ(decoded->pixelHeight(), 16);
        auto original = platform::Image::fromData(platform::Data(photo.begin(), photo.end()));
        ASSERT_TRUE(original);
        // The byte comparison above does not stop the test, so if it fails this loop can still
        // name the first differing pixel.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(decoded->pixel(x, y), original->pixel(x, y)) << x << "," << y;
        EXPECT_FALSE(storage->alertController()) << "no failure";
        // Asserted, not just expected, because the next line dereferences the token.
        ASSERT_TRUE(facebook::AccessToken::current());
        EXPECT_TRUE(facebook::AccessToken::current()->hasGranted("publish_actions"));
        sharingStage.settle();

        // Settings, Accounts: the account with the user's name, deleted:
        // signed out.
        auto accountsList = cloud_storage_testing::showAccountsList(stage, *stage.navigation);
        ASSERT_TRUE(accountsList);
        const int row = cloud_storage_testing::accountRowWithDetails(*accountsList, FacebookSimulator::kFullName);
        ASSERT_NO_FATAL_FAILURE(cloud_storage_testing::deleteAccountInSettings(stage, *accountsList, row));
        EXPECT_FALSE(facebook::AccessToken::current()) << "signed out";
        EXPECT_FALSE(storage->isConfigured());
        // Tries to bring a sign-in back from what was stored. A token that is still null
        // afterwards shows that the deletion reached the stored copy and not just the one in
        // memory.
        facebook::LoginManager::restoreSignIn();
        EXPECT_FALSE(facebook::AccessToken::current()) << "nothing kept";
        // Static profile data would otherwise carry over into the next idiom's pass.
        facebook::FacebookProfile::resetForTesting();
    }
}

} // namespace facebook_window_test
