// The Dropbox records read from the service's answers and written back:
// account information with and without quota or country, metadata of a
// listed folder, the service's date form, and answers that must be refused
// (no JSON, wrong types, deep nesting, numbers past 64 bits, paths with
// "..", empty components, NUL or bytes that are no UTF-8). Entries of a
// listing that break the rules are left out, the others kept.

#include <gtest/gtest.h>

#include <string>

#include "platform/cloud/dropbox/DropboxRecords.h"
#include "platform/foundation/JSON.h"

namespace dropbox_records_test {

using namespace platform::dropbox;

TEST(DropboxRecords, AccountInfoRoundTripsThroughItsDictionary)
{
    const auto info = DropboxAccountInfo::fromJSON(R"({"uid": 12345678, "display_name": "Ada Example", "country": "GB",
        "referral_link": "https://www.example.com/referrals/abc", "quota_info": {"normal": 1000, "shared": 20, "quota": 2000000}, "email": "ada@example.com"})");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->userId, "12345678");
    EXPECT_EQ(info->displayName, "Ada Example");
    ASSERT_TRUE(info->quota);
    EXPECT_EQ(info->quota->shared, 20);
    // The answer's "email" is missing here on purpose: a key the record does not know is dropped
    // on reading, so it cannot come back when the record is written. The uid is held as the text
    // "12345678" but has to be written as a number again.
    const platform::Value expected = platform::Value::dictionary({ { "uid", 12345678 }, { "display_name", "Ada Example" }, { "country", "GB" },
        { "referral_link", "https://www.example.com/referrals/abc" },
        { "quota_info", platform::Value::dictionary({ { "normal", 1000 }, { "shared", 20 }, { "quota", 2000000 } }) } });
    EXPECT_EQ(info->dictionaryRepresentation(), expected);
    // Reads the written dictionary without going through JSON text, the way a saved account is
    // restored.
    const auto back = DropboxAccountInfo::fromValue(info->dictionaryRepresentation());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *info);
}

TEST(DropboxRecords, AccountInfoWithoutQuotaOrCountryLeavesTheirKeysOut)
{
    const auto info = DropboxAccountInfo::fromJSON(R"({"uid": 7, "display_name": "B"})");
    ASSERT_TRUE(info) << info.error();
    const platform::Value dictionary = info->dictionaryRepresentation();
    EXPECT_FALSE(dictionary.contains("quota_info"));
    EXPECT_FALSE(dictionary.contains("country"));
    EXPECT_FALSE(dictionary.contains("referral_link"));
    // Compared with a numeric Value, so a uid written as the text "7" would fail here.
    EXPECT_EQ(dictionary["uid"], platform::Value(7));
}

TEST(DropboxRecords, BadAccountAnswersAreRefused)
{
    // 2000 opened arrays with none closed: the reader has to give up with an error, not exhaust
    // the stack. Only the refusal is checked for this input, not its domain or code.
    std::string deep;
    for (int level = 0; level < 2000; ++level)
        deep += "[";
    // The cases go from no JSON, through JSON that is no object and a missing uid, to single bad
    // fields. 123456789012345678901234567890 is about 1.2e29, far above the 64-bit limit of about
    // 9.2e18. In the last case the object under "referral_link" is enough for a refusal, so it
    // does not settle how a null country is read.
    const char* cases[] = {
        "", "not json", "[]", "\"uid\"", "{}", R"({"uid": "12"})", R"({"uid": -3})", R"({"uid": 1.5})",
        R"({"uid": 123456789012345678901234567890})", R"({"uid": 1, "display_name": 5})",
        R"({"uid": 1, "quota_info": []})", R"({"uid": 1, "quota_info": {"normal": "many"}})",
        R"({"uid": 1, "quota_info": {"quota": 1e300}})", R"({"uid": 1, "country": null, "referral_link": {}})",
    };
    for (const char* text : cases) {
        const auto info = DropboxAccountInfo::fromJSON(text);
        ASSERT_FALSE(info) << text;
        EXPECT_EQ(info.error().domain(), kDropboxErrorDomain) << text;
        EXPECT_EQ(info.error().code(), kBadAnswerErrorCode) << text;
    }
    EXPECT_FALSE(DropboxAccountInfo::fromJSON(deep));
}

TEST(DropboxRecords, ListedFolderKeepsItsEntriesInOrder)
{
    // The second entry lies in "/reports" while the folder is "/Reports". It must be kept, so the
    // check that an entry lies directly in the folder ignores ASCII case. The third has neither
    // "is_dir" nor "modified", and both may be absent.
    const auto folder = DropboxMetadata::fromJSON(R"({"path": "/Reports", "is_dir": true, "modified": "Wed, 16 Dec 2026 09:30:00 +0000", "bytes": 0,
        "contents": [
          {"path": "/Reports/q1.pdf", "is_dir": false, "bytes": 1234, "modified": "Tue, 01 Dec 2026 08:00:00 +0000"},
          {"path": "/reports/Old", "is_dir": true},
          {"path": "/Reports/q2.pdf", "bytes": 9000000000}
        ]})");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->path, "/Reports");
    EXPECT_TRUE(folder->isDirectory);
    ASSERT_TRUE(folder->lastModifiedDate);
    // 2026-12-16T09:30:00Z
    EXPECT_EQ(folder->lastModifiedDate->timeIntervalSince1970(), 1797413400.0);
    ASSERT_TRUE(folder->contents);
    ASSERT_EQ(folder->contents->size(), 3u);
    EXPECT_EQ(folder->contents->at(0).filename(), "q1.pdf");
    EXPECT_EQ(folder->contents->at(0).totalBytes, 1234);
    EXPECT_TRUE(folder->contents->at(1).isDirectory);
    // 9000000000 does not fit in 32 bits (at most 4294967295 unsigned), so a narrowing anywhere on
    // the way would show here.
    EXPECT_EQ(folder->contents->at(2).totalBytes, 9000000000);
    EXPECT_FALSE(folder->contents->at(2).lastModifiedDate);
}

TEST(DropboxRecords, EntriesOutsideTheListedFolderOrWithBadPathsAreLeftOut)
{
    // Each entry is listed alone in the folder "/A", so a wrong count points at one rule. The
    // paths cover an entry too deep, in another folder, or equal to the folder itself, then
    // components that are not clean. The later rows have a good path and one bad field; even an
    // empty "contents" array disqualifies an entry.
    struct Case {
        const char* entry;
        bool kept;
    } cases[] = {
        { R"({"path": "/A/ok.pdf"})", true },
        { R"({"path": "/A/sub/deeper.pdf"})", false },
        { R"({"path": "/B/other.pdf"})", false },
        { R"({"path": "/A"})", false },
        { R"({"path": "/A/../etc"})", false },
        { R"({"path": "/A/.."})", false },
        { R"({"path": "/A/."})", false },
        { R"({"path": "/A//x"})", false },
        { R"({"path": "/A/x/"})", false },
        { R"({"path": "A/x"})", false },
        { R"({"path": "/A/nul\u0000.pdf"})", false },
        { R"({"path": 5})", false },
        { R"({"path": "/A/x", "bytes": -1})", false },
        { R"({"path": "/A/x", "bytes": "12"})", false },
        { R"({"path": "/A/x", "is_dir": "yes"})", false },
        { R"({"path": "/A/x", "modified": "yesterday"})", false },
        { R"({"path": "/A/x", "contents": []})", false },
        { R"("/A/x")", false },
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"path": "/A", "is_dir": true, "contents": [)") + c.entry + "]}";
        const auto folder = DropboxMetadata::fromJSON(text);
        ASSERT_TRUE(folder) << text;
        // Leaving out the only entry must still give a listing with an empty vector, not a record
        // without contents. The dereference relies on that.
        EXPECT_EQ(folder->contents->size(), c.kept ? 1u : 0u) << c.entry;
    }
}

TEST(DropboxRecords, BadMetadataAnswersAreRefused)
{
    // 601 nested "contents" arrays, none closed. Unlike a bad entry in a listing, which is
    // skipped, this must refuse the whole answer.
    std::string deep = R"({"path": "/A", "contents": [)";
    for (int level = 0; level < 600; ++level)
        deep += R"({"path": "/A/x", "contents": [)";
    // 0xC3 starts a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF next; 0x28 is a
    // plain "(", so the path is not valid UTF-8.
    const std::string badUTF8 = std::string(R"({"path": "/caf)") + "\xC3\x28" + R"("})";
    const std::string cases[] = {
        "", "<html>", "[]", "null", "{}", R"({"path": "/A/../B"})", R"({"path": "/A", "contents": {}})",
        R"({"path": "/A", "modified": 12})", badUTF8, deep,
    };
    for (const auto& text : cases) {
        const auto metadata = DropboxMetadata::fromJSON(text);
        // The message shows at most 60 characters because the nested case is many kilobytes long.
        ASSERT_FALSE(metadata) << text.substr(0, 60);
        EXPECT_EQ(metadata.error().code(), kBadAnswerErrorCode);
    }
    // A search answer must be an array, so even a well-formed object is refused.
    EXPECT_FALSE(DropboxMetadata::listFromJSON("{}"));
    EXPECT_FALSE(DropboxMetadata::listFromJSON("no"));
}

TEST(DropboxRecords, SearchResultsKeepTheirOwnPathsAndDropBadOnes)
{
    // Search results have no common folder, so "/A/deep/y.pdf" stays although a listing of "/A"
    // would leave it out. The path with ".." and the bare number 3 are dropped, which leaves two
    // of four.
    const auto results = DropboxMetadata::listFromJSON(R"([{"path": "/A/x.pdf"}, {"path": "/A/deep/y.pdf"}, {"path": "/../z"}, 3])");
    ASSERT_TRUE(results) << results.error();
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ(results->at(1).path, "/A/deep/y.pdf");
}

TEST(DropboxRecords, EmptyFolderMetadataKeepsPathDateAndKindOnly)
{
    auto folder = DropboxMetadata::fromJSON(R"({"path": "/A", "is_dir": true, "modified": "Wed, 16 Dec 2026 09:30:00 +0000", "contents": [{"path": "/A/x"}]})");
    ASSERT_TRUE(folder);
    const DropboxMetadata empty = DropboxMetadata::emptyFolderMetadataWithSourceMetadata(*folder);
    EXPECT_EQ(empty.path, "/A");
    EXPECT_EQ(empty.lastModifiedDate, folder->lastModifiedDate);
    EXPECT_TRUE(empty.isDirectory);
    // No contents at all, which differs from an empty vector: the dictionary then has no
    // "contents" key, and the comparison below depends on reading that back as none.
    EXPECT_FALSE(empty.contents);
    // Written back, it reads as the same entry.
    const auto back = DropboxMetadata::fromValue(empty.dictionaryRepresentation());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, empty);
    // The date must come back in the service's own form, including the numeric zone.
    EXPECT_EQ(empty.dictionaryRepresentation()["modified"], platform::Value("Wed, 16 Dec 2026 09:30:00 +0000"));
}

TEST(DropboxRecords, PathsJoinAndSplit)
{
    // The parent of an entry in the root is "/" and not the empty text, which is no valid path.
    EXPECT_EQ(parentDropboxPath("/a.pdf"), "/");
    EXPECT_EQ(parentDropboxPath("/A/b.pdf"), "/A");
    // The root already ends in "/", so joining must not add a second one; "//a.pdf" would have an
    // empty component.
    EXPECT_EQ(joinDropboxPath("/", "a.pdf"), "/a.pdf");
    EXPECT_EQ(joinDropboxPath("/A", "a.pdf"), "/A/a.pdf");
    EXPECT_TRUE(isValidDropboxPath("/"));
    // Letters outside ASCII are allowed as long as their bytes are valid UTF-8.
    EXPECT_TRUE(isValidDropboxPath("/Übersicht/naïve.pdf"));
    EXPECT_FALSE(isValidDropboxPath(""));
}

} // namespace dropbox_records_test
