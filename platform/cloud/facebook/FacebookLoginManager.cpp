#include "platform/cloud/facebook/FacebookLoginManager.h"

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/CloudSignInViewController.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace platform::facebook {

namespace {

// The token answer's entry naming the user.
constexpr const char* kUserIDKey = "user_id";

// The login running now, for a redirect that comes from outside.
std::weak_ptr<LoginManager>& runningLogin()
{
    static std::weak_ptr<LoginManager> running;
    return running;
}

cloud::OAuth2Configuration configuration(const std::vector<std::string>& permissions)
{
    auto configuration = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Facebook);
    std::string scope;
    for (const auto& permission : permissions) {
        if (!scope.empty())
            scope += ',';
        scope += permission;
    }
    configuration.scope = scope;
    // A public client: no secret, the code guarded by PKCE.
    configuration.clientAuthentication = cloud::OAuth2Configuration::ClientAuthentication::Form;
    configuration.accountIdKey = kUserIDKey;
    return configuration;
}

std::shared_ptr<const AccessToken> tokenFromTokens(const cloud::OAuth2Tokens& tokens)
{
    return std::make_shared<AccessToken>(tokens.accessToken, tokens.account, AccessToken::permissionsFromScope(tokens.scope), tokens.expiresAt);
}

} // namespace

std::shared_ptr<LoginManager> LoginManager::create()
{
    return std::shared_ptr<LoginManager>(new LoginManager());
}

LoginManager::~LoginManager()
{
    if (m_client)
        m_client->cancelAuthorization();
    if (m_presented)
        m_presented->dismissViewController(false);
}

void LoginManager::logInWithReadPermissions(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler)
{
    logIn(permissions, from, std::move(handler));
}

void LoginManager::logInWithPublishPermissions(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler)
{
    logIn(permissions, from, std::move(handler));
}

void LoginManager::logIn(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler)
{
    m_threadAffinity.check();
    if (m_handler)
        finish(LoginManagerLoginResult { nullptr, true, {} }, std::nullopt);
    m_handler = std::move(handler);
    m_client = cloud::OAuth2Client::create(configuration(permissions));
    runningLogin() = weak_from_this();
    std::weak_ptr<LoginManager> weak = weak_from_this();
    m_screen = std::make_shared<cloud::CloudSignInViewController>(m_client, [weak](const Result<cloud::OAuth2Tokens>& outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        if (outcome) {
            auto token = tokenFromTokens(*outcome);
            AccessToken::setCurrent(token);
            self->finish(LoginManagerLoginResult { token, false, token->permissions() }, std::nullopt);
            return;
        }
        const auto& error = outcome.error();
        if (error.is(kURLErrorDomain, kURLErrorCancelled) || cloud::isCloudError(error, cloud::kCloudServiceErrorAccessDenied))
            self->finish(LoginManagerLoginResult { nullptr, true, {} }, std::nullopt);
        else
            self->finish(std::nullopt, error);
    });
    std::weak_ptr<cloud::CloudSignInViewController> weakScreen = m_screen;
    m_screen->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weakScreen](BarButtonItem&) {
        if (auto screen = weakScreen.lock())
            screen->cancel();
    }));
    auto navigation = std::make_shared<NavigationController>(m_screen);
    m_presented = navigation;
    if (from)
        from->presentViewController(navigation, true);
}

void LoginManager::finish(const std::optional<LoginManagerLoginResult>& result, const std::optional<Error>& error)
{
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    if (runningLogin().lock().get() == this)
        runningLogin().reset();
    auto presented = std::move(m_presented);
    m_presented = nullptr;
    // The screen reports from inside its own call: it goes once that has
    // returned.
    RunLoop::current()->perform([screen = std::move(m_screen), client = std::move(m_client)] { });
    m_screen = nullptr;
    m_client = nullptr;
    if (presented && presented->presentingViewController())
        presented->dismissViewController(true);
    if (handler)
        handler(result, error);
}

void LoginManager::logOut()
{
    m_threadAffinity.check();
    auto token = AccessToken::current();
    auto client = cloud::OAuth2Client::create(configuration({}));
    for (const auto& account : client->accounts())
        client->forget(account);
    if (token)
        AccessToken::setCurrent(nullptr);
}

void LoginManager::restoreSignIn()
{
    auto client = cloud::OAuth2Client::create(configuration({}));
    for (const auto& account : client->accounts()) {
        auto tokens = client->tokens(account);
        if (!tokens)
            continue;
        if (tokens->isExpired(Date::now())) {
            client->forget(account);
            continue;
        }
        AccessToken::setCurrent(tokenFromTokens(*tokens));
        return;
    }
}

bool LoginManager::handleOpenURL(const URL& url)
{
    auto configuration = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Facebook);
    auto redirect = URL::parse(configuration.redirectURL);
    if (!redirect || url.scheme() != redirect->scheme() || url.host() != redirect->host() || url.port() != redirect->port()
        || url.path() != redirect->path())
        return false;
    auto running = runningLogin().lock();
    if (!running || !running->m_client || !running->m_screen)
        return true; // the sign-in's address, but no sign-in runs: refused
    std::weak_ptr<LoginManager> weak = running;
    running->m_client->finishAuthorization(url.absoluteString(), [weak](const Result<cloud::OAuth2Tokens>& outcome) {
        auto self = weak.lock();
        if (!self || !self->m_handler)
            return;
        if (!outcome && cloud::isCloudError(outcome.error(), cloud::kCloudServiceErrorForgedCallback))
            return; // not this sign-in's: it goes on
        if (outcome) {
            auto token = tokenFromTokens(*outcome);
            AccessToken::setCurrent(token);
            self->finish(LoginManagerLoginResult { token, false, token->permissions() }, std::nullopt);
        } else {
            self->finish(std::nullopt, outcome.error());
        }
    });
    return true;
}

void LoginManager::applicationDidBecomeActive()
{
    // current() hides an expired token; setting none tells the observers.
    if (!AccessToken::current())
        AccessToken::setCurrent(nullptr);
}

} // namespace platform::facebook
