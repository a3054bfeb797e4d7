/*
 * Checks the digest and hexadecimal forms against known values, then writes small files and checks
 * that loading names their encoding and returns the bytes unchanged.
 */
#include "core/values/NSData+MPExtension.h"

#include <fstream>

#include <gtest/gtest.h>

TEST(NSData_MPExtension, DigestsAndHexadecimal)
{
    EXPECT_EQ(NSData_MPExtension::MD5Hash(platform::dataFromString("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSData_MPExtension::MD5Hash({}), std::nullopt);
    EXPECT_EQ(NSData_MPExtension::hexadecimalRepresentationString({ 0x0A, 0xFF }), "0AFF");
}

TEST(NSData_MPExtension, TextFilesReportTheirEncoding)
{
    struct Case {
        std::string bytes;
        const char* encoding;
    };
    // Each row ends in a different branch of the detection. In the Latin 1 row, 0xE9 followed by a
    // space is valid neither as UTF-8 nor as Shift JIS. The UTF-16 row passes its length because
    // it contains NUL bytes.
    const Case cases[] = {
        { "plain text \xc3\xa9", "utf-8" },
        { "\x83\x65\x83\x58\x83\x67", "shift_jis" },  // "テスト"
        { "caf\xe9 \x80\x81", "iso-8859-1" },
        { std::string("\xff\xfeh\0i\0", 6), "utf-16" },
    };
    for (const Case& c : cases) {
        std::string path = testing::TempDir() + "/text-file";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(path, std::ios::binary) << c.bytes;
        auto loaded = NSData_MPExtension::initTextDataWithContentsOfURL(path);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->encoding, c.encoding);
        EXPECT_EQ(platform::stringFromData(loaded->bytes), c.bytes);
    }
    EXPECT_FALSE(NSData_MPExtension::initTextDataWithContentsOfURL(testing::TempDir() + "/does-not-exist"));
}
