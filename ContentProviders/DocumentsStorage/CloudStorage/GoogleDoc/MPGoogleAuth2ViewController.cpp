/*
 * Signs a Google account in on a web page and hands the caller the OAuth2 client with the
 * account's email, or an error. The outcome of the base class's sign-in and closeWithoutResult
 * both end in report, which lets only the first result through to the finished callback. The
 * Cancel button and the alert's Cancel take another path: they tell the login delegate and report
 * nothing themselves. The static functions work on stored accounts without a screen, and reach the
 * same ones only when given the same keychain item name.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleAuth2ViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPGoogleAuth2ViewController);

namespace google_auth2_detail {

// The token answer's entry that names the account.
constexpr const char* kEmailKey = "email";

// Starts from the shared Google settings and replaces what the caller decides. The accountIdKey
// entry is why the account's identifier can be handed on as an email elsewhere in this class.
platform::cloud::OAuth2Configuration configuration(const std::string& scope, const std::string& clientId, const std::string& clientSecret,
    const std::string& keychainItemName)
{
    auto config = platform::cloud::OAuth2Configuration::fromSettings(platform::cloud::CloudService::Google);
    config.serviceName = keychainItemName;
    config.clientId = clientId;
    config.clientSecret = clientSecret;
    config.scope = scope;
    config.clientAuthentication = platform::cloud::OAuth2Configuration::ClientAuthentication::Form;
    config.accountIdKey = kEmailKey;
    return config;
}

} // namespace google_auth2_detail

// The scope comes from the caller here, while the two keychain functions below take it from the
// settings.
std::shared_ptr<MPGoogleAuth2ViewController> MPGoogleAuth2ViewController::controllerWithScope(const std::string& scope, const std::string& clientId,
    const std::string& clientSecret, const std::string& keychainItemName, FinishedCallback finished)
{
    auto client = platform::cloud::OAuth2Client::create(google_auth2_detail::configuration(scope, clientId, clientSecret, keychainItemName));
    return std::make_shared<MPGoogleAuth2ViewController>(std::move(client), std::move(finished));
}

// Returns the client whether or not an account was chosen, so canAuthorize has to tell if it can
// be used. With two stored accounts, for example, none becomes current.
std::shared_ptr<platform::cloud::OAuth2Client> MPGoogleAuth2ViewController::authForGoogleFromKeychainForName(const std::string& keychainItemName,
    const std::string& clientId, const std::string& clientSecret)
{
    auto settings = platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Google);
    auto client = platform::cloud::OAuth2Client::create(google_auth2_detail::configuration(settings.scope, clientId, clientSecret, keychainItemName));
    const auto accounts = client->accounts();
    // One account is kept at a time; anything else counts as none.
    if (accounts.size() == 1)
        client->setCurrentAccount(accounts.front());
    else
        client->setCurrentAccount(std::nullopt);
    return client;
}

// Forgets each stored account and not just a current one, so a state with several accounts, which
// the lookup above treats as none, is cleared as well.
void MPGoogleAuth2ViewController::removeAuthFromKeychainForName(const std::string& keychainItemName)
{
    auto settings = platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Google);
    auto client = platform::cloud::OAuth2Client::create(
        google_auth2_detail::configuration(settings.scope, settings.clientId, settings.clientSecret, keychainItemName));
    for (const auto& account : client->accounts())
        client->forget(account);
}

// An authorize address that does not parse, or has no host, gives an empty string.
std::string MPGoogleAuth2ViewController::authorizationPageHost()
{
    auto settings = platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Google);
    auto page = platform::URL::parse(settings.authorizeURL);
    return page ? page->host().value_or(std::string()) : std::string();
}

// A current account alone is not enough; the client must also hold it as linked. A null client
// counts as not authorized.
bool MPGoogleAuth2ViewController::canAuthorize(const std::shared_ptr<platform::cloud::OAuth2Client>& authentication)
{
    if (!authentication)
        return false;
    const auto account = authentication->currentAccount();
    return account && authentication->isLinked(*account);
}

// An empty name or kDefaultAccount means the service named no account, so neither is passed off as
// an email.
std::optional<std::string> MPGoogleAuth2ViewController::userEmail(const std::shared_ptr<platform::cloud::OAuth2Client>& authentication)
{
    if (!authentication)
        return std::nullopt;
    auto account = authentication->currentAccount();
    if (!account || account->empty() || *account == platform::cloud::kDefaultAccount)
        return std::nullopt;
    return account;
}

// The base is built before m_client and m_finished, so client is moved only after the base has
// received it. The callback uses both members through this and therefore must not run until
// construction is over.
MPGoogleAuth2ViewController::MPGoogleAuth2ViewController(std::shared_ptr<platform::cloud::OAuth2Client> client, FinishedCallback finished)
    : CloudSignInViewController(client, [this](const platform::Result<platform::cloud::OAuth2Tokens>& outcome) {
        if (!outcome) {
            // A sign-in given up (the screen closed) has no result.
            if (outcome.error().is(platform::kURLErrorDomain, platform::kURLErrorCancelled))
                report(std::nullopt, platform::Error(kErrorDomain, kWindowClosedError));
            else
                report(std::nullopt, outcome.error());
            return;
        }
        std::optional<std::string> email;
        // The same test as in userEmail. A sign-in that names no account still succeeds: the
        // callback then gets neither an email nor an error, and the client's current account is
        // left alone.
        if (!outcome->account.empty() && outcome->account != platform::cloud::kDefaultAccount)
            email = outcome->account;
        if (email)
            m_client->setCurrentAccount(email);
        report(email, std::nullopt);
    })
    , m_client(std::move(client))
    , m_finished(std::move(finished))
{
}

MPGoogleAuth2ViewController::~MPGoogleAuth2ViewController()
{
    // The alert may be held elsewhere and outlast the screen, so it is detached first.
    if (m_internetConnectionAlert)
        m_internetConnectionAlert->setDelegate({});
}

void MPGoogleAuth2ViewController::report(const std::optional<std::string>& email, const std::optional<platform::Error>& error)
{
    if (m_reported)
        return;
    // Set before the callback runs, so that a callback which closes the screen finds
    // closeWithoutResult returning at once.
    m_reported = true;
    // The callback may drop the last other reference to the screen.
    auto keep = shared_from_this();
    if (m_finished)
        m_finished(*this, m_client, email, error);
}

void MPGoogleAuth2ViewController::closeWithoutResult()
{
    if (m_reported)
        return;
    // Cancelling may itself bring a cancelled outcome to the constructor's callback. That is
    // turned into kWindowClosedError as well, so the caller gets the same error whichever report
    // comes first.
    if (m_client)
        m_client->cancelAuthorization();
    report(std::nullopt, platform::Error(kErrorDomain, kWindowClosedError));
}

// Titles the bar the user really sees: that of the modal container when the screen is presented in
// one, otherwise the screen's own.
void MPGoogleAuth2ViewController::setUpNavigation()
{
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    std::shared_ptr<platform::NavigationItem> item;
    auto container = m_presentedModal.lock();
    if (container && container->navigationController()) {
        auto& bar = container->navigationController()->navigationBar();
        if (builder)
            builder->setupModalNavigationBar(bar);
        item = bar.topItem();
    } else if (navigationController()) {
        if (builder)
            builder->setupNavigationBar(navigationController()->navigationBar());
    }
    // Reached by a screen outside a modal container, and also when the container's bar has no top
    // item.
    if (!item)
        item = navigationItemRef();
    item->setTitle(platform::localized("cGoogle"));
    // The button ends up in the screen's own navigation item, so a strong pointer in its action
    // could keep the screen alive for good.
    std::weak_ptr<MPGoogleAuth2ViewController> weak = std::static_pointer_cast<MPGoogleAuth2ViewController>(shared_from_this());
    auto cancelButton = MPBarItemButton::create(1, platform::localized("cCancel"), [weak] {
        if (auto screen = weak.lock())
            screen->cancel();
    });
    item->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(cancelButton));
}

void MPGoogleAuth2ViewController::viewDidLoad()
{
    CloudSignInViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    // Uses shared_from_this, which cannot work in the constructor, so it waits until the view
    // loads.
    setUpNavigation();
}

// Phones, and the case of no known device, stay in portrait; other devices get landscape only.
unsigned MPGoogleAuth2ViewController::supportedInterfaceOrientations() const
{
    auto device = platform::Device::currentDevice();
    if (!device)
        return platform::OrientationMaskPortrait;
    if (device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone)
        return platform::OrientationMaskPortrait;
    return platform::OrientationMaskLandscape;
}

void MPGoogleAuth2ViewController::finishedLoading()
{
    // The styles belong to the document, and a newly loaded page brings a new one, so they are set
    // again after each load.
    if (const auto& page = webView()) {
        (void)page->stringByEvaluatingJavaScript("document.documentElement.style.webkitTouchCallout='none';");
        (void)page->stringByEvaluatingJavaScript("document.documentElement.style.webkitUserSelect='none';");
    }
    // Stays true from the first loaded page on; failedToLoad chooses its alert by it.
    m_webViewLoaded = true;
}

void MPGoogleAuth2ViewController::failedToLoad(const platform::Error& error)
{
    // Only a missing or lost connection is shown to the user here. Another error, such as a
    // timeout, raises no alert.
    const bool noConnection = error.domain() == platform::kURLErrorDomain
        && (error.code() == platform::kURLErrorNotConnectedToInternet || error.code() == platform::kURLErrorNetworkConnectionLost);
    if (!noConnection)
        return;
    // An earlier alert loses its delegate before it is replaced, so a late tap on it cannot cancel
    // or reload.
    if (m_internetConnectionAlert)
        m_internetConnectionAlert->setDelegate({});
    std::weak_ptr<platform::AlertViewDelegate> delegate = std::static_pointer_cast<MPGoogleAuth2ViewController>(shared_from_this());
    // Once a page has loaded, the alert is just a notice with Ok. Before that there is nothing to
    // go back to, so the user must choose between Cancel and Retry.
    if (m_webViewLoaded)
        m_internetConnectionAlert = std::make_shared<platform::AlertView>(platform::localized("cNoInternetConnection"),
            platform::localized("cTryAgainAfterYouHaveAn_Message"), delegate, std::string(), std::vector<std::string> { platform::localized("cOk") });
    else
        m_internetConnectionAlert = std::make_shared<platform::AlertView>(platform::localized("cNoInternetConnection"),
            platform::localized("cTryAgainAfterYouHaveAn_Message"), delegate, platform::localized("cCancel"),
            std::vector<std::string> { platform::localized("cRetry") });
    m_internetConnectionAlert->show();
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", std::string("Google Drive"));
}

void MPGoogleAuth2ViewController::cancel()
{
    // The delegate may drop the last reference to the screen while it is being called.
    auto keep = shared_from_this();
    if (auto delegate = m_loginDelegate.lock(); delegate && delegate->implementsLoginViewControllerDidCancel())
        delegate->loginViewControllerDidCancel(*this);
}

void MPGoogleAuth2ViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    auto keep = shared_from_this();
    // Tells the two alerts apart. If Cancel has index 0, index 0 cancels and index 1 reloads; with
    // a negative cancel index, as for a plain notice, the tap does neither.
    const bool hasCancel = alert.cancelButtonIndex() >= 0;
    alert.setDelegate({});
    if (m_internetConnectionAlert.get() == &alert)
        m_internetConnectionAlert.reset();
    if (hasCancel && index == alert.cancelButtonIndex())
        cancel();
    else if (hasCancel)
        reload();
}
