// The server on loopback with curl as its client: who gets through with
// and without credentials, Basic and Digest, nonces that expire, answers
// bound to their target, and the bound on connections.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fileserver/http/MPHTTPServer.h"
#include "fileserver/http/MPHTTPServerRequestHandler.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace http_server_test {

// Serves whatever the server lets through and echoes the path, so a test can tell from the body
// that the request reached the delegate and with which target.
class Answering : public MPHTTPServerDelegate {
public:
    // Refusals do not count here, because the server answers those itself.
    int served { 0 };
    bool skipOptions { true };
    void HTTPServerDidDownloadRequest(MPHTTPServer&, MPHTTPServerRequest& request, MPHTTPServerResponse& response) override
    {
        ++served;
        static_cast<void>(response.setStatusCode(200, std::nullopt));
        // The URL is read without a check: by the time an answer is asked for, the head is
        // complete.
        const std::string text = "served " + request.URL()->path();
        static_cast<void>(response.setBodyData(platform::Data(text.begin(), text.end()), std::string("text/plain"), std::nullopt));
    }
    bool HTTPServerShouldSkipRequestAuthorization(MPHTTPServer&, MPHTTPServerRequest& request) override
    {
        return skipOptions && request.method() == "OPTIONS";
    }
};

// Runs a command off the run loop and hands back its output.
std::string run(const std::string& command)
{
    // The server runs on this thread's run loop, so waiting for curl here would keep the server
    // from ever answering it. The worker blocks on the pipe while spinUntil keeps the loop
    // turning.
    std::atomic<bool> done { false };
    std::string output;
    std::thread worker([&] {
        if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, count);
            ::pclose(pipe);
        }
        // Set outside the branch, so that a failed popen ends the wait too, with empty output.
        done = true;
    });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return done.load(); }, 60));
    // The worker writes to locals of this call, so it has to be joined before they go, even when
    // the wait above has run out.
    worker.join();
    return output;
}

std::string md5(const std::string& text) { return platform::Digest::hex(platform::Digest::Algorithm::MD5, text); }

// Gives each test its own server, running on a free port and without credentials; tests that need
// them set them on the running server.
class HTTPServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server->setDelegate(answering);
        ASSERT_TRUE(server->startWithPort(0));
        // The port is known only after the start, since port 0 leaves the choice to the system.
        base = "http://127.0.0.1:" + std::to_string(server->port());
    }
    void TearDown() override { server->stop(); }

    // Status code, then the body, of a curl request with extra options.
    std::string curl(const std::string& options, const std::string& path = "/doc.txt")
    {
        // The status follows the body after a space, so a refusal with an empty body reads " 401".
        // The options are left unquoted for the shell to split, so a header passed in them needs
        // its own single quotes.
        return run("curl -s -w ' %{http_code}' " + options + " '" + base + path + "'");
    }
    // The Digest challenge's nonce of a refused request.
    std::string freshNonce()
    {
        // Prints the head to standard output and drops the body.
        const std::string head = run("curl -s -D - -o /dev/null '" + base + "/x'");
        const auto at = head.find("nonce=\"");
        // 7 is the length of nonce=" with its quote. For nonce="ab12" found at 30, the value
        // starts at 37, the closing quote is at 41, and 41 - 30 - 7 gives the 4 characters.
        // Without a challenge the result is empty.
        return at == std::string::npos ? std::string() : head.substr(at + 7, head.find('"', at + 7) - at - 7);
    }
    // Builds the Digest answer by hand, so that a test can choose the nonce and the target and
    // send the same answer twice, which curl's own --digest does not allow. The default password
    // is the one the tests set.
    std::string digestField(const std::string& nonce, const std::string& method, const std::string& uri,
        const std::string& password = "secret")
    {
        // The realm is hashed into the answer, so a change of kRealm has to be made here and in
        // the header below as well.
        const std::string ha1 = md5("user:com.vq.Wendra:" + password);
        const std::string ha2 = md5(method + ":" + uri);
        // The count, client nonce and qop hashed here must equal those sent in the header, because
        // the server computes its own hash from the sent values.
        const std::string response = md5(ha1 + ":" + nonce + ":00000001:abc:auth:" + ha2);
        return "Authorization: Digest username=\"user\", realm=\"com.vq.Wendra\", nonce=\"" + nonce + "\", uri=\"" + uri
            + "\", qop=auth, nc=00000001, cnonce=\"abc\", response=\"" + response + "\"";
    }

    // The server keeps only a weak pointer to its delegate; this member is what keeps the delegate
    // alive.
    std::shared_ptr<Answering> answering = std::make_shared<Answering>();
    std::shared_ptr<MPHTTPServer> server = std::make_shared<MPHTTPServer>();
    std::string base;
};

TEST_F(HTTPServer, WithoutCredentialsEveryRequestIsServedOnBothFamilies)
{
    EXPECT_EQ(curl(""), "served /doc.txt 200");
    // The same port number has to answer on both families.
    const std::string v6 = run("curl -s -w ' %{http_code}' 'http://[::1]:" + std::to_string(server->port()) + "/six'");
    EXPECT_TRUE(v6 == "served /six 200" || v6.empty()) << v6;  // empty only where IPv6 is off
    EXPECT_TRUE(server->startWithPort(1)) << "a running server stays as it is";
    EXPECT_NE(server->port(), 1);
}

TEST_F(HTTPServer, CredentialsAreCheckedForEachRequest)
{
    // Set after the start, so this also covers credentials given to a server that is already
    // running.
    server->setAuthorizationUserName(std::string("user"), std::string("secret"));
    struct Case {
        const char* name;
        std::string options;
        std::string expected;
    };
    // With --digest curl first gets a 401, then answers its challenge; only the final body and
    // status are printed, so one result stands for both requests. The scheme name matches in
    // either case, with extra spaces after it, and OPTIONS passes because the delegate waives its
    // credentials.
    const std::vector<Case> cases {
        { "none", "", " 401" },
        { "digest", "--digest -u user:secret", "served /doc.txt 200" },
        { "digest, wrong password", "--digest -u user:wrong", " 401" },
        { "basic", "--basic -u user:secret", "served /doc.txt 200" },
        { "basic, wrong password", "--basic -u user:nope", " 401" },
        { "basic in lower-case scheme",
            "-H 'Authorization: basic   " + std::string("dXNlcjpzZWNyZXQ=") + "'", "served /doc.txt 200" },
        { "basic with altered case", "-H 'Authorization: Basic DXNLCJPZWNYZXQ='", " 401" },
        { "unknown scheme", "-H 'Authorization: Bearer abc'", " 401" },
        { "options needs none", "-X OPTIONS", "served /doc.txt 200" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(curl(c.options), c.expected) << c.name;
    // A new password counts from the next request, without a restart.
    server->setAuthorizationUserName(std::string("user"), std::string("other"));
    EXPECT_EQ(curl("--digest -u user:secret"), " 401");
    EXPECT_EQ(curl("--digest -u user:other"), "served /doc.txt 200");
}

TEST_F(HTTPServer, ARefusalChallengesWithAFreshNonceAndThrowsTheBodyAway)
{
    server->setAuthorizationUserName(std::string("user"), std::string("secret"));
    const std::string head = run("curl -s -D - -o /dev/null -X PUT --data-binary abc '" + base + "/up.txt'");
    // rfind with position 0 can match only at the very start, so this checks the status line as a
    // prefix.
    EXPECT_EQ(head.rfind("HTTP/1.1 401 Authorization Required\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("WWW-Authenticate: Digest realm=\"com.vq.Wendra\", nonce=\""), std::string::npos);
    EXPECT_NE(head.find("\", qop=\"auth\""), std::string::npos);
    // Also fails when no challenge comes, as two empty strings would be equal.
    EXPECT_NE(freshNonce(), freshNonce());
    // Three requests were refused by now, the PUT and two for nonces, and none of them may reach
    // the delegate.
    EXPECT_EQ(answering->served, 0);
}

TEST_F(HTTPServer, ADigestAnswerIsGoodForItsTargetAndWhileItsNonceIsFresh)
{
    server->setAuthorizationUserName(std::string("user"), std::string("secret"));
    // One issued nonce serves the whole test, so the refusals of the other path and of the
    // upper-case answer cannot come from an unknown nonce.
    const std::string nonce = freshNonce();
    ASSERT_FALSE(nonce.empty());
    EXPECT_EQ(curl("-H '" + digestField(nonce, "GET", "/doc.txt") + "'"), "served /doc.txt 200");
    // The same answer replayed on another path, or for a nonce never issued.
    EXPECT_EQ(curl("-H '" + digestField(nonce, "GET", "/doc.txt") + "'", "/other.txt"), " 401");
    // The hash is right for this nonce, so the refusal can only come from the server not having
    // issued it.
    EXPECT_EQ(curl("-H '" + digestField("0123456789abcdef", "GET", "/doc.txt") + "'"), " 401");
    // Upper-case hexadecimal is not the answer.
    std::string upper = digestField(nonce, "GET", "/doc.txt");
    // 10 is the length of response=" with its quote; the MD5 answer after it is 32 hexadecimal
    // digits.
    const auto at = upper.find("response=\"") + 10;
    for (std::size_t i = at; i < at + 32; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    EXPECT_EQ(curl("-H '" + upper + "'"), " 401");

    // The nonce was issued under the longer lifetime, so this expects the lifetime in force when
    // an answer is checked to count, not the one at issue.
    server->setNonceLifetime(std::chrono::milliseconds(0));
    const std::string head = run("curl -s -D - -o /dev/null -H '" + digestField(nonce, "GET", "/doc.txt") + "' '" + base + "/doc.txt'");
    EXPECT_EQ(head.rfind("HTTP/1.1 401", 0), 0u);
    // The answer is the one accepted at first and only its nonce has aged. The stale mark tells
    // the client to retry with the new nonce and the same password.
    EXPECT_NE(head.find(", stale=true"), std::string::npos) << head;
}

TEST_F(HTTPServer, ConnectionsPastTheBoundAreClosed)
{
    // The clients stay silent while the loop fills the server, so their sessions must not time out
    // meanwhile.
    server->setSessionTimeouts({ 30, 30 });
    std::vector<int> clients;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bound is included on purpose: with a maximum of 100 this opens 101 connections. None has
    // sent a request, so there is no refused session to push out and the newcomer itself is
    // closed.
    for (std::size_t i = 0; i <= MPHTTPServer::kMaximumSessions; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes the handshake for a listening socket before the server accepts, so
        // a blocking connect works on the thread that also runs the server.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        clients.push_back(fd);
        // Rises with each client up to 100 and stays there for the 101st. The count is then
        // already right, so that last wait can end before the server has dealt with the newcomer.
        const std::size_t expected = std::min(clients.size(), MPHTTPServer::kMaximumSessions);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return server->numberOfActiveConnections() == expected; }, 30));
    }
    EXPECT_TRUE(platform::testing::spinUntil([&] { return server->numberOfActiveConnections() == MPHTTPServer::kMaximumSessions; }, 30))
        << server->numberOfActiveConnections();
    // The last one was closed; a request on the first is still served.
    char byte;
    // recv gives 0 only once the server has closed its end; an open connection with nothing to
    // read gives -1. This is the wait that proves the extra connection was turned away.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return ::recv(clients.back(), &byte, 1, MSG_DONTWAIT) == 0; }, 30));
    // Written straight to the first socket, because curl would open a connection of its own while
    // all sessions are taken.
    const std::string request = "GET /first HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(clients.front(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    EXPECT_TRUE(platform::testing::spinUntil([&] {
        char buffer[4096];
        const ssize_t count = ::recv(clients.front(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0)
            answer.append(buffer, static_cast<std::size_t>(count));
        // The server closes the connection after its answer, so 0 marks the answer as complete; -1
        // means nothing has come yet and the loop turns on.
        return count == 0;
    }, 30));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    for (int fd : clients)
        ::close(fd);
    server->stop();
    // Checked without spinning, so stop has to drop its sessions before it returns.
    EXPECT_EQ(server->numberOfActiveConnections(), 0u);
}

TEST(HTTPServerPort, APortTakenOnBothFamiliesCannotBeUsed)
{
    auto first = std::make_shared<MPHTTPServer>();
    ASSERT_TRUE(first->startWithPort(0));
    auto second = std::make_shared<MPHTTPServer>();
    EXPECT_FALSE(second->startWithPort(first->port()));
    // A failed start must leave no listening socket behind, since isRunning and port both go by
    // it.
    EXPECT_FALSE(second->isRunning());
}

} // namespace http_server_test

namespace http_request_handler_test {

// Records which calls reach it.
class Processor : public MPHTTPServerRequestProcessor {
public:
    // The name doubles as the response body, so the output shows which processor was chosen; open
    // makes it waive credentials.
    explicit Processor(std::string name, bool open = false)
        : name(std::move(name))
        , open(open)
    {
    }
    std::optional<platform::URL> URLForRequestBody(MPHTTPServerRequest&) override { return std::nullopt; }
    bool shouldSkipAuthorizationForRequest(MPHTTPServerRequest&) override { return open; }
    void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest&) override
    {
        static_cast<void>(response.setStatusCode(200, std::nullopt));
        static_cast<void>(response.setBodyData(platform::Data(name.begin(), name.end()), std::string("text/plain"), std::nullopt));
    }
    // Counts finished requests, whether served or refused.
    void cleanupAfterRequestProcessing(MPHTTPServerRequest&) override { ++cleanedUp; }
    std::string name;
    bool open;
    int cleanedUp { 0 };
};

TEST(MPHTTPServerRequestHandler, MethodsFindTheirProcessorWhateverTheirCase)
{
    auto handler = std::make_shared<MPHTTPServerRequestHandler>();
    auto get = std::make_shared<Processor>("get processor");
    auto options = std::make_shared<Processor>("options processor", true);
    handler->setRequestProcessor(get, "GET");
    handler->setRequestProcessor(options, "Options");
    // Must be dropped and not taken as the default processor, or MKCOL below would be answered by
    // it.
    handler->setRequestProcessor(std::make_shared<Processor>("ignored"), "");
    auto server = std::make_shared<MPHTTPServer>();
    server->setDelegate(handler);
    ASSERT_TRUE(server->startWithPort(0));
    server->setAuthorizationUserName(std::string("user"), std::string("secret"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    struct Case {
        std::string options;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "--basic -u user:secret", "get processor 200" },
        { "", " 401" },
        { "-X OPTIONS", "options processor 200" },
        // Nobody processes it: 501, not 401.
        { "-X MKCOL", " 501" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(http_server_test::run("curl -s -w ' %{http_code}' " + c.options + " '" + base + "/a'"), c.expected) << c.options;
    // The GET processor finishes two requests, one served and one refused with 401, and the
    // OPTIONS one finishes one; MKCOL has no processor to tell. Basic credentials go out with the
    // first request, so curl adds no extra refused one. The wait is needed because curl can return
    // before the server has finished the session.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return get->cleanedUp == 2 && options->cleanedUp == 1; }, 10))
        << get->cleanedUp << " " << options->cleanedUp << ": a refused request is finished too";
    // Lower case removes the entry filed as "GET". With no default set, the method is then
    // unserved, and the answer is 501 without a demand for credentials.
    handler->setRequestProcessor(nullptr, "get");
    EXPECT_EQ(http_server_test::run("curl -s -w ' %{http_code}' '" + base + "/a'"), " 501");
}

} // namespace http_request_handler_test
