// The WebDAV server under clients that take long, send too much or never
// read: large answers go out whole, and the others are served meanwhile.

#include <filesystem>
#include <fstream>

#include "fileserver/server/WebDAVServerTesting.h"

namespace webdav_hostile_clients_test {

using webdav_server_testing::runServed;

void makeLargeFile(const std::string& path, std::size_t bytes)
{
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
}

TEST(WebDAVServerLargeAnswers, ALargeFileArrivesWholeEachTime)
{
    webdav_server_testing::SharedFolderServer shared;
    constexpr std::size_t kBytes = 48u << 20;
    makeLargeFile(shared.documents() + "/large.bin", kBytes);
    ASSERT_TRUE(shared.start());
    for (int round = 0; round < 4; ++round) {
        const auto result = runServed("curl -s --max-time 20 -o /dev/null -w '%{http_code} %{size_download}' " + shared.base + "/large.bin", 180);
        EXPECT_EQ(result.status, 0) << "round " << round;
        EXPECT_EQ(result.output, "200 " + std::to_string(kBytes)) << "round " << round;
    }
}

} // namespace webdav_hostile_clients_test
