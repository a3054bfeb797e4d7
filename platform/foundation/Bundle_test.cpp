/*
 * Tests the strings-file parser and the bundle lookups built on it. The parser gets its input as
 * bytes in memory, while the bundle tests write a small resource tree to a temporary folder and
 * choose the user's language through environment variables. Those variables belong to the whole
 * process, so ScopedEnvironment puts the former values back at the end of each scope. The last
 * test uses the real main bundle and so depends on the resources folder found at run time.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/StringsFile.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Bundle;
using platform::Data;
using platform::FileManager;
using platform::StringsFile;
using platform::testing::TemporaryFolder;

namespace {

// Both calls give back something that tests false on success, hence ASSERT_FALSE. A failed
// assertion leaves only this helper; the calling test runs on.
void write(const std::string& path, std::string_view text)
{
    ASSERT_FALSE(FileManager::createDirectory(FileManager::deletingLastPathComponent(path), true));
    ASSERT_FALSE(FileManager::writeAtomically(path, platform::dataFromString(text)));
}

Data utf16(std::u16string_view text, bool bigEndian)
{
    // Starts with the byte order mark, from which the parser can tell the order. U+00E9 then
    // follows as 00 E9 in big-endian and E9 00 in little-endian form.
    Data out = bigEndian ? Data { 0xFE, 0xFF } : Data { 0xFF, 0xFE };
    for (char16_t c : text) {
        auto hi = static_cast<std::uint8_t>(c >> 8), lo = static_cast<std::uint8_t>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // A null value unsets the variable for the scope.
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // Copied into a string because the pointer from getenv may no longer be valid once the
        // variable is changed.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            platform::environment::set(name, value);
        else
            platform::environment::unset(name);
    }
    ~ScopedEnvironment()
    {
        // Objects are destroyed in reverse order, so two scopes on the same name unwind to the
        // value before the first. A variable that was not set before is unset again, not left
        // empty.
        if (m_old)
            platform::environment::set(m_name, m_old->c_str());
        else
            platform::environment::unset(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(StringsFile, ReadsTheTextFormWithCommentsAndEscapes)
{
    const char* text = "/* header\n comment */\n"
                       "\"cOk\" = \"OK\";\n"
                       "// a line comment\n"
                       "\"quote\" = \"say \\\"hi\\\"\\n\\tand \\\\ done\";\n"
                       "\"unicode\" = \"caf\\U00e9 \\UD83D\\UDE00\";\n"
                       "bare_key = \"bare\";\n"
                       "\"self\";\n";
    auto table = StringsFile::parse(platform::dataFromString(text));
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->at("cOk"), "OK");
    EXPECT_EQ(table->at("quote"), "say \"hi\"\n\tand \\ done");
    // The two escapes D83D and DE00 are a surrogate pair and must join into the single code point
    // U+1F600, which takes four bytes in UTF-8. U+00E9 takes two.
    EXPECT_EQ(table->at("unicode"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(table->at("bare_key"), "bare");
    // An entry without a value stands for its own key.
    EXPECT_EQ(table->at("self"), "self");

    // Either byte order must give the same UTF-8 text.
    for (bool bigEndian : { false, true }) {
        auto wide = StringsFile::parse(utf16(u"\"k\" = \"v\u00e9\";", bigEndian));
        ASSERT_TRUE(wide) << wide.error();
        EXPECT_EQ(wide->at("k"), "v\xC3\xA9");
    }
    // The same parse call also accepts a table written as an XML property list.
    auto plist = StringsFile::parse(platform::dataFromString(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>"));
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->at("a"), "b");
}

TEST(StringsFile, DamagedTablesAreErrorsWithTheLine)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero byte in the UTF-16 case; a plain literal would end after the
    // byte order mark. Its unit D800 is a high surrogate with nothing after it. In the last case
    // C3 opens a two-byte sequence, but 28 is no continuation byte.
    const std::string_view cases[] = {
        "\"a\" = \"b\"\n\"c\" = \"d\";",   // missing semicolon
        "\"a\" = \"unterminated;",          // string not closed
        "/* comment never ends",            // comment not closed
        "\"a\" \"b\";",                     // missing '='
        "\xFF\xFE\x00\xD8"sv,               // UTF-16 with a lone surrogate
        "\xC3\x28",                          // not UTF-8
    };
    for (std::string_view text : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        auto table = StringsFile::parse(platform::dataFromString(text));
        ASSERT_FALSE(table);
        EXPECT_FALSE(table.error().localizedDescription().empty());
    }
    auto table = StringsFile::parse(platform::dataFromString("\"a\" = \"b\";\n\n\"c\" = ;"));
    ASSERT_FALSE(table);
    EXPECT_NE(table.error().localizedDescription().find("line 3"), std::string::npos);
}

TEST(Bundle, LooksUpResourcesInfoAndTextsWithFallbacks)
{
    TemporaryFolder folder;
    write(folder.file("Info.plist"), "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.example.test</string>"
                                     "<key>CFBundleShortVersionString</key><string>2.5</string></dict></plist>");
    write(folder.file("Papers.plist"), "<plist version=\"1.0\"><array/></plist>");
    write(folder.file("en.lproj/Localizable.strings"), "\"cOk\" = \"OK\"; \"cOnlyEnglish\" = \"English\";");
    write(folder.file("de.lproj/Localizable.strings"), "\"cOk\" = \"Gut\";");
    write(folder.file("de.lproj/Help.html"), "<p>Hilfe</p>");
    // The stray word stands where the semicolon belongs, so this table fails to parse. It does no
    // harm until a French locale asks for it.
    write(folder.file("fr.lproj/Localizable.strings"), "\"cOk\" = \"Bien\" oops");

    // Unset because LANGUAGE ranks before LC_ALL and a value from the developer's own session
    // would change the results.
    ScopedEnvironment language("LANGUAGE", nullptr);
    ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
    Bundle bundle(folder.path());
    EXPECT_EQ(bundle.bundleIdentifier(), "org.example.test");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(), "2.5");
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("CFBundleVersion").isNull());
    EXPECT_EQ(bundle.pathForResource("Papers", "plist"), folder.file("Papers.plist"));
    EXPECT_EQ(bundle.pathForResource("Papers.plist", ""), folder.file("Papers.plist"));
    // Help.html exists only in de.lproj, so it is found through the locale, not the direct path.
    EXPECT_EQ(bundle.pathForResource("Help", "html"), folder.file("de.lproj/Help.html"));
    EXPECT_EQ(bundle.pathForResource("Missing", "png"), "");
    EXPECT_EQ(bundle.pathsForResourcesOfType("plist"), (std::vector<std::string> { folder.file("Info.plist"), folder.file("Papers.plist") }));

    // There is no CFBundleDevelopmentRegion in this Info.plist, so "en" comes from the built-in
    // default. "fr" is present but not among the user's languages.
    EXPECT_EQ(bundle.preferredLocalizations(), (std::vector<std::string> { "de", "en" }));
    EXPECT_EQ(bundle.localizedString("cOk"), "Gut");
    EXPECT_EQ(bundle.localizedString("cOnlyEnglish"), "English"); // development region
    EXPECT_EQ(bundle.localizedString("cUnknown"), "cUnknown");    // the key itself
    EXPECT_EQ(bundle.localizedString("cUnknown", "Fallback"), "Fallback");
    EXPECT_EQ(bundle.localizedString("cOk", "", "NoSuchTable"), "cOk"); // missing table
    // The French table was never opened and a missing table is no error, so nothing has been
    // reported yet.
    EXPECT_TRUE(bundle.tableErrors().empty());

    // Hides the German value until the end of the test; LANGUAGE is still unset.
    ScopedEnvironment french("LC_ALL", "fr_FR");
    // A new bundle starts with no cached tables and no errors, so the count below belongs to the
    // French lookup alone.
    Bundle again(folder.path());
    EXPECT_EQ(again.localizedString("cOk"), "OK"); // damaged French table: falls back, reported
    ASSERT_EQ(again.tableErrors().size(), 1u);
    EXPECT_NE(again.tableErrors()[0].userInfo()[platform::Error::kFilePathKey].stringValue().find("fr.lproj"), std::string::npos);
}

TEST(Bundle, MissingInfoAndLocaleNames)
{
    TemporaryFolder folder;
    Bundle empty(folder.path());
    // Even without Info.plist the value is a dictionary, so key lookups fall through to their
    // defaults.
    EXPECT_TRUE(empty.infoDictionary().isDictionary());
    EXPECT_TRUE(empty.infoDictionaryError().has_value());
    EXPECT_EQ(empty.bundleIdentifier(), "com.steward.app");
    EXPECT_EQ(empty.localizedString("cOk"), "cOk");

    EXPECT_EQ(Bundle::languagesForLocale("en_US.UTF-8"), (std::vector<std::string> { "en-US", "en_US", "en" }));
    // The script name comes first, so a bundle that has only zh-Hant still serves a "zh_TW" user.
    EXPECT_EQ(Bundle::languagesForLocale("zh_TW"), (std::vector<std::string> { "zh-Hant", "zh-TW", "zh_TW", "zh" }));
    EXPECT_EQ(Bundle::languagesForLocale("de"), (std::vector<std::string> { "de" }));
    EXPECT_TRUE(Bundle::languagesForLocale("C.UTF-8").empty());
    EXPECT_TRUE(Bundle::languagesForLocale("POSIX").empty());
}

TEST(Bundle, MainBundleIsTheResourcesFolder)
{
    // Another test in this process may already have made the main bundle, perhaps under a
    // different environment.
    Bundle::resetMainBundleForTesting();
    auto main = Bundle::mainBundle();
    EXPECT_EQ(main->bundleIdentifier(), "com.steward.app");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(), "Steward");
    EXPECT_FALSE(main->pathForResource("Defaults", "plist").empty());
    EXPECT_EQ(platform::localized("cNoSuchKeyAnywhere"), "cNoSuchKeyAnywhere");
}
