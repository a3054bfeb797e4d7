/*
 * Runs the Evernote sign-in and hands out the stores that use its access. authenticate() asks for
 * temporary credentials, then sends the user to the installed application or to a web screen. Both
 * return through handleOpenURL(), which exchanges the verifier for the lasting access, keeps it in
 * the keychain and ends in finishSignIn(). The attempt's state lives in m_signIn, which is
 * non-null exactly while a sign-in runs, so late callbacks check it first. The stores are made on
 * demand and dropped whenever the access changes.
 */
#include "platform/cloud/evernote/EvernoteSession.h"

#include <cstdio>
#include <utility>

#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/cloud/evernote/EvernoteSignInScreens.h"
#include "platform/foundation/Application.h"
#include "platform/net/URLRequest.h"

namespace platform::cloud::evernote {

namespace evernote_session_detail {

// What the application set for the shared session. An empty key or secret falls back on the
// settings, and an empty host leaves the edition to the locale.
struct SharedCredentials {
    std::optional<std::string> key;
    std::optional<std::string> secret;
    std::optional<std::string> host;
};

SharedCredentials& sharedCredentials()
{
    static SharedCredentials credentials;
    return credentials;
}

std::shared_ptr<Session>& sharedSlot()
{
    static std::shared_ptr<Session> session;
    return session;
}

constexpr const char* kKeychainService = "Evernote";

} // namespace evernote_session_detail

// All that one sign-in attempt needs. Moving it out of the session ends the attempt.
struct Session::SignIn {
    Completion completion;
    std::string temporaryToken;
    std::string temporarySecret;
    std::shared_ptr<EvernoteLoadingViewController> loadingScreen;
    std::shared_ptr<EvernoteOAuthViewController> oauthScreen;
    // Not owned: the class object passed to authenticate() has to stay alive until the web screen
    // is made from it.
    const ClassObject* oauthClass { nullptr };
    // Set once the installed application has opened the authorization address.
    bool handedToApplication { false };
    // Set when the verifier has been sent, so that a second callback cannot start another
    // exchange.
    bool exchanging { false };
    std::shared_ptr<CloudRequestTask> request;
};

void Session::setSharedSessionConsumerKey(std::string key, std::string secret, std::optional<std::string> host)
{
    // Read only when the shared session is made, so a call after that has no effect on the
    // existing one.
    auto& shared = evernote_session_detail::sharedCredentials();
    shared.key = std::move(key);
    shared.secret = std::move(secret);
    shared.host = std::move(host);
}

std::shared_ptr<Session> Session::sharedSession()
{
    auto& slot = evernote_session_detail::sharedSlot();
    if (!slot) {
        const auto& shared = evernote_session_detail::sharedCredentials();
        slot.reset(new Session(shared.key.value_or(consumerKey()), shared.secret.value_or(consumerSecret()), shared.host));
    }
    return slot;
}

void Session::resetSharedSessionForTesting()
{
    // Both go, so the next sharedSession() starts from the settings again.
    evernote_session_detail::sharedSlot().reset();
    evernote_session_detail::sharedCredentials() = {};
}

bool Session::isEvernoteInstalled()
{
    return isApplicationInstalled();
}

Session::Session(std::string key, std::string secret, std::optional<std::string> host)
    : m_consumerKey(std::move(key))
    , m_consumerSecret(std::move(secret))
    , m_requests(std::make_unique<CloudRequests>("Evernote", nullptr))
{
    // A host given names the edition; none: the locale decides.
    m_chinaEdition = host ? (*host == trackedHost(true) && !host->empty()) : currentLocaleIsChinaEdition();
    // May be empty when the settings give no usable addresses. authenticate() then refuses, and
    // there is no keychain account to read.
    m_endpoints = serviceEndpoints(m_chinaEdition);
}

Session::~Session()
{
    // A running sign-in ends silently: its screens forget the session
    // before its request is cancelled.
    auto signIn = std::move(m_signIn);
    if (!signIn)
        return;
    if (signIn->oauthScreen) {
        // The handlers capture the session as a bare pointer, and a screen may outlive it while it
        // is still shown.
        signIn->oauthScreen->setCallbackHandler(nullptr);
        signIn->oauthScreen->setCancelHandler(nullptr);
    }
    if (signIn->loadingScreen)
        signIn->loadingScreen->setCancelHandler(nullptr);
    if (signIn->request)
        signIn->request->cancel();
}

std::string Session::keychainAccount() const
{
    // The host is the account, so accesses to different service hosts are kept apart.
    return m_endpoints ? m_endpoints->host : std::string();
}

const std::optional<AccessCredentials>& Session::credentials()
{
    // The keychain is read once. The flag is set even if nothing is found, so a signed-out session
    // does not ask again on every call.
    if (!m_credentialsLoaded) {
        m_credentialsLoaded = true;
        if (m_endpoints)
            if (auto text = CloudSecrets::secret(evernote_session_detail::kKeychainService, keychainAccount()))
                m_credentials = AccessCredentials::fromForm(*text);
    }
    return m_credentials;
}

bool Session::isAuthenticated()
{
    m_threadAffinity.check();
    return credentials().has_value();
}

OAuthCredentials Session::oauthCredentials(const std::string& token, const std::string& secret) const
{
    return OAuthCredentials { m_consumerKey, m_consumerSecret, token, secret };
}

// ---- Sign-in

void Session::authenticate(const ViewControllerRef&, const ClassObject& oauthScreen, const ClassObject& loadingScreen, bool,
    Completion completion)
{
    m_threadAffinity.check();
    // The second caller gets the error, and the running sign-in goes on untouched.
    if (m_signIn) {
        completion(clientError(kSignInInProgressError, "A sign-in is already running"));
        return;
    }
    // Checked before any state is made, so a refusal leaves nothing to undo.
    if (!m_endpoints || m_consumerKey.empty() || m_consumerSecret.empty()) {
        completion(clientError(kUnknownError, "The Evernote service is not set up"));
        return;
    }
    m_signIn = std::make_unique<SignIn>();
    m_signIn->completion = std::move(completion);
    m_signIn->oauthClass = &oauthScreen;
    // Null when the class makes some other kind of screen; the sign-in then goes on without a
    // loading screen.
    m_signIn->loadingScreen = std::dynamic_pointer_cast<EvernoteLoadingViewController>(loadingScreen.instantiate());
    if (m_signIn->loadingScreen) {
        m_signIn->loadingScreen->setCancelHandler([this] { finishSignIn(clientError(kCancelledError, "The sign-in was cancelled")); });
        if (auto presenter = m_presenter.lock())
            presenter->presentConnectController(m_signIn->loadingScreen, true, nullptr);
    }
    requestTemporaryCredentials();
}

void Session::requestTemporaryCredentials()
{
    // The scheme is derived from the consumer key, and handleOpenURL() compares with the same
    // derivation, so the two must stay alike.
    std::string callback = callbackScheme(m_consumerKey);
    callback += "://response";
    askTokenEndpoint(oauthCredentials(), { { "oauth_callback", callback } }, [this](const std::string& form) {
        const auto pairs = formPairs(form);
        auto token = formValue(pairs, "oauth_token");
        auto secret = formValue(pairs, "oauth_token_secret");
        // RFC 5849 has the service confirm the callback with "true". Without it, the answer is
        // refused before the user is sent anywhere.
        if (!token || !secret || token->empty() || formValue(pairs, "oauth_callback_confirmed") != std::optional<std::string>("true")) {
            finishSignIn(clientError(kInvalidAnswerError, "The service gave no temporary credentials"));
            return;
        }
        didReceiveTemporaryCredentials(*token, secret.value_or(std::string()));
    });
}

void Session::didReceiveTemporaryCredentials(const std::string& token, const std::string& secret)
{
    // Both are needed later: the token to recognise the callback, the secret to sign the exchange.
    m_signIn->temporaryToken = token;
    m_signIn->temporarySecret = secret;
    if (isEvernoteInstalled()) {
        URLComponents components;
        components.scheme = kApplicationScheme;
        components.host = "authorize";
        components.queryItems = std::vector<QueryItem> { { "oauth_token", token }, { "callback", callbackScheme(m_consumerKey) } };
        if (auto url = components.url()) {
            if (auto delegate = m_delegate.lock())
                delegate->evernoteSessionWillStartAuthorizationByOpenUrl(*url);
            // The delegate may have ended the sign-in from within its call, which would leave
            // m_signIn null.
            if (!m_signIn)
                return;
            auto application = Application::sharedApplication();
            // When the application cannot be opened, control falls through to the web screen.
            if (application && application->openURL(url->absoluteString())) {
                m_signIn->handedToApplication = true;
                // Moved out of the attempt, so finishSignIn() will not dismiss the same screen
                // again.
                if (auto loading = std::move(m_signIn->loadingScreen))
                    if (auto presenter = m_presenter.lock())
                        presenter->dismissConnectController(loading, true, nullptr);
                return;
            }
        }
    }
    presentWebScreen();
}

void Session::presentWebScreen()
{
    auto screen = std::dynamic_pointer_cast<EvernoteOAuthViewController>(m_signIn->oauthClass->instantiate());
    if (!screen) {
        finishSignIn(clientError(kUnknownError, "The sign-in screen cannot be made"));
        return;
    }
    // The query is replaced as a whole, so the temporary token is the only item the page receives.
    auto components = URLComponents::fromURL(m_endpoints->authorizeURL);
    components.queryItems = std::vector<QueryItem> { { "oauth_token", m_signIn->temporaryToken } };
    screen->setAuthorizationURL(components.url());
    screen->setCallbackScheme(callbackScheme(m_consumerKey));
    // The web screen's callback takes the same path as one from the application, with the same
    // checks.
    screen->setCallbackHandler([this](const URL& url) { (void)handleOpenURL(url); });
    screen->setCancelHandler([this] { finishSignIn(clientError(kCancelledError, "The sign-in was cancelled")); });
    m_signIn->oauthScreen = screen;
    auto presenter = m_presenter.lock();
    // From here on the web screen is the one that finishSignIn() dismisses.
    auto loading = std::move(m_signIn->loadingScreen);
    if (!presenter)
        return;
    // The web screen is presented only when the loading screen has gone, so the two never overlap.
    // The block holds presenter and screen until then.
    if (loading)
        presenter->dismissConnectController(loading, false, [presenter, screen] { presenter->presentConnectController(screen, true, nullptr); });
    else
        presenter->presentConnectController(screen, true, nullptr);
}

bool Session::handleOpenURL(const URL& url)
{
    m_threadAffinity.check();
    // False tells the caller that the address was not for this session.
    if (url.scheme() != callbackScheme(m_consumerKey))
        return false;
    // Only the running sign-in's callback, once, with its own token.
    if (!m_signIn || m_signIn->temporaryToken.empty() || m_signIn->exchanging)
        return false;
    std::optional<std::string> token;
    std::optional<std::string> verifier;
    // Should a name come twice, the last value counts.
    for (const auto& item : url.queryItems()) {
        if (item.name == "oauth_token")
            token = item.value;
        else if (item.name == "oauth_verifier")
            verifier = item.value;
    }
    // A callback without a token fails here too, since an empty optional equals no string.
    if (token != m_signIn->temporaryToken)
        return false;
    // The user came back without granting access, which ends as a cancellation. The address was
    // still this session's, hence true.
    if (!verifier || verifier->empty()) {
        finishSignIn(clientError(kCancelledError, "The sign-in was declined"));
        return true;
    }
    requestAccessCredentials(*verifier);
    return true;
}

void Session::requestAccessCredentials(const std::string& verifier)
{
    // Set before the request goes out, so a callback repeated meanwhile is turned away.
    m_signIn->exchanging = true;
    // Signed with the temporary token and its secret, which tie the exchange to the first step.
    askTokenEndpoint(oauthCredentials(m_signIn->temporaryToken, m_signIn->temporarySecret), { { "oauth_verifier", verifier } },
        [this](const std::string& form) {
            auto access = AccessCredentials::fromForm(form);
            // The token goes only to the service's own host.
            auto noteStore = access ? URL::parse(access->noteStoreURL) : std::nullopt;
            if (!access || !noteStore || !isSafeServiceURL(*noteStore) || noteStore->host() != m_endpoints->tokenURL.host()) {
                finishSignIn(clientError(kInvalidAnswerError, "The service gave no usable access"));
                return;
            }
            m_credentials = std::move(access);
            m_credentialsLoaded = true;
            // The old stores sign with the previous token, so they are dropped and made anew on
            // the next request for them.
            m_userStore.reset();
            m_noteStore.reset();
            if (auto failure = CloudSecrets::setSecret(evernote_session_detail::kKeychainService, keychainAccount(), m_credentials->formText()))
                std::fprintf(stderr, "Evernote: the access cannot be kept in the keychain (%s)\n", failure.error().localizedDescription().c_str());
            // Reached whatever the keychain answered: the access is already in memory and usable
            // at once.
            finishSignIn(std::nullopt);
        });
}

void Session::askTokenEndpoint(const OAuthCredentials& credentials, const OAuthParameters& parameters, std::function<void(const std::string& form)> onForm)
{
    URLRequest request(m_endpoints->tokenURL);
    request.setHTTPMethod("POST");
    // Comes after the method and address are set, since the signature covers both.
    signRequest(request, credentials, parameters);
    CloudRequestOptions options;
    // The request already carries its own signature, and the session's request queue was made
    // without an authorizer.
    options.authorized = false;
    // The expected answer is a short form, so 65,536 bytes leave ample room and bound what is read
    // into memory.
    options.maximumAnswerBytes = 64 * 1024;
    m_signIn->request = m_requests->sendData(std::move(request),
        [this, onForm = std::move(onForm)](const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>&) {
            // The attempt may have ended while the request ran, and then nobody waits for the
            // answer.
            if (!m_signIn)
                return;
            // Cleared first, so that finishSignIn() does not cancel a request that has just
            // completed.
            m_signIn->request.reset();
            if (!answer) {
                finishSignIn(Transport::clientErrorFor(answer.error()));
                return;
            }
            onForm(stringFromData(*answer));
        },
        options);
}

void Session::finishSignIn(const std::optional<Error>& error)
{
    // Taken out before anything else, so a call made from within a handler or the completion finds
    // no attempt and returns. The completion may also start a new sign-in.
    auto signIn = std::move(m_signIn);
    if (!signIn)
        return;
    if (signIn->request)
        signIn->request->cancel();
    if (signIn->oauthScreen) {
        // Cleared before the dismissal, so a closing screen cannot report a cancellation for an
        // attempt that is already over.
        signIn->oauthScreen->setCallbackHandler(nullptr);
        signIn->oauthScreen->setCancelHandler(nullptr);
    }
    if (signIn->loadingScreen)
        signIn->loadingScreen->setCancelHandler(nullptr);
    if (signIn->handedToApplication && error && !isClientError(error, kCancelledError)) {
        if (auto delegate = m_delegate.lock())
            delegate->evernoteSessionDidFailAuthorizationWithError(*error);
        return;
    }
    // The web screen comes first; the loading screen is still there only when the attempt ended
    // before the web screen was made.
    ViewControllerRef screen = signIn->oauthScreen;
    if (!screen)
        screen = signIn->loadingScreen;
    auto presenter = m_presenter.lock();
    auto completion = std::move(signIn->completion);
    if (screen && presenter) {
        // The completion waits until the screen has gone, so the caller can present something of
        // its own. The block holds copies, because this call has returned by then.
        presenter->dismissConnectController(screen, true, [completion, error] {
            if (completion)
                completion(error);
        });
        return;
    }
    // With no screen or no presenter there is nothing to wait for.
    if (completion)
        completion(error);
}

void Session::unauthenticate()
{
    m_threadAffinity.check();
    if (m_signIn) {
        // A running attempt is dropped without calling its completion, as in the destructor.
        auto signIn = std::move(m_signIn);
        if (signIn->oauthScreen) {
            signIn->oauthScreen->setCallbackHandler(nullptr);
            signIn->oauthScreen->setCancelHandler(nullptr);
        }
        if (signIn->loadingScreen)
            signIn->loadingScreen->setCancelHandler(nullptr);
        if (signIn->request)
            signIn->request->cancel();
    }
    m_credentials.reset();
    // Stays true, so credentials() does not read the keychain again and the session is signed out
    // from this moment.
    m_credentialsLoaded = true;
    m_userStore.reset();
    m_noteStore.reset();
    // An empty value removes the entry. Without endpoints there is no account name to remove it
    // under.
    if (m_endpoints)
        if (auto failure = CloudSecrets::setSecret(evernote_session_detail::kKeychainService, keychainAccount(), std::nullopt))
            std::fprintf(stderr, "Evernote: the access cannot be removed from the keychain (%s)\n", failure.error().localizedDescription().c_str());
}

// ---- Stores

std::shared_ptr<UserStore> Session::userStore()
{
    m_threadAffinity.check();
    // credentials() also loads the access from the keychain, so it has to run before m_credentials
    // is read below.
    if (!m_userStore && credentials() && m_endpoints) {
        // The authorizer keeps its own copy of the token, which is why a new access must drop the
        // store.
        auto authorizer = std::make_shared<OAuth1Authorizer>(oauthCredentials(m_credentials->token, m_credentials->secret));
        m_userStore = std::make_shared<UserStore>(std::make_shared<Transport>(m_endpoints->userStoreURL, authorizer));
    }
    return m_userStore;
}

std::shared_ptr<NoteStore> Session::primaryNoteStore()
{
    m_threadAffinity.check();
    if (!m_noteStore && credentials()) {
        auto url = URL::parse(m_credentials->noteStoreURL);
        // The address may come from the keychain instead of a fresh answer, so it is checked again
        // before the token is sent there.
        if (!url || !isSafeServiceURL(*url))
            return nullptr;
        auto authorizer = std::make_shared<OAuth1Authorizer>(oauthCredentials(m_credentials->token, m_credentials->secret));
        m_noteStore = std::make_shared<NoteStore>(std::make_shared<Transport>(*url, authorizer));
    }
    // Null while nobody is signed in. Otherwise callers share one store until the access changes.
    return m_noteStore;
}

} // namespace platform::cloud::evernote
