/*
 * Links Dropbox users to the application through OAuth 2 and signs their requests with the stored
 * tokens. A sign-in starts in linkFromController, goes through the Dropbox application or a web
 * screen, and comes back as a URL to handleOpenURL or webSignInReachedRedirect. These routes meet
 * in finishLinking, which m_linking limits to one report per sign-in. m_waitingForApplication
 * separately tracks whether a return to the foreground without a callback should end the attempt.
 * Callbacks that may run later hold the session weakly, so a pending one does not keep it alive.
 */
#include "platform/cloud/dropbox/DropboxSession.h"

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxRecords.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::dropbox {

namespace {

// Returns a reference so that setSharedSession can replace the pointer in place. The slot is empty
// until a session is set and has no lock of its own.
std::shared_ptr<DropboxSession>& sharedSlot()
{
    static std::shared_ptr<DropboxSession> session;
    return session;
}

// Signs one user's requests with that user's bearer token.
class UserAuthorizer : public cloud::CloudAuthorizer {
public:
    // The session is held weakly, so an authorizer kept by a request does not prolong its life;
    // the client is held strongly, so tokens can still be looked up after the session is gone.
    UserAuthorizer(std::weak_ptr<DropboxSession> session, std::shared_ptr<cloud::OAuth2Client> client, std::optional<std::string> userId)
        : m_session(std::move(session)), m_client(std::move(client)), m_userId(std::move(userId)) { }

    void authorize(URLRequest& request) override
    {
        // Without a fixed user id the current user is looked up for each request, so a change of
        // user takes effect on the next one. With no user, or no tokens for the user, the request
        // is left unsigned.
        const auto user = m_userId ? m_userId : m_client->currentAccount();
        if (!user)
            return;
        if (auto tokens = m_client->tokens(*user)) {
            std::string field("Bearer ");
            field.append(tokens->accessToken);
            request.setValue(field, "Authorization");
        }
    }
    bool canRefresh() const override { return true; }
    // Dropbox tokens do not expire: a 401 means the user's access was
    // revoked. The session tells its delegate, and the request fails.
    void refreshAfterUnauthorized(std::function<void(const Status&)> completion) override
    {
        if (auto session = m_session.lock())
            session->requestDidReceiveUnauthorized(m_userId ? m_userId : m_client->currentAccount());
        // Reports failure in every case, since there is no new token to try again with. The
        // completion runs before this method returns, after the session had its chance to tell the
        // delegate.
        completion(Status(Error(kDropboxErrorDomain, 401)));
    }

private:
    std::weak_ptr<DropboxSession> m_session;
    std::shared_ptr<cloud::OAuth2Client> m_client;
    std::optional<std::string> m_userId;
};

// The settings shared by all sessions; the constructor then puts in its own app key and secret as
// client id and secret.
cloud::OAuth2Configuration configuration()
{
    auto settings = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Dropbox);
    settings.accountIdKey = "uid";
    settings.clientAuthentication = cloud::OAuth2Configuration::ClientAuthentication::Basic;
    return settings;
}

} // namespace

std::shared_ptr<DropboxSession> DropboxSession::create(std::string appKey, std::string appSecret, std::string root)
{
    // The constructor is private, which std::make_shared cannot call. The session must be owned by
    // a shared_ptr, because its callbacks use weak_from_this.
    return std::shared_ptr<DropboxSession>(new DropboxSession(std::move(appKey), std::move(appSecret), std::move(root)));
}

DropboxSession::DropboxSession(std::string appKey, std::string appSecret, std::string root)
    : m_appKey(std::move(appKey))
    , m_appSecret(std::move(appSecret))
    , m_root(std::move(root))
{
    auto settings = configuration();
    settings.clientId = m_appKey;
    settings.clientSecret = m_appSecret;
    m_oauth = cloud::OAuth2Client::create(std::move(settings));
    // Users linked in an earlier run are still known to the client, so the first of them becomes
    // current. Without this, requests with no user id would go unsigned until the next sign-in.
    if (auto users = m_oauth->accounts(); !users.empty())
        m_oauth->setCurrentAccount(users.front());
}

DropboxSession::~DropboxSession()
{
    // The observer was registered under this address, so it has to be removed before the address
    // can belong to another object.
    if (m_observingActivation)
        NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<DropboxSession> DropboxSession::sharedSession()
{
    return sharedSlot();
}

void DropboxSession::setSharedSession(std::shared_ptr<DropboxSession> session)
{
    sharedSlot() = std::move(session);
}

std::string DropboxSession::callbackScheme() const
{
    std::string scheme("db-");
    scheme.append(m_appKey);
    return scheme;
}

std::string DropboxSession::cancelURL() const
{
    std::string url = callbackScheme();
    url.append("://1/cancel");
    return url;
}

// ---- Linked users

bool DropboxSession::isLinked() const
{
    return !m_oauth->accounts().empty();
}

std::vector<std::string> DropboxSession::userIds() const
{
    return m_oauth->accounts();
}

void DropboxSession::unlinkAll()
{
    m_thread.check();
    for (const auto& user : m_oauth->accounts())
        m_oauth->forget(user);
    m_oauth->setCurrentAccount(std::nullopt);
}

void DropboxSession::unlinkUserId(const std::string& userId)
{
    m_thread.check();
    m_oauth->forget(userId);
    // Only a current user that was just forgotten is cleared, and no other user is put in its
    // place. isLinked can therefore be true while currentUserId is empty.
    if (m_oauth->currentAccount() == userId)
        m_oauth->setCurrentAccount(std::nullopt);
}

std::optional<std::string> DropboxSession::currentUserId() const
{
    return m_oauth->currentAccount();
}

std::shared_ptr<cloud::CloudAuthorizer> DropboxSession::authorizerForUserId(const std::optional<std::string>& userId)
{
    return std::make_shared<UserAuthorizer>(weak_from_this(), m_oauth, userId);
}

// ---- Sign-in

bool DropboxSession::isDropboxAppInstalled()
{
    return cloud::isServiceApplicationInstalled(cloud::CloudService::Dropbox);
}

void DropboxSession::linkFromController(const ViewControllerRef& rootController, ScreenFactory connect, ScreenFactory activity)
{
    m_thread.check();
    // Set before anything that can end the sign-in, because finishLinking reports nothing while
    // this is false.
    m_linking = true;
    const auto self = shared_from_this();
    auto presenter = m_presenter.lock();
    if (isDropboxAppInstalled()) {
        std::string address(kDropboxApplicationScheme);
        address.append("://authorize?url=");
        // The sign-in address travels as one query value, so it is escaped; a bare "&" in it would
        // otherwise end the value and cut off the parameters behind it.
        address.append(cloud::formEncoded(m_oauth->beginAuthorization()));
        m_waitingForApplication = true;
        // Registered at the first sign-in through the application and kept until the destructor,
        // so later sign-ins must not add a second observer.
        if (!m_observingActivation) {
            m_observingActivation = true;
            NotificationCenter::defaultCenter().addObserver(this, kApplicationDidBecomeActiveNotification, nullptr, [weak = weak_from_this()](const Notification&) {
                if (auto session = weak.lock())
                    session->applicationDidBecomeActive();
            });
        }
        if (auto delegate = m_delegate.lock())
            delegate->sessionWillStartAuthorizationByOpenURL(*this, address);
        // Captures the address by value, since the presenter may run this after linkFromController
        // has returned.
        auto open = [address] {
            if (auto application = Application::sharedApplication())
                (void)application->openURL(address);
        };
        if (activity && presenter) {
            m_activityScreen = activity(self);
            // The application is opened as the completion of the presentation, so the activity
            // screen is up before the user leaves.
            presenter->presentConnectController(m_activityScreen, true, open);
        } else {
            open();
        }
        return;
    }
    (void)rootController;
    if (!connect || !presenter) {
        // With no way to show a page the sign-in ends at once, and the delegate hears it before
        // this call returns.
        finishLinking(Error(kDropboxErrorDomain, kNotLinkedErrorCode));
        return;
    }
    // Nothing here begins the authorization on this route. The screen has to do so through the
    // client, because webSignInReachedRedirect ignores a redirect while none is running.
    m_connectScreen = connect(self);
    presenter->presentConnectController(m_connectScreen, true, nullptr);
}

bool DropboxSession::handleOpenURL(const URL& url)
{
    m_thread.check();
    if (url.scheme() != callbackScheme())
        return false;
    if (m_oauth->isRedirect(url.absoluteString())) {
        // The application's callback: what the web page's redirect brings.
        m_waitingForApplication = false;
        // The waiting flag is cleared first, so an activation check already queued does not cancel
        // the sign-in while the tokens are being fetched.
        webSignInReachedRedirect(url.absoluteString());
        return true;
    }
    if (url.host() == "1" && url.path() == "/cancel") {
        m_waitingForApplication = false;
        if (m_linking)
            m_oauth->cancelAuthorization();
        // The outcome is reported only after the screens are gone. When no sign-in is running,
        // finishLinking ignores the call, yet the URL still counts as handled.
        dismissScreens([weak = weak_from_this()] {
            if (auto session = weak.lock())
                session->finishLinking(Error(kDropboxErrorDomain, kCancelledLinkErrorCode));
        });
        return true;
    }
    return false;
}

void DropboxSession::webSignInReachedRedirect(const std::string& url)
{
    m_thread.check();
    if (!m_oauth->isAuthorizing()) {
        // A callback for no running sign-in changes nothing.
        return;
    }
    m_oauth->finishAuthorization(url, [weak = weak_from_this()](const Result<cloud::OAuth2Tokens>& outcome) {
        auto session = weak.lock();
        if (!session)
            return;
        // A forged callback must not end the real sign-in, so the flags and screens stay as they
        // are and the genuine redirect can still arrive.
        if (!outcome && cloud::isCloudError(outcome.error(), cloud::kCloudServiceErrorForgedCallback))
            return;
        session->m_waitingForApplication = false;
        if (outcome)
            session->m_oauth->setCurrentAccount(outcome->account);
        // Copied out of the outcome, which is only a reference here, because the dismissal may
        // complete after this callback has returned.
        std::optional<Error> error;
        if (!outcome)
            error = outcome.error();
        session->dismissScreens([weak, error] {
            if (auto session = weak.lock())
                session->finishLinking(error);
        });
    });
}

void DropboxSession::connectControllerDidCancel(const ViewControllerRef& controller)
{
    m_thread.check();
    // Ends the authorization first, so a redirect arriving late finds none running. The delegate's
    // final report comes later, when the cancel URL reaches handleOpenURL.
    m_oauth->cancelAuthorization();
    if (m_connectScreen == controller)
        m_connectScreen.reset();
    if (auto delegate = m_delegate.lock())
        delegate->sessionDidCancelLinking(*this);
    dismissHandingOnCancelURL(controller);
}

void DropboxSession::activityControllerDidCancel(const ViewControllerRef& controller)
{
    m_thread.check();
    // Forgotten here because this screen is dismissed below; otherwise dismissScreens would
    // dismiss it a second time when the cancel URL comes in. The authorization itself is cancelled
    // at that point, not here.
    if (m_activityScreen == controller)
        m_activityScreen.reset();
    dismissHandingOnCancelURL(controller);
}

void DropboxSession::dismissHandingOnCancelURL(const ViewControllerRef& controller)
{
    const std::string cancel = cancelURL();
    // Captures only the text, so the cancel URL is handed on even if the session is gone by the
    // time the screen is dismissed.
    auto handOver = [cancel] {
        if (auto application = Application::sharedApplication())
            (void)application->handleOpenURL(cancel);
    };
    if (auto presenter = m_presenter.lock())
        presenter->dismissConnectController(controller, true, handOver);
    else
        handOver();
}

void DropboxSession::requestDidReceiveUnauthorized(const std::optional<std::string>& userId)
{
    m_thread.check();
    if (auto delegate = m_delegate.lock())
        delegate->sessionDidReceiveAuthorizationFailure(*this, userId);
}

void DropboxSession::finishLinking(const std::optional<Error>& error)
{
    if (!m_linking)
        return;
    // Cleared before the delegate is called, so the delegate may start a new sign-in from its
    // callback without having its state overwritten afterwards.
    m_linking = false;
    m_waitingForApplication = false;
    if (auto delegate = m_delegate.lock())
        delegate->sessionDidFinishAuthorization(*this, error);
}

void DropboxSession::applicationDidBecomeActive()
{
    if (!m_waitingForApplication)
        return;
    // The application's callback, when one comes, arrives with the return
    // to the foreground: look again once it had its turn.
    RunLoop::main()->perform([weak = weak_from_this()] {
        // Checks the flag again, because a callback handled since the activation has cleared it,
        // and the sign-in then continues or has already ended.
        auto session = weak.lock();
        if (!session || !session->m_waitingForApplication)
            return;
        session->m_waitingForApplication = false;
        session->m_oauth->cancelAuthorization();
        session->finishLinking(Error(kDropboxErrorDomain, kNotLinkedErrorCode));
    });
}

void DropboxSession::dismissScreens(std::function<void()> completion)
{
    // Takes the screen out of its member and empties both members before the presenter is called,
    // so a nested call finds nothing left to dismiss. The completion runs at once when there is no
    // screen or no presenter.
    auto screen = m_connectScreen ? std::move(m_connectScreen) : std::move(m_activityScreen);
    m_connectScreen.reset();
    m_activityScreen.reset();
    auto presenter = m_presenter.lock();
    if (screen && presenter)
        presenter->dismissConnectController(screen, true, std::move(completion));
    else if (completion)
        completion();
}

} // namespace platform::dropbox
