/*
 * Checks the lookups in both directions against the system's MIME database, so the results depend
 * on what is installed as well as on the built-in tables.
 */
#include "platform/foundation/MimeTypes.h"

#include <gtest/gtest.h>

using platform::MimeTypes;

TEST(MimeTypes, ExtensionsAndTypesBothWays)
{
    struct Case {
        const char* extension;
        const char* mime;
    };
    // JPG in capitals checks that case is folded before the lookup.
    const Case cases[] = {
        { "pdf", "application/pdf" },
        { "JPG", "image/jpeg" },
        { "png", "image/png" },
        { "txt", "text/plain" },
        { "html", "text/html" },
        { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "xls", "application/vnd.ms-excel" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MimeTypes::mimeTypeForExtension(c.extension), c.mime) << c.extension;
    EXPECT_FALSE(MimeTypes::mimeTypeForExtension("nosuchextensionatall").has_value());
    EXPECT_FALSE(MimeTypes::mimeTypeForExtension("").has_value());
    EXPECT_EQ(MimeTypes::mimeTypeForPath("/docs/Report.PDF"), "application/pdf");
    EXPECT_EQ(MimeTypes::mimeTypeForPath("/docs/noextension"), "application/octet-stream");

    EXPECT_EQ(MimeTypes::preferredExtensionForMimeType("IMAGE/JPEG"), "jpeg");
    // Neither pdf nor png, tested below, has an entry in the preferred table, so both answers need
    // an installed glob file that lists that extension first.
    EXPECT_EQ(MimeTypes::preferredExtensionForMimeType("application/pdf"), "pdf");
    EXPECT_EQ(MimeTypes::preferredExtensionForMimeType("application/vnd.ms-excel"), "xls");
    EXPECT_EQ(MimeTypes::preferredExtensionForMimeType("application/powerpoint"), "ppt"); // an alias
    EXPECT_EQ(MimeTypes::preferredExtensionForMimeType("image/png"), "png");
    EXPECT_FALSE(MimeTypes::preferredExtensionForMimeType("application/x-no-such-type").has_value());
    // The preferred jpeg must not displace jpg, which can only come from the glob files.
    auto jpeg = MimeTypes::extensionsForMimeType("image/jpeg");
    EXPECT_NE(std::find(jpeg.begin(), jpeg.end(), "jpg"), jpeg.end());

    auto html = MimeTypes::contentTypeForMimeType("text/html");
    // Ends the test when there is no content type, because the lines below dereference it.
    ASSERT_TRUE(html);
    EXPECT_EQ(MimeTypes::mimeTypeForContentType(*html), "text/html");
    EXPECT_TRUE(MimeTypes::contentTypeConformsTo(*html, "text/plain"));
    EXPECT_FALSE(MimeTypes::contentTypeConformsTo("image/png", "text/plain"));
}
