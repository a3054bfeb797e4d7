/*
 * Checks which sign-in centre is chosen for a given locale and stored accounts, and what a reset
 * clears. The fixture gives each test its own container, defaults and keychain in a temporary
 * folder, and puts the process-wide state back afterwards. Tests then set LANG and the stored
 * records, drop the held centre and ask for the default one, which runs the chooser again.
 */
#include "cloudprint/MPCloudPrintLaunch.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuth1Center.h"
#include "cloudprint/account/MPOAuth2Center.h"
#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Keychain.h"
#include "tests/support/ChildProcess.h"

namespace cloud_print_launch_test {

struct Invalidated : MPOAuthCenterDelegate {
    int count = 0;
    void OAuthCenterDidInvalidate(MPOAuthCenter&) override { ++count; }
};

class MPCloudPrintLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale variables are saved and cleared, so that the machine's own language cannot
        // decide a case; tests set LANG alone.
        for (const char* name : { "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            platform::environment::unset(name);
        }
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        std::filesystem::create_directories(m_folder.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        // Only a raw pointer is handed over, so m_keychain must outlive its use; TearDown takes
        // the pointer back before the member is destroyed.
        MPOAuthSecrets::setKeychain(m_keychain.get());
        // A centre held from an earlier test would be returned without asking the chooser.
        MPOAuthCenter::setDefaultCenter(nullptr);
        MPOAuthCenter::setDefaultCenterChooser(&MPCloudPrintLaunch::chooseDefaultCenter);
    }
    void TearDown() override
    {
        MPOAuthCenter::setDefaultCenter(nullptr);
        MPOAuthCenter::setDefaultCenterChooser(nullptr);
        // Runs while the test keychain is still set, so the secrets are removed from that one.
        MPOAuthSecrets::removeAll("OAuth");
        MPOAuthSecrets::setKeychain(nullptr);
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
        // A variable that was not set before is unset again, not left as an empty string.
        for (const auto& [name, value] : m_saved)
            value ? (void)platform::environment::set(name.c_str(), value->c_str()) : (void)platform::environment::unset(name.c_str());
    }

    // Declared first and so destroyed last: the keychain stored inside the folder goes before the
    // folder does.
    testsupport::TemporaryDirectory m_folder { "launch" };
    std::unique_ptr<platform::Keychain> m_keychain;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(MPCloudPrintLaunchTest, TheCentreTheLocaleAndTheAccountCallFor)
{
    struct Case {
        const char* locale;
        bool emailSignedIn;
        std::optional<platform::Value> portalRecord;
        // Tells the two centres apart: 10000 is the e-mail centre, 20000 the portal one.
        std::uint32_t version;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "ja_JP.UTF-8", false, std::nullopt, 10000 },
             { "en_US.UTF-8", false, std::nullopt, 20000 },
             // An empty portal record does not count; the locale decides.
             { "en_US.UTF-8", false, platform::Value::dictionary(), 20000 },
             { "ja_JP.UTF-8", false, platform::Value::dictionary(), 10000 },
             // A user signed in by e-mail keeps that everywhere.
             { "en_US.UTF-8", true, std::nullopt, 10000 },
             // A portal account always wins.
             { "ja_JP.UTF-8", true, platform::Value::dictionary({ { "userId", platform::Value("u") } }), 20000 },
         }) {
        platform::environment::set("LANG", c.locale);
        auto defaults = platform::UserDefaults::standardUserDefaults();
        // Cleared first, so that a case without a record does not inherit the one from the case
        // before.
        defaults->removeObjectForKey("OAuth2");
        if (c.portalRecord)
            defaults->setObject(*c.portalRecord, "OAuth2");
        MPOAuthSecrets::setSecret("OAuth", "accessToken",
            c.emailSignedIn ? std::optional<std::string>("oauth_token=t&oauth_token_secret=s") : std::nullopt);
        // Without this the centre chosen for the first case would answer for all of them.
        MPOAuthCenter::setDefaultCenter(nullptr);
        auto center = MPOAuthCenter::defaultCenter();
        ASSERT_NE(center, nullptr);
        EXPECT_EQ(center->version(), c.version) << c.locale << " " << c.emailSignedIn;
        // The print screens' seam sees the same centre.
        EXPECT_EQ(MPCloudPrintSignInSeam::defaultCenter(), center);
        // True only when the centre is the one the locale alone would give. With en_US and an
        // e-mail sign-in the version is 10000, so false is expected; with ja_JP and a portal
        // account it is 20000, so false again.
        EXPECT_EQ(center->isValidForReconfiguration(), std::string(c.locale) == "en_US.UTF-8" ? c.version == 20000 : c.version == 10000);
    }
}

TEST_F(MPCloudPrintLaunchTest, ResetRetiresTheCentreAndForgetsThePortalRecord)
{
    platform::environment::set("LANG", "en_US.UTF-8");
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The e-mail sign-in makes the chooser pass over the portal that en_US would otherwise give,
    // so there is an e-mail centre to retire.
    MPOAuthSecrets::setSecret("OAuth", "accessToken", "oauth_token=t&oauth_token_secret=s");
    auto email = MPOAuthCenter::defaultCenter();
    ASSERT_EQ(email->version(), 10000u);
    auto listener = std::make_shared<Invalidated>();
    email->addDelegate(listener);
    // Once the authorisation is gone, the choice after the reset falls to the locale, hence 20000
    // below.
    email->discardAuthorization();
    // An empty record would not sway the chooser, so its removal is checked directly in the
    // defaults.
    defaults->setObject(platform::Value::dictionary(), "OAuth2");
    MPOAuthCenter::resetDefaultCenter();
    EXPECT_EQ(listener->count, 1);
    EXPECT_TRUE(defaults->objectForKey("OAuth2").isNull());
    EXPECT_EQ(MPOAuthCenter::defaultCenter()->version(), 20000u);

    // With no centre held nobody is told; the record goes all the same.
    MPOAuthCenter::setDefaultCenter(nullptr);
    defaults->setObject(platform::Value::dictionary(), "OAuth2");
    MPOAuthCenter::resetDefaultCenter();
    EXPECT_EQ(listener->count, 1);
    EXPECT_TRUE(defaults->objectForKey("OAuth2").isNull());
}

TEST_F(MPCloudPrintLaunchTest, AnAddressKeptAtTheTopIsTakenIntoTheRecord)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value("old@example.com"), "emailAddress");
    auto center = MPOAuth1Center::center();
    EXPECT_EQ(center->emailAddress(), "old@example.com");
    EXPECT_EQ(defaults->dictionaryForKey("OAuth")["emailAddress"].stringValue(), "old@example.com");
    // The address is copied, not moved: the old key at the top keeps its value.
    EXPECT_EQ(defaults->stringForKey("emailAddress"), "old@example.com");
}

} // namespace cloud_print_launch_test
