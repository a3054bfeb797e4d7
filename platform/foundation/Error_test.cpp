/*
 * Checks how an Error describes itself and wraps another, and that Result tells a value from an
 * error.
 */
#include "platform/foundation/Error.h"

#include <cerrno>

#include <gtest/gtest.h>

using platform::Error;
using platform::Value;

TEST(Error, DescriptionFallsBackToDomainAndCode)
{
    Error plain("kMPTOVAProviderDomain", 3);
    EXPECT_EQ(plain.localizedDescription(), "The operation couldn't be completed. (kMPTOVAProviderDomain error 3.)");

    Error described("IPPErrorDomain", 1, Value::dictionary({ { Error::kLocalizedDescriptionKey, "Printer busy" } }));
    EXPECT_EQ(described.localizedDescription(), "Printer busy");

    Error wrapped = plain.withUnderlyingError(platform::posixError(ECONNREFUSED, "connect"));
    ASSERT_NE(wrapped.underlyingError(), nullptr);
    EXPECT_TRUE(wrapped.underlyingError()->is(platform::kPOSIXErrorDomain, ECONNREFUSED));
    // Only the context prefix is compared, since the wording after it comes from strerror and
    // differs between systems.
    EXPECT_NE(wrapped.underlyingError()->localizedDescription().find("connect: "), std::string::npos);
}

TEST(Error, ResultHoldsValueOrError)
{
    platform::Result<int> good(5);
    platform::Result<int> bad(Error("D", 2));
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 5);
    // error() may be read only once the Result is known to have failed, as std::get throws for the
    // alternative not held.
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code(), 2);
}
