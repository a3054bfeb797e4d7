/*
 * Checks the locale rules, the order of the tables and the page addresses. The checks of where a
 * service is offered pass locale texts directly and so don't depend on the machine's settings. The
 * address test needs "subscriptions.example.com" to be the configured host, and the last test
 * changes LC_ALL for the whole process and puts it back.
 */
#include "platform/foundation/Environment.h"
#include "supplies/MPWebServiceUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace web_service_utility_test {

TEST(MPWebServiceUtility, TheInkSubscriptionIsOfferedInFourCountries)
{
    struct Case {
        const char* locale;
        bool offered;
    };
    // The cases cover both kinds of suffix, a listed language in an unlisted country ("de_AT"),
    // texts without a country, and a country in the wrong case ("us_us").
    const Case cases[] = {
        { "en_US.UTF-8", true }, { "en_GB", true }, { "fr_FR.UTF-8", true }, { "de_DE@euro", true },
        { "de_AT.UTF-8", false }, { "en_CA", false }, { "C", false }, { "", false }, { "en", false },
        { "us_us", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPWebServiceUtility::isTindleAvailableForLocale(c.locale), c.offered) << c.locale;
}

TEST(MPWebServiceUtility, TheTablesListLocalesAndRegionsInOrder)
{
    const platform::Value locales = MPWebServiceUtility::ZRVSupportedLocales();
    ASSERT_TRUE(locales.isArray());
    std::vector<std::string> pairs;
    for (const platform::Value& entry : *locales.asArray()) {
        // Checked by count, so a third key in an entry would be noticed too.
        ASSERT_EQ(entry.count(), 2u);
        pairs.push_back(*entry["Language"].asString() + "-" + *entry["Country"].asString());
    }
    EXPECT_EQ(pairs, (std::vector<std::string> { "en-US", "en-GB", "fr-FR", "de-DE", "it-IT", "es-ES", "fr-CA" }));
    std::vector<std::string> regions;
    // The named value keeps the array alive while the loop reads it.
    const platform::Value table = MPWebServiceUtility::VQTLSupportedRegions();
    for (const platform::Value& region : *table.asArray())
        regions.push_back(*region.asString());
    EXPECT_EQ(regions, (std::vector<std::string> { "US", "GB", "FR", "DE" }));
}

TEST(MPWebServiceUtility, TheAccountPortalIsOfferedInSevenLanguageAndCountryPairs)
{
    struct Case {
        const char* locale;
        const char* languages;
        bool offered;
    };
    // In "en_CA" the language and the country each occur in the table, but not together. "C.UTF-8"
    // with "en" has a language and still fails, because the country is missing.
    const Case cases[] = {
        { "en_US.UTF-8", "", true }, { "en_GB", "", true }, { "fr_FR.UTF-8", "", true }, { "de_DE@euro", "", true },
        { "it_IT.UTF-8", "", true }, { "es_ES", "", true }, { "fr_CA.UTF-8", "", true },
        // The pair, not either half.
        { "en_CA.UTF-8", "", false }, { "de_AT", "", false }, { "ja_JP.UTF-8", "", false },
        // The user's language comes first when one is set.
        { "en_CA.UTF-8", "fr:en", true }, { "en_US.UTF-8", "ja:en", false },
        // Unknown country or language.
        { "C", "", false }, { "", "", false }, { "en", "", false }, { "C.UTF-8", "en", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPWebServiceUtility::isZRVAvailableForLocale(c.locale, c.languages), c.offered)
            << c.locale << " / " << c.languages;
}

} // namespace web_service_utility_test

namespace web_service_utility_test {

TEST(MPWebServiceUtility, TheInkSubscriptionPagesAreOnTheConfiguredHost)
{
    auto home = MPWebServiceUtility::tindleHomePageURLForCurrentLocale();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->absoluteString(), "https://subscriptions.example.com/r/subscriptions");
    // Same host as the home page; only the path differs.
    auto promo = MPWebServiceUtility::tindlePromoPageURLForCurrentLocale();
    ASSERT_TRUE(promo);
    EXPECT_EQ(promo->absoluteString(), "https://subscriptions.example.com/");
}

TEST(MPWebServiceUtility, TheLocaleGivesCountryAndLanguage)
{
    struct Case {
        const char* locale;
        std::optional<std::string> country, language;
    };
    // "fr" has no underscore, so it gives a language but no country; "C" gives neither.
    const Case cases[] = {
        { "en_US.UTF-8", "US", "en" }, { "fr_FR@euro", "FR", "fr" }, { "fr", std::nullopt, "fr" },
        { "C", std::nullopt, std::nullopt }, { "de_DE", "DE", "de" },
    };
    // LC_ALL is the variable to set because it overrides LC_MESSAGES and LANG.
    const char* old = std::getenv("LC_ALL");
    // Copied now, since the pointer from getenv() may no longer be valid once the variable is
    // changed.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    for (const Case& c : cases) {
        platform::environment::set("LC_ALL", c.locale);
        // EXPECT rather than ASSERT lets a failing case run on to the end, where LC_ALL is put
        // back.
        EXPECT_EQ(MPWebServiceUtility::currentLocaleCountryCode(), c.country) << c.locale;
        EXPECT_EQ(MPWebServiceUtility::currentLocaleLanguageCode(), c.language) << c.locale;
    }
    // A variable that was unset before is removed again, not left behind as an empty text.
    if (saved)
        platform::environment::set("LC_ALL", saved->c_str());
    else
        platform::environment::unset("LC_ALL");
}

} // namespace web_service_utility_test
