// Upload names: which names Box takes, and the first free name after a
// name turned out to be taken (the design's examples and its rules for
// names without an extension).

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxUploadName.h"

namespace box_upload_name_test {

TEST(MPBoxUploadName, BackslashesAreRefused)
{
    struct Case {
        const char* name;
        bool compatible;
    };
    const Case cases[] = {
        { "report.pdf", true },
        { "", true },
        { "a/b.pdf", true },
        { "a\\b.pdf", false },
        { "\\", false },
        { "end\\", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPBoxUploadName::boxUploadingCompatible(c.name), c.compatible) << c.name;
}

TEST(MPBoxUploadName, FirstFreeNumberedName)
{
    struct Case {
        const char* source;
        std::vector<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        // The source name itself is taken (the upload just failed on it).
        { "report.pdf", { "report.pdf" }, "report(1).pdf" },
        { "report.pdf", { "report.pdf", "report(1).pdf" }, "report(2).pdf" },
        // Taken in any order, folders alike.
        { "a.pdf", { "a(2).pdf", "a.pdf", "a(1).pdf", "a(4).pdf" }, "a(3).pdf" },
        // Case matters.
        { "a.pdf", { "A(1).pdf", "a(1).PDF" }, "a(1).pdf" },
        // No blank before the parenthesis; names that only look alike do not count.
        { "a.pdf", { "a (1).pdf", "a(1).pdf.bak" }, "a(1).pdf" },
        // Only what "%ld" writes is a candidate: no leading zeros, signs or empty numbers.
        { "a.pdf", { "a(01).pdf", "a(-1).pdf", "a().pdf", "a(+1).pdf", "a(99999999999999999999999).pdf" }, "a(1).pdf" },
        // Numbers past the listing's length cannot block the first free one.
        { "a.pdf", { "a(1).pdf", "a(3).pdf", "a(1000000).pdf" }, "a(2).pdf" },
        // The last extension only.
        { "archive.tar.gz", {}, "archive.tar(1).gz" },
        // No extension: no dot added; a dot that opens or ends the name is no extension's.
        { "README", { "README(1)" }, "README(2)" },
        { ".profile", {}, ".profile(1)" },
        { "notes.", {}, "notes.(1)" },
        { "", {}, "(1)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPBoxUploadName::uniqueUploadName(c.source, c.taken), c.expected) << c.source;
}

} // namespace box_upload_name_test
