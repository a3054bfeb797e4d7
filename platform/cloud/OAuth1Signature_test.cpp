/*
 * Checks OAuth 1.0 signing from both ends: published examples go into signature providers and come
 * out as signatures or base strings, while headers and form-encoded answers are written, parsed
 * and compared. Providers are mostly obtained by method name from the registry, then given
 * consumer, token, request and parameters before a signature is asked for. The tests use fixed
 * timestamps and nonces, so the expected texts can be exact. They share nothing but the constant
 * consumer.
 */
#include "platform/cloud/OAuth1Signature.h"

#include <gtest/gtest.h>

namespace oauth_signature_provider_test {

using namespace platform::cloud;

// The example values published in RFC 5849.
const OAuth1Consumer kPrinterConsumer { "dpx95u4j0o4d8s18", "kd94hf93k423kf44" };

// Runs the whole HMAC path through the registry. The request's method is not set, so the signature
// covers the default "GET", and the query is signed together with the OAuth parameters. The key
// joins the consumer secret and the token secret, so a change to either gives another signature.
TEST(OAuth1SignatureProvider, HMACSHA1GivesTheRFCsSignature)
{
    auto provider = OAuth1SignatureProvider::providerForMethod("HMAC-SHA1");
    ASSERT_NE(provider, nullptr);
    provider->setConsumer(kPrinterConsumer);
    provider->setToken(OAuth1Token("nnpp935s01sl7vtp", "pfsferu6ol9j7j98"));
    OAuth1SignedRequest request;
    request.url = platform::URL::parse("http://photos.example.net/photos?file=vacation.jpg&size=original");
    provider->setRequest(request);
    provider->setOAuthParameters({ { "oauth_consumer_key", "dpx95u4j0o4d8s18" }, { "oauth_token", "nnpp935s01sl7vtp" },
        { "oauth_signature_method", "HMAC-SHA1" }, { "oauth_timestamp", "137131202" }, { "oauth_nonce", "chapoH" } });
    EXPECT_EQ(provider->signature(), "MdpQcU8iPSUjWoN/UDMsK2sui9I=");
}

TEST(OAuth1SignatureProvider, BaseStringOfTheRFCsExample)
{
    // The concrete class is used here because signatureBaseString() is not part of the provider
    // interface. No consumer or token is needed, since secrets enter the key and not the base
    // string.
    OAuth1HMACSHA1SignatureProvider provider;
    OAuth1SignedRequest request;
    // Method and address are deliberately not normalised: "post" must come out as "POST", the host
    // in lower case and the default port 80 dropped.
    request.method = "post";
    request.url = platform::URL::parse("http://EXAMPLE.COM:80/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b");
    request.contentType = "application/x-www-form-urlencoded";
    // The body holds a name without a value and a "+". In the base string "c2" becomes "c2=", and
    // "2+q" is decoded to "2 q", encoded to "2%20q" and encoded again to "2%2520q".
    request.body = platform::dataFromString("c2&a3=2+q");
    provider.setRequest(request);
    // "realm" and "oauth_signature" are passed in to show that they are left out of the expected
    // text.
    provider.setOAuthParameters({ { "realm", "Example" }, { "oauth_consumer_key", "9djdj82h48djs9d2" },
        { "oauth_token", "kkg2d1bg8f75shh5" }, { "oauth_signature_method", "HMAC-SHA1" },
        { "oauth_timestamp", "137131201" }, { "oauth_nonce", "7d8f3e4a" }, { "oauth_signature", "ignored" } });
    EXPECT_EQ(provider.signatureBaseString(),
        "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

TEST(OAuth1SignatureProvider, PlaintextAndItsHeader)
{
    struct Case {
        std::string consumerSecret;
        std::optional<OAuth1Token> token;
        const char* headerValue;
    };
    // The expected values are as they stand in the header, so the key has been encoded once more:
    // the joining "&" reads "%26", and it is there even without a token.
    for (const Case& c : std::initializer_list<Case> {
             // RFC 5849 section 1.2: temporary and token credentials requests.
             { "kd94hf93k423kf44", std::nullopt, "kd94hf93k423kf44%26" },
             { "kd94hf93k423kf44", OAuth1Token("hh8y41x9cueuliin", "hdro6908p8h5va26"), "kd94hf93k423kf44%26hdro6908p8h5va26" },
             // Both secrets empty: the encoded ampersand alone.
             { "", std::nullopt, "%26" },
             // Reserved characters in a secret are escaped before joining, then again in the header.
             { "a&b c", OAuth1Token("t", "x/y"), "a%2526b%2520c%26x%252Fy" },
         }) {
        auto provider = OAuth1SignatureProvider::providerForMethod("PLAINTEXT");
        ASSERT_NE(provider, nullptr);
        provider->setConsumer({ "key", c.consumerSecret });
        provider->setToken(c.token);
        // The realm is written as given, with ":" and "/" unescaped, while the signature is
        // percent-encoded.
        const std::string header = OAuth1Header::headerValue("http://photos.example.net/",
            { { "oauth_signature", provider->signature() } });
        EXPECT_EQ(header, std::string("OAuth realm=\"http://photos.example.net/\",oauth_signature=\"") + c.headerValue + "\"");
        // Parsing undoes exactly one encoding, so the last pair must equal the signature before it
        // went into the header.
        auto parsed = OAuth1Header::parse(header);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->back().second, provider->signature());
    }
    // Only registered names give a provider; any other name gives null, which callers must test
    // for.
    EXPECT_EQ(OAuth1SignatureProvider::providerForMethod("RSA-SHA1"), nullptr);
}

TEST(OAuth1SignatureProvider, HeaderEncodesEveryValueOnce)
{
    const std::string header = OAuth1Header::headerValue(std::nullopt,
        { { "oauth_verifier", "ab+/=c d" }, { "oauth_nonce", "9C3F2A1B-0000-4000-8000-000000000001" } });
    EXPECT_EQ(header, "OAuth oauth_verifier=\"ab%2B%2F%3Dc%20d\",oauth_nonce=\"9C3F2A1B-0000-4000-8000-000000000001\"");
    // Three ways to be refused: another scheme, a malformed escape and a quote that is never
    // closed. In each case parse() gives nothing rather than a partial list.
    for (const char* bad : { "Bearer x", "OAuth a=\"%zz\"", "OAuth a=\"open" })
        EXPECT_FALSE(OAuth1Header::parse(bad)) << bad;
}

TEST(OAuth1Token, FromAnswers)
{
    struct Case {
        const char* answer;
        std::optional<OAuth1Token> expected;
    };
    // With a repeated name the last value counts, and a missing or empty token or secret gives no
    // token at all.
    for (const Case& c : std::initializer_list<Case> {
             { "oauth_token=hh8y41x9cueuliin&oauth_token_secret=hdro6908p8h5va26&oauth_callback_confirmed=true",
                 OAuth1Token("hh8y41x9cueuliin", "hdro6908p8h5va26") },
             { "oauth_token=a%2Fb%20c&oauth_token_secret=s%3D1", OAuth1Token("a/b c", "s=1") },
             { "oauth_token=one&oauth_token=two&oauth_token_secret=s", OAuth1Token("two", "s") },
             // A piece with two "=" is skipped, so is a malformed escape.
             { "oauth_token=a=b&oauth_token_secret=s", std::nullopt },
             { "oauth_token=%zz&oauth_token_secret=s", std::nullopt },
             { "oauth_token=t", std::nullopt },
             { "oauth_token=t&oauth_token_secret=", std::nullopt },
             { "", std::nullopt },
         }) {
        auto token = OAuth1Token::tokenWithData(platform::dataFromString(c.answer));
        // Token equality also compares the callback flag. The first answer says
        // "oauth_callback_confirmed=true", yet the flag stays false, because parsing reads only
        // the token and its secret; the caller sets the flag.
        EXPECT_EQ(token, c.expected) << c.answer;
        if (token) {
            EXPECT_FALSE(token->isCallbackConfirmed());
            // Writing and reading back must give the same token, also for "a/b c" and "s=1", whose
            // characters would otherwise break the form.
            EXPECT_EQ(OAuth1Token::tokenWithFormText(token->formText()), token);
        }
    }
}

} // namespace oauth_signature_provider_test
