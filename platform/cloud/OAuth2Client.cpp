/*
 * Signs accounts in with the OAuth 2.0 authorization code flow and PKCE, and keeps their tokens
 * usable afterwards. beginAuthorization() makes the address to open and remembers a state and a
 * verifier; finishAuthorization() checks the callback against them and trades its code for tokens.
 * Tokens live in the keychain under service and account, and are read from there whenever they are
 * needed, while the client itself only remembers which account is current. prepare(), authorize()
 * and refreshAfterUnauthorized() serve requests made for that account. Answers to posted forms
 * hold the client weakly, so they do nothing once it is gone.
 */
#include "platform/cloud/OAuth2Client.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/JSON.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::cloud {

namespace oauth2_detail {

// Base64 with the alphabet that needs no escaping in an address: "+" becomes "-", "/" becomes "_",
// and the padding goes. 32 bytes give 44 characters ending in one "=", so 43 remain.
std::string base64URL(const Data& bytes)
{
    std::string text = Base64::encode(bytes);
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

// 32 random bytes in base64url: a state or a code verifier (43 characters).
std::optional<std::string> randomToken()
{
    Data bytes(32);
    // RAND_bytes returns 1 only on success; otherwise the buffer must not be used, and the caller
    // gets nothing instead of a predictable token.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    return base64URL(bytes);
}

std::string lowercase(std::string text)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The address without query and fragment; scheme and authority in lower case.
std::string addressKey(std::string_view url)
{
    std::string base(url.substr(0, url.find_first_of("?#")));
    const auto schemeEnd = base.find("://");
    // Without "://" there is no authority to set apart, so the whole text is compared in lower
    // case.
    if (schemeEnd == std::string::npos)
        return lowercase(base);
    const auto pathStart = base.find('/', schemeEnd + 3);
    const std::string authority = base.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? std::string() : base.substr(pathStart);
    if (path == "/")
        path.clear();
    return lowercase(authority) + path;
}

// The decoded query pairs of a callback address ("+" is a space); none
// when an escape is malformed.
std::optional<std::map<std::string, std::string>> callbackParameters(std::string_view url)
{
    std::map<std::string, std::string> parameters;
    const auto question = url.find('?');
    if (question == std::string_view::npos)
        return parameters;
    std::string_view query = url.substr(question + 1);
    // The fragment is cut off first, or it would become part of the last value.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto amp = query.find('&');
        std::string piece(query.substr(0, amp));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty())
            continue;
        std::replace(piece.begin(), piece.end(), '+', ' ');
        const auto equals = piece.find('=');
        auto name = percentDecode(std::string_view(piece).substr(0, equals));
        // A name without "=" counts as present with an empty value: "a&b=1" gives "a" as "" and
        // "b" as "1".
        auto value = equals == std::string::npos ? std::optional<std::string>(std::string())
                                                 : percentDecode(std::string_view(piece).substr(equals + 1));
        if (!name || !value)
            return std::nullopt;
        // A repeated parameter makes the callback ambiguous.
        if (!parameters.emplace(std::move(*name), std::move(*value)).second)
            return std::nullopt;
    }
    return parameters;
}

Error forged(const std::string& description)
{
    return cloudError(kCloudServiceErrorForgedCallback, description);
}

Error badAnswer(const std::string& description)
{
    return cloudError(kCloudServiceErrorBadAnswer, description);
}

} // namespace oauth2_detail

// Copies what the service's settings hold. The remaining fields, such as the client
// authentication, the account id key and the expiry margin, keep their defaults, and a caller that
// needs others sets them before creating the client.
OAuth2Configuration OAuth2Configuration::fromSettings(CloudService service)
{
    const CloudServiceSettings settings = CloudServiceSettings::forService(service);
    OAuth2Configuration configuration;
    configuration.serviceName = std::string(platform::cloud::serviceName(service));
    configuration.authorizeURL = settings.authorizeURL;
    configuration.tokenURL = settings.tokenURL;
    configuration.revokeURL = settings.revokeURL;
    configuration.redirectURL = settings.redirectURL;
    configuration.clientId = settings.clientId;
    configuration.clientSecret = settings.clientSecret;
    configuration.scope = settings.scope;
    return configuration;
}

// ---- Client

std::shared_ptr<OAuth2Client> OAuth2Client::create(OAuth2Configuration configuration)
{
    // The client must be owned by a shared_ptr, because its callbacks take weak_from_this(), which
    // would be empty for an object held in another way.
    return std::shared_ptr<OAuth2Client>(new OAuth2Client(std::move(configuration)));
}

// The service name is read from the member, as the parameter has already been moved from. This
// relies on m_configuration being declared before m_requests.
OAuth2Client::OAuth2Client(OAuth2Configuration configuration)
    : m_configuration(std::move(configuration))
    , m_requests(std::make_unique<CloudRequests>(m_configuration.serviceName, nullptr))
{
}

OAuth2Client::~OAuth2Client() = default;

// The keychain name under which all accounts of this service are kept. Another serviceName, or
// another prefix here, would no longer find tokens stored before.
std::string OAuth2Client::keychainService() const
{
    std::string service = "cloud.";
    service += m_configuration.serviceName;
    return service;
}

// Starts a new sign-in and gives the address to open. An earlier one is cancelled first, since
// there is room for one state and one verifier only. When no random bytes can be had the result is
// empty and nothing is pending, so a later callback is refused.
std::string OAuth2Client::beginAuthorization()
{
    m_thread.check();
    cancelAuthorization();
    auto state = oauth2_detail::randomToken();
    auto verifier = oauth2_detail::randomToken();
    if (!state || !verifier)
        return {};
    m_pendingState = *state;
    m_codeVerifier = *verifier;
    // Only the challenge, a hash of the verifier, leaves in the address. The verifier itself is
    // sent later with the code, which ties the exchange to this client.
    Form parameters { { "response_type", "code" }, { "client_id", m_configuration.clientId },
        { "redirect_uri", m_configuration.redirectURL }, { "state", *m_pendingState },
        { "code_challenge", pkceChallenge(m_codeVerifier) }, { "code_challenge_method", "S256" } };
    if (!m_configuration.scope.empty())
        parameters.emplace_back("scope", m_configuration.scope);
    parameters.insert(parameters.end(), m_configuration.extraAuthorizeParameters.begin(),
        m_configuration.extraAuthorizeParameters.end());
    std::string address = m_configuration.authorizeURL;
    // The configured address may have a query of its own: "?" opens one, "&" continues it.
    address += address.find('?') == std::string::npos ? '?' : '&';
    address += formBody(parameters);
    return address;
}

// Tells whether an address is the configured redirect, whatever its query or fragment, so a
// callback with "?code=..." matches. Without a configured redirect nothing matches.
bool OAuth2Client::isRedirect(const std::string& url) const
{
    return !m_configuration.redirectURL.empty()
        && oauth2_detail::addressKey(url) == oauth2_detail::addressKey(m_configuration.redirectURL);
}

// Takes the address at which the sign-in ended. The checks run in order: a pending sign-in, the
// right address, readable parameters, the matching state. A callback that fails one of them is
// reported but leaves the pending state alone, so the genuine callback can still finish. Once the
// state matches, a second delivery of the same callback is refused.
void OAuth2Client::finishAuthorization(const std::string& callbackURL, TokensCompletion completion)
{
    m_thread.check();
    using oauth2_detail::forged;
    if (!m_pendingState) {
        completion(forged("No sign-in is running."));
        return;
    }
    if (!isRedirect(callbackURL)) {
        completion(forged("The sign-in ended at another address."));
        return;
    }
    auto parameters = oauth2_detail::callbackParameters(callbackURL);
    if (!parameters) {
        completion(forged("The sign-in's answer cannot be read."));
        return;
    }
    auto state = parameters->find("state");
    if (state == parameters->end() || state->second != *m_pendingState) {
        completion(forged("The sign-in's answer belongs to another sign-in."));
        return;
    }
    // The state is used once: whatever follows ends this sign-in.
    m_pendingState.reset();
    // The verifier is moved out together with the state, so neither is left for another attempt,
    // and the local copy goes on to the exchange.
    const std::string verifier = std::exchange(m_codeVerifier, std::string());
    // A refusal is looked for before the code. The service's own parameters, such as "error" and
    // "error_description", go into the error's details; the state is left out.
    if (auto error = parameters->find("error"); error != parameters->end()) {
        Value details = Value::dictionary();
        for (const auto& [name, value] : *parameters)
            if (name != "state")
                details.set(name, value);
        Error refused = cloudError(kCloudServiceErrorAccessDenied, "The sign-in was refused.");
        Value info = refused.userInfo();
        info.set(kCloudErrorBodyKey, details);
        info.set(kCloudErrorServiceKey, m_configuration.serviceName);
        // userInfo() was changed as a separate value, so a new error with the same domain and code
        // carries the additions.
        completion(Error(refused.domain(), refused.code(), info));
        return;
    }
    auto code = parameters->find("code");
    if (code == parameters->end() || code->second.empty()) {
        completion(oauth2_detail::badAnswer("The sign-in's answer has no code."));
        return;
    }
    exchangeCode(code->second, verifier, std::move(completion));
}

// Trades the code for tokens. The redirect address is sent again because the standard has the
// service compare it with the one in the authorization request; both come from the same
// configuration field.
void OAuth2Client::exchangeCode(const std::string& code, const std::string& verifier, TokensCompletion completion)
{
    Form form { { "grant_type", "authorization_code" }, { "code", code }, { "redirect_uri", m_configuration.redirectURL },
        { "code_verifier", verifier } };
    m_exchangeCompletion = std::move(completion);
    std::weak_ptr<OAuth2Client> weak = weak_from_this();
    m_exchangeTask = post(m_configuration.tokenURL, std::move(form), [weak](const Result<Data>& answer, int) {
        auto self = weak.lock();
        if (!self)
            return;
        // Task and completion are taken out of the client before anything is reported, so a
        // completion that starts another sign-in does not find the finished one. The explicit null
        // is needed because a moved-from std::function has an unspecified state.
        self->m_exchangeTask.reset();
        auto done = std::move(self->m_exchangeCompletion);
        self->m_exchangeCompletion = nullptr;
        if (!answer.ok()) {
            if (done)
                done(answer.error());
            return;
        }
        const Data& body = *answer;
        auto tokens = OAuth2Tokens::fromTokenAnswer(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
            Clock::now(), self->m_configuration.accountIdKey);
        // Tokens are stored and the account made current before the completion runs, so it can
        // already use the client for requests. An answer that cannot be read changes neither.
        if (tokens.ok()) {
            self->store(*tokens);
            self->m_currentAccount = tokens->account;
        }
        if (done)
            done(tokens);
    });
}

// Drops the pending state and verifier, so a late callback is refused, and cancels an exchange
// under way. The task is moved out of the member first, so the member is already empty should
// cancel() call back into the client.
void OAuth2Client::cancelAuthorization()
{
    m_thread.check();
    m_pendingState.reset();
    m_codeVerifier.clear();
    if (auto task = std::exchange(m_exchangeTask, nullptr))
        task->cancel();
}

// Sends a form to one of the service's token addresses, adding the client's identity either as a
// Basic header or as form fields. The completion gets the HTTP status too, or 0 when there was no
// response.
std::shared_ptr<CloudRequestTask> OAuth2Client::post(const std::string& address, Form form,
    std::function<void(const Result<Data>&, int status)> completion)
{
    URLRequest request(URL::parse(address));
    request.setHTTPMethod("POST");
    request.setValue(std::string("application/x-www-form-urlencoded"), "Content-Type");
    request.setValue(std::string("application/json"), "Accept");
    if (m_configuration.clientAuthentication == OAuth2Configuration::ClientAuthentication::Basic) {
        // Id and secret are encoded before they are joined, so a ":" in the id cannot be taken for
        // the separator: "a:b" and "c" give "a%3Ab:c", which is then put into Base64.
        std::string credentials = formEncoded(m_configuration.clientId);
        credentials += ':';
        credentials += formEncoded(m_configuration.clientSecret);
        std::string header = "Basic ";
        header += Base64::encode(credentials);
        request.setValue(header, "Authorization");
    } else {
        form.emplace_back("client_id", m_configuration.clientId);
        // A client without a secret sends its id alone; an empty field could be read as a wrong
        // secret.
        if (!m_configuration.clientSecret.empty())
            form.emplace_back("client_secret", m_configuration.clientSecret);
    }
    const std::string body = formBody(form);
    request.setHTTPBody(Data(body.begin(), body.end()));
    CloudRequestOptions options;
    // The client identifies itself in the header or the form above, so the request is not to be
    // authorized with an account's tokens.
    options.authorized = false;
    options.maximumAnswerBytes = m_configuration.maximumAnswerBytes;
    return m_requests->sendData(std::move(request),
        [completion = std::move(completion)](const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>& response) {
            completion(answer, response ? response->statusCode() : 0);
        },
        options);
}

void OAuth2Client::store(const OAuth2Tokens& tokens)
{
    CloudSecrets::setSecret(keychainService(), tokens.account, tokens.encoded())
        .ignore("best effort: tokens not kept mean signing in again at the next start");
}

std::vector<std::string> OAuth2Client::accounts() const
{
    return CloudSecrets::accounts(keychainService());
}

// Reads an account's tokens from the keychain. An entry that cannot be decoded, or that names
// another account than the one it is kept under, counts as not signed in.
std::optional<OAuth2Tokens> OAuth2Client::tokens(const std::string& account) const
{
    auto kept = CloudSecrets::secret(keychainService(), account);
    if (!kept)
        return std::nullopt;
    auto tokens = OAuth2Tokens::decoded(*kept);
    if (!tokens || tokens->account != account)
        return std::nullopt;
    return tokens;
}

// Renews an account's tokens and stores them. When two requests for one account are refused at the
// same time, the first call posts the form and the second only joins the list; both get the same
// outcome. This matters where a service accepts each refresh token once, as a second post would
// then fail.
void OAuth2Client::refresh(const std::string& account, TokensCompletion completion)
{
    m_thread.check();
    auto kept = tokens(account);
    if (!kept || !kept->refreshToken) {
        completion(cloudError(kCloudServiceErrorNotSignedIn, "The account is not signed in."));
        return;
    }
    // One refresh per account at a time; later askers wait for it.
    auto& waiters = m_refreshWaiters[account];
    waiters.push_back(std::move(completion));
    if (waiters.size() > 1)
        return;
    Form form { { "grant_type", "refresh_token" }, { "refresh_token", *kept->refreshToken } };
    std::weak_ptr<OAuth2Client> weak = weak_from_this();
    (void)post(m_configuration.tokenURL, std::move(form), [weak, account, previous = *kept](const Result<Data>& answer, int status) {
        auto self = weak.lock();
        if (!self)
            return;
        // The list is taken and erased before any completion runs. A completion that asks for
        // another refresh then starts a new request instead of joining a list nobody will answer.
        auto waiting = std::move(self->m_refreshWaiters[account]);
        self->m_refreshWaiters.erase(account);
        auto outcome = [&]() -> Result<OAuth2Tokens> {
            // Only 400 and 401 drop the account. Any other failure, such as 503 or a lost
            // connection with status 0, keeps the tokens so that a later try can succeed.
            if (!answer.ok()) {
                // The service no longer takes the refresh token: signed out.
                if (status == 400 || status == 401)
                    self->forget(account);
                return answer.error();
            }
            const Data& body = *answer;
            auto renewed = OAuth2Tokens::fromTokenAnswer(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                Clock::now(), std::string());
            if (!renewed.ok())
                return renewed.error();
            OAuth2Tokens tokens = *renewed;
            // The account is the one the refresh was asked for, whatever the answer says, so the
            // tokens replace the entry they came from.
            tokens.account = account;
            // A service may leave the refresh token out when the old one stays valid. Without this
            // copy the stored tokens would lose it, and the next expiry would end the sign-in.
            if (!tokens.refreshToken)
                tokens.refreshToken = previous.refreshToken;
            if (tokens.scope.empty())
                tokens.scope = previous.scope;
            // What the sign-in's answer said of the account stays.
            Value extra = previous.extra;
            // New entries are laid over the earlier ones: {a: 1, b: 2} renewed with {b: 3} gives
            // {a: 1, b: 3}.
            if (const auto* entries = tokens.extra.asDictionary())
                for (const auto& [name, value] : *entries)
                    extra.set(name, value);
            tokens.extra = extra;
            self->store(tokens);
            return tokens;
        }();
        for (auto& done : waiting)
            if (done)
                done(outcome);
    });
}

// Gives tokens fit for use, refreshing them only when they count as expired under the configured
// margin. With usable tokens the completion runs before this call returns, otherwise after the
// refresh; callers must cope with both.
void OAuth2Client::validTokens(const std::string& account, TokensCompletion completion)
{
    m_thread.check();
    auto kept = tokens(account);
    if (!kept) {
        completion(cloudError(kCloudServiceErrorNotSignedIn, "The account is not signed in."));
        return;
    }
    if (!kept->isExpired(Clock::now(), m_configuration.expiryMargin)) {
        completion(*kept);
        return;
    }
    if (!kept->refreshToken) {
        completion(cloudError(kCloudServiceErrorNotSignedIn, "The account's sign-in has expired."));
        return;
    }
    refresh(account, std::move(completion));
}

// Signs the account out here first, then tells the service. The tokens must be read before
// forget() deletes them. A failed request is reported, but the account stays forgotten. Without
// stored tokens or a revoke address there is nothing to send, and that counts as success.
void OAuth2Client::revoke(const std::string& account, StatusCompletion completion)
{
    m_thread.check();
    auto kept = tokens(account);
    forget(account);
    if (!kept || m_configuration.revokeURL.empty()) {
        completion({});
        return;
    }
    Form form;
    // The refresh token is preferred, as it is the one that could obtain further access tokens.
    if (kept->refreshToken)
        form = { { "token", *kept->refreshToken }, { "token_type_hint", "refresh_token" } };
    else
        form = { { "token", kept->accessToken }, { "token_type_hint", "access_token" } };
    std::weak_ptr<OAuth2Client> weak = weak_from_this();
    (void)post(m_configuration.revokeURL, std::move(form), [weak, completion = std::move(completion)](const Result<Data>& answer, int) {
        if (!weak.lock())
            return;
        completion(answer.ok() ? Status() : Status(answer.error()));
    });
}

// Deletes the stored tokens by setting no secret. The current account is cleared only if it is
// this one, so forgetting another account does not disturb running work.
void OAuth2Client::forget(const std::string& account)
{
    m_thread.check();
    CloudSecrets::setSecret(keychainService(), account, std::nullopt)
        .ignore("best effort: a keychain that cannot delete still refuses nothing here");
    if (m_currentAccount == account)
        m_currentAccount.reset();
}

// Makes sure the current account has valid tokens before a request goes out, and passes on only
// success or the error. The tokens are not handed over; authorize() reads them from the keychain
// again.
void OAuth2Client::prepare(std::function<void(const Status&)> completion)
{
    if (!m_currentAccount) {
        completion(Status(cloudError(kCloudServiceErrorNotSignedIn, "No account is signed in.")));
        return;
    }
    validTokens(*m_currentAccount, [completion = std::move(completion)](const Result<OAuth2Tokens>& tokens) {
        completion(tokens.ok() ? Status() : Status(tokens.error()));
    });
}

// Adds the current account's access token as a Bearer header. Expiry is not checked here, which is
// why prepare() has to come first. Without an account or stored tokens the request is left as it
// was.
void OAuth2Client::authorize(URLRequest& request)
{
    if (!m_currentAccount)
        return;
    if (auto kept = tokens(*m_currentAccount)) {
        std::string header = "Bearer ";
        header += kept->accessToken;
        request.setValue(header, "Authorization");
    }
}

bool OAuth2Client::canRefresh() const
{
    if (!m_currentAccount)
        return false;
    auto kept = tokens(*m_currentAccount);
    return kept && kept->refreshToken;
}

// Refreshes without looking at the expiry time: the service has refused the token, so one that
// still seems valid by the clock must be replaced too. validTokens() would hand the same token
// back.
void OAuth2Client::refreshAfterUnauthorized(std::function<void(const Status&)> completion)
{
    if (!m_currentAccount) {
        completion(Status(cloudError(kCloudServiceErrorNotSignedIn, "No account is signed in.")));
        return;
    }
    refresh(*m_currentAccount, [completion = std::move(completion)](const Result<OAuth2Tokens>& tokens) {
        completion(tokens.ok() ? Status() : Status(tokens.error()));
    });
}

// The "S256" challenge of PKCE: the SHA-256 of the verifier's text in base64url. It must match the
// method named in the authorization address, because the service repeats the computation with the
// verifier it gets later.
std::string pkceChallenge(const std::string& verifier)
{
    return oauth2_detail::base64URL(Digest::compute(Digest::Algorithm::SHA256, verifier));
}

// Percent-encodes every byte but letters, digits and "-._~". A space becomes "%20", not "+", which
// form decoders accept as well.
std::string formEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are taken as unsigned so that both halves index kHex within 0 to 15. For "/", 0x2F,
    // they are 2 and 15, giving "%2F"; a two-byte UTF-8 character gives two escapes.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string formBody(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string body;
    for (const auto& [name, value] : pairs) {
        // An empty body marks the first pair. Each pair adds at least "=", so the test holds even
        // when a name and its value are both empty.
        if (!body.empty())
            body += '&';
        body += formEncoded(name);
        body += '=';
        body += formEncoded(value);
    }
    return body;
}

} // namespace platform::cloud
