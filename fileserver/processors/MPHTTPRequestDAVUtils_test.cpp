// Reading WebDAV header fields: lock tokens, "If" lists and the resources
// they are tagged with, lock time-outs, request names, and the browser
// facts of the folder page.

#include <gtest/gtest.h>

#include "fileserver/processors/MPHTTPClientOS.h"
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"

namespace dav_utils_test {

// The bare UUID, as the readers return it; the cases below wrap it in the scheme prefix and
// brackets themselves.
constexpr const char* kToken = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// A request made of header fields alone. URL and method are fixed and there is no body, so a
// reader's result can differ between cases only through the fields passed in, or through its other
// arguments.
class FieldsRequest : public MPHTTPServerRequest {
public:
    explicit FieldsRequest(platform::HTTPHeaderFields fields)
        : m_fields(std::move(fields))
    {
    }
    std::optional<platform::URL> URL() const override { return platform::URL::parse("http://localhost/"); }
    std::optional<std::string> method() const override { return std::string("PUT"); }
    const platform::HTTPHeaderFields& headerFields() const override { return m_fields; }
    // Lookup goes through the platform helper rather than a search here, so field names are
    // matched in the tests by the platform's rule.
    std::optional<std::string> headerField(std::string_view name) const override { return platform::headerFieldValue(m_fields, name); }
    bool isBodyStoredInFile() const override { return false; }
    std::optional<platform::URL> bodyFileURL() const override { return std::nullopt; }
    std::optional<platform::Data> bodyData() const override { return std::nullopt; }

private:
    platform::HTTPHeaderFields m_fields;
};

TEST(MPHTTPRequestDAVUtils, LockTokenFromHeaderValue)
{
    struct Case {
        std::string value;
        std::string trim;
        std::optional<std::string> token;
    };
    const std::string token = kToken;
    // The second case has white space but no brackets, and the third an empty trim set: white
    // space goes whatever the set holds, and the brackets are optional. The refusals show that the
    // prefix must be there in exactly this lower-case spelling, and that what follows it must be a
    // UUID: an empty rest and "a:b" both give none, not an empty or partial token.
    const std::vector<Case> cases {
        { "<opaquelocktoken:" + token + ">", "<>", token },
        { "  opaquelocktoken:" + token + " ", "<>", token },
        { "opaquelocktoken:" + token, "", token },
        { "", "<>", std::nullopt },
        { "<>", "<>", std::nullopt },
        { "<urn:uuid:" + token + ">", "<>", std::nullopt },
        { "<opaquelocktoken:a:b>", "<>", std::nullopt },
        { "<opaquelocktoken:>", "<>", std::nullopt },
        { "<OPAQUELOCKTOKEN:" + token + ">", "<>", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPHTTPRequestDAVUtils::lockTokenFromHeaderValue(c.value, c.trim), c.token) << c.value;
}

// Which tokens an "If" field submits for the resource "docs/a.txt".
TEST(MPHTTPRequestDAVUtils, SubmittedTokensFollowTagsAndConditions)
{
    // The lock token in the bracketed form in which a condition list carries it.
    const std::string t = std::string("<opaquelocktoken:") + kToken + ">";
    struct Case {
        std::string field;
        bool submits;
    };
    // Tags are compared by whole decoded names: "docs" and the root cover "docs/a.txt", while
    // "doc" only shares its first letters and "docs/a.txt/more" lies below the resource. The host
    // of a tag does not count, since "host" is not the host of the request's URL. A token counts
    // only from a list that applies, so one under "other" is not lent to the list tagged "docs".
    // One malformed part voids the whole field: a good list followed by "garbage" submits nothing.
    const std::vector<Case> cases {
        { "(" + t + ")", true },
        { " ( " + t + " ) ", true },
        { "(" + t + " [\"etag-1\"])", true },
        { "([\"etag-1\"] " + t + ")", true },
        { "(Not " + t + ")", false },
        { "(Not <DAV:no-lock>) (" + t + ")", true },
        { "<http://host/docs/a.txt> (" + t + ")", true },
        { "</docs/a.txt> (" + t + ")", true },
        { "<http://host/docs> (" + t + ")", true },
        { "<http://host/docs/> (" + t + ")", true },
        { "<http://host/> (" + t + ")", true },
        { "<http://host/docs/a%2Etxt> (" + t + ")", true },
        { "<http://host/docs%2Fa.txt> (" + t + ")", false }, // an escaped "/" names nothing
        { "<http://host/docs/b.txt> (" + t + ")", false },
        { "<http://host/doc> (" + t + ")", false },
        { "<http://host/docs/a.txt/more> (" + t + ")", false },
        { "<http://host/other> (" + t + ") <http://host/docs> ([\"e\"])", false },
        { "<http://host/other> ([\"e\"]) <http://host/docs> (" + t + ")", true },
        { "(<opaquelocktoken:" + std::string(kToken) + "x>)", false },
        { "(" + t, false },
        { t, false },
        { "()", false },
        { "", false },
        { "(" + t + ") garbage", false },
        { "(Nor " + t + ")", false },
    };
    for (const auto& c : cases) {
        FieldsRequest request({ { "If", c.field } });
        const auto tokens = MPHTTPRequestDAVUtils::submittedLockTokens(request, "docs/a.txt");
        // Only the presence of the token is checked; its position, repeats and other tokens in the
        // result do not matter here. The comparison is by text, as the elements are strings.
        const bool submits = std::find(tokens.begin(), tokens.end(), kToken) != tokens.end();
        EXPECT_EQ(submits, c.submits) << c.field;
    }
}

TEST(MPHTTPRequestDAVUtils, LockTimeoutIsBoundedAndDefaulted)
{
    using MPHTTPRequestDAVUtils::kDefaultLockTimeoutSeconds;
    using MPHTTPRequestDAVUtils::kMaximumLockTimeoutSeconds;
    // 3600 is the cap and passes unchanged, 3601 is cut to 3600, and a number too large for 32
    // bits also ends at the cap instead of wrapping to a small one. Entries that cannot be used
    // are skipped, so "Second-x, Second-30" gives 30. Zero, a second minus sign and trailing text
    // such as "12-3" make an entry unusable, which leaves the default of 600.
    const std::vector<std::pair<std::optional<std::string>, std::uint32_t>> cases {
        { std::string("Second-60"), 60 },
        { std::string(" Second-3600 "), 3600 },
        { std::string("Second-3601"), kMaximumLockTimeoutSeconds },
        { std::string("Second-99999999999999999999999"), kMaximumLockTimeoutSeconds },
        { std::string("Infinite"), kDefaultLockTimeoutSeconds },
        { std::string("Infinite, Second-120"), 120 },
        { std::string("Second-x, Second-30"), 30 },
        { std::string("Second-0"), kDefaultLockTimeoutSeconds },
        { std::string("Second--5"), kDefaultLockTimeoutSeconds },
        { std::string("Second-12-3"), kDefaultLockTimeoutSeconds },
        { std::string(""), kDefaultLockTimeoutSeconds },
        { std::nullopt, kDefaultLockTimeoutSeconds },
    };
    for (const auto& [field, seconds] : cases)
        EXPECT_EQ(MPHTTPRequestDAVUtils::lockTimeoutSeconds(field), seconds) << field.value_or("(none)");
}

TEST(MPHTTPRequestDAVUtils, PathNamesRefuseWhatIsNoPlainName)
{
    using Names = std::vector<std::string>;
    // The root gives an empty list, which is not the same as none: callers test for both. Names
    // are checked after decoding, so "%2e%2E" is refused just like "..", and "a%2Fb" cannot bring
    // in an extra level. "%ff" never occurs in UTF-8, "%C3" is the first half of a two-byte
    // character, and "%zz" is no escape at all. A leading dot alone is fine, as in ".hidden".
    const std::vector<std::pair<std::string, std::optional<Names>>> cases {
        { "/", Names {} },
        { "", Names {} },
        { "/a/b.txt", Names { "a", "b.txt" } },
        { "//a///b/", Names { "a", "b" } },
        { "/a%20b/%C3%A9t%C3%A9", Names { "a b", "\xC3\xA9t\xC3\xA9" } },
        { "/.hidden", Names { ".hidden" } },
        { "/a/./b", std::nullopt },
        { "/a/../b", std::nullopt },
        { "/%2e%2E", std::nullopt },
        { "/%2E", std::nullopt },
        { "/a%2Fb", std::nullopt },
        { "/a%00b", std::nullopt },
        { "/%ff", std::nullopt },
        { "/%C3", std::nullopt },
        { "/%zz", std::nullopt },
    };
    for (const auto& [path, names] : cases)
        EXPECT_EQ(MPHTTPRequestDAVUtils::pathNames(path), names) << path;
}

TEST(MPHTTPRequestDAVUtils, DestinationTakesOnlyThePath)
{
    // Scheme, host and port are dropped, even for a foreign host. The path keeps its escapes
    // ("%20" stays), so it still has to be decoded, and must not be decoded twice.
    EXPECT_EQ(MPHTTPRequestDAVUtils::destinationPath(std::string("http://other.example.com:8080/a/b%20c")), "/a/b%20c");
    EXPECT_EQ(MPHTTPRequestDAVUtils::destinationPath(std::string("/x/y")), "/x/y");
    // A path that starts with "//" names no host.
    EXPECT_EQ(MPHTTPRequestDAVUtils::destinationPath(std::string("//photos/a.jpg")), "//photos/a.jpg");
    // An empty field and a missing one give the same answer, none.
    EXPECT_EQ(MPHTTPRequestDAVUtils::destinationPath(std::string("")), std::nullopt);
    EXPECT_EQ(MPHTTPRequestDAVUtils::destinationPath(std::nullopt), std::nullopt);
}

TEST(MPHTTPClientOS, MarkersAndLocale)
{
    // The version after "Windows NT" picks the code: 5.1 and 5.2 share one, while 6.0, 6.1 and 6.2
    // each have their own. Text after the version, such as "; WOW64", does not disturb the match,
    // but letter case does: the lower-case agent stays unknown.
    const std::vector<std::pair<std::string, MPHTTPClientOS>> agents {
        { "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1)", MPHTTPClientOSWindowsXP },
        { "Mozilla/4.0 (Windows NT 5.2)", MPHTTPClientOSWindowsXP },
        { "Mozilla/5.0 (Windows NT 6.0)", MPHTTPClientOSWindowsVista },
        { "Mozilla/5.0 (Windows NT 6.1; WOW64)", MPHTTPClientOSWindows7 },
        { "Mozilla/5.0 (Windows NT 6.2)", MPHTTPClientOSWindows8 },
        { "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9)", MPHTTPClientOSMac },
        { "Mozilla/5.0 (X11; Linux x86_64)", MPHTTPClientOSUnknown },
        { "windows nt 6.1", MPHTTPClientOSUnknown },
    };
    for (const auto& [agent, code] : agents)
        EXPECT_EQ(MPHTTPClientOSFromHeaderFields({ { "User-Agent", agent } }), code) << agent;
    EXPECT_EQ(MPHTTPClientOSFromHeaderFields({}), MPHTTPClientOSUnknown);
    EXPECT_EQ(MPHTTPClientOSPageResource(MPHTTPClientOSWindows7), "sh_vista7.html");
    // An unknown client has no page of its own, so the caller must be ready for none.
    EXPECT_EQ(MPHTTPClientOSPageResource(MPHTTPClientOSUnknown), std::nullopt);
    // The locale is the text before the first "," or ";", taken as written: the weights are not
    // compared, and the leading space of " fr" is kept.
    EXPECT_EQ(MPHTTPPreferredLocaleFromHeaderFields({ { "Accept-Language", "de-DE,de;q=0.8,en" } }), "de-DE");
    EXPECT_EQ(MPHTTPPreferredLocaleFromHeaderFields({ { "Accept-Language", " fr;q=1" } }), " fr");
    EXPECT_EQ(MPHTTPPreferredLocaleFromHeaderFields({}), std::nullopt);
}

} // namespace dav_utils_test
