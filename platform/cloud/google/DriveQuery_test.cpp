// The Drive storage's query texts, field lists and export address: the
// exact texts of the listing and the searches, with search text and
// identifiers escaped so a quote or backslash cannot end the literal.

#include <gtest/gtest.h>

#include "platform/cloud/google/DriveQuery.h"

namespace drive_query_test {

using namespace platform::google;

// Compares whole texts, so a change in spacing, clause order or escaping fails the test.
TEST(DriveQuery, Texts)
{
    struct Case {
        const char* what;
        std::string actual;
        std::string expected;
    };
    // The expected texts are C++ literals, so a backslash in the query is written twice. For the
    // search text x' or name contains ' both quotes gain a backslash, and the whole stays one
    // literal ending at the quote before "and". In the case of a backslash before a quote, the two
    // characters become four: each gets its own backslash.
    const Case cases[] = {
        { "children of the root", childrenQuery("root"), "'root' in parents and trashed = false" },
        { "children of a folder", childrenQuery("0BxFolder-1_a"), "'0BxFolder-1_a' in parents and trashed = false" },
        { "search in a folder", searchQuery("report", std::string("0BxFolder")),
            "name contains 'report' and '0BxFolder' in parents and trashed = false" },
        { "search from the root", searchQuery("report", std::nullopt), "name contains 'report' and trashed = false" },
        { "a quote in the search text", searchQuery("it's", std::nullopt), "name contains 'it\\'s' and trashed = false" },
        { "a backslash in the search text", searchQuery("a\\b", std::nullopt), "name contains 'a\\\\b' and trashed = false" },
        { "a quote ending the text cannot close the literal", searchQuery("x' or name contains '", std::string("F")),
            "name contains 'x\\' or name contains \\'' and 'F' in parents and trashed = false" },
        { "a backslash before a quote", searchQuery("\\'", std::nullopt), "name contains '\\\\\\'' and trashed = false" },
        { "a quote in a folder identifier", childrenQuery("a'b"), "'a\\'b' in parents and trashed = false" },
        { "other characters stay", searchQuery("Ünïcode \"x\" %_", std::nullopt), "name contains 'Ünïcode \"x\" %_' and trashed = false" },
        { "list fields", listFields(kDriveFileFields), "files(mimeType,id,kind,name,webContentLink,modifiedTime)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Checks the joining of base and path and the encoding of the identifier.
TEST(DriveQuery, ExportAddress)
{
    struct Case {
        const char* what;
        const char* base;
        const char* identifier;
        const char* expected;
    };
    // The slash in "application/pdf" stays as it is, since it may stand in a query value, whereas
    // a slash in the identifier becomes %2F because there it would split the path. The second case
    // guards against a doubled slash after the base.
    const Case cases[] = {
        { "a document as PDF", "https://api.example.com", "1AbC-d_E", "https://api.example.com/drive/v3/files/1AbC-d_E/export?mimeType=application/pdf" },
        { "a base with a final slash", "https://api.example.com/", "x", "https://api.example.com/drive/v3/files/x/export?mimeType=application/pdf" },
        { "a base with a port", "https://127.0.0.1:8443", "x", "https://127.0.0.1:8443/drive/v3/files/x/export?mimeType=application/pdf" },
        { "an identifier stays one segment", "https://api.example.com", "../a?b#c",
            "https://api.example.com/drive/v3/files/..%2Fa%3Fb%23c/export?mimeType=application/pdf" },
    };
    for (const auto& c : cases) {
        // The base is dereferenced without a check, so each base in the table has to be an address
        // that parses.
        auto address = exportAddress(*platform::URL::parse(c.base), c.identifier, kDriveExportMIMEType);
        // Stops the test here, because the next line reads the address.
        ASSERT_TRUE(address) << c.what;
        EXPECT_EQ(address->absoluteString(), c.expected) << c.what;
    }
}

} // namespace drive_query_test
