// The JSON layer: the fetching task against the simulator (body, status,
// answers that must or need not be JSON, log lines), schema validation,
// path queries, the URL fixer, Base64, and filtering and mapping lists and
// sets.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMJSON.h"
#include "onboarding/framework/ULMJSONFetchingTask.h"
#include "onboarding/framework/ULMLog.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_json_test {

using platform::Value;
using platform::testing::spinUntil;

// Keeps the log lines in order of arrival, so tests can check the first and the last one.
struct LogLines : QRBTaskLogDestination {
    void logMessage(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};

// Gives each test its own running simulator and its own log, and joins both to process-wide state:
// the session's extra certificates and the shared log destination. The helpers expect an order:
// queue an answer, run a task, then read the requests and lines.
class ULMJSONFetching : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator must be up first, since the next line asks its server for the certificate.
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
        ULMExternalLogDestination::logDestination().registerLogDestination(log);
    }
    void TearDown() override
    {
        // The log destination outlives the fixture. Left registered, this log would go on
        // collecting the lines of later tests.
        ULMExternalLogDestination::logDestination().unregisterLogDestination(log);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    }

    // Makes the asynchronous task read like a plain call: the completion block stores the result
    // and sets the flag, and the run loop is spun until the flag is seen.
    ULMResultPtr run(std::shared_ptr<ULMJSONFetchingTask> task)
    {
        ULMResultPtr result;
        bool done = false;
        task->startWithCompletionBlock([&](const ULMResultPtr& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return result;
    }
    // Dereferences the parse result unchecked, so the path must form a valid URL together with the
    // simulator's origin.
    platform::URL url(const std::string& path) { return *platform::URL::parse(simulator.origin() + path); }
    // Queues one answer for "/json"; call it before the run that is to receive it.
    void answer(int status, std::string body) { simulator.server().queueAnswers("/json", { { .status = status, .body = std::move(body), .contentType = "application/json" } }); }

    testsupport::OnboardingSimulator simulator;
    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
};

// Follows a successful exchange from end to end: the decoded value, the bytes the server received,
// and the log lines at the start and end.
TEST_F(ULMJSONFetching, PostsPrettyPrintedJSONAndDecodesTheAnswer)
{
    answer(200, "{\"id\": \"abc\"}");
    Value object = Value::dictionary({ { "a", 1 }, { "b", Value::array({ "x" }) } });
    auto result = run(std::make_shared<ULMJSONFetchingTask>("POST", url("/json"), object, std::nullopt));
    ASSERT_TRUE(result && !result->error());
    EXPECT_EQ(result->value(), Value::dictionary({ { "id", "abc" } }));
    auto sent = simulator.requests("POST", "/json");
    ASSERT_EQ(sent.size(), 1u);
    // Two leading spaces, a space after the colon and a line break after the comma show the
    // pretty-printed form; compact output would not contain this text. The comma is there because
    // "b" follows "a".
    EXPECT_NE(sent[0].body.find("\n  \"a\": 1,\n"), std::string::npos) << sent[0].body;
    ASSERT_GE(log->lines.size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // printed object after the prefix is left unchecked.
    EXPECT_EQ(log->lines[0].rfind("ULM - Requesting: " + simulator.origin() + "/json method:POST data:\n", 0), 0u) << log->lines[0];
    EXPECT_EQ(log->lines.back().rfind("ULM - Response:\n", 0), 0u);
}

// Runs a table of answers through the task to pin down which of status, body and expectation
// decides the outcome.
TEST_F(ULMJSONFetching, JudgesStatusAndBody)
{
    struct Case {
        int status;
        std::string body;
        bool expectAnswer;
        std::optional<int> errorCode; // none: success
        // True where the error must wrap the parser's own error, which tells an undecodable body
        // from a refused status, as both carry code 3.
        bool parserErrorUnderneath;
        std::string lastLine;
    };
    // The same empty 204 appears twice: it cannot be parsed, so the expectation alone decides
    // between success and error 3. A bare string and 12 fail because only an object or array
    // counts as an answer. The 500 and 404 rows carry valid JSON, which shows that the status wins
    // over the body, and 302 lies below the limit of 400, so its "[1]" is accepted.
    const Case cases[] = {
        { 204, "", false, std::nullopt, false, "ULM - Request is completed" },
        { 204, "", true, 3, true, "ULM - Response is nil but required" },
        { 200, "\"bare string\"", true, 3, true, "ULM - Response is nil but required" },
        { 200, "12", true, 3, true, "ULM - Response is nil but required" },
        { 200, "<html/>", true, 3, true, "ULM - Response is nil but required" },
        { 500, "{\"a\": 1}", true, 3, false, "ULM - Incorrect response status code: 500" },
        { 404, "{}", false, 3, false, "ULM - Incorrect response status code: 404" },
        { 302, "[1]", true, std::nullopt, false, "ULM - Response:\n" },
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the checks below read the first and last line of this run
        // alone.
        log->lines.clear();
        answer(c.status, c.body);
        // A null Value means no request body, which is why the first line expected below has no
        // "data:" part.
        auto result = run(std::make_shared<ULMJSONFetchingTask>("GET", url("/json"), Value(), std::nullopt, c.expectAnswer));
        ASSERT_TRUE(result) << c.status;
        if (!c.errorCode) {
            EXPECT_FALSE(result->error()) << c.status << " " << c.body;
        } else {
            ASSERT_TRUE(result->error()) << c.status << " " << c.body;
            EXPECT_EQ(result->error()->code(), *c.errorCode);
            EXPECT_EQ(result->error()->underlyingError() != nullptr, c.parserErrorUnderneath) << c.status << " " << c.body;
        }
        ASSERT_FALSE(log->lines.empty());
        // Compared as a prefix, because a successful run's last line goes on with the decoded
        // answer.
        EXPECT_EQ(log->lines.back().rfind(c.lastLine, 0), 0u) << log->lines.back();
        EXPECT_EQ(log->lines.front(), "ULM - Requesting: " + simulator.origin() + "/json method:GET");
    }
}

// Raw bytes have no JSON form, so serialising fails and the task ends with the serialiser's error
// underneath. The request count of 0 proves that the failure came before any transfer.
TEST_F(ULMJSONFetching, UnserialisableObjectFailsBeforeSending)
{
    auto result = run(std::make_shared<ULMJSONFetchingTask>("POST", url("/json"), Value::dictionary({ { "d", Value(platform::Data { 1 }) } }), std::nullopt));
    ASSERT_TRUE(result && result->error());
    EXPECT_EQ(result->error()->code(), ULMErrorBadResponse);
    EXPECT_TRUE(result->error()->underlyingError());
    EXPECT_EQ(simulator.server().requestCount("/json"), 0u);
}

// Checks the schema rules on parsed text: a named key must be present with the right type, further
// keys do no harm, and arrays are judged element by element.
TEST(ULMJSONValidation, Schemas)
{
    auto needsString = ULMJSONSchema::dictionary({ { "a", ULMJSONSchema::string() } });
    auto strings = ULMJSONSchema::arrayOf(ULMJSONSchema::string());
    auto anyObject = ULMJSONSchema::dictionary({});
    struct Case {
        const char* json;
        const ULMJSONSchema* schema;
        bool valid;
    };
    // An empty array fits the string array since no element contradicts it, while one number among
    // strings spoils it. A null member fails just as a missing one does. The empty dictionary
    // schema takes any object but still refuses an array.
    const Case cases[] = {
        { R"({"a": 1})", &needsString, false },
        { R"({"a": "x", "b": 2})", &needsString, true },
        { R"({})", &needsString, false },
        { R"({"a": null})", &needsString, false },
        { R"([])", &strings, true },
        { R"(["x", 1])", &strings, false },
        { R"(["x", "y"])", &strings, true },
        { R"({"z": [1]})", &anyObject, true },
        { R"([1])", &anyObject, false },
    };
    for (const Case& c : cases) {
        auto value = platform::JSON::parse(c.json);
        ASSERT_TRUE(value) << c.json;
        EXPECT_EQ(ULMJSONValidation::validateObject(*value, *c.schema), c.valid) << c.json;
    }
    // These values are built directly because the parser takes only objects and arrays at the top
    // level, so a bare true or null could not come from text.
    EXPECT_TRUE(ULMJSONValidation::validateObject(Value(true), ULMJSONSchema::number()));
    EXPECT_FALSE(ULMJSONValidation::validateObject(Value(), ULMJSONSchema::string()));
    EXPECT_FALSE(ULMJSONValidation::validateObject(Value(), ULMJSONSchema::number()));
}

// A text step looks up a dictionary key and a number step an array index; a step that does not fit
// its container gives none.
TEST(ULMJSONQuery, Paths)
{
    Value object = *platform::JSON::parse(R"({"a": ["s"], "n": 3, "t": true})");
    EXPECT_EQ(JSONQuery::stringForPath(object, { "a", 0LL }), std::optional<std::string>("s"));
    // The array "a" has one element, so index 1 is just past the end; -1 gives none too and does
    // not count from the back.
    EXPECT_FALSE(JSONQuery::stringForPath(object, { "a", 1LL }));
    EXPECT_FALSE(JSONQuery::stringForPath(object, { "a", -1LL }));
    // A number step on a dictionary finds nothing, even though the dictionary has members.
    EXPECT_FALSE(JSONQuery::stringForPath(object, { 0LL }));
    EXPECT_FALSE(JSONQuery::stringForPath(object, { "missing" }));
    // The value exists but is the number 3, and it is not converted to text.
    EXPECT_FALSE(JSONQuery::stringForPath(object, { "n" }));
    EXPECT_TRUE(JSONQuery::numberForPath(object, { "t" }));
    // With no steps to take, the path ends at the object itself, so only its type is checked.
    EXPECT_EQ(JSONQuery::objectForPath(object, {}), std::optional<Value>(object));
    EXPECT_EQ(JSONQuery::arrayForPath(object, { "a" }), std::optional<Value>(Value::array({ "s" })));
}

// Checks when the default scheme applies, that a written scheme wins over it, and which texts give
// no URL.
TEST(ULMURLFixer, SchemesAndHosts)
{
    struct Case {
        const char* text;
        const char* defaultScheme;
        const char* fixed; // nullptr: no URL
    };
    const Case cases[] = {
        { "https://svc.example.com/i/1/", "https", "https://svc.example.com/i/1/" },
        { "http://svc.example.com/i/", "https", "http://svc.example.com/i/" },
        // Without a scheme, the caller's (the service root's) scheme.
        { "svc.example.com/i/1/", "https", "https://svc.example.com/i/1/" },
        { "svc.example.com/i/1/", "http", "http://svc.example.com/i/1/" },
        // A scheme in capitals is still a scheme.
        { "HTTPS://svc.example.com/i/", "http", "https://svc.example.com/i/" },
        { "Http://svc.example.com/", "https", "http://svc.example.com/" },
        { "ftp://svc.example.com/", "https", nullptr },
        { "", "https", nullptr },
        { "not a url at all", "https", nullptr },
        { "https://", "https", nullptr },
    };
    for (const Case& c : cases) {
        auto url = ULMURLFixer::URLFromString(c.text, c.defaultScheme);
        if (!c.fixed) {
            EXPECT_FALSE(url) << c.text << " gave " << (url ? url->absoluteString() : "");
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.fixed);
    }
}

TEST(ULMEncodings, Base64AndMapping)
{
    // RFC 4648's examples.
    EXPECT_EQ(ULMEncodings::base64EncodedStringWithData(platform::Data { 'f', 'o', 'o', 'b' }), "Zm9vYg==");
    // One byte, 0x3A, gives the six-bit groups 14 and 32, written "O" and "g", and two padding
    // signs fill the group of four.
    EXPECT_EQ(ULMEncodings::base64EncodedStringWithData(platform::Data { ':' }), "Og==");
    // 100 bytes become 136 characters, longer than the 76 at which MIME encoders break lines, so
    // an inserted break would show here.
    EXPECT_EQ(ULMEncodings::base64EncodedStringWithData(platform::Data(100, 'x')).find('\n'), std::string::npos);

    std::vector<int> three { 1, 2, 3 };
    // The template arguments are spelled out because a lambda is not itself a std::function, so
    // the compiler could not deduce them from it.
    auto mapped = ULMMappedArray<int, int>(three, [](const int& n, std::size_t) -> std::optional<int> {
        if (n == 2)
            return std::nullopt;
        return n * 10;
    });
    // The element without a result keeps its place: 1, 2, 3 become 10, none, 30.
    ASSERT_EQ(mapped.size(), 3u);
    EXPECT_EQ(mapped[0], 10);
    EXPECT_FALSE(mapped[1]);
    // A null block gives an empty list, not three empty entries.
    auto none = ULMMappedArray<int, int>(three, nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ULMFilteredArray<int>(three, [](const int& n) { return n != 2; }), (std::vector<int> { 1, 3 }));
}

// Runs the set versions of filtering and mapping over the same four numbers, with a null block in
// each table.
TEST(ULMFunctionalExtensions, Sets)
{
    const std::set<int> numbers { 1, 2, 3, 4 };
    const std::function<bool(const int&)> even = [](const int& n) { return n % 2 == 0; };
    const std::function<bool(const int&)> none = [](const int&) { return false; };
    struct FilterCase {
        const char* name;
        std::function<bool(const int&)> block;
        std::set<int> kept;
    };
    const FilterCase filters[] = {
        { "even", even, { 2, 4 } },
        { "nothing kept", none, {} },
        { "no block", nullptr, {} },
    };
    for (const FilterCase& c : filters)
        EXPECT_EQ(ULMFilteredSet<int>(numbers, c.block), c.kept) << c.name;
    // With an empty input the block is never called.
    EXPECT_TRUE(ULMFilteredSet<int>({}, even).empty());

    using Mapped = std::set<std::optional<int>>;
    struct MapCase {
        const char* name;
        std::function<std::optional<int>(const int&)> block;
        Mapped mapped;
    };
    // For "parity" the numbers 1, 2, 3, 4 map to 1, 0, 1, 0, which leaves the two members 0 and 1.
    const MapCase maps[] = {
        { "times ten", [](const int& n) -> std::optional<int> { return n * 10; }, { 10, 20, 30, 40 } },
        // A missing result is the null marker.
        { "nothing for 2", [](const int& n) { return n == 2 ? std::nullopt : std::optional<int>(n); }, { std::nullopt, 1, 3, 4 } },
        // Equal results, missing ones included, are one member of the set.
        { "parity", [](const int& n) -> std::optional<int> { return n % 2; }, { 0, 1 } },
        { "nothing at all", [](const int&) -> std::optional<int> { return std::nullopt; }, { std::nullopt } },
        { "no block", nullptr, {} },
    };
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    for (const MapCase& c : maps)
        EXPECT_EQ((ULMMappedSet<int, int>(numbers, c.block)), c.mapped) << c.name;
}

} // namespace ulm_json_test
