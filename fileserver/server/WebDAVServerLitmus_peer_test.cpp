// litmus, the WebDAV conformance suite, against the server on loopback:
// all five suites, each failure it may report named with the rule that
// makes this server answer so.

#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "fileserver/server/WebDAVServerTesting.h"
#include "tests/support/ChildProcess.h"

namespace webdav_litmus_test {

// The failures litmus reports that follow from this server's rules.
const std::map<std::string, std::string> kExpectedFailures {
    { "mkcol_again", "MKCOL of an existing folder succeeds (201), as MKCOL makes intermediate folders" },
    { "mkcol_with_body", "MKCOL ignores a request body rather than answering 415" },
    { "propset", "properties are read-only: PROPPATCH refuses every property with 403" },
    { "propmanyns", "properties are read-only: PROPPATCH refuses every property with 403" },
    { "propget", "properties are read-only: nothing set before can be read back" },
    { "owner_modify", "properties are read-only: PROPPATCH refuses even the lock's owner" },
    { "refresh", "locks are not refreshed: a LOCK of a locked item answers 423" },
    { "indirect_refresh", "locks are not refreshed: a LOCK of a locked item answers 423" },
    { "lock_shared", "only exclusive write locks: a shared lock answers 501" },
};

// The test names of the failures the server's rules explain.
std::set<std::string> namedFailures(const std::string& output)
{
    std::set<std::string> names;
    static const std::regex failed(R"(^\s*\d+\.\s+([a-z_0-9]+)\.+\s*FAIL)", std::regex::multiline);
    for (auto it = std::sregex_iterator(output.begin(), output.end(), failed); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

class WebDAVServerLitmus : public ::testing::TestWithParam<std::tuple<const char*, bool>> { };

// Each suite runs on its own against a fresh folder, with or without
// credentials (Digest or Basic, as the client picks).
TEST_P(WebDAVServerLitmus, Suite)
{
    const auto [suite, withPassword] = GetParam();
    webdav_server_testing::SharedFolderServer shared;
    if (withPassword)
        ASSERT_TRUE(shared.start(std::string("litmus-user"), std::string("pass word")));
    else
        ASSERT_TRUE(shared.start());
    // litmus leaves its logs in the folder it runs in.
    testsupport::TemporaryDirectory logs { "litmus" };
    const auto result = webdav_server_testing::runServed("cd '" + logs.path() + "' && TESTS=" + suite + " litmus -k " + shared.base + "/"
            + (withPassword ? " litmus-user 'pass word'" : ""),
        600);
    const auto failures = namedFailures(result.output);
    for (const auto& name : failures)
        EXPECT_TRUE(kExpectedFailures.contains(name)) << "unexpected litmus failure: " << name;
    const auto summary = result.output.find("<- summary for");
    EXPECT_NE(summary, std::string::npos) << result.output;
    if (HasFailure())
        std::cout << result.output << std::endl;
    else if (summary != std::string::npos)
        // The suite's count, for the record.
        std::cout << result.output.substr(summary, result.output.find('\n', summary) - summary) << std::endl;
}

INSTANTIATE_TEST_SUITE_P(AllSuites, WebDAVServerLitmus,
    ::testing::Combine(::testing::Values("basic", "copymove", "props", "locks", "http"), ::testing::Bool()));

} // namespace webdav_litmus_test
