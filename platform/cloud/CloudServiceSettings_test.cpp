/*
 * Checks the shipped defaults file and the way a process overrides it. The fixture registers the
 * property list first, and the tests then read settings through the same public calls the
 * application uses. One test compares each service's credentials and addresses with expected
 * shapes; the other sets a value over a shipped one, looks for it in a fresh read, and removes it
 * again.
 */
#include "platform/cloud/CloudServiceSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/foundation/testing/TemporaryContainer.h"

namespace cloud_service_settings_test {

using namespace platform;
using namespace platform::cloud;

// The file comes from the directory named by STEWARD_RESOURCES. Without that variable, or when the
// file cannot be registered, the fatal assertions in SetUp end the test before its body runs, so a
// wrong setup does not show up as a list of empty settings.
class CloudServiceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* resources = std::getenv("STEWARD_RESOURCES");
        ASSERT_NE(resources, nullptr);
        std::string path = resources;
        path += "/Defaults.plist";
        ASSERT_TRUE(UserDefaults::standardUserDefaults()->registerDefaultsFromFile(path).ok());
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(CloudServiceSettingsTest, ShippedCredentialsHaveTheServicesShapes)
{
    struct Case {
        CloudService service;
        const char* clientId;
        const char* clientSecret; // empty: none
    };
    // The shapes the services' application credentials have.
    for (const Case& c : {
             // The patterns fix lengths as well as alphabets. Google's client id is 12 digits, one
             // character that is no digit and 26 more, 39 in all. Its secret is 24 characters, and
             // the lookahead demands exactly one hyphen among letters and digits.
             Case { CloudService::Dropbox, "[a-z0-9]{15}", "[a-z0-9]{15}" },
             Case { CloudService::Box, "[a-z0-9]{32}", "[A-Za-z0-9]{32}" },
             Case { CloudService::Google, "[0-9]{12}[^0-9].{26}", "(?=[A-Za-z0-9]*-[A-Za-z0-9]*$).{24}" },
             Case { CloudService::Facebook, "[0-9]{15}", "" },
             Case { CloudService::Evernote, "[a-z]+-[a-z]+-[0-9]{4}", "[0-9a-f]{16}" },
         }) {
        SCOPED_TRACE(std::string(serviceName(c.service)));
        const auto settings = CloudServiceSettings::forService(c.service);
        // regex_match has to cover the whole string, so a credential with extra characters at
        // either end fails without anchors in the pattern.
        EXPECT_TRUE(std::regex_match(settings.clientId, std::regex(c.clientId))) << settings.clientId;
        if (*c.clientSecret)
            EXPECT_TRUE(std::regex_match(settings.clientSecret, std::regex(c.clientSecret))) << settings.clientSecret;
        else
            EXPECT_TRUE(settings.clientSecret.empty());
        // The Evernote pattern leaves the length of its two words open, so the total is pinned
        // here: 17 less 4 digits and 2 hyphens leaves 11 letters.
        if (c.service == CloudService::Evernote)
            EXPECT_EQ(settings.clientId.size(), 17u);
        // Every address is there, on neutral hosts, over HTTPS.
        for (const std::string* address : { &settings.apiBaseURL, &settings.authorizeURL, &settings.tokenURL }) {
            // rfind with position 0 can only match at the start, which makes this a prefix test.
            EXPECT_EQ(address->rfind("https://", 0), 0u) << *address;
            EXPECT_NE(address->find(".example.com"), std::string::npos) << *address;
        }
        EXPECT_FALSE(settings.redirectURL.empty());
        EXPECT_NE(settings.trackedHost.find(".example.com"), std::string::npos);
        EXPECT_FALSE(isServiceApplicationInstalled(c.service));
    }
    // The callback schemes follow the keys; Drive's scope keeps its path.
    const auto dropbox = CloudServiceSettings::forService(CloudService::Dropbox);
    EXPECT_EQ(dropbox.redirectURL.rfind("db-" + dropbox.clientId + ":", 0), 0u);
    const auto evernote = CloudServiceSettings::forService(CloudService::Evernote);
    EXPECT_EQ(evernote.redirectURL.rfind("en-" + evernote.clientId + ":", 0), 0u);
    const auto google = CloudServiceSettings::forService(CloudService::Google);
    // 11 is the length of "/auth/drive", so this compares the end of the scope.
    EXPECT_EQ(google.scope.substr(google.scope.size() - 11), "/auth/drive");
    // Box keeps the names its credentials had.
    EXPECT_EQ(CloudSettingsKeys::key(CloudService::Box, CloudSettingsKeys::Entry::ClientId), "MPBoxClientId");
    EXPECT_EQ(CloudSettingsKeys::key(CloudService::Box, CloudSettingsKeys::Entry::ClientSecret), "MPBoxClientSecret");
}

TEST_F(CloudServiceSettingsTest, AProcessOverridesTheShippedValuesInItsUserDefaults)
{
    auto defaults = UserDefaults::standardUserDefaults();
    const std::string key = CloudSettingsKeys::key(CloudService::Dropbox, CloudSettingsKeys::Entry::APIBaseURL);
    EXPECT_EQ(key, "MPDropboxAPIBaseURL");
    // Read before the override is set, as the value to expect once the override is gone.
    const std::string shipped = CloudServiceSettings::forService(CloudService::Dropbox).apiBaseURL;
    ASSERT_TRUE(defaults->setObject(Value("https://127.0.0.61:4443/1"), key));
    ASSERT_TRUE(defaults->setObject(Value(true), "MPDropboxAppInstalled"));
    EXPECT_EQ(CloudServiceSettings::forService(CloudService::Dropbox).apiBaseURL, "https://127.0.0.61:4443/1");
    EXPECT_TRUE(isServiceApplicationInstalled(CloudService::Dropbox));
    // Only that service's entry moved.
    EXPECT_NE(CloudServiceSettings::forService(CloudService::Box).apiBaseURL, "https://127.0.0.61:4443/1");
    // Removing the override uncovers the registered default again; it does not leave the entry
    // empty.
    defaults->removeObjectForKey(key);
    EXPECT_EQ(CloudServiceSettings::forService(CloudService::Dropbox).apiBaseURL, shipped);
}

} // namespace cloud_service_settings_test
