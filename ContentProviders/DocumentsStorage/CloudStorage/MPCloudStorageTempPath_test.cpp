// Where a downloaded copy goes, for names a hostile server may send: every
// component is made safe and the path stays below the root.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTempPath.h"

namespace cloud_storage_temp_path_test {

constexpr const char* kRoot = "/tmp/Printing/tmp_ROOT_TempStorage";
constexpr const char* kUUID = "0F5E3B7A-1111-2222-3333-444455556666";

TEST(CloudStorageTempPath, HostileFoldersAndNamesStayBelowTheRoot)
{
    struct Case {
        std::string folder, stem, extension, expected;
    };
    const std::string root = kRoot, uuid = kUUID;
    const Case cases[] = {
        // The plain layout: the folder, the stem, the UUID, the extension.
        { "Docs", "report", "pdf", root + "/Docs/report" + uuid + ".pdf" },
        { "", "notes", "", root + "/notes" + uuid },
        // Climbing out: ".." components become "_", "." and empty ones go.
        { "../../..", "passwd", "", root + "/_/_/_/passwd" + uuid },
        { "a/./../b", "x", "pdf", root + "/a/_/b/x" + uuid + ".pdf" },
        { "/etc", "shadow", "", root + "/etc/shadow" + uuid },
        { "//", "x", "", root + "/x" + uuid },
        // Separators and NUL inside a name or an extension.
        { "", "../../evil", "pdf", root + "/.._.._evil" + uuid + ".pdf" },
        { "", "..", "", root + "/.." + uuid },
        { "", "a\\b", "p/df", root + "/a_b" + uuid + ".p_df" },
        { "", std::string("a\0b", 3), "", root + "/a_b" + uuid },
        { "", "", "", root + "/" + uuid },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.stem);
        const std::string path = MPCloudStorageTempPath::copyPath(root, c.folder, c.stem, uuid, c.extension);
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(std::filesystem::path(path).lexically_normal().string(), path);
        EXPECT_TRUE(path.starts_with(root + "/"));
    }
}

TEST(CloudStorageTempPath, LongNamesFitAFileSystemsNameLength)
{
    const std::string longStem(400, 'a');
    // "é" is two bytes: the cut never splits one.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    for (const std::string& stem : { longStem, accented }) {
        const std::string path = MPCloudStorageTempPath::copyPath(kRoot, std::string(300, 'f'), stem, kUUID, "pdf");
        std::filesystem::path p(path);
        EXPECT_LE(p.filename().string().size(), 255u);
        EXPECT_TRUE(p.filename().string().ends_with(std::string(kUUID) + ".pdf"));
        EXPECT_LE(p.parent_path().filename().string().size(), 255u);
        const std::string name = p.filename().string();
        if (stem == accented)
            EXPECT_EQ((name.size() - 40) % 2, 0u) << "whole characters only";
    }
    EXPECT_EQ(MPCloudStorageTempPath::safeComponent(".."), "_");
    EXPECT_EQ(MPCloudStorageTempPath::safeComponent("."), "");
    EXPECT_EQ(MPCloudStorageTempPath::safeComponent(".hidden"), ".hidden");
}

} // namespace cloud_storage_temp_path_test
