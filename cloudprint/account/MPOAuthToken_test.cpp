/*
 * Checks how configured endpoint paths are resolved against a base address, and what is left of
 * the record without one.
 */
#include "cloudprint/account/MPOAuthToken.h"

#include <gtest/gtest.h>

namespace oauth_token_test {

TEST(MPOAuthServiceProvider, ResolvesEndpointsAgainstTheBase)
{
    auto configuration = platform::Value::dictionary({ { "requestTokenURL", platform::Value("tokens/temp") },
        { "accessTokenURL", platform::Value("/oauth/access") }, { "realm", platform::Value("https://account.example.com/") },
        { "signatureMethod", platform::Value("PLAINTEXT") } });
    auto provider = MPOAuthServiceProvider::fromConfiguration(configuration, platform::URL::parse("https://cloud.example.com/onramp/"));
    // A relative path goes below the base's last directory, so "tokens/temp" lands under
    // "/onramp/".
    EXPECT_EQ(provider.requestTokenURL->absoluteString(), "https://cloud.example.com/onramp/tokens/temp");
    // The leading slash replaces the base's whole path, so "/onramp/" is gone.
    EXPECT_EQ(provider.accessTokenURL->absoluteString(), "https://cloud.example.com/oauth/access");
    EXPECT_EQ(provider.realm->absoluteString(), "https://account.example.com/");
    EXPECT_EQ(provider.signatureMethod, "PLAINTEXT");
    // No base drops the endpoints but not the realm.
    auto withoutBase = MPOAuthServiceProvider::fromConfiguration(configuration, std::nullopt);
    EXPECT_FALSE(withoutBase.requestTokenURL);
    EXPECT_TRUE(withoutBase.realm);
}

} // namespace oauth_token_test
