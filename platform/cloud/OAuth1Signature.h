#pragma once
// OAuth 1.0 (RFC 5849): the client's consumer credentials, a token with its
// secret as a service answers them, the signatures (section 3.4) and the
// registry of signature methods by name, and the "Authorization" header.
// PLAINTEXT (only ever over TLS) and HMAC-SHA1 are registered; the
// escaping and the HMAC-SHA1 digest are liboauth's, its calls held under
// one lock because it sets its crypto library up on first use without one.
//
// Every value goes into the "Authorization" header percent-encoded exactly
// once (section 3.6); `signature()` gives the value before that encoding.
//
// Tokens are secrets: kept in the keychain (CloudSecrets), never in user
// defaults, never logged. Registry: filled at load time, then only read.
// A provider is used on one thread; the rest is thread-safe.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

namespace platform::cloud {

struct OAuth1Consumer {
    std::string key;
    std::string secret;
};

// The pairs of an "application/x-www-form-urlencoded" text, decoded ("+" is
// a space). A piece that is not exactly one name and one value, or whose
// escapes are malformed, is left out.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> oauth1FormPairs(std::string_view text);

class OAuth1Token {
public:
    OAuth1Token() = default;
    OAuth1Token(std::string token, std::string secret) : m_token(std::move(token)), m_secret(std::move(secret)) { }

    // "oauth_token" and "oauth_token_secret" of a form-encoded answer (the
    // last of each counts); nothing unless both are non-empty.
    [[nodiscard]] static std::optional<OAuth1Token> tokenWithData(const Data& data);
    [[nodiscard]] static std::optional<OAuth1Token> tokenWithFormText(std::string_view text);
    // The form the answer had, for keeping the token whole in one secret.
    [[nodiscard]] std::string formText() const;

    [[nodiscard]] const std::string& token() const { return m_token; }
    [[nodiscard]] const std::string& secret() const { return m_secret; }
    [[nodiscard]] bool isCallbackConfirmed() const { return m_callbackConfirmed; }
    void setCallbackConfirmed(bool confirmed) { m_callbackConfirmed = confirmed; }

    bool operator==(const OAuth1Token&) const = default;

private:
    std::string m_token;
    std::string m_secret;
    bool m_callbackConfirmed { false };
};

using OAuth1Parameters = std::vector<std::pair<std::string, std::string>>;

// What of a request a signature covers.
struct OAuth1SignedRequest {
    std::string method { "GET" };
    std::optional<URL> url;
    std::optional<std::string> contentType;
    std::optional<Data> body;
};

class OAuth1SignatureProvider {
public:
    using Factory = std::function<std::unique_ptr<OAuth1SignatureProvider>()>;

    virtual ~OAuth1SignatureProvider() = default;

    // A second registration under one name replaces the first; an empty
    // name or no factory is ignored.
    static void registerProvider(const std::string& method, Factory factory);
    // A new provider for the method, or null when none is registered.
    [[nodiscard]] static std::unique_ptr<OAuth1SignatureProvider> providerForMethod(const std::string& method);

    void setConsumer(OAuth1Consumer consumer) { m_consumer = std::move(consumer); }
    void setRequest(OAuth1SignedRequest request) { m_request = std::move(request); }
    void setOAuthParameters(OAuth1Parameters parameters) { m_parameters = std::move(parameters); }
    void setToken(std::optional<OAuth1Token> token) { m_token = std::move(token); }

    [[nodiscard]] virtual std::string signature() const = 0;

protected:
    // encode(consumer secret) "&" encode(token secret); missing ones empty.
    [[nodiscard]] std::string signingKey() const;

    OAuth1Consumer m_consumer;
    OAuth1SignedRequest m_request;
    OAuth1Parameters m_parameters;
    std::optional<OAuth1Token> m_token;
};

class OAuth1PlainSignatureProvider : public OAuth1SignatureProvider {
public:
    [[nodiscard]] std::string signature() const override { return signingKey(); }
};

class OAuth1HMACSHA1SignatureProvider : public OAuth1SignatureProvider {
public:
    // Base64 of HMAC-SHA1 of the signature base string under the key.
    [[nodiscard]] std::string signature() const override;
    // Section 3.4.1: method, base string URI and the normalised parameters
    // (query, OAuth parameters but "oauth_signature" and "realm", and a
    // form-encoded body).
    [[nodiscard]] std::string signatureBaseString() const;
};

namespace OAuth1Header {
// "OAuth realm=\"…\",name=\"value\",…" with every value percent-encoded
// once, in the order given; no realm part without a realm.
[[nodiscard]] std::string headerValue(const std::optional<std::string>& realm, const OAuth1Parameters& parameters);
// The name/value pairs of an "OAuth" header, decoded; nothing when the
// header is not one.
[[nodiscard]] std::optional<OAuth1Parameters> parse(std::string_view header);
// RFC 5849 section 3.6 percent-encoding (unreserved characters stay,
// upper-case hex digits).
[[nodiscard]] std::string encoded(std::string_view text);
} // namespace OAuth1Header

// A whole signed "Authorization" header for `request`: oauth_consumer_key,
// oauth_token (when a token is given), oauth_signature_method,
// oauth_timestamp (`timestamp`, or now), oauth_nonce (`nonce`, or 16 random
// bytes in hex), oauth_version "1.0", then `extra` (oauth_callback,
// oauth_verifier ...), and oauth_signature. Empty for an unknown method.
[[nodiscard]] std::string oauth1AuthorizationHeader(const OAuth1SignedRequest& request, const OAuth1Consumer& consumer,
    const std::optional<OAuth1Token>& token, const OAuth1Parameters& extra = {},
    const std::string& signatureMethod = "HMAC-SHA1", std::optional<std::string> timestamp = std::nullopt,
    std::optional<std::string> nonce = std::nullopt);

} // namespace platform::cloud
