/*
 * Checks that JSON read into a value and written out again gives an equal value, and that
 * fragments, malformed text, invalid UTF-8 and deep nesting are refused with one and the same
 * error code. Both tests pass their text through a small helper, because the reader takes bytes.
 */
#include "platform/foundation/JSONSerialization.h"

#include <gtest/gtest.h>

namespace json_serialization_test {

platform::Data bytes(std::string_view text)
{
    return platform::dataFromString(text);
}

TEST(JSONSerialization, ReadsObjectsAndArrays)
{
    auto value = platform::JSONSerialization::JSONObjectWithData(
        bytes(R"({"accessToken":"a.b","refreshToken":"r","expires":3600,"ratio":0.5,"ok":true,"none":null,"list":[1,"x"]})"));
    ASSERT_TRUE(value.ok());
    EXPECT_EQ((*value)["accessToken"].stringValue(), "a.b");
    EXPECT_EQ((*value)["expires"], platform::Value(3600));
    EXPECT_EQ((*value)["ratio"], platform::Value(0.5));
    EXPECT_EQ((*value)["ok"], platform::Value(true));
    EXPECT_TRUE((*value)["none"].isNull());
    EXPECT_EQ((*value)["list"].at(1).stringValue(), "x");

    // The comparison is between values and not texts, so spacing and key order in the written
    // bytes make no difference here.
    auto written = platform::JSONSerialization::dataWithJSONObject(*value);
    ASSERT_TRUE(written);
    auto again = platform::JSONSerialization::JSONObjectWithData(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *value);
}

TEST(JSONSerialization, RefusesFragmentsAndBrokenText)
{
    // 300 levels are over the limit of 256, and the brackets balance, so depth is the only reason
    // to refuse this text.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    for (const std::string& text : std::initializer_list<std::string> {
             "\"token\"", "42", "true", "null", "", "{", "{\"a\":}", "{'a':1}", "[1,]", "\xff\xfe{}", "{\"a\":\"\xc3\"}", deep }) {
        auto value = platform::JSONSerialization::JSONObjectWithData(bytes(text));
        ASSERT_FALSE(value.ok()) << text;
        EXPECT_TRUE(value.error().is(platform::kJSONErrorDomain, platform::kJSONReadCorruptError));
    }
    EXPECT_FALSE(platform::JSONSerialization::dataWithJSONObject(platform::Value("fragment")));
    // The top is a dictionary, so it is the date inside it that causes the refusal.
    EXPECT_FALSE(platform::JSONSerialization::dataWithJSONObject(
        platform::Value::dictionary({ { "when", platform::Value(platform::Date(0)) } })));
}

} // namespace json_serialization_test
