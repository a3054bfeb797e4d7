#pragma once
// Test kit of the WebDAV server: a fresh documents folder shared by a
// server on a free loopback port, and outside clients (curl, litmus,
// cadaver, rclone) run to their end while the test's run loop serves them.
// Used on the test's (main) thread.

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "fileserver/server/MPWebDAVServer.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace webdav_server_testing {

struct CommandResult {
    int status { -1 };
    std::string output;
};

// Runs a shell command off the run loop, which serves the server meanwhile.
inline CommandResult runServed(const std::string& command, double limitSeconds = 300)
{
    std::atomic<bool> done { false };
    CommandResult result;
    std::thread worker([&] {
        if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
            char buffer[4096];
            std::size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                result.output.append(buffer, count);
            const int status = ::pclose(pipe);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        done = true;
    });
    const bool finished = platform::testing::spinUntil([&] { return done.load(); }, limitSeconds);
    EXPECT_TRUE(finished) << command;
    if (!finished)
        // The server must answer for the command to end; keep serving.
        platform::testing::spinUntil([&] { return done.load(); }, 3600);
    worker.join();
    return result;
}

// A documents folder shared by a running server.
class SharedFolderServer {
public:
    SharedFolderServer() = default;
    // Call after the test has put its files in place.
    [[nodiscard]] bool start(std::optional<std::string> user = std::nullopt, std::optional<std::string> password = std::nullopt)
    {
        root = MPRootSharedDocumentsStorageFolder::create();
        if (!root)
            return false;
        server.setupForStorageRoot(root);
        server.setAuthorizationUserName(std::move(user), std::move(password));
        if (!server.startWithPort(0))
            return false;
        base = "http://127.0.0.1:" + std::to_string(server.port());
        return true;
    }
    ~SharedFolderServer() { server.stop(); }

    std::string documents() const { return container.documents(); }
    std::shared_ptr<MPSharedDocumentsStorageItem> item(const std::string& path) const
    {
        return std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(root->childWithPath(path));
    }

    documents_storage_testing::FreshContainer container;
    std::shared_ptr<MPRootSharedDocumentsStorageFolder> root;
    MPWebDAVServer server;
    std::string base;
};

} // namespace webdav_server_testing
