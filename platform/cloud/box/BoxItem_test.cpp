// Box's answers read into records, and what is refused: text that is no
// JSON, other shapes, wrong types, ids that could leave a request path,
// names that could not be file names, sizes no file has; the error bodies
// of refused requests.

#include <gtest/gtest.h>

#include <string>

#include "platform/cloud/box/BoxErrors.h"
#include "platform/cloud/box/BoxItem.h"
#include "platform/cloud/CloudError.h"
#include "platform/net/URLError.h"
#include "platform/foundation/DateFormatting.h"

namespace box_item_test {

namespace box = platform::box;

TEST(BoxItem, ReadsFilesAndFolders)
{
    auto page = box::decodeItemPage(R"({"total_count":2,"offset":0,"limit":1000,"entries":[
        {"type":"folder","id":"11","name":"Docs","modified_at":"2026-03-04T05:06:07-08:00"},
        {"type":"file","id":"12","name":"a.pdf","modified_at":"2026-03-04T13:06:08Z","size":4096}]})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->totalCount, 2);
    ASSERT_EQ(page->entries.size(), 2u);
    const auto& folder = page->entries[0];
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ(folder.id, "11");
    // The name is optional, so this comparison also fails when no name was read.
    EXPECT_EQ(folder.name, "Docs");
    // The offset is taken into account: 05:06:07-08:00 is 13:06:07 UTC.
    EXPECT_EQ(folder.modifiedAt, platform::DateFormatting::parseISO8601("2026-03-04T13:06:07Z"));
    const auto& file = page->entries[1];
    EXPECT_FALSE(file.isFolder());
    EXPECT_EQ(file.size, 4096);
    EXPECT_EQ(file.name, "a.pdf");
}

// Puts each entry alone into a page of its own, so a refused entry must show as a good page with
// no items and never as a failed answer.
TEST(BoxItem, LeavesOutEntriesThatCannotBeRead)
{
    struct Case {
        const char* entry;
        bool kept;
    };
    const Case cases[] = {
        { R"({"type":"file","id":"1","name":"ok.pdf","size":1})", true },
        { R"({"type":"file","id":"1","size":1})", true }, // no name: kept without one
        { R"({"type":"file","id":"1","name":"","size":1})", true }, // empty name: as none
        { R"({"type":"web_link","id":"1","name":"x"})", false },
        { R"({"id":"1","name":"x"})", false },
        { R"({"type":"file","id":1,"name":"x","size":1})", false },
        { R"({"type":"file","id":"","name":"x","size":1})", false },
        { R"({"type":"file","id":"../1","name":"x","size":1})", false },
        { R"({"type":"file","id":"1/2","name":"x","size":1})", false },
        { R"({"type":"file","id":"1?a=b","name":"x","size":1})", false },
        { R"({"type":"file","id":"1","name":"a/b","size":1})", false },
        { R"({"type":"file","id":"1","name":"..","size":1})", false },
        { R"({"type":"file","id":"1","name":".","size":1})", false },
        { R"({"type":"file","id":"1","name":"a\u0000b","size":1})", false },
        { R"({"type":"file","id":"1","name":7,"size":1})", false },
        { R"({"type":"file","id":"1","name":"x","size":-1})", false },
        { R"({"type":"file","id":"1","name":"x","size":1e300})", false },
        { R"({"type":"file","id":"1","name":"x","size":9007199254740993})", false },
        { R"({"type":"file","id":"1","name":"x","size":2.5})", false },
        { R"({"type":"file","id":"1","name":"x","size":"12"})", false },
        { R"({"type":"file","id":"1","name":"x","size":1024.0})", true },
        { R"({"type":"folder","id":"1","name":"x","size":"ignored"})", true },
        { R"({"type":"file","id":"1","name":"x","size":1,"modified_at":"yesterday"})", true }, // no date
        { R"([1,2])", false },
        { R"("file")", false },
    };
    for (const auto& c : cases) {
        std::string body = R"({"total_count":1,"entries":[)";
        body += c.entry;
        body += "]}";
        auto page = box::decodeItemPage(body);
        // ASSERT leaves the test at the first failing case, which also keeps the next line from
        // reading a page that is not there.
        ASSERT_TRUE(page) << c.entry;
        EXPECT_EQ(page->entries.size(), c.kept ? 1u : 0u) << c.entry;
    }
}

// Here the answer as a whole is wrong, so the decoder has to fail instead of returning an empty
// page.
TEST(BoxItem, RefusesAnswersOfAnotherShape)
{
    // Two thousand arrays are opened and none closed: the parser has to answer with a refusal and
    // not exhaust the stack on the nesting.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += '[';
    // The bodies stop at different stages. Empty, broken or non-UTF-8 text fails in the parser,
    // "[]" and a bare string parse but are no object, and the rest lack a list of entries or give
    // a total that is no count. The bad bytes sit under "x", a key the decoder never reads, so
    // their refusal has to come from the parser.
    const std::string bodies[] = {
        "",
        "not json",
        "[]",
        "\"entries\"",
        "{}",
        R"({"entries":{}})",
        R"({"entries":[],"total_count":-1})",
        R"({"entries":[],"total_count":"2"})",
        R"({"entries":[],"total_count":1e400})",
        R"({"entries":[)",
        std::string("{\"entries\":[],\"x\":\"\xff\xfe\"}"),
        deep,
    };
    for (const auto& body : bodies) {
        auto page = box::decodeItemPage(body);
        ASSERT_FALSE(page) << body.substr(0, 40);
        EXPECT_EQ(page.error().domain(), box::kErrorDomain);
        EXPECT_EQ(page.error().code(), box::kErrorBadAnswer);
    }
}

TEST(BoxItem, ReadsOneItemUploadsAndUsers)
{
    auto file = box::decodeItem(R"({"type":"file","id":"77","name":"b.pdf","size":3,"modified_at":"2026-01-02T03:04:05Z"})");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->id, "77");
    EXPECT_FALSE(box::decodeItem(R"({"type":"user","id":"1"})"));
    EXPECT_FALSE(box::decodeItem("[]"));

    auto uploaded = box::decodeUploadedFile(R"({"total_count":1,"entries":[{"type":"file","id":"5","name":"a(1).pdf","size":9}]})");
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->name, "a(1).pdf");
    // An empty collection is a valid page, yet as an upload's answer it names no file and has to
    // fail.
    EXPECT_FALSE(box::decodeUploadedFile(R"({"total_count":0,"entries":[]})"));

    auto user = box::decodeUser(R"({"type":"user","id":"3","name":"Ann Example","login":"ann@example.com"})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "Ann Example");
    EXPECT_EQ(user->login, "ann@example.com");
    // The first answer lacks a name; the second has one but is no user. Either is enough to refuse
    // it.
    EXPECT_FALSE(box::decodeUser(R"({"type":"user","id":"3"})"));
    EXPECT_FALSE(box::decodeUser(R"({"type":"folder","id":"3","name":"x"})"));
}

// Runs raw bodies through httpStatusError and errorFromCloudError, so the reading of the body is
// tested along with the mapping of the status.
TEST(BoxErrors, RefusedRequestsCarryTheStatusAndBoxsWords)
{
    struct Case {
        int status;
        const char* body;
        std::int64_t code;
        const char* boxCode;
        const char* description;
    };
    // A null stands for an entry that must be absent. The 404 has a code but no message, so only
    // the code is carried. The 503 body is good JSON with both, but its type is not "error", so
    // neither is taken; HTML and empty bodies give the bare status.
    const Case cases[] = {
        { 409, R"({"type":"error","status":409,"code":"item_name_in_use","message":"Item with the same name already exists"})", 409,
            "item_name_in_use", "Item with the same name already exists" },
        { 401, R"({"type":"error","status":401,"code":"unauthorized","message":"Unauthorized"})", box::kErrorAccessTokenExpired,
            "unauthorized", "Unauthorized" },
        { 404, R"({"type":"error","status":404,"code":"not_found"})", 404, "not_found", nullptr },
        { 500, "<html>oops</html>", 500, nullptr, nullptr },
        { 503, R"({"type":"user","code":"x","message":"not an error object"})", 503, nullptr, nullptr },
        { 400, "", 400, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        auto error = box::errorFromCloudError(platform::cloud::httpStatusError("Box", c.status, c.body));
        EXPECT_EQ(error.domain(), box::kErrorDomain);
        EXPECT_EQ(error.code(), c.code) << c.status;
        // A missing entry gives a null pointer; both sides turn that into an empty string, so
        // absent matches absent in one comparison.
        const auto* boxCode = error.userInfo()[box::kBoxCodeKey].asString();
        EXPECT_EQ(boxCode ? *boxCode : std::string(), c.boxCode ? c.boxCode : "") << c.status;
        const auto* description = error.userInfo()[platform::Error::kLocalizedDescriptionKey].asString();
        EXPECT_EQ(description ? *description : std::string(), c.description ? c.description : "") << c.status;
    }
}

// These errors carry no HTTP answer and are mapped by domain and code alone.
TEST(BoxErrors, OtherFailuresInTheClientsTerms)
{
    namespace cloud = platform::cloud;
    struct Case {
        platform::Error error;
        const char* domain;
        std::int64_t code;
    };
    // Two cloud codes fold into kErrorBadAnswer. A file that cannot be written has no Box
    // counterpart and leaves through the default branch, and the connection's errors return at the
    // domain test, so -999 still reads as a cancellation.
    const Case cases[] = {
        { cloud::cloudError(cloud::kCloudServiceErrorBadAnswer, "x"), box::kErrorDomain, box::kErrorBadAnswer },
        { cloud::cloudError(cloud::kCloudServiceErrorAnswerTooLarge, "x"), box::kErrorDomain, box::kErrorBadAnswer },
        { cloud::cloudError(cloud::kCloudServiceErrorNotSignedIn, "x"), box::kErrorDomain, box::kErrorNotSignedIn },
        { cloud::cloudError(cloud::kCloudServiceErrorCannotWriteFile, "x"), cloud::kCloudServiceErrorDomain, cloud::kCloudServiceErrorCannotWriteFile },
        { platform::Error(platform::kURLErrorDomain, platform::kURLErrorCancelled), platform::kURLErrorDomain, -999 },
        { platform::Error(platform::kURLErrorDomain, -1009), platform::kURLErrorDomain, -1009 },
    };
    for (const auto& c : cases) {
        auto mapped = box::errorFromCloudError(c.error);
        EXPECT_EQ(mapped.domain(), c.domain) << c.error;
        EXPECT_EQ(mapped.code(), c.code) << c.error;
    }
}

} // namespace box_item_test
