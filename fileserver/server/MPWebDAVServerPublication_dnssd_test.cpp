// The WebDAV server's DNS-SD publication as another program on the
// network sees it (avahi-browse through the test's private daemon): found
// with its name and port while the server runs, gone once it stops.

#include "fileserver/server/WebDAVServerTesting.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace webdav_publication_test {

// The "=" (resolved) lines of avahi-browse's parsable output for the type
// (types as registered, not their descriptions), each as its fields.
std::vector<std::vector<std::string>> resolvedServices()
{
    const auto result = webdav_server_testing::runServed("avahi-browse -rptk _webdav._tcp", 60);
    std::vector<std::vector<std::string>> services;
    std::size_t start = 0;
    while (start < result.output.size()) {
        auto end = result.output.find('\n', start);
        if (end == std::string::npos)
            end = result.output.size();
        const std::string line = result.output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("=;", 0) != 0)
            continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        while (at <= line.size()) {
            auto semicolon = line.find(';', at);
            if (semicolon == std::string::npos)
                semicolon = line.size();
            fields.push_back(line.substr(at, semicolon - at));
            at = semicolon + 1;
        }
        services.push_back(std::move(fields));
    }
    return services;
}

// avahi-browse writes a blank as "\032" and a dot as "\046".
std::string browsedName(const std::string& name)
{
    std::string escaped;
    for (char c : name) {
        if (c == ' ')
            escaped += "\\032";
        else if (c == '.')
            escaped += "\\046";
        else
            escaped += c;
    }
    return escaped;
}

TEST(MPWebDAVServerPublication, FoundWhileRunningAndGoneAfterStop)
{
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    webdav_server_testing::SharedFolderServer shared;
    ASSERT_TRUE(shared.start());
    const std::string name = browsedName(MPWebDAVServer::serviceName());
    EXPECT_NE(MPWebDAVServer::serviceName().find(" on "), std::string::npos);
    const std::string port = std::to_string(shared.server.port());
    auto published = [&] {
        for (const auto& fields : resolvedServices())
            if (fields.size() > 8 && fields[3] == name && fields[4] == "_webdav._tcp" && fields[5] == "local")
                return fields[8] == port;
        return false;
    };
    EXPECT_TRUE(platform::testing::spinUntil(published, 60)) << name << "\n"
                                                              << webdav_server_testing::runServed("avahi-browse -rptk _webdav._tcp", 60).output;

    shared.server.stop();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !published(); }, 60));
    const auto refused = webdav_server_testing::runServed("curl -s -o /dev/null -w '%{http_code}' " + shared.base + "/", 60);
    EXPECT_EQ(refused.output, "000");
}

} // namespace webdav_publication_test
