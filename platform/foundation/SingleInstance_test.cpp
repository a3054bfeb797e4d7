/*
 * Takes one socket path through the life of an instance: nobody listening, a primary taking
 * hand-overs, a client that breaks off, shutdown, and a new instance at the same path. Both sides
 * run in this process, with the listener on its own thread and the handler filling `received` from
 * the main queue.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/foundation/SingleInstance.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace single_instance_test {

using platform::SingleInstance;

TEST(SingleInstance, TheFirstListensAndLaterOnesHandOver)
{
    platform::testing::TemporaryFolder folder;
    const auto path = folder.file("instance.socket");
    EXPECT_FALSE(SingleInstance::sendToPrimary(path, { "wexmoor://scan" })); // nobody listens
    std::vector<std::vector<std::string>> received;
    auto primary = SingleInstance::listen(path, [&](const std::vector<std::string>& requests) { received.push_back(requests); });
    ASSERT_TRUE(primary);
    EXPECT_FALSE(SingleInstance::listen(path, [](const std::vector<std::string>&) { })); // taken

    // These calls can block the main thread because the listener acknowledges before the handler
    // runs; `received` is therefore checked only after spinUntil.
    EXPECT_TRUE(SingleInstance::sendToPrimary(path, { "wexmoor://scan", "/tmp/a b.pdf" }));
    EXPECT_TRUE(SingleInstance::sendToPrimary(path, {}));
    // Far larger than the listener's 4096-byte buffer, so the message has to be put together from
    // many reads.
    std::string big(64 * 1024, 'A');
    EXPECT_TRUE(SingleInstance::sendToPrimary(path, { "wexmoor://scan?bonjour_name=" + big }));
    EXPECT_FALSE(SingleInstance::sendToPrimary(path, { "two\nlines" })); // refused before sending
    ASSERT_TRUE(platform::testing::spinUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0], (std::vector<std::string> { "wexmoor://scan", "/tmp/a b.pdf" }));
    EXPECT_TRUE(received[1].empty());
    EXPECT_EQ(received[2][0].size(), big.size() + 28);

    // A client that sends half a request and goes away is dropped.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // All 14 characters, but no line break and no empty line, so the listener never sees a
    // complete hand-over.
    ASSERT_EQ(::send(fd, "wexmoor://half", 14, 0), 14);
    ::close(fd);
    EXPECT_TRUE(SingleInstance::sendToPrimary(path, { "after" }));
    // Four and not five: the half request did not reach the handler.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received[3], std::vector<std::string> { "after" });

    primary.reset();
    EXPECT_FALSE(SingleInstance::sendToPrimary(path, { "wexmoor://scan" }));
    // A stale socket file does not stop a new instance.
    auto again = SingleInstance::listen(path, [](const std::vector<std::string>&) { });
    EXPECT_TRUE(again);
}

} // namespace single_instance_test
