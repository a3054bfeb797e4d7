// A test tool: puts the application's account in a given state before the
// window walk launches it, with every account and cloud print endpoint on
// a refused loopback port, so the e-mail printing screens can be shown
// without any service; or with the token service and the cloud print
// service at the addresses given (steward-cloud-print-service). Run with
// the application's environment (HOME, XDG_* folders): it writes the same
// user defaults and keychain.
//
//   steward-cloudprint-account signed-out|pending|signed-in|portal
//       [TOKEN-SERVICE-URL CLOUD-PRINT-ROOT-URL [PORTAL-HOST]]

#include <cstdio>
#include <string>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace account_state_tool {

// Nothing listens there (a privileged port that web engines do not
// block): every request is refused at once.
constexpr const char* kRefused = "https://127.0.0.1:3";
constexpr const char* kAddress = "walker@example.com";

platform::Value emailRecord(const std::string& tokenService)
{
    const std::string root = tokenService;
    return platform::Value::dictionary({
        { "requestTokenURL", platform::Value(root + "oauth/tokens/temp") },
        { "accessTokenURL", platform::Value(root + "oauth/tokens/access") },
        { "realm", platform::Value(root) },
        { "signatureMethod", platform::Value("PLAINTEXT") },
        { "verificationLinkFormat", platform::Value("wexmoor://rEdaDiiPhone?vc=%@") },
        { "emailAddress", platform::Value(kAddress) },
    });
}

} // namespace account_state_tool

int main(int argc, char** argv)
{
    using namespace account_state_tool;
    const std::string state = argc == 2 || argc == 4 || argc == 5 ? argv[1] : "";
    if (state != "signed-out" && state != "pending" && state != "signed-in" && state != "portal") {
        std::fprintf(stderr, "usage: steward-cloudprint-account signed-out|pending|signed-in|portal [TOKEN-SERVICE-URL CLOUD-PRINT-ROOT-URL [PORTAL-HOST]]\n");
        return 2;
    }
    const std::string tokenService = argc >= 4 ? argv[2] : std::string(kRefused) + "/";
    const std::string cloudPrintRoot = argc >= 4 ? argv[3] : std::string(kRefused) + "/onramp/";
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(emailRecord(tokenService), "OAuth");
    defaults->setObject(platform::Value(cloudPrintRoot), "CloudPrintServiceURL");
    const std::string portalHost = argc == 5 ? argv[4] : "127.0.0.1:3";
    defaults->setObject(platform::Value(portalHost), "AccountPortalOAuth2Host");
    defaults->setObject(platform::Value(portalHost), "AccountPortalDataHost");
    for (const char* entry : { "requestToken", "accessToken", "refreshToken", "verificationCode" }) {
        MPOAuthSecrets::setSecret("OAuth", entry, std::nullopt);
        MPOAuthSecrets::setSecret("OAuth2", entry, std::nullopt);
    }
    defaults->removeObjectForKey("OAuth2");
    if (state == "pending")
        MPOAuthSecrets::setSecret("OAuth", "requestToken", "oauth_token=walk-request&oauth_token_secret=walk-secret");
    if (state == "signed-in")
        MPOAuthSecrets::setSecret("OAuth", "accessToken", "oauth_token=walk-access&oauth_token_secret=walk-secret");
    if (state == "portal")
        // A portal account being signed into: the portal centre is chosen
        // whatever the locale.
        defaults->setObject(platform::Value::dictionary({ { "version", platform::Value(20000LL) } }), "OAuth2");
    if (!defaults->synchronize()) {
        std::fprintf(stderr, "steward-cloudprint-account: the user defaults could not be written\n");
        return 1;
    }
    std::printf("account: %s\n", state.c_str());
    return 0;
}
