#pragma once
// OAuth 1.0 signatures (RFC 5849 section 3.4) and the registry of signature
// methods by name. PLAINTEXT is the method the account service is
// configured with (it is only ever sent over TLS); HMAC-SHA1 is there for
// a service that asks for it.
//
// Every value goes into the "Authorization" header percent-encoded exactly
// once (RFC 5849 section 3.6); `signature()` gives the value before that
// encoding.
//
// Registry: filled at load time, then only read. A provider is used on one
// thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloudprint/account/MPOAuthToken.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

using MPOAuthParameters = std::vector<std::pair<std::string, std::string>>;

// What of a request a signature covers.
struct MPOAuthSignedRequest {
    std::string method { "GET" };
    std::optional<platform::URL> url;
    std::optional<std::string> contentType;
    std::optional<platform::Data> body;
};

class MPOAuthSignatureProvider {
public:
    using Factory = std::function<std::unique_ptr<MPOAuthSignatureProvider>()>;

    virtual ~MPOAuthSignatureProvider() = default;

    // A second registration under one name replaces the first; an empty
    // name or no factory is ignored.
    static void registerProvider(const std::string& method, Factory factory);
    // A new provider for the method, or null when none is registered.
    [[nodiscard]] static std::unique_ptr<MPOAuthSignatureProvider> providerForMethod(const std::string& method);

    void setConsumer(MPOAuthConsumer consumer) { m_consumer = std::move(consumer); }
    void setRequest(MPOAuthSignedRequest request) { m_request = std::move(request); }
    void setOAuthParameters(MPOAuthParameters parameters) { m_parameters = std::move(parameters); }
    void setToken(std::optional<MPOAuthToken> token) { m_token = std::move(token); }

    [[nodiscard]] virtual std::string signature() const = 0;

protected:
    // encode(consumer secret) "&" encode(token secret); missing ones empty.
    [[nodiscard]] std::string signingKey() const;

    MPOAuthConsumer m_consumer;
    MPOAuthSignedRequest m_request;
    MPOAuthParameters m_parameters;
    std::optional<MPOAuthToken> m_token;
};

class MPOAuthPlainSignatureProvider : public MPOAuthSignatureProvider {
public:
    [[nodiscard]] std::string signature() const override { return signingKey(); }
};

class MPOAuthHMACSHA1SignatureProvider : public MPOAuthSignatureProvider {
public:
    // Base64 of HMAC-SHA1 of the signature base string under the key.
    [[nodiscard]] std::string signature() const override;
    // RFC 5849 section 3.4.1: method, base string URI and the normalised
    // parameters (query, OAuth parameters but "oauth_signature" and
    // "realm", and a form-encoded body).
    [[nodiscard]] std::string signatureBaseString() const;
};

namespace MPOAuthHeader {
// "OAuth realm=\"…\",name=\"value\",…" with every value percent-encoded
// once, in the order given; no realm part without a realm.
[[nodiscard]] std::string headerValue(const std::optional<std::string>& realm, const MPOAuthParameters& parameters);
// The name/value pairs of an "OAuth" header, decoded; nothing when the
// header is not one.
[[nodiscard]] std::optional<MPOAuthParameters> parse(std::string_view header);
} // namespace MPOAuthHeader
