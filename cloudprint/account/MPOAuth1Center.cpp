/*
 * Runs the two-step e-mail sign-in and signs requests with OAuth 1.0 headers. Each step tells the
 * delegates, builds a POST and passes it to sendRequest, which signs it and starts a session; the
 * session's callbacks collect the answer, and didCompleteWithError decides the outcome. Both steps
 * share that path, and m_verificationRequestSent tells them apart: it adds the verifier to the
 * signature and selects which kind of token the answer holds. Tokens are kept through
 * MPOAuthSecrets under one record key, and storing one kind removes the other. Step state is
 * cleared before delegates hear of a result, so they may start the next step from their callback.
 */
#include "cloudprint/account/MPOAuth1Center.h"

#include <chrono>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/resources/GBCloudPrintObject.h"
#include "core/http/GBHTTPRequest.h"
#include "core/http/MPURLSession.h"
#include "platform/net/URLError.h"
#include "core/values/NSString+MPExtension.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace oauth1_center {

constexpr double kTimeout = 10;

std::shared_ptr<platform::UserDefaults> defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The body of the e-mail request:
//   <ns1:Tokens><ns1:Temp><ns1:EmailVerificationConfig>
//     EmailAddress, LinkTemplate, VerificationCodeLocation "InLink", Language
struct EmailVerificationConfig : MPXMLCoding {
    // Unset values leave their element out of the body altogether; the code location is written in
    // every case.
    std::optional<std::string> emailAddress;
    std::optional<std::string> linkTemplate;
    std::optional<std::string> language;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override
    {
        if (emailAddress)
            coder.encodeString(std::string_view(*emailAddress), "ns1:EmailAddress");
        if (linkTemplate)
            coder.encodeString(std::string_view(*linkTemplate), "ns1:LinkTemplate");
        coder.encodeString(std::string_view("InLink"), "ns1:VerificationCodeLocation");
        if (language)
            coder.encodeString(std::string_view(*language), "ns1:Language");
    }
};

// Temp and Tokens exist only to give the body its nesting. They pass pointers to their members, so
// the outer object has to live until serialisation is done.
struct Temp : MPXMLCoding {
    EmailVerificationConfig config;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override { coder.encodeObject(&config, "ns1:EmailVerificationConfig"); }
};

struct Tokens : MPXMLCoding {
    Temp temp;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override { coder.encodeObject(&temp, "ns1:Temp"); }
};

// Whole seconds since the epoch, as text. Two requests in the same second share it, and the nonce
// tells them apart.
std::string timestamp()
{
    using namespace std::chrono;
    return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace oauth1_center

// Each call makes a separate centre. The constructor is private, which rules out make_shared, and
// a shared owner is required because sending uses shared_from_this.
std::shared_ptr<MPOAuth1Center> MPOAuth1Center::center()
{
    return std::shared_ptr<MPOAuth1Center>(new MPOAuth1Center);
}

// The consumer keys and the provider configuration are read once, here. Later changes to these
// defaults reach only centres made afterwards.
MPOAuth1Center::MPOAuth1Center()
{
    auto defaults = oauth1_center::defaults();
    m_consumer.key = defaults->stringForKey(MPOAuth1Settings::kConsumerKey).value_or(std::string());
    m_consumer.secret = defaults->stringForKey(MPOAuth1Settings::kConsumerSecret).value_or(std::string());
    std::optional<platform::URL> base;
    if (auto root = onrampServerURL())
        base = platform::URL::parse(*root);
    m_provider = MPOAuthServiceProvider::fromConfiguration(defaults->dictionaryForKey("OAuth"), base);
}

MPOAuth1Center::~MPOAuth1Center()
{
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

bool MPOAuth1Center::isAuthorized() const
{
    // Only a stored boolean false skips the token check. A missing flag, a true one or a value of
    // another type leaves the answer to the access token.
    const platform::Value flag = oauth1_center::defaults()->objectForKey(MPOAuth1Settings::kCloudPrintAuthorization);
    if (flag.isBoolean() && !flag.boolValue())
        return true;
    return accessToken().has_value();
}

std::optional<MPOAuthToken> MPOAuth1Center::requestToken() const
{
    auto kept = MPOAuthSecrets::secret(userDefaultsKey(), "requestToken");
    return kept ? MPOAuthToken::tokenWithFormText(*kept) : std::nullopt;
}

std::optional<MPOAuthToken> MPOAuth1Center::accessToken() const
{
    auto kept = MPOAuthSecrets::secret(userDefaultsKey(), "accessToken");
    return kept ? MPOAuthToken::tokenWithFormText(*kept) : std::nullopt;
}

std::optional<std::string> MPOAuth1Center::verificationCode() const
{
    return MPOAuthSecrets::secret(userDefaultsKey(), "verificationCode");
}

// Looks at the first localisation only and maps the names that need another code: { "zh-Hant",
// "en" } gives "zhtw" and "English" gives "en", while "fr" is passed on as it is.
std::string MPOAuth1Center::preferredLanguage(const std::vector<std::string>& localizations)
{
    if (localizations.empty())
        return "en";
    const std::string& name = localizations.front();
    if (name.empty() || name == "English")
        return "en";
    if (name == "zh-Hans" || name == "zh-cn")
        return "zhcn";
    if (name == "zh-Hant" || name == "zh-tw")
        return "zhtw";
    return name;
}

// ---- Steps

void MPOAuth1Center::initiateAuthorizationWithEmail(const std::string& address)
{
    checkThread();
    MPOAuthAnalytics::sendEvent("Started cloud activation with email");
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterWillInitiateAuthorization(*this); });
    // The address waits here until the service has answered with a request token; only then is it
    // recorded as the account's address.
    m_emailVerificationAddress = address;
    // Cleared before signing, so no verifier is added and the answer is read as a request token.
    m_verificationRequestSent = false;
    auto request = GBHTTPRequest::requestWithURL(m_provider.requestTokenURL, "POST", oauth1_center::kTimeout);
    if (!request)
        return fail(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthNoRequestToken));
    oauth1_center::Tokens tokens;
    tokens.temp.config.emailAddress = address;
    // A template in this centre's own record wins; the "OAuth" dictionary of the defaults is the
    // fallback. With neither, the element is left out.
    tokens.temp.config.linkTemplate = recordEntry("verificationLinkFormat");
    if (!tokens.temp.config.linkTemplate)
        if (const auto* configuration = oauth1_center::defaults()->dictionaryForKey("OAuth").asDictionary())
            if (auto found = configuration->find("verificationLinkFormat"); found != configuration->end())
                tokens.temp.config.linkTemplate = found->second.stringValue();
    tokens.temp.config.language = preferredLanguage(platform::Bundle::mainBundle()->preferredLocalizations());
    MPXMLCoder coder;
    request->setHTTPBody(coder.serializeRootObject(tokens, "Tokens", {}, "ns1", GBCloudPrintSchema::namespaceURI()));
    sendRequest(request, false);
}

void MPOAuth1Center::continueAuthorizationWithVerificationCode(const std::string& code)
{
    checkThread();
    MPOAuthAnalytics::sendEvent("Started cloud activation with verification code");
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterWillContinueAuthorization(*this); });
    // Set before the request is signed, because signRequest adds the verifier only while this flag
    // is on.
    m_verificationRequestSent = true;
    // The code has to be stored before sendRequest: signRequest reads it back from the secrets and
    // is not given it as an argument. Storing it also lets
    // continueAuthorizationWithLastVerificationCode repeat the step.
    MPOAuthSecrets::setSecret(userDefaultsKey(), "verificationCode", code);
    auto request = GBHTTPRequest::requestWithURL(m_provider.accessTokenURL, "POST", oauth1_center::kTimeout);
    if (!request) {
        m_verificationRequestSent = false;
        return fail(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthNoAccessToken));
    }
    sendRequest(request, true);
}

void MPOAuth1Center::continueAuthorizationWithLastVerificationCode()
{
    if (auto code = verificationCode())
        continueAuthorizationWithVerificationCode(*code);
}

void MPOAuth1Center::cancel()
{
    checkThread();
    m_emailVerificationAddress.reset();
    setSession(nullptr);
}

void MPOAuth1Center::discardAuthorization()
{
    checkThread();
    // The base discards first, so delegates that query the centre from the callback already see
    // the signed-out state.
    MPOAuthCenter::discardAuthorization();
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidDiscardAuthorization(*this); });
}

void MPOAuth1Center::setSession(std::shared_ptr<MPURLSession> session)
{
    // Replacing a session cancels the old one, which keeps a single request running. Passing null,
    // as cancel does, just stops the current one, and passing the same session again leaves it
    // alone.
    if (m_session && m_session != session)
        m_session->cancelAllTasksAndInvalidate();
    m_session = std::move(session);
}

void MPOAuth1Center::sendRequest(const std::shared_ptr<platform::URLRequest>& request, bool useToken)
{
    // A PLAINTEXT signature is the secrets themselves: only over TLS.
    if (!request->url() || request->url()->scheme() != "https") {
        // Both fields go back to their idle values before fail, so a delegate asking
        // isUnderVerification in its callback gets false.
        m_emailVerificationAddress.reset();
        m_verificationRequestSent = false;
        return fail(platform::Error("NSURLErrorDomain", platform::kURLErrorSecureConnectionFailed));
    }
    request->setValue(std::string("text/xml"), "Content-Type");
    request->setValue(std::string("Torvane"), "User-Agent");
    // Signing comes after the content type is set, because the signature provider is given that
    // header together with the method, URL and body.
    signRequest(*request, useToken);
    // What the previous answer left behind is wiped before the new task starts; otherwise its
    // bytes would run into the next token text and its flags would fail the new step.
    m_responseData.clear();
    m_response.reset();
    m_challengeFailed = false;
    m_refused = false;
    auto session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::main());
    // Status codes are judged in didReceiveResponse, which has to tell a 401 from other refusals.
    session->setTreatInvalidResponseAsError(false);
    setSession(session);
    auto self = std::static_pointer_cast<MPOAuth1Center>(shared_from_this());
    // The aliasing constructor makes a pointer to the delegate base that shares ownership with
    // this centre, so whoever holds the delegate pointer keeps the whole centre alive.
    session->addDataTaskWithRequest(request, std::shared_ptr<IMPURLSessionDataTaskDelegate>(self, this));
}

// Builds the Authorization header from the OAuth parameters. An access token is preferred over a
// request token, so the same code signs the verification step and, once signed in, ordinary cloud
// print requests. With useToken false, as in the e-mail request, a kept token is neither named in
// the header nor used for the signature.
void MPOAuth1Center::signRequest(platform::URLRequest& request, bool useToken)
{
    std::optional<MPOAuthToken> token = accessToken();
    if (!token)
        token = requestToken();
    MPOAuthParameters parameters { { "oauth_consumer_key", m_consumer.key } };
    if (!m_provider.signatureMethod.empty())
        parameters.emplace_back("oauth_signature_method", m_provider.signatureMethod);
    parameters.emplace_back("oauth_timestamp", oauth1_center::timestamp());
    parameters.emplace_back("oauth_version", "1.0");
    // "oob" is OAuth's out-of-band value: the verifier reaches the program by another way than a
    // callback address, here through the mailed link.
    parameters.emplace_back("oauth_callback", "oob");
    if (m_verificationRequestSent)
        if (auto code = verificationCode())
            parameters.emplace_back("oauth_verifier", *code);
    parameters.emplace_back("oauth_nonce", NSString_MPExtension::generateUUID());
    if (useToken && token)
        parameters.emplace_back("oauth_token", token->token());

    std::string signature;
    if (auto provider = MPOAuthSignatureProvider::providerForMethod(m_provider.signatureMethod)) {
        provider->setConsumer(m_consumer);
        MPOAuthSignedRequest signed_;
        signed_.method = request.httpMethod();
        signed_.url = request.url();
        signed_.contentType = request.valueForHTTPHeaderField("Content-Type");
        signed_.body = request.httpBody();
        provider->setRequest(std::move(signed_));
        // The provider receives the parameters without oauth_signature, which can be appended only
        // once its value is known.
        provider->setOAuthParameters(parameters);
        provider->setToken(useToken ? token : std::nullopt);
        signature = provider->signature();
    }
    parameters.emplace_back("oauth_signature", signature);
    std::optional<std::string> realm;
    if (m_provider.realm)
        realm = m_provider.realm->absoluteString();
    request.setValue(MPOAuthHeader::headerValue(realm, parameters), "Authorization");
}

// ---- Answers

void MPOAuth1Center::didReceiveResponse(MPURLSession&, const MPURLTaskRef&,
    const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    m_response = response;
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // A response that is not HTTP counts as status 0 and is therefore refused below.
    const int status = http ? http->statusCode() : 0;
    // The service turns away a request token that no longer counts with
    // 401: the user has to ask for a new mail.
    if (status == 401 && isVerificationNeeded()) {
        m_challengeFailed = true;
        completion(platform::URLSessionResponseDisposition::Cancel);
        return;
    }
    // Accepted statuses run from 200 to 300 inclusive, so 300 is read as an answer and 301 is
    // refused. A refused body is not wanted, so the task is cancelled at once.
    m_refused = status < 200 || status > 300;
    completion(m_refused ? platform::URLSessionResponseDisposition::Cancel : platform::URLSessionResponseDisposition::Allow);
}

void MPOAuth1Center::didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data)
{
    // Data may arrive in several pieces; the token text is parsed only when the task has
    // completed.
    m_responseData.insert(m_responseData.end(), data.begin(), data.end());
}

void MPOAuth1Center::fail(const platform::Error& error)
{
    forEachDelegate([&](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidFailWithError(*this, error); });
    MPOAuthAnalytics::sendEvent("Failed cloud activation");
}

void MPOAuth1Center::storeToken(const char* kept, const char* dropped, const MPOAuthToken& token)
{
    // The other kind of token is removed before the new one is written, so the two are not kept
    // side by side. After verification the request token is gone, and isVerificationNeeded turns
    // false.
    MPOAuthSecrets::setSecret(userDefaultsKey(), dropped, std::nullopt);
    MPOAuthSecrets::setSecret(userDefaultsKey(), kept, token.formText());
}

void MPOAuth1Center::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error,
    bool)
{
    // Keep this centre and its session until the step is handled.
    auto keep = shared_from_this();
    // The session is in its own callback: it goes on the next turn.
    if (m_session)
        platform::RunLoop::current()->perform([session = std::move(m_session)] { session->cancelAllTasksAndInvalidate(); });
    m_session.reset();
    // Checked before the general error, since a rejected 401 was cancelled by this centre and
    // would otherwise be reported as a plain cancellation.
    if (m_challengeFailed) {
        m_challengeFailed = false;
        m_emailVerificationAddress.reset();
        m_verificationRequestSent = false;
        return fail(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthVerificationRejected));
    }
    if (error || m_refused) {
        // A refused status may end without an error of its own; the cancelled error then stands in
        // for it.
        const platform::Error received = error.value_or(platform::Error("NSURLErrorDomain", platform::kURLErrorCancelled));
        m_refused = false;
        m_emailVerificationAddress.reset();
        m_verificationRequestSent = false;
        // The kept response lets the mapping use the HTTP status, so a 400 becomes one of the
        // centre's own errors. What has no mapping is passed on unchanged.
        return fail(OAuthErrorFromError(received, m_response).value_or(received));
    }
    auto token = MPOAuthToken::tokenWithData(m_responseData);
    if (m_verificationRequestSent) {
        // Cleared before the token is checked, so both outcomes end the verification, and later
        // requests are signed without the verifier.
        m_verificationRequestSent = false;
        if (!token)
            return fail(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthNoAccessToken));
        storeToken("accessToken", "requestToken", *token);
        onAuthorizationDidFinish();
        return;
    }
    auto address = std::move(m_emailVerificationAddress);
    // Moving out of an optional leaves it holding a moved-from string, so it still needs an
    // explicit reset to count as empty.
    m_emailVerificationAddress.reset();
    if (!token)
        return fail(platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthNoRequestToken));
    setEmailAddress(address);
    // Stored before the delegates are told, so one that continues with the code straight away
    // finds the request token to sign with.
    storeToken("requestToken", "accessToken", *token);
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterRequiredVerificationCode(*this); });
    // This event marks the end of the e-mail step, when the code is being awaited; the
    // verification step sends only its own start event from here.
    MPOAuthAnalytics::sendEvent("Finished cloud activation");
}
