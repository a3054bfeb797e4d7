// Everyday WebDAV clients against the server on loopback, with and without
// a password: cadaver scripted through locking, upload, folders, copies,
// moves and removal; rclone copying, syncing and checking a thousand files
// both ways.

#include <filesystem>
#include <fstream>

#include "fileserver/server/WebDAVServerTesting.h"
#include "tests/support/ChildProcess.h"

namespace webdav_clients_test {

using documents_storage_testing::readFile;
using documents_storage_testing::writeFile;
using webdav_server_testing::runServed;

// Each test runs twice, the parameter saying whether the server asks for credentials. Every run
// gets its own server, documents folder and work folder.
class WebDAVServerClients : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // A failed start is a fatal failure in SetUp, so googletest skips the test body instead of
        // running a client against no server.
        withPassword = GetParam();
        if (withPassword)
            ASSERT_TRUE(shared.start(std::string(kUser), std::string(kPassword)));
        else
            ASSERT_TRUE(shared.start());
    }
    static constexpr const char* kUser = "dav-user";
    static constexpr const char* kPassword = "s3cret-pass";
    webdav_server_testing::SharedFolderServer shared;
    testsupport::TemporaryDirectory work { "webdav-clients" };
    bool withPassword { false };
};

TEST_P(WebDAVServerClients, CadaverLocksWritesAndRearranges)
{
    const std::string docs = shared.documents();
    writeFile(work.file("local.txt"), "from cadaver\n");
    // cadaver reads credentials from the netrc of its home folder.
    writeFile(work.file(".netrc"), std::string("machine 127.0.0.1 login ") + kUser + " password " + kPassword + "\n");
    // This replaces the whole mode, leaving read and write to the owner and nothing to anybody
    // else (0600).
    std::filesystem::permissions(work.file(".netrc"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The put between lock and unlock has to carry the lock's token to succeed. The document is
    // then copied before it is moved, so both results come from the same upload, and gone.txt
    // exists only to be removed.
    writeFile(work.file("script"),
        "lock doc.txt\n"
        "put local.txt doc.txt\n"
        "unlock doc.txt\n"
        "mkcol folder\n"
        "copy doc.txt folder/copy.txt\n"
        "move doc.txt folder/moved.txt\n"
        "put local.txt folder/gone.txt\n"
        "rm folder/gone.txt\n"
        "ls folder\n"
        "quit\n");
    // Changing into the work folder lets the script name local.txt without a path, and HOME points
    // cadaver at the .netrc above. With /dev/null as input a prompt meets the end of input instead
    // of waiting for an answer.
    const auto result = runServed("cd '" + work.path() + "' && HOME='" + work.path() + "' cadaver -r script " + shared.base
        + "/ < /dev/null", 120);
    // Success is read from cadaver's messages and the resulting files; its exit status is not
    // looked at.
    EXPECT_EQ(result.output.find("failed"), std::string::npos) << result.output;
    EXPECT_EQ(readFile(docs + "/folder/moved.txt"), "from cadaver\n");
    EXPECT_EQ(readFile(docs + "/folder/copy.txt"), "from cadaver\n");
    EXPECT_FALSE(std::filesystem::exists(docs + "/doc.txt"));
    EXPECT_FALSE(std::filesystem::exists(docs + "/folder/gone.txt"));
    const auto moved = shared.item("folder/moved.txt");
    EXPECT_TRUE(moved && !moved->isLocked());
    if (HasFailure())
        std::cout << result.output << std::endl;
}

TEST_P(WebDAVServerClients, RcloneCopiesSyncsAndChecksManyFiles)
{
    // A thousand files through Digest authorization; without a password the
    // same exchanges on 200 files, at a fifth of the run time under the
    // sanitizers.
    const int files = withPassword ? 1000 : 200;
    const std::string source = work.file("source");
    // File 177 lands in part7 with 80 filler characters (177 - 97). The varying lengths give the
    // size comparisons below something to tell files apart by.
    for (int i = 0; i < files; ++i)
        writeFile(source + "/part" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".txt",
            "contents of file " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'));
    // These variables define the remote "dav" used in the commands below, and the config path in
    // the work folder keeps a configuration of the user's own out of the run.
    std::string remote = "RCLONE_CONFIG='" + work.file("rclone.conf") + "' RCLONE_CONFIG_DAV_TYPE=webdav "
        + "RCLONE_CONFIG_DAV_VENDOR=other RCLONE_CONFIG_DAV_URL=" + shared.base + "/ ";
    if (withPassword) {
        // rclone takes the password only in its obscured form. The line end it prints must go, or
        // it would become part of the quoted value.
        const auto obscured = runServed(std::string("rclone obscure '") + kPassword + "'", 60);
        std::string password = obscured.output;
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
            password.pop_back();
        remote += std::string("RCLONE_CONFIG_DAV_USER=") + kUser + " RCLONE_CONFIG_DAV_PASS='" + password + "' ";
    }
    // A single attempt for each operation makes a passing server error fail the run rather than
    // disappear in a retry.
    const std::string flags = " --transfers 4 --checkers 4 --retries 1 --low-level-retries 1 2>&1";
    auto rclone = [&](const std::string& arguments) { return runServed(remote + "rclone " + arguments + flags, 600); };

    auto up = rclone("copy '" + source + "' dav:up");
    ASSERT_EQ(up.status, 0) << up.output;
    auto check = rclone("check --size-only '" + source + "' dav:up");
    EXPECT_EQ(check.status, 0) << check.output;
    // The check above compares sizes only, so one file is compared by content. Number 177 exists
    // in both the long and the short run.
    EXPECT_EQ(readFile(shared.documents() + "/up/part7/file177.txt"), readFile(source + "/part7/file177.txt"));

    // Changes on the computer's side reach the server by sync, deletions too.
    std::filesystem::remove(source + "/part3/file3.txt");
    // The new text has 7 characters where the old had 22, so sync can see the change by size
    // alone.
    writeFile(source + "/part4/file4.txt", "changed");
    auto sync = rclone("sync '" + source + "' dav:up");
    EXPECT_EQ(sync.status, 0) << sync.output;
    EXPECT_FALSE(std::filesystem::exists(shared.documents() + "/up/part3/file3.txt"));
    EXPECT_EQ(readFile(shared.documents() + "/up/part4/file4.txt"), "changed");

    // And back: the server's folder down into an empty one.
    const std::string back = work.file("back");
    auto down = rclone("sync dav:up '" + back + "'");
    ASSERT_EQ(down.status, 0) << down.output;
    auto checkBack = rclone("check --size-only '" + source + "' '" + back + "'");
    EXPECT_EQ(checkBack.status, 0) << checkBack.output;
    EXPECT_EQ(readFile(back + "/part4/file4.txt"), "changed");
    // The last number is 999 or 199, both in part9; the file count must stay a multiple of ten for
    // this path to hold.
    const std::string last = "/part9/file" + std::to_string(files - 1) + ".txt";
    EXPECT_EQ(readFile(back + last), readFile(source + last));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPassword, WebDAVServerClients, ::testing::Bool());

} // namespace webdav_clients_test
