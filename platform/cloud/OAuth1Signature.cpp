/*
 * Builds and reads OAuth 1.0 Authorization headers and computes HMAC-SHA1 signatures for them. To
 * sign a request, a provider is looked up by method name, given the consumer, token, request and
 * protocol parameters, and asked for its signature, which is then added to those parameters and
 * written out as the header. The providers live in a registry filled at load time and guarded by
 * its own mutex; a second mutex serialises the signing calls into liboauth. Signing and header
 * writing share one percent-encoding, since a server can only confirm a signature computed over
 * the same encoded text.
 */
#include "platform/cloud/OAuth1Signature.h"

// liboauth's header uses size_t without declaring it.
#include <cstddef>
#include <cstdlib>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <oauth.h>
#include <openssl/rand.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/Digest.h"

namespace platform::cloud {

namespace oauth_signature {

// A string liboauth made, freed with free().
std::string taken(char* made)
{
    // The holder frees the buffer after the copy is made, even if copying throws. A null from the
    // library becomes an empty string.
    std::unique_ptr<char, decltype(&std::free)> held(made, &std::free);
    return made ? std::string(made) : std::string();
}

std::map<std::string, OAuth1SignatureProvider::Factory>& registry()
{
    // A local static exists from its first use. Registration runs during static initialisation,
    // where the order between source files is not fixed, so a namespace-level map might not be
    // constructed yet.
    static std::map<std::string, OAuth1SignatureProvider::Factory> providers;
    return providers;
}

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

// RFC 5849 section 3.6 (liboauth's escape: everything but the unreserved
// characters, upper-case hex digits).
std::string encoded(std::string_view text)
{
    // The view is copied because the C function needs a terminated string. For example, "a b&c"
    // becomes "a%20b%26c".
    return taken(oauth_url_escape(std::string(text).c_str()));
}

// liboauth sets up its crypto library on the first signature without a
// lock; the centre signs on the main and the browsing thread.
std::mutex& signingLock()
{
    static std::mutex lock;
    return lock;
}

std::string lowercase(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parameters of a query or form body for signing: a name without "=" has
// an empty value (RFC 5849 section 3.4.1.3.1).
std::vector<std::pair<std::string, std::string>> signedPairs(std::string_view text)
{
    // For example, "a=1+2&b" gives ("a", "1 2") and ("b", ""). Order and duplicates are kept;
    // sorting is left to the caller.
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        std::string piece(text.substr(0, amp));
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Plus signs become spaces before percent-decoding, so an encoded "%2B" still comes out as
        // a real plus.
        for (char& c : piece)
            if (c == '+')
                c = ' ';
        // Only the first "=" separates: "a=b=c" has the value "b=c".
        const auto equals = piece.find('=');
        auto name = platform::percentDecode(std::string_view(piece).substr(0, equals));
        auto value = equals == std::string::npos ? std::optional<std::string>(std::string())
                                                 : platform::percentDecode(std::string_view(piece).substr(equals + 1));
        // A piece whose name or value cannot be decoded is left out of the list.
        if (name && value)
            pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

// Load-time registration of the two methods.
[[maybe_unused]] const bool kRegistered = [] {
    OAuth1SignatureProvider::registerProvider("PLAINTEXT", [] { return std::make_unique<OAuth1PlainSignatureProvider>(); });
    OAuth1SignatureProvider::registerProvider("HMAC-SHA1", [] { return std::make_unique<OAuth1HMACSHA1SignatureProvider>(); });
    return true;
}();

} // namespace oauth_signature

// An empty method or factory is ignored; registering a known method replaces its factory.
void OAuth1SignatureProvider::registerProvider(const std::string& method, Factory factory)
{
    if (method.empty() || !factory)
        return;
    std::lock_guard<std::mutex> guard(oauth_signature::registryLock());
    oauth_signature::registry()[method] = std::move(factory);
}

// Gives null for an unknown method, and a new provider on each call otherwise. The factory runs
// while the registry is locked, so it must not register or look up providers itself: the mutex is
// not recursive.
std::unique_ptr<OAuth1SignatureProvider> OAuth1SignatureProvider::providerForMethod(const std::string& method)
{
    std::lock_guard<std::mutex> guard(oauth_signature::registryLock());
    auto found = oauth_signature::registry().find(method);
    return found == oauth_signature::registry().end() ? nullptr : found->second();
}

// The "&" stays even without a token: the secret "a&b" alone gives "a%26b&". Encoding both parts
// leaves the separator as the only bare "&".
std::string OAuth1SignatureProvider::signingKey() const
{
    return oauth_signature::encoded(m_consumer.secret) + "&"
        + oauth_signature::encoded(m_token ? m_token->secret() : std::string());
}

std::string OAuth1HMACSHA1SignatureProvider::signatureBaseString() const
{
    std::string uri;
    std::vector<std::pair<std::string, std::string>> parameters;
    if (m_request.url) {
        const platform::URL& url = *m_request.url;
        const std::string scheme = oauth_signature::lowercase(url.scheme());
        uri = scheme + "://" + oauth_signature::lowercase(url.host().value_or(std::string()));
        // A port is written only when it is not its scheme's default: https with 443 drops it,
        // https with 8443 keeps ":8443".
        if (auto port = url.port(); port && !((scheme == "http" && *port == 80) || (scheme == "https" && *port == 443)))
            uri += ":" + std::to_string(*port);
        uri += url.percentEncodedPath().empty() ? std::string("/") : url.percentEncodedPath();
        if (url.query())
            parameters = oauth_signature::signedPairs(*url.query());
    }
    // The signature cannot cover itself, and the realm is not part of the signed parameters.
    for (const auto& parameter : m_parameters)
        if (parameter.first != "oauth_signature" && parameter.first != "realm")
            parameters.push_back(parameter);
    // A prefix test, so a content type followed by "; charset=utf-8" counts as a form too. Bodies
    // of other types do not enter the signature.
    if (m_request.body && m_request.contentType
        && m_request.contentType->rfind("application/x-www-form-urlencoded", 0) == 0) {
        auto form = oauth_signature::signedPairs(platform::stringFromData(*m_request.body));
        parameters.insert(parameters.end(), form.begin(), form.end());
    }

    std::vector<std::pair<std::string, std::string>> encodedPairs;
    for (const auto& [name, value] : parameters)
        encodedPairs.emplace_back(oauth_signature::encoded(name), oauth_signature::encoded(value));
    // Sorted after encoding, because the order is defined on the encoded bytes. Pairs compare by
    // name and then by value, which also puts repeated names in a fixed order.
    std::sort(encodedPairs.begin(), encodedPairs.end());
    std::string normalized;
    for (const auto& [name, value] : encodedPairs) {
        if (!normalized.empty())
            normalized += "&";
        normalized += name + "=" + value;
    }
    std::string method = m_request.method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The parameters are encoded a second time as one block, so a space that was "%20" ends up as
    // "%2520".
    return method + "&" + oauth_signature::encoded(uri) + "&" + oauth_signature::encoded(normalized);
}

std::string OAuth1HMACSHA1SignatureProvider::signature() const
{
    // Key and text are finished before the lock is taken, so it covers only the signing call.
    const std::string key = signingKey();
    const std::string text = signatureBaseString();
    // Base64 of the HMAC-SHA1 digest, by liboauth.
    std::lock_guard<std::mutex> guard(oauth_signature::signingLock());
    return oauth_signature::taken(oauth_sign_hmac_sha1_raw(text.data(), text.size(), key.data(), key.size()));
}

// With realm "x" and a parameter a = "b c" the result is: OAuth realm="x",a="b%20c". Parameters
// keep the order they are given in.
std::string OAuth1Header::headerValue(const std::optional<std::string>& realm, const OAuth1Parameters& parameters)
{
    std::string value = "OAuth ";
    bool first = true;
    auto add = [&](const std::string& name, const std::string& text) {
        if (!first)
            value += ",";
        first = false;
        value += name + "=\"" + oauth_signature::encoded(text) + "\"";
    };
    if (realm) {
        // The realm is a quoted string of its own, not a parameter.
        value += "realm=\"" + *realm + "\"";
        first = false;
    }
    for (const auto& [name, text] : parameters)
        add(name, text);
    return value;
}

// The reverse of headerValue. The scheme must match exactly, including case and the space after
// it. An unquoted value, a missing closing quote or an undecodable value rejects the whole header;
// a scheme with nothing after it gives an empty list.
std::optional<OAuth1Parameters> OAuth1Header::parse(std::string_view header)
{
    constexpr std::string_view scheme = "OAuth ";
    if (header.substr(0, scheme.size()) != scheme)
        return std::nullopt;
    header.remove_prefix(scheme.size());
    OAuth1Parameters parameters;
    while (!header.empty()) {
        while (!header.empty() && (header.front() == ' ' || header.front() == ','))
            header.remove_prefix(1);
        const auto equals = header.find('=');
        // An empty rest means that only separators were left, which is a normal end. The size
        // check comes before the index, so a header ending in "=" is not read past its end.
        if (equals == std::string_view::npos || equals + 1 >= header.size() || header[equals + 1] != '"')
            return header.empty() ? std::optional<OAuth1Parameters>(parameters) : std::nullopt;
        std::string name(header.substr(0, equals));
        const auto close = header.find('"', equals + 2);
        if (close == std::string_view::npos)
            return std::nullopt;
        // The realm is taken as it stands, matching headerValue, which writes it without encoding.
        auto value = name == "realm" ? std::optional<std::string>(header.substr(equals + 2, close - equals - 2))
                                     : platform::percentDecode(header.substr(equals + 2, close - equals - 2));
        if (!value)
            return std::nullopt;
        parameters.emplace_back(std::move(name), std::move(*value));
        header.remove_prefix(close + 1);
    }
    return parameters;
}

std::string OAuth1Header::encoded(std::string_view text)
{
    return oauth_signature::encoded(text);
}

std::string oauth1AuthorizationHeader(const OAuth1SignedRequest& request, const OAuth1Consumer& consumer,
    const std::optional<OAuth1Token>& token, const OAuth1Parameters& extra, const std::string& signatureMethod,
    std::optional<std::string> timestamp, std::optional<std::string> nonce)
{
    // An unknown method gives an empty string, as does a failure of the random generator below, so
    // callers must check for empty before sending.
    auto provider = OAuth1SignatureProvider::providerForMethod(signatureMethod);
    if (!provider)
        return {};
    if (!timestamp)
        timestamp = std::to_string(static_cast<long long>(Date::now().timeIntervalSince1970()));
    // 16 random bytes make a nonce of 32 hex digits. A nonce or timestamp passed in is used
    // unchanged, which makes the result repeatable.
    if (!nonce) {
        std::uint8_t bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            return {};
        nonce = Digest::hexString(Data(bytes, bytes + sizeof bytes));
    }
    OAuth1Parameters parameters { { "oauth_consumer_key", consumer.key } };
    if (token)
        parameters.emplace_back("oauth_token", token->token());
    parameters.emplace_back("oauth_signature_method", signatureMethod);
    parameters.emplace_back("oauth_timestamp", *timestamp);
    parameters.emplace_back("oauth_nonce", *nonce);
    parameters.emplace_back("oauth_version", "1.0");
    parameters.insert(parameters.end(), extra.begin(), extra.end());
    provider->setConsumer(consumer);
    provider->setToken(token);
    provider->setRequest(request);
    // The provider gets the list while it still lacks the signature; signature() must come after
    // all four setters, as it reads what they stored. The place of `extra` in the list affects the
    // header but not an HMAC-SHA1 signature, which sorts its parameters.
    provider->setOAuthParameters(parameters);
    parameters.emplace_back("oauth_signature", provider->signature());
    return OAuth1Header::headerValue(std::nullopt, parameters);
}

} // namespace platform::cloud
