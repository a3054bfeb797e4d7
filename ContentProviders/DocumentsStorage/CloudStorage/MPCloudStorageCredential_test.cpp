// A credential's archive: the user name always, a password only when it is
// empty; a password with characters never reaches the archive.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

struct ArchiveCase {
    std::optional<std::string> password;
    // What the password must be after the round trip; nullopt means it was not archived.
    std::optional<std::string> passwordRead;
};

TEST(MPCloudStorageCredential, ArchiveKeepsOnlyAnEmptyPassword)
{
    // The rows cover the three states encode tells apart: with characters, empty and absent.
    // "s3cret" must come back as nullopt, while "" must come back as "" and not as nullopt.
    const ArchiveCase cases[] = {
        { "s3cret", std::nullopt },
        { "", "" },
        { std::nullopt, std::nullopt },
    };
    for (const ArchiveCase& c : cases) {
        auto credential = std::make_shared<MPCloudStorageCredential>("alice", c.password);
        auto data = platform::KeyedArchiver::archivedDataWithRootObject(credential);
        ASSERT_TRUE(data);
        const std::string bytes = platform::stringFromData(*data);
        // Searches the raw archive, because a password written under some other key would go
        // unnoticed by the decoded credential. Only the first row can trip this.
        EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
        auto read = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPCloudStorageCredential>(*data);
        ASSERT_TRUE(read && *read);
        EXPECT_EQ((*read)->username(), std::optional<std::string>("alice"));
        EXPECT_EQ((*read)->password(), c.passwordRead);
    }
}

} // namespace
