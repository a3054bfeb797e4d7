/*
 * Takes a sign-in from the permissions asked for to a current access token. logIn() opens the web
 * page in a screen, completeSignIn() reads what the user granted, and each outcome reported goes
 * through finish(), which clears the state, closes the screen and then calls the handler. A set
 * m_handler marks a login as running, and late callbacks check it. A redirect from outside finds
 * the login through runningLogin(). Permissions are kept per account beside the tokens, and
 * restoreSignIn() needs both to bring a sign-in back.
 */
#include "platform/cloud/facebook/FacebookLoginManager.h"

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/CloudSignInViewController.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/cloud/facebook/FacebookGraphRequest.h"
#include "platform/foundation/Bundle.h"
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
    // Weak, so that waiting for a redirect keeps no manager alive. There is one slot for all
    // managers, held by the login started last.
    static std::weak_ptr<LoginManager> running;
    return running;
}

cloud::OAuth2Configuration configuration(const std::vector<std::string>& permissions)
{
    auto configuration = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Facebook);
    std::string scope;
    // The permissions become one comma-separated scope: email and user_photos give
    // email,user_photos.
    for (const auto& permission : permissions) {
        if (!scope.empty())
            scope += ',';
        scope += permission;
    }
    configuration.scope = scope;
    // A public client: no secret, the code guarded by PKCE.
    configuration.clientAuthentication = cloud::OAuth2Configuration::ClientAuthentication::Form;
    // The user's ID becomes the account, under which the permissions are kept and which
    // tokenFromTokens() passes on as the token's user.
    configuration.accountIdKey = kUserIDKey;
    return configuration;
}

// The permissions granted with a sign-in, kept beside its tokens (the
// token answer does not list them).
constexpr const char* kPermissionsSecretService = "Facebook.permissions";

std::shared_ptr<const AccessToken> tokenFromTokens(const cloud::OAuth2Tokens& tokens, std::set<std::string> permissions)
{
    return std::make_shared<AccessToken>(tokens.accessToken, tokens.account, std::move(permissions), tokens.expiresAt);
}

// The granted entries of a "me/permissions" answer.
std::set<std::string> grantedPermissions(const Value& answer)
{
    // An answer with email granted and user_photos declined gives just email. One without a "data"
    // list gives an empty set, which completeSignIn() still takes as a sign-in.
    std::set<std::string> granted;
    if (const auto* entries = answer["data"].asArray())
        for (const auto& entry : *entries) {
            const auto* name = entry["permission"].asString();
            const auto* status = entry["status"].asString();
            if (name && status && *status == "granted")
                granted.insert(*name);
        }
    return granted;
}

std::string joined(const std::set<std::string>& names)
{
    // restoreSignIn() later hands this text to AccessToken::permissionsFromScope(), so the
    // separator must stay one that it reads.
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

} // namespace

FacebookSignInViewController::FacebookSignInViewController(std::shared_ptr<cloud::OAuth2Client> client, Completion completion,
    std::function<void(const Error&)> loadFailed)
    : CloudSignInViewController(std::move(client), std::move(completion))
    , m_loadFailed(std::move(loadFailed))
{
    // The bar names the service, as the other services' sign-in screens do.
    setTitle(localized("cFacebook"));
}

std::shared_ptr<LoginManager> LoginManager::create()
{
    return std::shared_ptr<LoginManager>(new LoginManager());
}

LoginManager::~LoginManager()
{
    // The handler is not called from here: a caller who wants the outcome must keep the manager
    // until it comes. The callbacks hold the manager weakly and lapse.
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
    // The earlier login's handler gets its cancelled result before any state of the new login is
    // set.
    if (m_handler)
        finish(LoginManagerLoginResult { nullptr, true, {} }, std::nullopt);
    m_handler = std::move(handler);
    m_client = cloud::OAuth2Client::create(configuration(permissions));
    runningLogin() = weak_from_this();
    std::weak_ptr<LoginManager> weak = weak_from_this();
    // Reports of an earlier login's screen are not this login's.
    const auto login = ++m_logins;
    // The captured number tells this login's screen from later ones. The screen of login 1 can
    // outlive it by a turn of the run loop; once login 2 runs, m_handler is set again, and only
    // the difference between 1 and 2 shows that the report is stale.
    auto loadFailed = [weak, login](const Error& error) {
        auto self = weak.lock();
        if (!self || self->m_logins != login || !self->m_handler || error.is(kURLErrorDomain, kURLErrorCancelled))
            return;
        // A page that cannot load: the sign-in ends with its error.
        if (self->m_client)
            self->m_client->cancelAuthorization();
        // finish() gives m_client away, so the authorization has to be cancelled before this call.
        self->finish(std::nullopt, error);
    };
    m_screen = std::make_shared<FacebookSignInViewController>(m_client, [weak, login](const Result<cloud::OAuth2Tokens>& outcome) {
        auto self = weak.lock();
        if (!self || self->m_logins != login || !self->m_handler)
            return;
        if (outcome) {
            self->completeSignIn(*outcome);
            return;
        }
        const auto& error = outcome.error();
        if (error.is(kURLErrorDomain, kURLErrorCancelled) || cloud::isCloudError(error, cloud::kCloudServiceErrorAccessDenied))
            self->finish(LoginManagerLoginResult { nullptr, true, {} }, std::nullopt);
        else
            self->finish(std::nullopt, error);
    }, loadFailed);
    std::weak_ptr<cloud::CloudSignInViewController> weakScreen = m_screen;
    // The button belongs to the screen, so its action holds the screen weakly; a strong pointer
    // would make the screen keep itself alive.
    m_screen->navigationItem().setLeftBarButtonItem(cloud::CloudSignInViewController::makeCancelItem([weakScreen] {
        if (auto screen = weakScreen.lock())
            screen->cancel();
    }));
    auto navigation = std::make_shared<NavigationController>(m_screen);
    m_presented = navigation;
    // Without a controller to present from, the screen exists unshown, and finish() skips the
    // dismissal because there is no presenting controller.
    if (from)
        from->presentViewController(navigation, true);
}

void LoginManager::completeSignIn(const cloud::OAuth2Tokens& tokens)
{
    GraphRequest request("me/permissions");
    // The new token becomes current only once its permissions are known, so the request is given
    // it directly.
    request.setTokenString(tokens.accessToken);
    std::weak_ptr<LoginManager> weak = weak_from_this();
    // The member keeps the connection alive, which the request does not do itself. No login number
    // is needed: finish() cancels this request, and a cancelled connection does not call back. The
    // tokens are copied because the reference may not last until the answer.
    m_permissionsRequest = request.start([weak, tokens](const std::shared_ptr<GraphRequestConnection>&, const Value& answer, const std::optional<Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_permissionsRequest.reset();
        auto client = self->m_client;
        if (error) {
            // Without its permissions the sign-in counts as failed, so its tokens are forgotten
            // too and restoreSignIn() cannot bring it back.
            if (client)
                client->forget(tokens.account);
            self->finish(std::nullopt, error);
            return;
        }
        auto granted = grantedPermissions(answer);
        cloud::CloudSecrets::setSecret(kPermissionsSecretService, tokens.account, joined(granted))
            .ignore("best effort: a sign-in whose permissions are not kept is asked again after a restart");
        auto token = tokenFromTokens(tokens, granted);
        AccessToken::setCurrent(token);
        self->finish(LoginManagerLoginResult { token, false, granted }, std::nullopt);
    });
}

void LoginManager::finish(const std::optional<LoginManagerLoginResult>& result, const std::optional<Error>& error)
{
    // The state is cleared first and the handler called last, so the handler may start another
    // login from inside. Emptying m_handler also means that a repeated finish() calls nobody.
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    // Another manager may have taken the slot since, and its entry must stay.
    if (runningLogin().lock().get() == this)
        runningLogin().reset();
    auto presented = std::move(m_presented);
    m_presented = nullptr;
    // The screen reports from inside its own call: it goes once that has
    // returned.
    if (m_permissionsRequest)
        m_permissionsRequest->cancel();
    m_permissionsRequest.reset();
    // The empty closure only owns the screen and the client until the run loop's next turn.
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
    // The kept accounts are all forgotten, not just the current token's, or restoreSignIn() could
    // bring another one back.
    for (const auto& account : client->accounts()) {
        client->forget(account);
        cloud::CloudSecrets::setSecret(kPermissionsSecretService, account, std::nullopt).ignore("best effort: nothing to forget");
    }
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
        auto permissions = cloud::CloudSecrets::secret(kPermissionsSecretService, account);
        // With A expired and B and C usable, A is forgotten, B becomes current and C stays
        // untouched, since the loop ends at the first usable account.
        if (tokens->isExpired(Date::now()) || !permissions) {
            client->forget(account);
            continue;
        }
        AccessToken::setCurrent(tokenFromTokens(*tokens, AccessToken::permissionsFromScope(*permissions)));
        return;
    }
}

bool LoginManager::handleOpenURL(const URL& url)
{
    auto configuration = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Facebook);
    auto redirect = URL::parse(configuration.redirectURL);
    // The query is left out of the comparison, since it carries the answer and differs between
    // sign-ins.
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
        // Returning here leaves the handler and the screen in place, so the real redirect can
        // still finish the login.
        if (!outcome && cloud::isCloudError(outcome.error(), cloud::kCloudServiceErrorForgedCallback))
            return; // not this sign-in's: it goes on
        if (outcome)
            self->completeSignIn(*outcome);
        else
            self->finish(std::nullopt, outcome.error());
    });
    return true;
}

// Nothing here watches the clock, so a token that ran out while the application was away is
// noticed at this call.
void LoginManager::applicationDidBecomeActive()
{
    // current() hides an expired token; setting none tells the observers.
    if (!AccessToken::current())
        AccessToken::setCurrent(nullptr);
}

} // namespace platform::facebook
