/*
 * Runs the portal sign-in as a chain of HTTP requests, one stage at a time, with m_stage deciding
 * how each answer is read. setStage arms a timer, queue sends the request, the session callbacks
 * collect the body in m_responseData, and readTokens or readUserXML stores what it finds. Both
 * report to authorizationStageDidFinishWithError, which starts the next stage or undoes the
 * attempt. The stage must be set before its request is sent, because both failures and answers are
 * judged by m_stage. The session, timer and buffer are shared by all stages, so the code relies on
 * one request being in flight.
 */
#include "cloudprint/account/MPOAuth2Center.h"

#include <functional>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/http/GBHTTPRequest.h"
#include "core/http/MPURLSession.h"
#include "core/security/MPBase64Encoder.h"
#include "core/values/NSString+MPExtension.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"
#include "setup/zizur/MPMOOBEStackProvider.h"

namespace oauth2_center {

constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

std::string encoded(const std::string& text)
{
    return NSString_MPExtension::persentEncodedString(text);
}

// "https://host" + path + "?name=value&..." with each value escaped once.
std::optional<platform::URL> address(const std::string& host, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& query = {})
{
    // Only query values are escaped below. The path goes in as it stands, so a caller that puts
    // data into it must encode that data first, as userInfoURLWithUID does.
    if (host.empty())
        return std::nullopt;
    std::string text = "https://" + host + path;
    for (std::size_t i = 0; i < query.size(); ++i)
        text += (i == 0 ? "?" : "&") + query[i].first + "=" + encoded(query[i].second);
    return platform::URL::parse(text);
}

std::string callbackScheme()
{
    const std::string callback = MPOAuth2Center::kCallback;
    return callback.substr(0, callback.find(':'));
}

// The first element of that name, in document order.
const GBXMLNodeElement* firstElement(const GBXMLNodeElement& from, const std::string& name)
{
    // Depth first, starting with the element itself, and by local name, so a namespace prefix does
    // not matter. The pointer belongs to the tree and is valid only while the tree lives.
    if (from.localName() == name)
        return &from;
    for (const auto& child : from.children())
        if (child && child->kind() == GBXMLNode::kElement)
            if (auto found = firstElement(static_cast<const GBXMLNodeElement&>(*child), name))
                return found;
    return nullptr;
}

// The value of the first query parameter of that name, decoded.
std::optional<std::string> queryValue(const platform::URL& url, const std::string& name)
{
    // Tells a missing parameter from an empty one: no "authcode" gives nullopt, while a bare
    // "?authcode" gives an empty string. Callers have to test for both.
    for (const auto& item : url.queryItems())
        if (item.name == name)
            return item.value.value_or(std::string());
    return std::nullopt;
}

} // namespace oauth2_center

// ---- Creation

std::shared_ptr<MPOAuth2Center> MPOAuth2Center::ZRVDefaultCenter()
{
    static std::shared_ptr<MPOAuth2Center> portal = center();
    return portal;
}

// Makes a separate centre on each call. Observing cannot move into the constructor: weak_from_this
// is empty until a shared_ptr owns the object, and the observer would then never find its centre.
std::shared_ptr<MPOAuth2Center> MPOAuth2Center::center()
{
    std::shared_ptr<MPOAuth2Center> made(new MPOAuth2Center);
    made->observeServiceFailures();
    return made;
}

MPOAuth2Center::MPOAuth2Center() = default;

MPOAuth2Center::~MPOAuth2Center()
{
    if (m_failureObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_failureObserver);
    if (m_stageTimer)
        m_stageTimer->invalidate();
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

void MPOAuth2Center::observeServiceFailures()
{
    // The weak pointer keeps the notification centre from holding this object alive. It has the
    // base type because shared ownership is declared there, hence the downcast in the handler.
    std::weak_ptr<MPOAuthCenter> weak = weak_from_this();
    m_failureObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kGBGBCloudPrintServiceManagerDidGetErrorNotification, nullptr, [weak](const platform::Notification& notification) {
            // m_stage has no lock, so a notification delivered on another thread is dropped here,
            // not handled.
            auto self = std::static_pointer_cast<MPOAuth2Center>(weak.lock());
            if (!self || !platform::RunLoop::isMainThread())
                return;
            const platform::Value& error = notification.userInfo[kGBCloudPrintRequestErrorKey];
            const bool refused = error["domain"].stringValue() == oauth2_center::kURLErrorDomain
                && error["code"].integerValue() == -1013;
            // A token the service no longer takes is refreshed, once.
            if (refused && self->isAuthorized() && self->m_stage == kIdle && !self->m_refreshFailed
                && MPOAuthCenter::defaultCenter() == self)
                self->refreshAccessToken();
        });
}

// ---- Account

bool MPOAuth2Center::isAuthorized() const
{
    // A token alone is not enough. It is stored at the end of kTokens, two stages before the
    // e-mail address is read, so a sign-in still under way does not count as authorised.
    auto token = accessToken();
    auto address = recordEntry("emailAddress");
    return token && !token->empty() && address && !address->empty();
}

std::optional<std::string> MPOAuth2Center::accessToken() const
{
    return MPOAuthSecrets::secret(userDefaultsKey(), "accessToken");
}

std::optional<std::string> MPOAuth2Center::refreshToken() const
{
    return MPOAuthSecrets::secret(userDefaultsKey(), "refreshToken");
}

void MPOAuth2Center::signRequest(platform::URLRequest& request)
{
    // Does not ask isAuthorized, since requestUserUID and requestUserInfo must sign with the new
    // token before the account is complete.
    request.setValue("Bearer " + accessToken().value_or(std::string()), "Authorization");
}

// ---- Addresses

std::optional<platform::URL> MPOAuth2Center::loginFormURL()
{
    return oauth2_center::address(MPMOOBEStackProvider::OAuth2Host(), "/oauth/ui/signUp",
        { { "client_id", MPMOOBEStackProvider::OAuth2ClientID() }, { "response_type", "code" }, { "redirect_uri", kCallback },
            { "theme", "RWD" } });
}

std::optional<platform::URL> MPOAuth2Center::tokenURLWithAuthCode(const std::string& code)
{
    // The redirect_uri has to equal the one sent by loginFormURL, as RFC 6749 requires for the
    // exchange. The parameters travel in the query although the request is a POST.
    return oauth2_center::address(MPMOOBEStackProvider::OAuth2Host(), "/oauth/puma/token",
        { { "client_id", MPMOOBEStackProvider::OAuth2ClientID() }, { "redirect_uri", kCallback },
            { "grant_type", "authorization_code" }, { "code", code } });
}

std::optional<platform::URL> MPOAuth2Center::refreshAccessTokenURLWithRefreshToken(const std::string& token)
{
    return oauth2_center::address(MPMOOBEStackProvider::OAuth2Host(), "/oauth/puma/token",
        { { "client_id", MPMOOBEStackProvider::OAuth2ClientID() }, { "redirect_uri", kCallback },
            { "grant_type", "refresh_token" }, { "refresh_token", token } });
}

std::optional<platform::URL> MPOAuth2Center::userValidationURL()
{
    return oauth2_center::address(MPMOOBEStackProvider::OAuth2Host(), "/oauth/puma/validate");
}

std::optional<platform::URL> MPOAuth2Center::userInfoURLWithUID(const std::string& uid)
{
    // Goes to the PAM host, unlike the other addresses. The uid is part of the path, which
    // address() does not escape, so it is encoded here.
    return oauth2_center::address(MPMOOBEStackProvider::PAMHost(),
        "/pam/services/pam/users/userId=" + oauth2_center::encoded(uid));
}

std::optional<platform::URL> MPOAuth2Center::invalidationURL()
{
    return oauth2_center::address(MPMOOBEStackProvider::OAuth2Host(), "/oauth/ui/invalidatesession",
        { { "client_id", MPMOOBEStackProvider::OAuth2ClientID() }, { "redirect_uri", kCallback } });
}

// ---- Stages

void MPOAuth2Center::setStage(Stage stage)
{
    // The old timer goes with the old stage, so the limit applies to each stage and not to the
    // whole sign-in: with 30 seconds, kTokens, kUserID and kUserInfo may together take up to 90.
    // Idle has no timer.
    m_stage = stage;
    if (m_stageTimer)
        m_stageTimer->invalidate();
    m_stageTimer.reset();
    if (stage == kIdle)
        return;
    std::weak_ptr<MPOAuthCenter> weak = weak_from_this();
    m_stageTimer = platform::Timer::scheduled(stageTimeout, false, [weak, stage](platform::Timer&) {
        // The stage is captured by value and compared again, so a timer that outlives its stage
        // cannot fail the next one.
        auto self = std::static_pointer_cast<MPOAuth2Center>(weak.lock());
        if (self && self->m_stage == stage)
            self->onStageTimeout();
    });
}

void MPOAuth2Center::onStageTimeout()
{
    // The session must go first. The error below may lead to discardAuthorization, which queues
    // the sign-out request; dropping the session afterwards would cancel that request too.
    invalidateSession();
    authorizationStageDidFinishWithError(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthTimedOut));
}

void MPOAuth2Center::queue(const std::shared_ptr<platform::URLRequest>& request)
{
    // Made on demand, so the first request after invalidateSession gets a new session. Callbacks
    // are asked for on the main run loop, where m_stage may be touched.
    if (!m_session) {
        m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::main());
        m_session->setTreatInvalidResponseAsError(false);
    }
    // The aliasing shared_ptr points at the delegate interface but shares ownership of the whole
    // centre, so a holder of the delegate keeps the centre alive.
    auto self = std::static_pointer_cast<MPOAuth2Center>(shared_from_this());
    m_session->addDataTaskWithRequest(request, std::shared_ptr<IMPURLSessionDataTaskDelegate>(self, this));
}

void MPOAuth2Center::invalidateSession()
{
    // Moving the session out lets queue build a new one at once, even before the old one is torn
    // down. The block's copy keeps the old session alive until that turn.
    if (!m_session)
        return;
    // Possibly inside one of the session's own callbacks: it goes next turn.
    auto session = std::move(m_session);
    m_session.reset();
    session->cancelAllScheduledTasks();
    platform::RunLoop::current()->perform([session] { session->cancelAllTasksAndInvalidate(); });
}

void MPOAuth2Center::initiateAutomaticAuthorization()
{
    checkThread();
    // Without a request the stage stays as it was, and no delegate is told.
    auto form = GBHTTPRequest::requestWithURL(loginFormURL(), "GET");
    if (!form)
        return;
    setStage(kProbing);
    queue(form);
}

namespace oauth2_center_login {
MPOAuth2Center::LoginScreenMaker& maker()
{
    // One slot for all centres. As a function-local static it exists on first use, so a maker may
    // be installed during static initialisation.
    static MPOAuth2Center::LoginScreenMaker slot;
    return slot;
}
} // namespace oauth2_center_login

void MPOAuth2Center::setLoginScreenMaker(LoginScreenMaker maker)
{
    oauth2_center_login::maker() = std::move(maker);
}

platform::ViewControllerRef MPOAuth2Center::loginViewController()
{
    checkThread();
    // Repeated calls return the same screen until loginControllerDidFinishWithAuthCode lets it go.
    // With no maker installed the result is empty.
    if (!m_loginViewController && oauth2_center_login::maker())
        m_loginViewController = oauth2_center_login::maker()(*this);
    return m_loginViewController;
}

void MPOAuth2Center::loginControllerDidFinishWithAuthCode(const std::optional<std::string>& code)
{
    checkThread();
    // Released before the code is used, so a further sign-in, even one started from a delegate
    // call below, gets a new screen.
    m_loginViewController.reset();
    if (code && !code->empty())
        return initiateAuthorizationWithAuthCode(*code);
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterWantsLoginControllerToDismiss(*this); });
}

void MPOAuth2Center::initiateAuthorizationWithAuthCode(const std::string& code)
{
    checkThread();
    // A code found by the probe starts the sign-in without this announcement; m_stage is still
    // kProbing at that point, so the test must come before setStage.
    if (m_stage != kProbing)
        forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterWillInitiateAuthorization(*this); });
    // A fresh sign-in lifts the block that a failed refresh puts on the failure observer.
    m_refreshFailed = false;
    setStage(kTokens);
    requestTokenWithAuthCode(code);
}

void MPOAuth2Center::configureTokenRequest(platform::URLRequest& request)
{
    request.setHTTPMethod("POST");
    // Basic credentials are base64 of "id:secret"; for example "ab:cd" becomes "YWI6Y2Q=". They
    // use the same header as signRequest, so a request carries either these or the bearer token.
    const std::string credentials = MPMOOBEStackProvider::OAuth2ClientID() + ":" + MPMOOBEStackProvider::OAuth2ClientSecret();
    request.setValue("Basic " + MPBase64Encoder::encodedStringFromData(platform::dataFromString(credentials)).value_or(""),
        "Authorization");
}

void MPOAuth2Center::requestTokenWithAuthCode(const std::string& code)
{
    auto request = GBHTTPRequest::requestWithURL(tokenURLWithAuthCode(code), "POST");
    if (!request)
        return authorizationStageDidFinishWithError(platform::Error(oauth2_center::kURLErrorDomain, platform::kURLErrorBadURL));
    configureTokenRequest(*request);
    queue(request);
}

void MPOAuth2Center::refreshAccessToken()
{
    checkThread();
    auto token = refreshToken();
    auto request = token ? GBHTTPRequest::requestWithURL(refreshAccessTokenURLWithRefreshToken(*token), "POST") : nullptr;
    // With nothing to send, the flag is set without entering kRefreshing or telling delegates. It
    // stops the failure observer from trying again at every refused request.
    if (!request) {
        m_refreshFailed = true;
        return;
    }
    configureTokenRequest(*request);
    setStage(kRefreshing);
    queue(request);
}

void MPOAuth2Center::requestUserUID()
{
    auto request = GBHTTPRequest::requestWithURL(userValidationURL(), "POST");
    if (!request)
        return authorizationStageDidFinishWithError(platform::Error(oauth2_center::kURLErrorDomain, platform::kURLErrorBadURL));
    signRequest(*request);
    queue(request);
}

void MPOAuth2Center::requestUserInfo()
{
    // Needs the user id that readUserXML stored in the kUserID stage, so it cannot run earlier.
    auto request = GBHTTPRequest::requestWithURL(userInfoURLWithUID(userId().value_or(std::string())), "GET");
    if (!request)
        return authorizationStageDidFinishWithError(platform::Error(oauth2_center::kURLErrorDomain, platform::kURLErrorBadURL));
    signRequest(*request);
    queue(request);
}

void MPOAuth2Center::discardAuthorization()
{
    checkThread();
    // The local account goes first, so it is forgotten whatever becomes of the portal request.
    // This is also the clean-up path for a sign-in that fails midway.
    MPOAuthCenter::discardAuthorization();
    setStage(kSigningOut);
    // If no request can be made, the stage is left to its timer, which reports a timeout and
    // returns to idle.
    if (auto request = GBHTTPRequest::requestWithURL(invalidationURL(), "GET"))
        queue(request);
}

void MPOAuth2Center::onAuthorizationDidFinish2()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Creates an empty record when none exists, so the key is present before the base class
    // finishes; an existing record is left alone.
    if (defaults->objectForKey(userDefaultsKey()).isNull()) {
        defaults->setObject(platform::Value::dictionary(), userDefaultsKey());
        (void)defaults->synchronize();
    }
    onAuthorizationDidFinish();
}

void MPOAuth2Center::authorizationStageDidFinishWithError(const std::optional<platform::Error>& error)
{
    // A delegate may drop the last outside reference to the centre while being called; this copy
    // keeps it alive to the end.
    auto keep = shared_from_this();
    if (error) {
        const platform::Error reported = OAuthErrorFromError(*error, nullptr).value_or(*error);
        // Read before the delegates run, because one of them may start something that changes
        // m_stage. The clean-up must fit the stage that failed.
        const Stage failed = m_stage;
        forEachDelegate([&](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidFailWithError(*this, reported); });
        // A failed sign-out ends here and does not go through discardAuthorization, which would
        // start another sign-out and could repeat without end.
        if (failed == kSigningOut || failed == kProbing || failed == kIdle) {
            setStage(kIdle);
        } else if (failed == kRefreshing) {
            // A failed refresh keeps the stored account, unlike a failed sign-in, but blocks
            // further automatic refreshes until a new code is traded.
            m_refreshFailed = true;
            setStage(kIdle);
        } else {
            // A half-made account is forgotten, here and at the portal.
            discardAuthorization();
        }
        return;
    }
    // No error means the current stage succeeded. The order is kTokens, kUserID, kUserInfo, idle,
    // and each step sets the stage before its request because a request that cannot be built
    // reports back here.
    switch (m_stage) {
    case kTokens:
        setStage(kUserID);
        requestUserUID();
        return;
    case kUserID:
        setStage(kUserInfo);
        requestUserInfo();
        return;
    case kUserInfo:
        // Idle before the finish is announced, so listeners see isAuthorizing as false.
        setStage(kIdle);
        onAuthorizationDidFinish2();
        return;
    case kSigningOut:
        setStage(kIdle);
        forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidDiscardAuthorization(*this); });
        return;
    case kRefreshing:
        setStage(kIdle);
        return;
    default:
        return;
    }
}

// ---- Answers

void MPOAuth2Center::willPerformHTTPRedirection(MPURLSession&, const MPURLTaskRef&,
    const std::shared_ptr<platform::HTTPURLResponse>&, const std::shared_ptr<platform::URLRequest>& newRequest,
    std::function<void(std::shared_ptr<platform::URLRequest>)> completion)
{
    const auto& next = newRequest ? newRequest->url() : std::nullopt;
    // Ordinary redirects are followed. Only the callback scheme is special: it is no web address
    // to load, but the portal's way of handing over a result.
    if (!next || next->scheme() != oauth2_center::callbackScheme())
        return completion(newRequest);
    if (m_stage == kSigningOut) {
        std::weak_ptr<MPOAuthCenter> weak = weak_from_this();
        // Only the stage's end is delayed; the session is dropped right away. The stage is tested
        // again when the delay is over, so a sign-in begun in the meantime is not mistaken for the
        // finished sign-out.
        platform::RunLoop::main()->performAfterDelay(signOutDelay, this, [weak] {
            if (auto self = std::static_pointer_cast<MPOAuth2Center>(weak.lock()); self && self->m_stage == kSigningOut)
                self->authorizationStageDidFinishWithError(std::nullopt);
        });
        completion(nullptr);
        invalidateSession();
        return;
    }
    if (m_stage == kProbing) {
        completion(nullptr);
        // The portal names the parameter "authcode", though the token request sends it on as
        // "code". A callback ending in "?authcode=abc" starts the sign-in with "abc".
        if (auto code = oauth2_center::queryValue(*next, "authcode"); code && !code->empty())
            initiateAuthorizationWithAuthCode(*code);
        return;
    }
    completion(newRequest);
}

void MPOAuth2Center::didReceiveResponse(MPURLSession&, const MPURLTaskRef&,
    const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // An answer that is not HTTP gets status 0 and so takes the failure path below.
    const int status = http ? http->statusCode() : 0;
    if (status >= 200 && status <= 399) {
        // Starts an empty buffer for each accepted answer, so bytes of an earlier one cannot mix
        // with it.
        m_responseData = platform::Data();
        if (m_stage == kProbing) {
            // The form itself: no web sign-in to take over.
            setStage(kIdle);
            return completion(platform::URLSessionResponseDisposition::Cancel);
        }
        return completion(platform::URLSessionResponseDisposition::Allow);
    }
    // The session is dropped before the failure is reported, for the same reason as in
    // onStageTimeout: the report may queue a sign-out request.
    completion(platform::URLSessionResponseDisposition::Cancel);
    invalidateSession();
    const platform::Error failure(oauth2_center::kURLErrorDomain, -1);
    if (m_stage == kProbing) {
        setStage(kIdle);
        forEachDelegate([&](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidFailWithError(*this, failure); });
        return;
    }
    authorizationStageDidFinishWithError(failure);
}

void MPOAuth2Center::didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data)
{
    // The body may arrive in several pieces, so each is appended; parsing waits for
    // didCompleteWithError.
    if (!m_responseData)
        m_responseData = platform::Data();
    m_responseData->insert(m_responseData->end(), data.begin(), data.end());
}

void MPOAuth2Center::readTokens(const platform::Data& body)
{
    auto json = platform::JSON::parse(platform::stringFromData(body));
    if (!json.ok() || !json->isDictionary())
        return; // not the answer: the stage waits (and times out)
    const platform::Value& access = (*json)["accessToken"];
    if (!access.isString() || access.stringValue().empty())
        return;
    // Has to be stored before the stage is finished below, because the user id request that
    // follows is signed with it.
    MPOAuthSecrets::setSecret(userDefaultsKey(), "accessToken", access.stringValue());
    const platform::Value& refresh = (*json)["refreshToken"];
    MPOAuthSecrets::setSecret(userDefaultsKey(), "refreshToken",
        refresh.isString() && !refresh.stringValue().empty() ? std::optional<std::string>(refresh.stringValue()) : std::nullopt);
    authorizationStageDidFinishWithError(std::nullopt);
}

void MPOAuth2Center::readUserXML(const platform::Data& body)
{
    auto coder = MPXMLCoder::initWithXMLData(body);
    if (!coder.ok() || !(*coder)->currentElement())
        return;
    const GBXMLNodeElement& root = *(*coder)->currentElement();
    // Returns copies of the text, so nothing points into the tree once the coder is gone.
    auto text = [&](const char* name) -> std::optional<std::string> {
        const GBXMLNodeElement* element = oauth2_center::firstElement(root, name);
        return element ? element->text() : std::nullopt;
    };
    // Both user stages share this reader. Here only a non-empty uid counts; without one the stage
    // stays open until its timer fails it.
    if (m_stage == kUserID) {
        if (auto uid = text("uid"); uid && !uid->empty()) {
            setUserId(uid);
            authorizationStageDidFinishWithError(std::nullopt);
        }
        return;
    }
    if (auto address = text("emailAddress"))
        setEmailAddress(address);
    if (auto first = text("firstName"))
        setFirstName(first);
    if (auto last = text("lastName"))
        setLastName(last);
    // All three values are needed to finish. If one is lacking, the timer ends the stage and the
    // half-made account is discarded.
    if (emailAddress() && firstName() && lastName())
        authorizationStageDidFinishWithError(std::nullopt);
}

void MPOAuth2Center::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error,
    bool)
{
    auto keep = shared_from_this();
    if (error) {
        // Cancellations are this class's own doing, as when the probe meets the form or
        // invalidateSession runs. Reporting them would fail a stage that has already moved on.
        if (!error->is(oauth2_center::kURLErrorDomain, platform::kURLErrorCancelled))
            authorizationStageDidFinishWithError(*error);
        return;
    }
    // Taken out before parsing, because a successful read starts the next request, which fills the
    // same buffer. The reset is needed as well: a moved-from optional still counts as holding a
    // value.
    auto body = std::move(m_responseData);
    m_responseData.reset();
    if (!body || body->empty())
        return;
    if (m_stage == kTokens || m_stage == kRefreshing)
        readTokens(*body);
    else if (m_stage == kUserID || m_stage == kUserInfo)
        readUserXML(*body);
}
