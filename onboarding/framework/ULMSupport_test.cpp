// The client's small services: log lines and their destinations, the
// user-facing set-up errors, countries (checked against Debian's
// iso-codes with jq) and languages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "onboarding/framework/ULMCountryLanguage.h"
#include "onboarding/framework/ULMLocale.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/framework/ULMQRBError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/CommandOutput.h"

namespace ulm_support_test {

// Keeps each message in the order it arrives, so a line delivered twice shows up as an extra
// element when the whole list is compared.
struct Lines : QRBTaskLogDestination {
    void logMessage(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};

// Sets locale variables for one test and puts the old ones back.
class LocaleSetting {
public:
    // Clears all four variables before setting the wanted ones, because LC_ALL and LC_MESSAGES
    // outrank LANG and a value from the machine running the test would otherwise decide the
    // result. A null argument leaves that variable unset.
    LocaleSetting(const char* lang, const char* language)
    {
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE" }) {
            const char* old = std::getenv(name);
            // An empty optional marks a variable that was not set at all, which the destructor
            // must tell apart from one set to an empty string.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            platform::environment::unset(name);
        }
        if (lang)
            platform::environment::set("LANG", lang);
        if (language)
            platform::environment::set("LANGUAGE", language);
    }
    // Runs at the end of the scope even when an ASSERT leaves the test early, so a failed test
    // does not pass its locale on to the next one.
    ~LocaleSetting()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                platform::environment::set(name.c_str(), value->c_str());
            else
                platform::environment::unset(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(ULMLog, DestinationsGetEachLineOnce)
{
    auto lines = std::make_shared<Lines>();
    auto& shared = ULMExternalLogDestination::logDestination();
    shared.registerLogDestination(lines);
    // The second registration of the same object must not double its lines.
    shared.registerLogDestination(lines);
    // This object was never registered. Removing it must leave the registered one in place, so
    // destinations are told apart by identity and not by type or content.
    shared.unregisterLogDestination(std::make_shared<Lines>());
    shared.registerLogDestination(nullptr);
    ULMLog(kULMLogLevel, "ULM Plugin did execute command %@ with error %@", { "StopWebFrame", "(null)" });
    ULMLog(kULMLogLevel, "ULM - Incorrect response status code: %ld", { "503" });
    shared.unregisterLogDestination(lines);
    // Sent after the destination was removed, so its absence from the list below shows that
    // unregistering took effect.
    ULMLog(kULMLogLevel, "not seen");
    EXPECT_EQ(lines->lines, (std::vector<std::string> { "ULM Plugin did execute command StopWebFrame with error (null)", "ULM - Incorrect response status code: 503" }));
}

struct Attempter : ULMErrorRecoveryAttempter {
    bool attemptRecoveryFromError(const platform::Error&, unsigned) override { return true; }
};

TEST(ULMQRBError, TheThreeErrors)
{
    // Must stay in scope until the checks are done, since an error refers to its attempter weakly
    // and would otherwise give back null.
    auto attempter = std::make_shared<Attempter>();
    // Code 9 differs from the connection error's own code 8, so in that case a mix-up of the outer
    // and the underlying code would show.
    platform::Error source("com.vq.ULMPlugin.error", 9);
    struct Case {
        platform::Error error;
        int code;
        const char* description;
        const char* suggestion;
        std::vector<const char*> options;
    };
    // The set-up and authorization errors share code 9 and the title; only the suggestion and the
    // options tell them apart.
    const Case cases[] = {
        { ULMQRBError::makzAdadeerConnectionError(source, attempter), 8, "cUnableToCommunicateWithThzAdadeer", "cToConnectThzAdadeerCompleteTheFollowingSteps1", { "cCancel", "cTryAgain" } },
        { ULMQRBError::makzAdadeerSetupError(source, attempter), 9, "cCannotSetupThzAdadeer", "cMakeSureYourMobileDeviceIsConnectedToTheInternet", { "cCancel", "cTryAgain" } },
        { ULMQRBError::makzAdadeerAuthorizationError(source, attempter), 9, "cCannotSetupThzAdadeer", "cYourPrinterRequiresAuthorizationToSetUp", { "cOk" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.domain(), "QRBErrorDomain");
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.localizedDescription(), platform::localized(c.description));
        // If a missing key were returned unchanged, the comparison above would pass without any
        // real text.
        EXPECT_NE(platform::localized(c.description), c.description); // the table has it
        EXPECT_EQ(ULMQRBError::recoverySuggestion(c.error), platform::localized(c.suggestion));
        std::vector<std::string> options;
        for (const char* key : c.options)
            options.push_back(platform::localized(key));
        EXPECT_EQ(ULMQRBError::recoveryOptions(c.error), options);
        EXPECT_EQ(ULMQRBError::recoveryAttempter(c.error), attempter);
        ASSERT_TRUE(c.error.underlyingError());
        EXPECT_EQ(c.error.underlyingError()->code(), 9);
    }
    // With no source and no attempter, the user info must hold just three entries, as many as the
    // texts given, and nothing for the two absent arguments.
    auto bare = ULMQRBError::makeErrorWithSource(std::nullopt, 9, "d", "s", { "o" }, nullptr);
    EXPECT_EQ(bare.userInfo().count(), 3u);
    EXPECT_FALSE(bare.underlyingError());
}

TEST(ULMCountry, TableMatchesISOCodes)
{
    // Every ISO 3166-1 name, lower-cased, to its code, as jq reads Debian's list.
    std::string listed = platform::testing::commandOutput(
        "jq -r '.\"3166-1\"[] | \"\\(.name | ascii_downcase)\\t\\(.alpha_2)\"' /usr/share/iso-codes/json/iso_3166-1.json");
    // Stops here when the command gave no output, rather than comparing the table with an empty
    // list.
    ASSERT_FALSE(listed.empty()) << "jq and iso-codes are needed";
    std::map<std::string, std::string> expected;
    std::size_t start = 0;
    // Cuts the output into lines and each line at its tab: "france", tab, "FR" becomes the entry
    // france to FR. A line without a tab is skipped.
    while (start < listed.size()) {
        std::size_t end = listed.find('\n', start);
        // On a last line without a newline, end is npos and the length is huge; substr cuts it
        // back to what is left.
        std::string line = listed.substr(start, end - start);
        std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            expected[line.substr(0, tab)] = line.substr(tab + 1);
        start = end == std::string::npos ? listed.size() : end + 1;
    }
    // jq's ascii_downcase leaves letters outside ASCII alone, so a name
    // such as "Åland Islands" is looked up as written.
    EXPECT_EQ(ULMCountry::countryCodesMap().size(), expected.size());
    // The size check above catches surplus entries, and this loop catches names that are not found
    // or give another code.
    for (const auto& [name, code] : expected) {
        auto country = ULMCountry::countryWithName(name);
        ASSERT_TRUE(country) << name;
        EXPECT_EQ(country->ISOCode(), code) << name;
    }
}

TEST(ULMCountry, LookUpAndCompare)
{
    LocaleSetting locale("de_DE.UTF-8", nullptr);
    auto france = ULMCountry::countryWithName("FrAnCe");
    ASSERT_TRUE(france);
    // The lookup ignores case, but the country keeps the name as the caller spelled it.
    EXPECT_EQ(france->name(), "FrAnCe");
    EXPECT_EQ(france->ISOCode(), "FR");
    EXPECT_EQ(france->localizedRepresentation(), "Frankreich"); // ICU's German name
    EXPECT_FALSE(france->isSystem());
    // The region DE of the de_DE locale set above makes Germany the system country.
    EXPECT_TRUE(ULMCountry::countryWithName("germany")->isSystem());
    EXPECT_FALSE(ULMCountry::countryWithName(""));
    EXPECT_FALSE(ULMCountry::countryWithName("atlantis"));
    // Equality looks at the code without regard to case and ignores the name. Equal countries must
    // also hash alike, or hashed containers would hold both.
    ULMCountry upper("x", "US"), lower("y", "us");
    EXPECT_TRUE(upper == lower);
    EXPECT_EQ(upper.hash(), lower.hash());
    // When the code yields no localized name, the name given to the constructor is used.
    EXPECT_EQ(ULMCountry("Nowhere", "QQ").localizedRepresentation(), "Nowhere");
}

TEST(ULMLanguage, SystemLanguageThroughThePrinterTable)
{
    struct Case {
        const char* preferred;
        const char* name;
        bool system;
    };
    // The name column is compared with the system language after mapping: zh-Hant matches zh-TW,
    // and nb matches both no and nb. A regional preference does not match the bare language, so
    // fr-CA is not fr, and an empty name matches nothing.
    const Case cases[] = {
        { "zh-Hant", "zh-TW", true },
        { "zh-Hans", "zh-CN", true },
        { "nb", "no", true },
        { "fr-CA", "fr-CA", true },
        { "fr-CA", "fr", false },
        { "nb", "nb", true },
        { "en", "", false },
    };
    for (const Case& c : cases) {
        // LANG stays English in every round, so a true row passes only if LANGUAGE is what
        // decides.
        LocaleSetting locale("en_US.UTF-8", c.preferred);
        EXPECT_EQ(ULMLanguage(c.name).isSystem(), c.system) << c.name << " with " << c.preferred;
    }
    // Unlike country codes, language names are compared with regard to case.
    EXPECT_FALSE(ULMLanguage("zh-tw") == ULMLanguage("zh-TW"));
    EXPECT_FALSE(ULMLanguage::languageWithDeviceLanguageName(""));
    LocaleSetting english("en_US.UTF-8", nullptr);
    EXPECT_EQ(ULMLanguage("fr").localizedRepresentation(), "French");
}

TEST(ULMLocale, CodesOfTheCurrentLocale)
{
    struct Case {
        const char* lang;
        const char* language;
        const char* region;
    };
    // The character set is dropped and a missing region is an empty string. C, POSIX and an unset
    // LANG give neither language nor region, and a region may be numeric, as in es_419.
    const Case cases[] = { { "fr_CA.UTF-8", "fr", "CA" }, { "de", "de", "" }, { "C", "", "" }, { "POSIX", "", "" }, { nullptr, "", "" }, { "es_419.UTF-8", "es", "419" } };
    for (const Case& c : cases) {
        LocaleSetting locale(c.lang, nullptr);
        EXPECT_EQ(ULMLocale::currentLanguageCode(), c.language) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(ULMLocale::currentRegionCode(), c.region) << (c.lang ? c.lang : "(unset)");
    }
}

} // namespace ulm_support_test
