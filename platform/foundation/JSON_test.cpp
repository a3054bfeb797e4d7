// JSON text to and from Value: the kinds of RFC 8259, what is refused, and
// how deep and how large a document may be.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/JSON.h"

namespace json_test {

using platform::Value;
namespace JSON = platform::JSON;

TEST(JSON, ReadsEveryKind)
{
    // The spelling of a number decides its kind: -12 is read as an integer, but 1e2 as a real
    // although 100 is whole.
    auto parsed = JSON::parse(R"({"s":"t\u00e9","i":-12,"r":30.6,"e":1e2,"t":true,"f":false,"n":null,"a":[1,"x"],"o":{}})");
    ASSERT_TRUE(parsed);
    const Value& v = *parsed;
    EXPECT_EQ(*v["s"].asString(), "t\xC3\xA9");
    EXPECT_TRUE(v["i"].isInteger());
    EXPECT_EQ(v["i"].integerValue(), -12);
    EXPECT_TRUE(v["r"].isReal());
    EXPECT_DOUBLE_EQ(v["r"].realValue(), 30.6);
    EXPECT_TRUE(v["e"].isReal());
    EXPECT_TRUE(v["t"].isBoolean());
    EXPECT_TRUE(v["t"].boolValue());
    EXPECT_TRUE(v["f"].isBoolean());
    // A null member has to stay in the dictionary as a key with a null value, not be dropped.
    EXPECT_TRUE(v.contains("n"));
    EXPECT_TRUE(v["n"].isNull());
    EXPECT_EQ(v["a"], Value::array({ 1, "x" }));
    EXPECT_EQ(v["o"], Value::dictionary());
}

TEST(JSON, RefusesWhatIsNotADocument)
{
    struct Case {
        const char* text;
        bool allowFragments;
        bool accepted;
    };
    // The texts "text" and 12 appear with both settings, so the flag alone changes their outcome.
    // Most other rows break a single rule, and the last shows that spaces around an array are
    // allowed.
    const Case cases[] = {
        { "\"text\"", false, false },
        { "12", false, false },
        { "null", false, false },
        { "\"text\"", true, true },
        { "12", true, true },
        { "", false, false },
        { "{", false, false },
        { "{\"a\":1} x", false, false },
        { "{\"a\":1,}", false, false },
        { "[1 2]", false, false },
        { "{'a':1}", false, false },
        { "{\"a\":\"\xC3\x28\"}", false, false }, // not UTF-8
        { "  [ ]  ", false, true },
    };
    for (const Case& c : cases) {
        auto parsed = JSON::parse(c.text, { .allowFragments = c.allowFragments });
        EXPECT_EQ(bool(parsed), c.accepted) << c.text;
        if (!parsed) {
            // Domain and code are the same whichever rule the text breaks.
            EXPECT_EQ(parsed.error().domain(), JSON::kErrorDomain);
            EXPECT_EQ(parsed.error().code(), JSON::kPropertyListReadCorruptError);
        }
    }
}

TEST(JSON, RepeatedKeyKeepsTheLast)
{
    // The two values differ in kind as well, so the second must replace the first entirely.
    auto parsed = JSON::parse(R"({"a":1,"a":"two"})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["a"], Value("two"));
}

TEST(JSON, NestingIsBounded)
{
    // Builds balanced arrays, so nested(2) is [[]] and only the depth can be at fault.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JSON::parse(nested(JSON::kMaximumDepth)));
    EXPECT_FALSE(JSON::parse(nested(JSON::kMaximumDepth + 1)));
    EXPECT_FALSE(JSON::parse(nested(10000)));
    // Without closing brackets the text is wrong in two ways; what matters is that the parser
    // returns an error instead of exhausting the stack.
    EXPECT_FALSE(JSON::parse(std::string(10000, '[')));
}

TEST(JSON, ReadsALargeDocument)
{
    std::string text = "[";
    for (int i = 0; i < 2000; ++i)
        text += (i ? ",\"" : "\"") + std::string(5000, 'x') + "\"";
    text += "]";
    // Each string takes 5002 characters with its quotes, so with 1999 commas and two brackets the
    // text has 10006001, above the 9437184 asked for here. The check keeps the test from passing
    // on a text that has become small.
    ASSERT_GT(text.size(), 9u << 20);
    auto parsed = JSON::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->count(), 2000u);
}

TEST(JSON, WritesAndReadsBack)
{
    Value value = Value::dictionary({ { "completionCode", -4 }, { "value", Value::dictionary({ { "x", 1.5 }, { "y", Value::array({ true, Value(), "z" }) } }) } });
    auto compact = JSON::serialize(value);
    ASSERT_TRUE(compact);
    // The exact text fixes the key order and the absence of spaces.
    EXPECT_EQ(*compact, R"({"completionCode":-4,"value":{"x":1.5,"y":[true,null,"z"]}})");
    auto pretty = JSON::serialize(value, { .prettyPrinted = true });
    ASSERT_TRUE(pretty);
    // Pretty output indents by two spaces, puts one space after the colon and leaves the comma at
    // the end of the line.
    EXPECT_NE(pretty->find("\n  \"completionCode\": -4,\n"), std::string::npos) << *pretty;
    auto back = JSON::parse(*pretty);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

TEST(JSON, RefusesToWriteWhatJSONCannotHold)
{
    // Each value sits in an array so that it is refused for what it is and not as a fragment. In
    // the last one, C3 opens a two-byte UTF-8 sequence and 28 can't continue it.
    const Value values[] = {
        Value::array({ Value(platform::Data()) }),
        Value::array({ Value(platform::Date(0)) }),
        Value::array({ Value(std::numeric_limits<double>::infinity()) }),
        Value::array({ Value(std::string("\xC3\x28")) }),
    };
    for (const Value& value : values) {
        auto written = JSON::serialize(value);
        EXPECT_FALSE(written) << value;
        if (!written)
            EXPECT_EQ(written.error().code(), JSON::kPropertyListWriteInvalidError);
    }
}

} // namespace json_test
