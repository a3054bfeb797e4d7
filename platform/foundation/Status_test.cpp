/*
 * Pins down how Status is built, tested, converted and printed, above all that it tests true when
 * it holds an error. The small functions below return through the implicit conversions that real
 * callers use.
 */
#include "platform/foundation/Status.h"

#include <sstream>

#include <gtest/gtest.h>

using platform::Error;
using platform::Status;

namespace {

Status succeed() { return std::nullopt; }
Status succeedBraced() { return {}; }
Status fail() { return Error("ExampleDomain", 7); }
Status pass(std::optional<Error> error) { return error; }

std::string printed(const Status& status)
{
    std::ostringstream out;
    out << status;
    return out.str();
}

} // namespace

TEST(Status, SuccessIsEmptyAndTestsFalse)
{
    // Four ways to success: nullopt, empty braces, the default constructor and an optional that
    // holds no error.
    for (const Status& status : { succeed(), succeedBraced(), Status(), pass(std::nullopt) }) {
        EXPECT_TRUE(status.ok());
        EXPECT_FALSE(status);
        EXPECT_EQ(std::optional<Error>(status), std::nullopt);
        EXPECT_EQ(printed(status), "ok");
    }
}

TEST(Status, FailureHoldsTheErrorAndTestsTrue)
{
    for (const Status& status : { fail(), pass(Error("ExampleDomain", 7)) }) {
        EXPECT_FALSE(status.ok());
        // An ASSERT, because the lines below read the error, which exists only on failure.
        ASSERT_TRUE(status);
        EXPECT_TRUE(status.error().is("ExampleDomain", 7));
        EXPECT_EQ(status->code(), 7);
        EXPECT_EQ((*status).domain(), "ExampleDomain");
        EXPECT_EQ(std::optional<Error>(status), Error("ExampleDomain", 7));
        EXPECT_EQ(printed(status), "Error Domain=ExampleDomain Code=7");
    }
}

TEST(Status, BindsInAConditionLikeAnOptionalError)
{
    int reported = 0;
    if (auto failure = fail())
        reported = static_cast<int>(failure->code());
    EXPECT_EQ(reported, 7);
    // The branch must not be taken; if success tested true, `reported` would become -1.
    if (auto failure = succeed())
        reported = -1;
    EXPECT_EQ(reported, 7);
    EXPECT_EQ(fail(), Status(Error("ExampleDomain", 7)));
    EXPECT_NE(fail(), succeed());
}
