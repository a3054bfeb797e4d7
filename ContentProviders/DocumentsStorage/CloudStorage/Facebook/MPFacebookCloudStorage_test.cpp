// The Facebook storage and its authorization manager against the Graph
// simulator, the sign-in page played by a scripted engine: identity and
// registration, which documents are offered, the locales it serves, the
// device account store's four answers, read and publish sign-ins (cancel,
// refusal, a sign-in granting nothing), the profile's name, sign-out, and
// photo uploads with the service's error types.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/FacebookTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/MPFacebookCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudSignInViewController.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/cloud/facebook/FacebookLoginManager.h"
#include "platform/cloud/facebook/FacebookProfile.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/shell/MPMainController.h"
#include "ui/testing/UITestStage.h"

namespace facebook_storage_test {

namespace facebook = platform::facebook;
using cloud_storage_testing::RecordingIssuer;
using facebook_testing::SignInAnswer;
using platform::localized;
using platform::testing::spinUntil;
using testsupport::cloud::FacebookSimulator;

// A picture's bytes: not valid PNG past the signature, but the service
// keeps bytes, and comparing them is what counts.
std::string pictureBytes(char seed)
{
    // The eight bytes of the PNG signature. The escape \x89 ends where it does because P is not a
    // hexadecimal digit.
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // Adds 4096 bytes that climb in steps of seven and wrap at the low eight bits: with seed 'a'
    // (97) they run 97, 104, 111, and at i = 23 the sum 258 becomes 2. Different seeds differ from
    // the first byte after the signature, so a swapped or repeated picture shows up in a
    // comparison.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>(seed + i * 7);
    return bytes;
}

// The stage's delegate that also owns the window (where progress dialogs go).
struct WindowOwningDelegate : ui_testing::MainViewControllerDelegate, MPApplicationWindowOwner {
    // Null until SetUp hands over the stage's window.
    std::shared_ptr<platform::View> window() const override { return shownWindow; }
    std::shared_ptr<platform::View> shownWindow;
};

// Puts one storage between a simulated service and a scripted sign-in page. The access token, the
// profile, the web engine factory, the keychain setting and the analytics sink belong to the
// process and not to the storage, so SetUp installs them and TearDown has to take them back, or
// one test would leak into the next.
class FacebookStorage : public ::testing::Test {
protected:
    // Builds the surroundings first and the storage near the end, so that the storage finds the
    // keychain, the simulator's settings, the page engine and the application delegate in place. A
    // failed ASSERT here skips the test body, but TearDown still runs and must cope with a storage
    // that was never made.
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        // Saved sign-ins go to a file in this test's own container. CloudSecrets is given a bare
        // pointer, so m_keychain has to stay alive until TearDown has set that pointer back to
        // null.
        m_keychain = platform::Keychain::fileStore(m_container.path() + "/keychain");
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        // Keeps what pointSettings returned, because TearDown needs it to clear the same settings
        // again.
        m_settings = simulator.pointSettings();
        // The factory captures the fixture and reads answer when a page engine is made, so a test
        // may change answer between two sign-ins but must do so before the page opens. Since it
        // holds this, it has to be removed in TearDown.
        platform::WebView::setEngineFactory([this] { return std::make_unique<facebook_testing::SignInPageEngine>(simulator, answer, pagesShown); });
        const std::string documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/one.png", pictureBytes('a'));
        documents_storage_testing::writeFile(documents + "/two.jpg", pictureBytes('b'));
        documents_storage_testing::writeFile(documents + "/three.PNG", pictureBytes('c'));
        documents_storage_testing::writeFile(documents + "/old.BMP", pictureBytes('d'));
        documents_storage_testing::writeFile(documents + "/mark.ico", pictureBytes('e'));
        documents_storage_testing::writeFile(documents + "/paper.pdf", "%PDF-1.4\n");
        // The pictures are written before the folder is created over them; items() and the tests
        // then look them up by name.
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        issuer->root = stage.root;
        m_delegate->root = stage.root;
        m_delegate->shownWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(m_delegate);
        storage = std::make_shared<MPFacebookCloudStorage>();
        // Records each screen event as category, slash, action, for example "Success create
        // account/Facebook". An event without an action keeps the slash and ends there.
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
            events.push_back(category + "/" + action.value_or(""));
        }, {} });
        (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(true), "MPGANEnable");
        // The store's list of received requests is static, so requests made by an earlier test
        // would otherwise be counted in this one.
        facebook::DeviceAccountStore::clearReceivedRequests();
    }
    // The storage goes first, while the token, the sink and the keychain it may use are still
    // there. The process-wide pieces follow, and those that point into the fixture are cleared
    // before its members are destroyed.
    void TearDown() override
    {
        storage.reset();
        facebook::AccessToken::setCurrent(nullptr);
        facebook::FacebookProfile::resetForTesting();
        MPDocumentsStorageAnalytics::setScreensSink({});
        platform::WebView::setEngineFactory(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting("");
        testsupport::cloud::clearSettings(m_settings);
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        // Undoes the version set by the cancelled sign-in test, which would otherwise decide how
        // later tests report a refusal.
        platform::Device::currentDevice()->setSystemVersionForTesting(std::nullopt);
    }
    // Keeps the order of the names, which is the order the upload test expects the pictures to
    // arrive in.
    MPStorageItems items(std::initializer_list<const char*> names)
    {
        MPStorageItems list;
        for (const char* name : names)
            list.push_back(folder->childWithName(name));
        return list;
    }
    // Sets the answer of the simulated device account store for the next sign-in. The tests use
    // "granted", which skips the access request, and "none", "refused" and "network-error", which
    // are the outcomes of making one.
    void setDeviceAccount(const char* state)
    {
        (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(state), "MPFacebookDeviceAccountState");
    }
    // The alert up now: title and message; empty when none.
    std::pair<std::string, std::string> alertShown() const
    {
        // A missing alert gives two empty strings, so comparing with a title also checks that an
        // alert is up.
        if (auto alert = storage->alertController())
            return { alert->title(), alert->message() };
        return {};
    }
    // Chooses the first action and waits until the alert is gone. In a loop the wait matters: the
    // next round waits for an alert to appear, and one left over would satisfy it too early. With
    // no alert up this returns at once.
    void dismissAlert()
    {
        if (auto alert = storage->alertController())
            alert->choose(alert->actions().front());
        ASSERT_TRUE(spinUntil([&] { return !storage->alertController(); }));
    }
    // A read sign-in from the picker, approved, the profile read.
    void signInForReading()
    {
        // Three things must hold before the sign-in counts as finished: a usable token, an ended
        // configuration and a dropped manager. The last is the late one, since the manager is
        // dropped when the profile changes, so a caller may rely on the account name once this
        // returns. The ASSERT leaves only this helper, not the calling test.
        storage->configureWithIssuer(issuer);
        ASSERT_TRUE(spinUntil([&] { return storage->isConfigured() && !storage->configurationStarted() && !storage->hasAuthManager(); }));
    }

    // Declared first and so destroyed last: the keychain below keeps its file inside this
    // container.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    FacebookSimulator simulator;
    std::vector<std::string> m_settings;
    SignInAnswer answer { SignInAnswer::Approve };
    int pagesShown { 0 };
    ui_testing::MainWindowStage stage;
    std::shared_ptr<WindowOwningDelegate> m_delegate = std::make_shared<WindowOwningDelegate>();
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<MPFacebookCloudStorage> storage;
    std::shared_ptr<RecordingIssuer> issuer = std::make_shared<RecordingIssuer>();
    std::vector<std::string> events;
};

TEST_F(FacebookStorage, SaysWhoItIsAndIsRegisteredAtLoad)
{
    EXPECT_EQ(storage->identifier().value_or(""), "KELFacebookManager");
    EXPECT_EQ(storage->storageName(), "Facebook");
    EXPECT_EQ(storage->storageReadableName().value_or(""), localized("cFacebook"));
    // An upload-only provider: the type follows from the two supports answers checked below.
    EXPECT_EQ(storage->providerType(), MPAccountProvider::kProviderTypeUpload);
    EXPECT_EQ(storage->providerGroup(), MPAccountProvider::kProviderGroupNamedService);
    EXPECT_TRUE(storage->supportsUpload());
    EXPECT_FALSE(storage->supportsDownload());
    EXPECT_TRUE(storage->offeredFirstForSharing());
    EXPECT_TRUE(storage->providerLogo());
    auto root = storage->rootItem();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->URL().absoluteString(), "file:///");
    // Asking again must give the same object, not an equal one; the storage keeps its root.
    EXPECT_EQ(storage->rootItem(), root);
    // Nothing in the fixture registers the provider, so finding it shows that loading the library
    // was enough. The cast checks the class behind the identifier as well.
    auto registered = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("KELFacebookManager");
    EXPECT_TRUE(std::dynamic_pointer_cast<MPFacebookCloudStorage>(registered));
}

TEST_F(FacebookStorage, OffersPicturesItCanPostAndNothingElse)
{
    struct Case {
        const char* name;
        bool offered;
    };
    // three.PNG and old.BMP show that case does not matter, in acceptance or refusal. The PDF has
    // to be refused for not being a picture, as its extension is not among the four that
    // supportsImageType is declared to turn down.
    const Case cases[] = { { "one.png", true }, { "two.jpg", true }, { "three.PNG", true }, { "old.BMP", false }, { "mark.ico", false }, { "paper.pdf", false } };
    for (const Case& c : cases)
        EXPECT_EQ(storage->canUploadItem(folder->childWithName(c.name)), c.offered) << c.name;
    for (const char* type : { "xbm", "ICO", "bmp", "Cur" })
        EXPECT_FALSE(MPFacebookCloudStorage::supportsImageType(type)) << type;
    for (const char* type : { "png", "jpeg", "gif", "heic" })
        EXPECT_TRUE(MPFacebookCloudStorage::supportsImageType(type)) << type;
}

TEST_F(FacebookStorage, IsNotOfferedInChinaWithChineseFirst)
{
    struct Case {
        const char* locale;
        bool supported;
    };
    // Both halves of the rule are needed: zh_TW is Chinese outside China and en_CN is China
    // without Chinese first, and both are served. Only zh_CN fails, with or without the encoding
    // suffix, and the bare "C" locale counts as neither.
    const Case cases[] = { { "zh_CN.UTF-8", false }, { "zh_CN", false }, { "zh_TW.UTF-8", true }, { "zh_HK", true }, { "en_US.UTF-8", true }, { "en_CN.UTF-8", true }, { "C", true } };
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // saved serves only to tell a variable that was unset from one that was empty.
    const std::string kept = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.locale, 1);
        // The answer is asked anew after each change of the variable, so isSupported must not
        // remember an earlier locale.
        EXPECT_EQ(storage->isSupported(), c.supported) << c.locale;
    }
    // The loop above uses EXPECT and not ASSERT, so a failing case still reaches this and the
    // locale does not stay changed for later tests.
    if (saved)
        ::setenv("LC_ALL", kept.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST_F(FacebookStorage, TellsTheGraphErrorTypes)
{
    struct Case {
        const char* name;
        platform::Error error;
        int type;
    };
    // Builds an error shaped like a Graph refusal: the error's own code only says that the Graph
    // API answered with an error, while the service's code and subcode travel in the info
    // dictionary. With no subcode the key is left out altogether, not set to zero.
    auto graph = [](std::int64_t code, std::optional<std::int64_t> subcode) {
        auto info = platform::Value::dictionary({ { facebook::kGraphErrorCodeKey, platform::Value(static_cast<long long>(code)) } });
        if (subcode)
            info.set(facebook::kGraphErrorSubcodeKey, platform::Value(static_cast<long long>(*subcode)));
        return platform::Error(facebook::kCoreErrorDomain, facebook::kGraphRequestGraphAPIErrorCode, info);
    };
    const Case cases[] = {
        { "expired sign-in", graph(190, 463), MPFacebookCloudStorage::kUploadErrorNoAccess },
        { "190 alone", graph(190, std::nullopt), MPFacebookCloudStorage::kUploadErrorNoAccess },
        { "too large", graph(100, 1366046), MPFacebookCloudStorage::kUploadErrorPhotoTooLarge },
        { "too large, other subcode", graph(100, 1366055), MPFacebookCloudStorage::kUploadErrorPhotoTooLarge },
        { "100 with another subcode", graph(100, 33), MPFacebookCloudStorage::kUploadErrorOther },
        { "100 without subcode", graph(100, std::nullopt), MPFacebookCloudStorage::kUploadErrorOther },
        { "another code with that subcode", graph(200, 1366046), MPFacebookCloudStorage::kUploadErrorOther },
        { "network", platform::Error(platform::kURLErrorDomain, platform::kURLErrorNetworkConnectionLost), MPFacebookCloudStorage::kUploadErrorOther },
        { "190 outside the core domain", platform::Error("OtherDomain", 190, platform::Value::dictionary({ { facebook::kGraphErrorCodeKey, platform::Value(190) } })), MPFacebookCloudStorage::kUploadErrorOther },
    };
    // The code is judged before the subcode: 100 with 1366046 is too large, but 200 with the same
    // subcode is "other", and 190 needs no subcode at all. The last case carries 190 in the right
    // key and still gives "other" because its domain is not the core one.
    for (const Case& c : cases)
        EXPECT_EQ(MPFacebookCloudStorage::uploadErrorTypeForError(c.error), c.type) << c.name;
}

TEST_F(FacebookStorage, SignsInForReadingFromThePickerAndKeepsTheName)
{
    setDeviceAccount("granted");
    // The senders are kept as bare addresses, which are only compared and never followed.
    std::vector<const void*> nameChanges;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(MPFacebookCloudStorage::kUserNameDidChangeNotification, nullptr,
        [&](const platform::Notification& notification) { nameChanges.push_back(notification.object.get()); });
    signInForReading();
    platform::NotificationCenter::defaultCenter().removeObserver(observation);
    EXPECT_EQ(pagesShown, 1);
    // Granted before: no access request, no progress dialog.
    EXPECT_TRUE(facebook::DeviceAccountStore::receivedRequests().empty());
    auto token = facebook::AccessToken::current();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->userID(), FacebookSimulator::kUserID);
    EXPECT_TRUE(token->hasGranted("public_profile"));
    // A sign-in from the picker asks for reading only; publishing is left to the first upload that
    // needs it.
    EXPECT_FALSE(token->hasGranted("publish_actions"));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("MPFacebookAccountFullName").value_or(""), FacebookSimulator::kFullName);
    // Exactly one notification, sent by this storage: a second one, or another sender, would make
    // the lists differ.
    EXPECT_EQ(nameChanges, std::vector<const void*> { storage.get() });
    // The account's identifier is the user's full name, while the name shown for it is the
    // service's, so the two must not be exchanged.
    EXPECT_EQ(storage->account()->accountIdentifier().value_or(""), FacebookSimulator::kFullName);
    EXPECT_EQ(storage->account()->displayName().value_or(""), localized("cFacebook"));
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "finish" }));
    EXPECT_NE(std::find(events.begin(), events.end(), "Success create account/Facebook"), events.end());
    EXPECT_FALSE(storage->alertController());
}

TEST_F(FacebookStorage, AsksTheDeviceAccountStoreFirst)
{
    // The loop only asks whether failureCode is zero; the alert that is expected comes from title
    // and message.
    struct Case {
        const char* state;
        std::int64_t failureCode; // 0: the sign-in page opens
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        { "none", 0, "", "" },
        { "refused", MPFacebookAuthorizationManager::kDeviceAccessRefusedCode, "cCannotLogInToFacebook", "" },
        { "network-error", platform::kURLErrorNetworkConnectionLost, "cNoInternetConnection", "cTryAgainAfterYouHaveAn_Message" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        setDeviceAccount(c.state);
        // The first round ends signed in. Without forgetting that token the refused round would
        // find the storage configured and fail for the wrong reason.
        facebook::AccessToken::setCurrent(nullptr);
        facebook::DeviceAccountStore::clearReceivedRequests();
        pagesShown = 0;
        storage->configureWithIssuer(issuer);
        // The access request runs with the progress dialog up.
        ASSERT_TRUE(storage->hasAuthManager());
        // Checked before the run loop turns, while the request is still unanswered. hasAuthManager
        // is asserted first because authManager() would make a new manager if there were none.
        EXPECT_TRUE(storage->authManager()->loginProgress());
        const auto requests = facebook::DeviceAccountStore::receivedRequests();
        ASSERT_EQ(requests.size(), 1u);
        // The read sign-in asks the device for the e-mail permission alone and names no audience.
        EXPECT_EQ(requests.front().permissions, std::vector<std::string> { "email" });
        EXPECT_FALSE(requests.front().audience);
        EXPECT_EQ(requests.front().applicationID, simulator.core().options().clientId);
        ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }));
        if (c.failureCode == 0) {
            EXPECT_EQ(pagesShown, 1);
            EXPECT_TRUE(storage->isConfigured());
            continue;
        }
        EXPECT_EQ(pagesShown, 0);
        EXPECT_FALSE(storage->isConfigured());
        EXPECT_FALSE(storage->hasAuthManager());
        // An empty message in the table means an alert with a title only; the empty string is not
        // passed to localized, which is meant for keys.
        EXPECT_EQ(alertShown(), std::make_pair(localized(c.title), *c.message ? localized(c.message) : std::string()));
        dismissAlert();
    }
}

TEST_F(FacebookStorage, ACancelledOrRefusedSignInEnds)
{
    struct Case {
        const char* name;
        SignInAnswer answer;
        const char* system;
        bool alert;
    };
    // The same refusal on the page is silent on system 9 and brings an alert on 8.4; in both
    // rounds the issuer hears a cancel.
    const Case cases[] = {
        { "denied on system 9", SignInAnswer::Deny, "9.0", false },
        { "denied on system 8", SignInAnswer::Deny, "8.4", true },
    };
    setDeviceAccount("granted");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string(c.system));
        answer = c.answer;
        // One issuer serves all rounds, so its notices are cleared to let each round compare the
        // whole list.
        issuer->notices.clear();
        storage->configureWithIssuer(issuer);
        ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }));
        EXPECT_FALSE(storage->isConfigured());
        EXPECT_FALSE(storage->hasAuthManager());
        EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "cancel" }));
        // An alert may be held in either of two forms, and the case accepts both. dismissAlert
        // handles only the controller form, hence the condition below.
        EXPECT_EQ(bool(storage->alertController()) || bool(storage->alert()), c.alert);
        if (storage->alertController())
            dismissAlert();
    }
    // The user's Cancel on the page.
    platform::Device::currentDevice()->setSystemVersionForTesting(std::string("10.0"));
    // The page stays open without an answer, which leaves a running sign-in for the callbacks and
    // the Cancel button to act on.
    answer = SignInAnswer::Nothing;
    issuer->notices.clear();
    storage->configureWithIssuer(issuer);
    // The order of the conditions matters: authManager() makes a manager on first use, so asking
    // it before hasAuthManager would create one merely by looking.
    ASSERT_TRUE(spinUntil([&] { return storage->hasAuthManager() && storage->authManager()->loginManager()->signInViewController(); }));
    // Forged callbacks from outside (another state, none, an error with
    // another state) are taken from the request manager but end nothing.
    const int exchanges = simulator.core().codeExchanges();
    const std::string redirect = simulator.core().options().redirectURL;
    // True here means that the address was recognised as a sign-in callback, not that it was
    // accepted. Only the state of the running sign-in may finish or end it, which the checks after
    // the turn of the run loop confirm.
    for (const std::string query : { "?code=K&state=forged", "?code=K", "?error=access_denied&state=forged" }) {
        auto url = platform::URL::parse(redirect + query);
        ASSERT_TRUE(url);
        EXPECT_TRUE(facebook::LoginManager::handleOpenURL(*url)) << query;
    }
    // Everything posted meanwhile has run once this has.
    bool turned = false;
    platform::RunLoop::main()->perform([&] { turned = true; });
    ASSERT_TRUE(spinUntil([&] { return turned; }));
    EXPECT_TRUE(storage->configurationStarted()) << "the sign-in goes on";
    EXPECT_EQ(simulator.core().codeExchanges(), exchanges);
    EXPECT_FALSE(facebook::AccessToken::current());
    // The bar names the service; its Cancel is the application's grey text
    // button, enabled, and a touch on it ends the sign-in.
    EXPECT_EQ(storage->authManager()->loginManager()->signInViewController()->title(), "Facebook");
    auto item = storage->authManager()->loginManager()->signInViewController()->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(item);
    auto cancel = std::dynamic_pointer_cast<MPBarItemButton>(item->customView());
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->titleForState(platform::ControlStateNormal), localized("cCancel"));
    EXPECT_EQ(cancel->titleColorType(), 1u);
    ASSERT_TRUE(cancel->isEnabled());
    cancel->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }));
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "cancel" }));
    // Cancelling by hand is the user's own choice and is not reported as a failure.
    EXPECT_FALSE(storage->alertController());
}

TEST_F(FacebookStorage, ASignInPageThatCannotLoadEndsTheSignIn)
{
    struct Case {
        std::int64_t code;
        const char* title;
        const char* message; // empty: none
    };
    // Only a lost connection is explained as missing internet. Being unable to connect, and even
    // not being connected at all, end with the general sign-in title and no message.
    const Case cases[] = {
        { platform::kURLErrorCannotConnectToHost, "cCannotLogInToFacebook", "" },
        { platform::kURLErrorNotConnectedToInternet, "cCannotLogInToFacebook", "" },
        { platform::kURLErrorNetworkConnectionLost, "cNoInternetConnection", "cTryAgainAfterYouHaveAn_Message" },
    };
    setDeviceAccount("granted");
    answer = SignInAnswer::LoadFails;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // loadError() gives a reference to a value shared by all engines, so it is set before the
        // page opens and put back to the connect failure after the loop.
        facebook_testing::SignInPageEngine::loadError() = c.code;
        issuer->notices.clear();
        storage->configureWithIssuer(issuer);
        ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }));
        EXPECT_FALSE(storage->isConfigured());
        EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "cancel" }));
        EXPECT_EQ(alertShown(), std::make_pair(localized(c.title), *c.message ? localized(c.message) : std::string()));
        dismissAlert();
    }
    facebook_testing::SignInPageEngine::loadError() = platform::kURLErrorCannotConnectToHost;
}

TEST_F(FacebookStorage, ASignInGrantingNeitherPermissionFails)
{
    setDeviceAccount("granted");
    // The user approves the page, yet the token comes back with neither permission. A sign-in that
    // completes is therefore not enough: what was granted decides whether it counts as success.
    simulator.withholdPermissions({ "public_profile", "publish_actions" });
    storage->configureWithIssuer(issuer);
    ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted(); }));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "cancel" }));
    EXPECT_EQ(alertShown(), std::make_pair(localized("cCannotLogInToFacebook"), std::string()));
    EXPECT_NE(std::find(events.begin(), events.end(), "Fail to create account/Facebook"), events.end());
}

TEST_F(FacebookStorage, PostsPicturesAskingForPublishingWhenTheSignInOnlyReads)
{
    setDeviceAccount("granted");
    signInForReading();
    // Forgets the page of the read sign-in, so the count below is that of the upload alone.
    pagesShown = 0;
    storage->uploadDocumentItems(items({ "one.png", "two.jpg", "three.PNG" }), issuer);
    // Waits for both sides: the service has kept three pictures, and the storage has handled the
    // last answer and has no current item. The pictures alone could be there a moment earlier.
    ASSERT_TRUE(spinUntil([&] { return simulator.pictures().size() == 3 && !storage->currentlyUploadedItem(); }));
    EXPECT_EQ(pagesShown, 1); // the publish sign-in
    // Equal contents in equal order show that the picture which had to wait for the publish
    // sign-in was neither lost nor posted twice.
    EXPECT_EQ(simulator.pictures(), (std::vector<std::string> { pictureBytes('a'), pictureBytes('b'), pictureBytes('c') }));
    ASSERT_TRUE(facebook::AccessToken::current());
    EXPECT_TRUE(facebook::AccessToken::current()->hasGranted("publish_actions"));
    EXPECT_FALSE(storage->alertController());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Perform drop document to/Facebook"), 3);
    // Each post is one multipart request to me/photos with the token in
    // its header, none in the address.
    for (const auto& request : simulator.core().requests()) {
        // The sign-in and profile requests are in the same log and are passed over.
        if (request.path != "/me/photos")
            continue;
        EXPECT_EQ(request.method, "POST");
        EXPECT_TRUE(request.query.empty());
        // rfind from position 0 gives 0 only when the header starts with "Bearer ". A missing
        // header makes at() throw, which fails the test too.
        EXPECT_EQ(request.headers.at("authorization").rfind("Bearer ", 0), 0u);
    }
}

TEST_F(FacebookStorage, AnUploadFailureShowsTheMessageOfItsType)
{
    struct Case {
        const char* name;
        int code;
        std::optional<int> subcode;
        const char* message; // empty: none
    };
    const Case cases[] = {
        { "expired sign-in", 190, 463, "cNotAccessToFacebook" },
        { "photo too large", 100, 1366046, "cThePhotoIsTooLarge" },
        { "photo too large, other subcode", 100, 1366055, "cThePhotoIsTooLarge" },
        { "invalid parameter", 100, 33, "" },
        { "service failure", 2, std::nullopt, "" },
    };
    setDeviceAccount("granted");
    // One good upload first: it brings a sign-in with publishing, so the errors queued below meet
    // the picture post itself and not a permission request.
    storage->uploadDocumentItems(items({ "one.png" }), issuer);
    ASSERT_TRUE(spinUntil([&] { return simulator.pictures().size() == 1 && !storage->currentlyUploadedItem(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.queueGraphError("/me/photos", { 400, c.code, c.subcode, "OAuthException", "refused" });
        // Two pictures but one queued error. Were the run to go on after the first failure,
        // two.jpg would be accepted and the picture count checked further down would rise above 1.
        storage->uploadDocumentItems(items({ "one.png", "two.jpg" }), issuer);
        ASSERT_TRUE(spinUntil([&] { return bool(storage->alertController()); }));
        EXPECT_EQ(alertShown(), std::make_pair(localized("cCannotUploadToFacebookDot"), *c.message ? localized(c.message) : std::string()));
        // The whole run ends.
        EXPECT_FALSE(storage->currentlyUploadedItem());
        // The finished connection must be let go as well, not only the current item.
        EXPECT_FALSE(storage->uploadConnection());
        dismissAlert();
    }
    // Answers that are no Graph answer: an error page, a body past the
    // bound, an answer of the wrong shape. The upload fails without a
    // message.
    const testsupport::cloud::Reply odd[] = {
        testsupport::cloud::CloudServiceSimulator::htmlReply(502, "<html><body>Bad gateway</body></html>"),
        testsupport::cloud::CloudServiceSimulator::jsonReply(200, "{\"id\":\"" + std::string(2 * facebook::kMaximumAnswerBytes, '7') + "\"}"),
        testsupport::cloud::CloudServiceSimulator::jsonReply(200, "[\"id\"]"),
    };
    // The second answer is well-formed JSON with a plausible id, but with twice the allowed number
    // of bytes in the id alone, so its length is what must make it fail. The third is valid JSON
    // too, but an array where an object is expected.
    for (const auto& reply : odd) {
        SCOPED_TRACE(reply.status);
        simulator.core().server().queueAnswers("/me/photos", { reply });
        storage->uploadDocumentItems(items({ "one.png" }), issuer);
        ASSERT_TRUE(spinUntil([&] { return bool(storage->alertController()); }));
        EXPECT_EQ(alertShown(), std::make_pair(localized("cCannotUploadToFacebookDot"), std::string()));
        EXPECT_FALSE(storage->currentlyUploadedItem());
        dismissAlert();
    }
    // Still only the picture from the first upload: none of the failed runs above left one behind.
    EXPECT_EQ(simulator.pictures().size(), 1u);
    // Unreachable: at once, without a message.
    cloud_storage_testing::setNetwork(false);
    storage->uploadDocumentItems(items({ "one.png" }), issuer);
    ASSERT_TRUE(spinUntil([&] { return bool(storage->alertController()); }));
    EXPECT_FALSE(storage->currentlyUploadedItem());
    dismissAlert();
}

TEST_F(FacebookStorage, SignsOutKeepingTheNameUntilTheNextProfile)
{
    setDeviceAccount("granted");
    signInForReading();
    // Sign-out takes effect before the call returns, so the checks follow without a turn of the
    // run loop. The stored name is deliberately outside it and stays until another profile
    // replaces it.
    storage->invalidateConfiguration();
    EXPECT_FALSE(facebook::AccessToken::current());
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("MPFacebookAccountFullName").value_or(""), FacebookSimulator::kFullName);
    // Nothing kept: a restart finds nobody signed in.
    facebook::LoginManager::restoreSignIn();
    EXPECT_FALSE(facebook::AccessToken::current());
    // Signing out again changes nothing.
    storage->invalidateConfiguration();
    EXPECT_FALSE(facebook::AccessToken::current());
}

TEST_F(FacebookStorage, TheSignInOutlivesARestart)
{
    setDeviceAccount("granted");
    signInForReading();
    // Holds its own reference, so the old token can still be compared after it stops being the
    // current one.
    const auto before = facebook::AccessToken::current();
    ASSERT_TRUE(before);
    // Stands in for a restart: this forgets the token in memory but leaves the saved sign-in,
    // unlike invalidateConfiguration, after which restoreSignIn finds nothing.
    facebook::AccessToken::setCurrent(nullptr);
    facebook::LoginManager::restoreSignIn();
    auto after = facebook::AccessToken::current();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->tokenString(), before->tokenString());
    EXPECT_EQ(after->permissions(), before->permissions());
    EXPECT_EQ(after->userID(), before->userID());
}

TEST_F(FacebookStorage, ReleasingTheManagerDuringTheAccessRequestDismissesItsDialog)
{
    // "none" makes the manager ask the device store with the dialog up; with "granted" there would
    // be no request and no dialog to dismiss.
    setDeviceAccount("none");
    storage->configureWithIssuer(issuer);
    ASSERT_TRUE(storage->hasAuthManager());
    // The test keeps the dialog alive itself, so that it can still be examined after the manager
    // is gone.
    auto progress = storage->authManager()->loginProgress();
    ASSERT_TRUE(progress);
    // viewIfLoaded looks without loading, so the check cannot create the very view it is looking
    // for. The superview shows that the dialog is really on screen.
    ASSERT_TRUE(progress->viewIfLoaded() && progress->viewIfLoaded()->superview());
    storage->setAuthManager(nullptr);
    // Dismissed without animation: it lets go of its view.
    ASSERT_TRUE(spinUntil([&] { return !progress->isViewLoaded(); }));
    // Ends the sign-in by hand, now that its manager has been taken away; configurationStarted
    // must be false as soon as the call returns.
    storage->cancelConfiguration();
    EXPECT_FALSE(storage->configurationStarted());
}

} // namespace facebook_storage_test
