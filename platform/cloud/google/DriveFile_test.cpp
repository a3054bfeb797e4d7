// Drive file entries and lists read from JSON answers: every field the
// storage uses, sizes written as text, and answers that are damaged or
// hostile (no JSON, fragments, wrong types, deep nesting, huge numbers,
// a NUL in a name), which are refused as a whole with an error.

#include <gtest/gtest.h>

#include "platform/cloud/google/DriveFile.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/JSON.h"

namespace drive_file_test {

using namespace platform::google;

// Reads one page whose four entries differ in which members they have, then a last page without a
// token, then a single entry.
TEST(DriveFile, ReadsEntries)
{
    auto list = decodeDriveFileListJSON(R"({"nextPageToken":"p2","files":[
        {"kind":"drive#file","id":"F1","name":"Reports","mimeType":"application/vnd.google-apps.folder","modifiedTime":"2026-12-01T10:00:00.000Z"},
        {"id":"D1","name":"Plan","mimeType":"application/vnd.google-apps.document","modifiedTime":"2026-12-02T11:30:15Z","explicitlyTrashed":true},
        {"id":"P1","name":"scan.pdf","mimeType":"application/pdf","webContentLink":"https://content.example.com/uc?id=P1","quotaBytesUsed":"123456789012"},
        {"id":"N1","name":"n","quotaBytesUsed":42}
    ]})");
    // ASSERT rather than EXPECT: the list is dereferenced below, which needs a value.
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->nextPageToken, std::optional<std::string>("p2"));
    ASSERT_EQ(list->files.size(), 4u);
    const auto& folder = list->files[0];
    EXPECT_EQ(folder.identifier, "F1");
    EXPECT_EQ(folder.name, "Reports");
    EXPECT_EQ(folder.kind, std::optional<std::string>("drive#file"));
    EXPECT_EQ(folder.mimeType, std::optional<std::string>("application/vnd.google-apps.folder"));
    // The entry writes the time with ".000", the expectation without it; both must name the same
    // moment.
    EXPECT_EQ(folder.modifiedTime, platform::DateFormatting::parseISO8601("2026-12-01T10:00:00Z"));
    // Members the entry lacks must stay empty optionals, not become empty strings or zero.
    EXPECT_FALSE(folder.webContentLink);
    EXPECT_FALSE(folder.explicitlyTrashed);
    EXPECT_FALSE(folder.quotaBytesUsed);
    EXPECT_TRUE(list->files[1].explicitlyTrashed);
    EXPECT_EQ(list->files[1].modifiedTime, platform::DateFormatting::parseISO8601("2026-12-02T11:30:15Z"));
    EXPECT_EQ(list->files[2].webContentLink, std::optional<std::string>("https://content.example.com/uc?id=P1"));
    // This size was sent as text and needs more than 32 bits, so a narrower type on the way would
    // show here.
    EXPECT_EQ(list->files[2].quotaBytesUsed, std::optional<std::int64_t>(123456789012));
    // The same member sent as a plain JSON number.
    EXPECT_EQ(list->files[3].quotaBytesUsed, std::optional<std::int64_t>(42));

    // An empty array is a good answer with no files, and a missing token means no further page.
    auto last = decodeDriveFileListJSON(R"({"files":[]})");
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->files.empty());
    EXPECT_FALSE(last->nextPageToken);
    auto single = decodeDriveFileJSON(R"({"id":"x","name":"a.txt","modifiedTime":"2026-12-03T00:00:00Z"})");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->name, "a.txt");
}

// Each case carries a defect that must refuse the whole list. Only the refusal is checked, not
// which error comes back, since some cases fail in the JSON parser and others in the record
// decoder.
TEST(DriveFile, RefusesDamagedAnswers)
{
    // 5000 opening brackets and no closing one: the parser must return an error instead of
    // recursing until the stack runs out.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += '[';
    struct Case {
        const char* what;
        // A std::string, since one case is built at run time by the loop above.
        std::string text;
    };
    const Case cases[] = {
        { "no JSON", "<html>error</html>" },
        { "cut short", R"({"files":[{"id":"a","name":"b")" },
        { "a fragment", R"("files")" },
        { "an array at the top", R"([{"id":"a"}])" },
        { "files not an array", R"({"files":{"id":"a"}})" },
        { "an entry not an object", R"({"files":["a"]})" },
        { "no id", R"({"files":[{"name":"a"}]})" },
        { "an empty id", R"({"files":[{"id":"","name":"a"}]})" },
        { "an id of the wrong type", R"({"files":[{"id":12,"name":"a"}]})" },
        { "a name of the wrong type", R"({"files":[{"id":"a","name":["a"]}]})" },
        { "a NUL in a name", R"({"files":[{"id":"a","name":"a\u0000.pdf"}]})" },
        { "a link of the wrong type", R"({"files":[{"id":"a","webContentLink":true}]})" },
        { "a time that is no date", R"({"files":[{"id":"a","modifiedTime":"yesterday"}]})" },
        { "trashed not a boolean", R"({"files":[{"id":"a","explicitlyTrashed":"yes"}]})" },
        { "a size past 64 bits", R"({"files":[{"id":"a","quotaBytesUsed":"99999999999999999999999"}]})" },
        { "a huge size as a number", R"({"files":[{"id":"a","quotaBytesUsed":1e300}]})" },
        { "a negative size", R"({"files":[{"id":"a","quotaBytesUsed":"-5"}]})" },
        { "a size with text after it", R"({"files":[{"id":"a","quotaBytesUsed":"12kB"}]})" },
        { "a page token of the wrong type", R"({"files":[],"nextPageToken":7})" },
        { "nesting past the bound", deep },
        { "bytes that are no UTF-8", std::string("{\"files\":[{\"id\":\"a\",\"name\":\"\xff\xfe\"}]}") },
    };
    for (const auto& c : cases) {
        auto list = decodeDriveFileListJSON(c.text);
        // EXPECT lets the loop go on, so one run names every case that was wrongly accepted.
        EXPECT_FALSE(list) << c.what;
    }
}

} // namespace drive_file_test
