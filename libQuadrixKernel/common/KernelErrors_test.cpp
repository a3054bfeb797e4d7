// Locations carried by kernel exceptions and errors.

#include <gtest/gtest.h>

#include "libQuadrixKernel/common/KernelErrors.h"

namespace kernel_errors_test {

TEST(KernelErrors, LocationWithoutFile)
{
    // The null file must read as an empty string, which leaves the gap between the commas in the
    // description.
    const QXBNWhere where = QXBNWhere::whereWithMethod("m", nullptr, 12);
    EXPECT_EQ(where.file, "");
    EXPECT_EQ(where.description(), "m, , (12)");
}

TEST(KernelErrors, RaiseCarriesTheLocation)
{
    const QXBNWhere where = QXBNWhere::whereWithMethod("-[libQuadrixKernel createPdfAtPath:]", "facade.mm", 40);
    try {
        // The reason goes through "%s", so percent signs in a message are not taken as format
        // directives.
        QXBNContext::raise(where, "PdfWriter", "%s", "io_error");
        // FAIL() is reached only if nothing was thrown; it records the failure and returns from
        // the test.
        FAIL();
    } catch (const QXBNException& e) {
        EXPECT_EQ(e.name, "PdfWriter");
        EXPECT_EQ(e.reason, "io_error");
        EXPECT_EQ(e.where().description(), where.description());
    }
    // An error without a location takes the given one.
    QXBNError error;
    // File and method stay unset and the line stays 0, so all three must come from the given
    // location.
    error.domain = "Domain";
    error.localizedDescription = "failed";
    try {
        QXBNContext::raiseError(where, &error);
        FAIL();
    } catch (const QXBNException& e) {
        EXPECT_EQ(e.name, "Domain");
        EXPECT_EQ(*e.file, "facade.mm");
        EXPECT_EQ(e.line, 40);
        EXPECT_EQ(*e.method, where.method);
        ASSERT_NE(e.error, nullptr);
    }
}

TEST(KernelErrors, Cancellation)
{
    try {
        raiseThreadCancelledException();
        FAIL();
    } catch (const QXBNException& e) {
        EXPECT_EQ(e.name, "NSException");
        EXPECT_EQ(e.reason, "Thread Cancelled");
        EXPECT_EQ(e.line, 0);
        EXPECT_TRUE(isThreadCancelledException(e));
    }
    // A foreign exception takes the path where the cast to QXBNException yields null.
    EXPECT_NO_THROW(QXBNContext::handleException(QXBNWhere {}, std::runtime_error("outside")));
}

} // namespace kernel_errors_test
