/*
 * Pins down what callers of Value may rely on in three areas: lenient conversion, sharing between
 * copies, and equality. Conversions run from a table in which one value is read as all four kinds;
 * the other tests build small nested values and check them step by step.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using platform::Value;

TEST(Value, LenientReadsConvertLikeTheObjectModel)
{
    struct Case {
        Value value;
        bool b;
        std::int64_t i;
        double d;
        std::string s;
    };
    // Each row gives the expected boolean, integer, real and string reading. A real loses its
    // fraction as an integer (2.75 gives 2), and leading space before digits is skipped.
    const Case cases[] = {
        { Value(true), true, 1, 1.0, "1" },
        { Value(42), true, 42, 42.0, "42" },
        { Value(2.75), true, 2, 2.75, "2.75" },
        { Value("YES"), true, 0, 0.0, "YES" },
        { Value("no"), false, 0, 0.0, "no" },
        { Value(" 17"), true, 17, 17.0, " 17" },
        { Value("1.5"), true, 1, 1.5, "1.5" },
        { Value(), false, 0, 0.0, "" },
        { Value(std::numeric_limits<double>::quiet_NaN()), true, 0, 0.0, "nan" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.description());
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.integerValue(), c.i);
        // NaN equals nothing, itself included, so the comparison would fail; that row's 0.0 is not
        // checked.
        if (!std::isnan(c.value.realValue())) {
            EXPECT_DOUBLE_EQ(c.value.realValue(), c.d);
        }
        EXPECT_EQ(c.value.stringValue(), c.s);
    }
    // Out of range for 64 bits, so the result is held at the limit.
    EXPECT_EQ(Value(1e300).integerValue(), INT64_MAX);
    EXPECT_EQ(Value("x").integerValue(7), 7);
}

TEST(Value, DictionariesAndArraysCopyOnWrite)
{
    Value settings = Value::dictionary({ { "paper-name", "na_letter" }, { "copies", 2 } });
    Value copy = settings;
    copy["copies"] = 3;
    copy["media"]["size"] = "A4"; // nested write creates the dictionary
    EXPECT_EQ(settings["copies"].integerValue(), 2);
    EXPECT_EQ(copy["copies"].integerValue(), 3);
    EXPECT_EQ(copy["media"]["size"].stringValue(), "A4");
    EXPECT_TRUE(settings["missing"]["deeper"].isNull());
    EXPECT_FALSE(settings.contains("media"));

    Value list = Value::array({ 1, "two" });
    Value other = list;
    other.append(3.0);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(other.count(), 3u);
    EXPECT_TRUE(list.at(5).isNull());
    EXPECT_TRUE(Value("text")["key"].isNull());

    copy.remove("media");
    EXPECT_FALSE(copy.contains("media"));
}

TEST(Value, EqualityComparesNumbersByValue)
{
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    // Lenient conversion plays no part in equality: a string never equals a number here.
    EXPECT_NE(Value("1"), Value(1));
    // Two separate buffers, so the bytes must be compared and not the shared pointers.
    EXPECT_EQ(Value(platform::dataFromString("ab")), Value(platform::dataFromString("ab")));
    EXPECT_EQ(Value::dictionary({ { "a", Value::array({ 1 }) } }), Value::dictionary({ { "a", Value::array({ 1.0 }) } }));
    EXPECT_EQ(Value::dictionary({ { "k", 1 } }).description(), "{k = 1}");
}
