// Apache's mod_dav as the reference: the same folder contents served by
// both, the same requests in the same order (found, missing, locked,
// hidden and odd names), and the answers compared. Where they differ, the
// rule of this server that decides it is named.

#include <filesystem>
#include <map>
#include <regex>

#include "fileserver/server/WebDAVServerTesting.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

namespace webdav_apache_test {

using documents_storage_testing::writeFile;
using webdav_server_testing::runServed;

// The name does double duty: it labels failures and is the key by which the test finds an agreed
// difference in its table. A step renamed here but not there falls back to the plain comparison of
// both answers.
struct Step {
    std::string name;
    std::string method;
    std::string path;
    // "{token}" stands for the server's last lock token, "{base}" for its
    // address (Apache takes only absolute destinations on itself).
    std::string options;
};

// A code of 0 means that no status line could be read, for instance because curl got no answer.
struct Outcome {
    int code { 0 };
    int responses { 0 }; // <response> elements of a multistatus
};

// Each server gets its own copy of this tree, so a step that writes to one cannot disturb the
// other. The shape of /dir matters: the folder, in.txt, sub and deep.txt make the four entries
// that the deep listing of its copy expects.
void fillFolder(const std::string& root)
{
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/dir/in.txt", "inner");
    writeFile(root + "/dir/sub/deep.txt", "deep");
    writeFile(root + "/.hidden", "hidden");
}

// Runs the steps against one server.
std::vector<Outcome> play(const std::string& base, const std::vector<Step>& steps)
{
    std::vector<Outcome> outcomes;
    // The token outlives the step that obtained it: it is empty until a LOCK succeeds and is then
    // filled into the later steps that ask for it.
    std::string token;
    for (const auto& step : steps) {
        std::string options = step.options;
        // Only the first placeholder of each kind is replaced, which is enough while a step names
        // each at most once. The 7 and the 6 below are the lengths of the placeholders themselves.
        if (const auto at = options.find("{token}"); at != std::string::npos)
            options.replace(at, 7, token);
        if (const auto at = options.find("{base}"); at != std::string::npos)
            options.replace(at, 6, base);
        // The -g switch keeps curl from expanding braces and brackets, --path-as-is keeps it from
        // tidying dot segments away, and -i puts the status line and headers in front of the body,
        // where the parsing below looks for them.
        const auto result = runServed("curl -s -g --path-as-is -i -X " + step.method + " " + options + " '" + base + step.path + "'", 60);
        Outcome outcome;
        // In "HTTP/1.1 207 Multi-Status" the version and its space take nine characters, so the
        // number starts at offset 9 and atoi stops at the space after it. Shorter output leaves
        // the code at 0.
        if (result.output.size() > 12)
            outcome.code = std::atoi(result.output.c_str() + 9);
        // The servers may choose different namespace prefixes, so any prefix or none is accepted.
        // Requiring the ">" directly after the word keeps "</D:responsedescription>" out of the
        // count.
        static const std::regex closing("</([A-Za-z0-9]+:)?response>");
        outcome.responses = static_cast<int>(std::distance(
            std::sregex_iterator(result.output.begin(), result.output.end(), closing), std::sregex_iterator()));
        // Only a granted lock replaces the token. The refused "lock locked" step (423 / 100 is 4)
        // therefore leaves the first token in place for the unlock that follows it.
        if (step.method == "LOCK" && outcome.code / 100 == 2) {
            const auto field = result.output.find("Lock-Token: ");
            if (field != std::string::npos) {
                // With the field at 100 and its line end at 150, this takes the 38 characters from
                // 112 on, the value without the header name.
                token = result.output.substr(field + 12, result.output.find("\r\n", field) - field - 12);
                // The If and Lock-Token headers want the token in angle brackets, so a bare one
                // gets them here.
                if (token.front() != '<')
                    token = "<" + token + ">";
            }
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The body is wrapped in single quotes for the shell, so it must not contain one itself. The
// requested minute has to outlast the steps between "lock" and "unlock".
const std::string kLockBody = "--data-binary '<?xml version=\"1.0\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
                              "<D:locktype><D:write/></D:locktype><D:owner>tester</D:owner></D:lockinfo>' -H 'Timeout: Second-60'";

TEST(WebDAVServerApacheReference, AnswersAgreeExceptWhereTheRulesDecide)
{
    webdav_server_testing::SharedFolderServer shared;
    fillFolder(shared.documents());
    ASSERT_TRUE(shared.start());
    testsupport::ApacheDAVOptions options;
    // mod_dav refuses a PROPFIND of infinite depth unless it is allowed, and the listings of
    // /dir2/ depend on it.
    options.depthInfinity = true;
    options.maxWorkers = 4;
    testsupport::ApacheDAVServer apache(options);
    fillFolder(apache.documents());
    ASSERT_TRUE(apache.start()) << apache.reason();

    // The steps build on each other, so their order is part of the test. For example copy.txt is
    // created, refused without overwrite, overwritten, moved to moved.txt and deleted, after which
    // the second delete finds nothing. Everything between "lock" and "unlock" meets a locked
    // a.txt.
    const std::vector<Step> steps {
        { "options", "OPTIONS", "/", "" },
        { "get found", "GET", "/a.txt", "" },
        { "get missing", "GET", "/missing.txt", "" },
        { "head found", "HEAD", "/a.txt", "-I" },
        { "propfind folder", "PROPFIND", "/dir/", "-H 'Depth: 1'" },
        { "propfind file", "PROPFIND", "/a.txt", "-H 'Depth: 0'" },
        { "propfind missing", "PROPFIND", "/missing.txt", "-H 'Depth: 0'" },
        { "put new", "PUT", "/new.txt", "--data-binary fresh" },
        { "put existing", "PUT", "/a.txt", "--data-binary changed" },
        { "put below missing", "PUT", "/missing/x.txt", "--data-binary x" },
        { "mkcol new", "MKCOL", "/newdir", "" },
        { "mkcol existing", "MKCOL", "/dir", "" },
        { "mkcol below missing", "MKCOL", "/no/such", "" },
        { "copy new", "COPY", "/a.txt", "-H 'Destination: {base}/copy.txt'" },
        { "copy no overwrite", "COPY", "/a.txt", "-H 'Destination: {base}/copy.txt' -H 'Overwrite: F'" },
        { "copy overwrite", "COPY", "/new.txt", "-H 'Destination: {base}/copy.txt'" },
        { "copy folder", "COPY", "/dir", "-H 'Destination: {base}/dir2'" },
        { "propfind copied folder", "PROPFIND", "/dir2/", "-H 'Depth: Infinity'" },
        { "propfind lower-case infinity", "PROPFIND", "/dir2/", "-H 'Depth: infinity'" },
        { "copy missing", "COPY", "/missing.txt", "-H 'Destination: {base}/m.txt'" },
        { "move", "MOVE", "/copy.txt", "-H 'Destination: {base}/moved.txt'" },
        { "move to missing folder", "MOVE", "/moved.txt", "-H 'Destination: {base}/none/moved.txt'" },
        { "delete", "DELETE", "/moved.txt", "" },
        { "delete missing", "DELETE", "/moved.txt", "" },
        { "delete folder", "DELETE", "/dir2", "" },
        { "lock", "LOCK", "/a.txt", kLockBody },
        { "put locked", "PUT", "/a.txt", "--data-binary x" },
        { "put locked with token", "PUT", "/a.txt", "--data-binary y -H 'If: ({token})'" },
        { "delete locked", "DELETE", "/a.txt", "" },
        { "move locked", "MOVE", "/a.txt", "-H 'Destination: {base}/a2.txt'" },
        { "lock locked", "LOCK", "/a.txt", kLockBody },
        { "unlock", "UNLOCK", "/a.txt", "-H 'Lock-Token: {token}'" },
        { "put unlocked", "PUT", "/a.txt", "--data-binary z" },
        { "get hidden", "GET", "/.hidden", "" },
        { "put hidden", "PUT", "/.other", "--data-binary h" },
        { "propfind hidden", "PROPFIND", "/.hidden", "-H 'Depth: 0'" },
        { "put spaced name", "PUT", "/sp%20ace%20%26%20more.txt", "--data-binary s" },
        { "get spaced name", "GET", "/sp%20ace%20%26%20more.txt", "" },
        { "put accented name", "PUT", "/caf%C3%A9.txt", "--data-binary c" },
        { "put escaped slash", "PUT", "/a%2Fb.txt", "--data-binary e" },
        { "put escaped NUL", "PUT", "/a%00b.txt", "--data-binary e" },
        { "put escaped dots", "PUT", "/dir/%2e%2e%2f%2e%2e%2fescape.txt", "--data-binary e" },
        { "propfind root", "PROPFIND", "/", "-H 'Depth: 1'" },
    };
    const auto ours = play(shared.base, steps);
    const auto theirs = play(apache.base(), steps);

    // Where the answers differ by this server's rules: step, our status,
    // Apache's status (0: any refusal), and the rule.
    const std::map<std::string, std::tuple<int, int, std::string>> decided {
        { "put existing", { 200, 204, "a PUT over an existing file answers 200" } },
        { "put below missing", { 404, 409, "a PUT without its folder answers 404" } },
        { "mkcol existing", { 201, 405, "MKCOL of an existing folder succeeds" } },
        // Apache refuses it too (a 5xx from this version of mod_dav_fs, not 409).
        { "move to missing folder", { 404, 0, "COPY and MOVE without the destination folder answer 404" } },
        { "lock", { 201, 200, "every granted LOCK answers 201" } },
        { "put escaped slash", { 403, 0, "names that are no plain names are refused with 403" } },
        { "put escaped NUL", { 403, 0, "names that are no plain names are refused with 403" } },
        { "put escaped dots", { 403, 0, "names that are no plain names are refused with 403" } },
        { "propfind lower-case infinity", { 207, 207, "only \"Infinity\" as written reaches below a folder; other depths are 0" } },
        { "put locked with token", { 200, 204, "a PUT over an existing file answers 200" } },
        { "put unlocked", { 200, 204, "a PUT over an existing file answers 200" } },
    };
    // The loop reads both lists with one index, so a difference in length has to end the test
    // here.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto rule = decided.find(steps[i].name);
        if (rule != decided.end()) {
            EXPECT_EQ(ours[i].code, std::get<0>(rule->second)) << steps[i].name;
            // An expected 0 accepts any status from 400 up, for refusals whose exact number is not
            // the point.
            if (std::get<1>(rule->second) == 0)
                EXPECT_GE(theirs[i].code, 400) << steps[i].name << " (Apache)";
            else
                EXPECT_EQ(theirs[i].code, std::get<1>(rule->second)) << steps[i].name << " (Apache)";
            // Both servers answer 207 here, so only the number of entries shows the difference:
            // the folder alone against the folder, in.txt, sub and deep.txt.
            if (steps[i].name == "propfind lower-case infinity") {
                EXPECT_EQ(ours[i].responses, 1) << steps[i].name;
                EXPECT_EQ(theirs[i].responses, 4) << steps[i].name << " (Apache)";
            }
            // A step in the table is judged by its entry alone; its response counts are not
            // compared.
            continue;
        }
        EXPECT_EQ(ours[i].code, theirs[i].code) << steps[i].name;
        EXPECT_EQ(ours[i].responses, theirs[i].responses) << steps[i].name;
    }
}

} // namespace webdav_apache_test
