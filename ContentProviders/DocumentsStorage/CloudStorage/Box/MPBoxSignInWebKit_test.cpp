// The Box sign-in as a user goes through it, in the real engine (WebKitGTK
// on the tests' private X server) against the Box simulator: the storage
// shows the Box screen, the user and password are typed into the service's
// form by script and approved; the storage then holds the user's name and
// tokens, the page has lost callouts and selection, and the screen is
// gone. Cancel on the screen's bar ends the sign-in without an alert; a
// sign-in page that cannot be reached ends it with the storage's alert.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/box/BoxServiceClient.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/box/BoxSimulator.h"
#include "ui/MPActivityIndicatorView.h"

namespace box_sign_in_webkit_test {

namespace box = platform::box;
using cloud_storage_testing::RecordingIssuer;
using platform::testing::spinUntil;
using testsupport::cloud::BoxSimulator;

// Turns the first certificate of a PEM text into raw DER bytes: it drops the header line, cuts at
// the END marker and decodes the Base64 between them. The line breaks stay in the text handed to
// the decoder. Text that cannot be decoded gives an empty string, not an error.
std::string derOf(const std::string& pem)
{
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = platform::Base64::decode(body, true).value_or(platform::Data());
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets its own simulator, keychain directory, storage and window, but reaches them
// through process-wide settings (default client, trusted certificates, keychain, task manager).
// Whatever SetUp installs there, TearDown has to take out again.
class BoxSignInWebKit : public platform::testing::WebKitEngineSuite<> {
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in. The macro makes a failure in
        // the base SetUp stop this one as well.
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        std::filesystem::create_directories(m_container.file("keychain"));
        keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        // Only a raw pointer is handed over, and the fixture remains the owner. TearDown sets it
        // back to null before the member is destroyed.
        platform::cloud::CloudSecrets::setKeychain(keychain.get());
        // Comes before the steps that read the simulator's certificate, address and settings.
        ASSERT_TRUE(simulator.start());
        // The same certificate is registered in two places: as PEM for URLSession, and as DER
        // under the simulator's address in the credential storage. The reset between them clears
        // entries an earlier test may have left.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        platform::URLCredentialStorage::shared().reset();
        platform::URLCredentialStorage::shared().setAcceptedCertificate(simulator.core().options().address,
            derOf(simulator.core().certificatePEM()));
        keys = simulator.pointSettings();
        // The flag and the default client are both in place before the storage is constructed, so
        // its constructor already finds them.
        platform::UserDefaults::standardUserDefaults()->setBool(true, MPBoxCloudStorage::kSkipLogoutOnInitKey);
        box::ContentClient::setDefaultClient(box::ServiceClient::create());
        storage = std::make_shared<MPBoxCloudStorage>();
        issuer = std::make_shared<RecordingIssuer>();
        // The storage presents its screen on this controller, and shownScreen() looks there for
        // it.
        issuer->root = std::make_shared<platform::ViewController>();
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(issuer->root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped at a fatal assertion, in which case the
        // window was never made.
        if (window)
            window->setHidden(true);
        // Released while the default client is still installed, so the storage does not outlive
        // the client it was set up with.
        storage.reset();
        box::ContentClient::setDefaultClient(nullptr);
        testsupport::cloud::clearSettings(keys);
        platform::URLCredentialStorage::shared().reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // The Box screen the storage put up (in a navigation controller on the issuer's root).
    std::shared_ptr<MPBoxLoginViewController> shownScreen()
    {
        // Gives null when nothing is presented, when something other than a navigation controller
        // is, when its stack is empty, or when its first controller is not the Box screen.
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(issuer->root->presentedViewControllerRef());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<MPBoxLoginViewController>(navigation->viewControllers().front());
    }
    // Looks for the screen right after configureWithIssuer, without turning the run loop, so the
    // storage has to present it within that call. The view is loaded and viewWillAppear called by
    // hand. Callers must check for null.
    std::shared_ptr<MPBoxLoginViewController> openSignIn()
    {
        storage->configureWithIssuer(issuer);
        auto screen = shownScreen();
        if (!screen)
            return nullptr;
        (void)screen->view();
        screen->viewWillAppear(false);
        return screen;
    }
    static std::string evaluate(MPBoxLoginViewController& screen, const std::string& script)
    {
        return screen.webView()->stringByEvaluatingJavaScript(script);
    }

    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> keychain;
    BoxSimulator simulator;
    std::vector<std::string> keys;
    std::shared_ptr<MPBoxCloudStorage> storage;
    std::shared_ptr<RecordingIssuer> issuer;
    std::shared_ptr<platform::Window> window;
};

TEST_F(BoxSignInWebKit, TheUserSignsInOnTheServicesForm)
{
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->customActivityIndicator()->shouldAnimating());
    // The title can be right before the load has finished, so the end of the spinner is awaited
    // separately. The selection style checked next is set only once the page has loaded.
    ASSERT_TRUE(spinUntil([&] { return evaluate(*screen, "document.title") == "Sign in"; }, 60));
    ASSERT_TRUE(spinUntil([&] { return !screen->customActivityIndicator()->shouldAnimating(); }, 60));
    EXPECT_EQ(evaluate(*screen, "document.documentElement.style.webkitUserSelect"), "none");
    // The script fills in both fields and clicks approve in one evaluation. Its last expression,
    // 'sent', gives it a plain string as result instead of the undefined that click() returns.
    const auto& options = simulator.core().options();
    (void)evaluate(*screen, "document.getElementById('user').value = '" + options.user + "';document.getElementById('password').value = '"
            + options.password + "';document.getElementById('approve').click(); 'sent'");
    // This is the last wait of the test. The checks below run at once, so the storage must have
    // finished its work by the time the name is there.
    ASSERT_TRUE(spinUntil([&] { return MPBoxCloudStorage::userName().has_value(); }, 60));
    EXPECT_EQ(MPBoxCloudStorage::userName(), "Ann Example");
    EXPECT_TRUE(storage->isConfigured());
    EXPECT_FALSE(storage->configurationStarted());
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "dismiss animated", "finish" }));
    EXPECT_FALSE(storage->alertController());
    // The authorization code must be exchanged for tokens exactly once.
    EXPECT_EQ(simulator.core().codeExchanges(), 1);
}

TEST_F(BoxSignInWebKit, CancelEndsTheSignInQuietly)
{
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    // Waits for the form, so that the cancel meets a page already on show and not one still
    // loading.
    ASSERT_TRUE(spinUntil([&] { return evaluate(*screen, "document.title") == "Sign in"; }, 60));
    auto cancel = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(cancel);
    auto button = std::dynamic_pointer_cast<platform::Button>(cancel->customView());
    ASSERT_TRUE(button);
    // Sends the event a tap would send, so the button's own action runs and not a direct call to
    // the screen.
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }, 60));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(storage->alertController());
    // Same start and dismissal as a successful sign-in, but the issuer is told "cancel" in place
    // of "finish".
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "dismiss animated", "cancel" }));
}

TEST_F(BoxSignInWebKit, AnUnreachableSignInPageEndsWithTheStoragesAlert)
{
    // Nobody listens at the sign-in page's address any more.
    simulator.stop();
    // The settings still point at the stopped simulator, so the load fails for real rather than
    // through an injected error.
    auto screen = openSignIn();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return storage->alertController() != nullptr; }, 60));
    EXPECT_EQ(storage->alertController()->title(), platform::localized("cCouldNotLoginToBox"));
    // A refused connection is not one of the losses the screen alerts on itself, so the failure
    // passes to the storage and just one alert appears.
    EXPECT_FALSE(screen->internetConnectionAlert());
    EXPECT_FALSE(storage->isConfigured());
    // Nobody taps the alert here; its dismissal is reported by hand with the tag of the
    // no-connection alert, after which the configuration must be over.
    storage->handleAlertWasDismissedWithTag(MPCloudStorage::kNoConnectionAlertTag);
    EXPECT_FALSE(storage->configurationStarted());
}

} // namespace box_sign_in_webkit_test
