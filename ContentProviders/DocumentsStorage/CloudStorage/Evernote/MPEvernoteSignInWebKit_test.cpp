// The Evernote sign-in in the real web engine (WebKitGTK on the tests'
// private X server) against the Evernote simulator (HTTPS, its own
// certificate accepted for its host): the storage shows the service's
// authorisation page, the user's name and password are typed by script,
// a wrong password keeps the page, approving reaches the callback by the
// service's redirect, which the screen catches and the session finishes;
// declining ends the sign-in without an alert.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"
#include "ui/testing/UITestStage.h"

namespace evernote_webkit_test {

namespace evernote = platform::cloud::evernote;
using platform::testing::spinUntil;
using testsupport::EvernoteSimulator;

// Cuts a PEM certificate down to its DER bytes: the first line goes, then everything from
// "-----END" on, and the base64 between is decoded. Of several certificates the first is taken.
// Text that does not decode gives an empty string, and no error is raised here.
std::string derOf(const std::string& pem)
{
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = platform::Base64::decode(body, true).value_or(platform::Data());
    return std::string(bytes.begin(), bytes.end());
}

class EvernoteSignInWebKit : public platform::testing::WebKitEngineSuite<> {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the macro makes this
        // one return as well.
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // The keychain is a file in the temporary folder. CloudSecrets gets a plain pointer to it,
        // so TearDown sets that to null before m_keychain is destroyed.
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(sim.start());
        // Two settings for two clients: the URL session takes the certificate as PEM text, the
        // credential storage takes its DER bytes for one host.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
        platform::URLCredentialStorage::shared().reset();
        platform::URLCredentialStorage::shared().setAcceptedCertificate("127.0.0.1", derOf(sim.certificatePEM()));
        sim.installSettings();
        // Dropped once the simulator's settings are in and before the storage is made, so that the
        // storage does not start on a session left from earlier settings.
        evernote::Session::resetSharedSessionForTesting();
        issuer->root = stage.root;
        storage = std::make_shared<MPEvernoteCloudStorage>();
    }
    void TearDown() override
    {
        // The storage goes before the session it uses is reset, and the simulator stops last.
        storage.reset();
        evernote::Session::resetSharedSessionForTesting();
        platform::URLCredentialStorage::shared().reset();
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        sim.stop();
    }
    // The web screen once the service's page has loaded.
    std::shared_ptr<MPEvernoteAuthViewController> loadedScreen()
    {
        // Null means that no loaded screen turned up in time. The wait's own result is dropped, so
        // the state is tested again at the end: a screen that was found but has not loaded also
        // gives null.
        std::shared_ptr<MPEvernoteAuthViewController> screen;
        spinUntil(
            [&] {
                auto* navigation = dynamic_cast<platform::NavigationController*>(stage.root->presentedViewController());
                if (navigation && !navigation->viewControllers().empty())
                    screen = std::dynamic_pointer_cast<MPEvernoteAuthViewController>(navigation->viewControllers().front());
                return screen && screen->isWebViewLoaded();
            },
            60);
        return screen && screen->isWebViewLoaded() ? screen : nullptr;
    }
    static std::string evaluate(MPEvernoteAuthViewController& screen, const std::string& script)
    {
        return screen.webView()->stringByEvaluatingJavaScript(script);
    }
    // Fills in the form and clicks the button with the given id, "approve" or "deny". The values
    // are put into single-quoted script strings as they are, so they must hold no quote or
    // backslash.
    static void answer(MPEvernoteAuthViewController& screen, const std::string& user, const std::string& password, const char* button)
    {
        (void)evaluate(screen, "document.getElementById('username').value = '" + user + "';"
            "document.getElementById('password').value = '" + password + "';"
            "document.getElementById('" + button + "').click(); 'sent'");
    }

    platform::testing::TemporaryContainer m_container;
    platform::testing::TemporaryFolder m_folder;
    std::unique_ptr<platform::Keychain> m_keychain;
    EvernoteSimulator sim;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<cloud_storage_testing::RecordingIssuer> issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    std::shared_ptr<MPEvernoteCloudStorage> storage;
};

TEST_F(EvernoteSignInWebKit, TypingTheAccountOnTheServicesPageSignsIn)
{
    storage->configureWithIssuer(issuer);
    auto screen = loadedScreen();
    ASSERT_TRUE(screen) << "the authorisation page did not load";
    EXPECT_EQ(evaluate(*screen, "document.title"), "Sign in to Evernote");

    answer(*screen, EvernoteSimulator::kUserName, "wrong", "approve");
    // The click leads to a new page, so the script is asked again and again; it answers "none" as
    // long as the error element is absent.
    ASSERT_TRUE(spinUntil([&] { return evaluate(*screen, "document.getElementById('error') ? 'shown' : 'none'") == "shown"; }, 60));
    EXPECT_FALSE(storage->isConfigured());

    // Back to an empty form. isWebViewLoaded stays true from the first load and cannot tell when
    // the new page is there, so the approve button is looked for.
    screen->loadAuthorizationPage();
    ASSERT_TRUE(spinUntil([&] { return evaluate(*screen, "document.getElementById('approve') ? 'form' : 'none'") == "form"; }, 60));
    answer(*screen, EvernoteSimulator::kUserName, EvernoteSimulator::kPassword, "approve");
    // Approving is not the end of it: the redirect still has to be caught and the session
    // finished, so the storage is watched.
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }, 60));
    EXPECT_EQ(storage->user()->userName, EvernoteSimulator::kUserName);
    EXPECT_EQ(issuer->notices.back(), "finish");
}

TEST_F(EvernoteSignInWebKit, DecliningOnTheServicesPageEndsTheSignInQuietly)
{
    storage->configureWithIssuer(issuer);
    auto screen = loadedScreen();
    ASSERT_TRUE(screen) << "the authorisation page did not load";
    answer(*screen, EvernoteSimulator::kUserName, EvernoteSimulator::kPassword, "deny");
    // Waits for the storage and the session both, as the page's answer arrives later than the
    // click.
    ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted() && !storage->session()->isAuthenticating(); }, 60));
    EXPECT_FALSE(storage->isConfigured());
    // Declining is the user's choice and no failure, so it reaches the issuer as "cancel" and
    // raises no alert.
    EXPECT_FALSE(storage->alertController());
    EXPECT_EQ(issuer->notices.back(), "cancel");
}

} // namespace evernote_webkit_test
