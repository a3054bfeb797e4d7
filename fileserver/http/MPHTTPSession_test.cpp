// One connection end to end over loopback: a client of the test's own
// sends a request (whole, in pieces, or broken off) and reads the answer.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fileserver/http/MPHTTPSession.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketStreams.h"

namespace http_session_test {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Answers through functions the test sets and records what it hears.
class Recorder : public MPHTTPSessionDelegate {
public:
    // Left empty, the session gets no file URL, and the request's body is then read through
    // bodyData().
    std::function<std::optional<platform::URL>(MPHTTPSessionRequest&)> bodyURL;
    std::function<void(MPHTTPSessionRequest&, MPHTTPSessionResponse&)> fill;
    bool allowContinue { true };
    int finished { 0 };
    int errors { 0 };
    std::optional<std::string> method;
    std::optional<std::string> path;
    std::optional<platform::Data> body;

    std::optional<platform::URL> fileURLForHTTPSession(MPHTTPSession&, MPHTTPSessionRequest& request) override
    {
        return bodyURL ? bodyURL(request) : std::nullopt;
    }
    bool HTTPSessionShouldContinue(MPHTTPSession&, MPHTTPSessionRequest&) override { return allowContinue; }
    void HTTPSessionDidDownloadRequest(MPHTTPSession&, MPHTTPSessionRequest& request, MPHTTPSessionResponse& response) override
    {
        // Stays unset until a request is delivered, which is how a test can tell that a refused
        // request never reached the delegate.
        method = request.method();
        path = request.URL() ? std::optional<std::string>(request.URL()->path()) : std::nullopt;
        body = request.bodyData();
        if (fill)
            fill(request, response);
    }
    void HTTPSessionDidFinishProcessingRequest(MPHTTPSession&, MPHTTPSessionRequest&) override { ++finished; }
    void HTTPSessionDidReportError(MPHTTPSession&, const platform::Error&) override { ++errors; }
};

// A loopback connection: the server end becomes a session, the client end
// is driven by a thread that sends the pieces and reads until the end.
class Connection {
public:
    explicit Connection(std::shared_ptr<Recorder> recorder, MPHTTPSessionTimeouts timeouts = MPHTTPSessionTimeouts())
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname
        // below reads it back for the connect.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The backlog lets connect finish before accept is called, so one thread can set up both
        // ends.
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        const auto pair = platform::streamPairWithSocket(server);
        session = MPHTTPSession::create(pair.input, pair.output, nullptr, {}, timeouts);
        session->setDelegate(recorder);
    }
    ~Connection()
    {
        // The thread uses the socket and the members, so it is joined before either goes. The join
        // does not run the run loop, so a client waiting for an answer should have been awaited
        // through answer() first.
        if (m_thread.joinable())
            m_thread.join();
        if (m_client >= 0)
            ::close(m_client);
    }

    // Sends the pieces in order (each after the previous one's wait, if
    // any), then, unless `breakOff`, reads the answer to the end.
    void start(std::vector<std::string> pieces, bool breakOff = false,
        std::function<void(int fd)> beforeEachPiece = {})
    {
        // Call once per connection: assigning over a thread that is still joinable terminates the
        // program.
        m_thread = std::thread([this, pieces = std::move(pieces), breakOff, beforeEachPiece] {
            for (const std::string& piece : pieces) {
                if (beforeEachPiece)
                    beforeEachPiece(m_client);
                // The session may refuse and close before everything is sent. MSG_NOSIGNAL turns
                // that into an error instead of a SIGPIPE, and the client goes on to read whatever
                // answer came.
                if (::send(m_client, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                    break;
            }
            if (breakOff) {
                ::shutdown(m_client, SHUT_RDWR);
            } else {
                char buffer[65536];
                for (;;) {
                    const ssize_t count = ::recv(m_client, buffer, sizeof buffer, 0);
                    // Zero means the session closed its end, which marks the end of the answer as
                    // no length is parsed here; an error ends the reading too.
                    if (count <= 0)
                        break;
                    std::lock_guard lock(m_mutex);
                    m_answer.append(buffer, static_cast<std::size_t>(count));
                }
            }
            // Set last, so whoever sees it true finds the whole answer in place.
            m_done = true;
        });
    }
    // Runs the run loop until the client is done.
    std::string answer()
    {
        // The session is served by this thread's run loop, so waiting has to spin it; blocking on
        // the client thread here would leave both sides waiting.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return m_done.load(); }, 60));
        std::lock_guard lock(m_mutex);
        return m_answer;
    }

    std::shared_ptr<MPHTTPSession> session;

private:
    int m_client { -1 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_answer;
    std::atomic<bool> m_done { false };
};

class HTTPSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder = std::filesystem::path(::testing::TempDir()) / ("http-session-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    platform::URL fileURL(const std::string& name) { return platform::URL::fileURLWithPath((folder / name).string()); }
    // Lets a test see that nothing stayed beside the target, such as a partial copy.
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    std::filesystem::path folder;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(HTTPSession, ARequestNobodyAnswersGets501AndTheConnectionCloses)
{
    Connection connection(recorder);
    // The head is split over two sends, so the session must join the pieces before it can parse;
    // the %20 must reach the delegate as a space.
    connection.start({ "GET /a%20b/c.pdf HTTP/1.1\r\n", "Host: localhost\r\n\r\n" });
    const std::string answer = connection.answer();
    // rfind with position 0 can match only at the start, so this checks the prefix without
    // searching the rest of the answer.
    EXPECT_EQ(answer.rfind("HTTP/1.1 501 Not Implemented\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\nDate: "), std::string::npos);
    EXPECT_EQ(recorder->method, "GET");
    EXPECT_EQ(recorder->path, "/a b/c.pdf");
    EXPECT_EQ(recorder->finished, 1);
}

TEST_F(HTTPSession, AFileBodyArrivesWholeInItsPlace)
{
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before the session starts.
    std::ofstream(folder / "target.txt") << "old";
    recorder->bodyURL = [&](MPHTTPSessionRequest&) { return fileURL("target.txt"); };
    recorder->fill = [](MPHTTPSessionRequest&, MPHTTPSessionResponse& response) {
        EXPECT_TRUE(response.setStatusCode(201, "Created"));
    };
    std::string body(300000, 'x');
    // The repeating alphabet makes misplaced data show: 65536 % 26 is 16, so a block of 64 KiB in
    // the wrong place would be 16 letters out of step.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    Connection connection(recorder);
    // The first body bytes come with the head.
    connection.start({ "PUT /target.txt HTTP/1.1\r\nContent-Length: 300000\r\n\r\n" + body.substr(0, 1000),
        body.substr(1000) });
    EXPECT_EQ(connection.answer().rfind("HTTP/1.1 201 Created\r\n", 0), 0u);
    // Read straight after the answer, so the body must be in its place by the time the client has
    // seen the connection end.
    EXPECT_EQ(readFile(folder / "target.txt"), body);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(HTTPSession, AnUploadThatBreaksOffLeavesTheTargetAsItWas)
{
    std::ofstream(folder / "target.txt") << "old";
    recorder->bodyURL = [&](MPHTTPSessionRequest&) { return fileURL("target.txt"); };
    Connection connection(recorder);
    // Announces 100000 bytes, sends 5000 and shuts the socket down, leaving the body 95000 bytes
    // short.
    connection.start({ "PUT /target.txt HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", std::string(5000, 'y') }, true);
    // The client reads nothing after breaking off, so the test waits for the delegate's error
    // instead of an answer.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->errors == 1; }, 30));
    EXPECT_EQ(readFile(folder / "target.txt"), "old");
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(recorder->finished, 0);
}

TEST_F(HTTPSession, AChunkedBodyIsDecodedIntoAFile)
{
    recorder->bodyURL = [&](MPHTTPSessionRequest&) { return fileURL("chunked.bin"); };
    Connection connection(recorder);
    // The first chunk of 5 bytes is cut between the sends ("hel", then "lo"). The size "a" is
    // hexadecimal for 10 and its extension must be skipped; size 0 ends the body, giving 15 bytes
    // in all.
    connection.start({ "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "lo\r\na;ext=1\r\n0123456789\r\n0\r\n\r\n" });
    // No fill function is set, so the status stays at the default 501 although the body was
    // stored.
    EXPECT_EQ(connection.answer().rfind("HTTP/1.1 501", 0), 0u);
    EXPECT_EQ(readFile(folder / "chunked.bin"), "hello0123456789");
}

TEST_F(HTTPSession, BodiesAndHeadsAnsweredAsTheProcessorSetThem)
{
    // Longer than kBodyPortion, so the answer needs several refills from the file.
    const std::string file(200000, 'f');
    std::ofstream(folder / "page.html") << file;
    recorder->fill = [&](MPHTTPSessionRequest& request, MPHTTPSessionResponse& response) {
        EXPECT_FALSE(response.setBodyData(platform::Data { 'a' }, std::string("text/plain"), std::nullopt)) << "no status yet";
        // Code 0 and no reason become "200 OK", which the status line below confirms.
        EXPECT_TRUE(response.setStatusCode(0, std::nullopt));
        EXPECT_FALSE(response.setBodyData(platform::Data {}, std::string("text/plain"), std::nullopt)) << "empty";
        if (request.URL()->path() == "/page.html") {
            // No type is passed, so text/html has to come from the file's extension.
            EXPECT_TRUE(response.setBodyDataWithFile((folder / "page.html").string(), std::nullopt, std::nullopt));
        } else {
            EXPECT_TRUE(response.setBodyData(*request.bodyData(), std::string("text/xml"), std::string("utf-8")));
        }
        // Changing the status would replace the message and lose the body's fields, so it must be
        // refused.
        EXPECT_FALSE(response.setStatusCode(500, std::nullopt)) << "a body was set";
    };
    {
        Connection connection(recorder);
        // The body counts 3 + 1 + 4 = 8 bytes, matching the announced length; it is echoed back
        // from memory.
        connection.start({ "PROPFIND / HTTP/1.1\r\nContent-Length: 8\r\n\r\n<a>x</a>" });
        const std::string answer = connection.answer();
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\nContent-Type: text/xml; charset=utf-8\r\n"), std::string::npos);
        EXPECT_NE(answer.find("\r\nContent-Length: 8\r\n"), std::string::npos);
        EXPECT_EQ(answer.substr(answer.size() - 8), "<a>x</a>");
    }
    {
        Connection connection(recorder);
        connection.start({ "GET /page.html HTTP/1.1\r\n\r\n" });
        const std::string answer = connection.answer();
        EXPECT_NE(answer.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << answer.substr(0, 300);
        EXPECT_NE(answer.find("\r\nContent-Length: 200000\r\n"), std::string::npos);
        // The 4 skips the blank line that ends the head, leaving the body alone to compare.
        EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), file);
    }
}

// For 10000 fields this gives 168890 bytes: 13 fixed characters per line plus 38890 digits. The
// case therefore goes past the head of about 70000 bytes that is refused as well.
std::string manyFields(int count)
{
    std::string fields;
    for (int i = 0; i < count; ++i)
        fields += "X-Field-" + std::to_string(i) + ": v\r\n";
    return fields;
}

TEST_F(HTTPSession, RequestsThatCannotBeReadGetTheirStatus)
{
    struct Case {
        const char* name;
        std::string request;
        const char* statusLine;
    };
    // No recorder here names a file, so the 2000000 bytes would have to fit in memory and get 413.
    // The length 18446744073709551615 is the largest 64-bit value: it must be refused as
    // malformed, and "-1" must not wrap round to it.
    const std::vector<Case> cases {
        { "not HTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n" },
        { "length and chunked", "PUT / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n" },
        { "length too long for memory", "PROPFIND / HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", "HTTP/1.1 413 Payload Too Large\r\n" },
        { "head too large", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'v') + "\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large\r\n" },
        { "head of 1 MiB", "GET / HTTP/1.1\r\nX: " + std::string(1 << 20, 'v') + "\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large\r\n" },
        { "10,000 fields", "GET / HTTP/1.1\r\n" + manyFields(10000) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large\r\n" },
        { "length 2^64-1", "PUT / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n" },
        { "length -1", "PUT / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n" },
        { "length in words", "PUT / HTTP/1.1\r\nContent-Length: ten\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n" },
    };
    for (const Case& c : cases) {
        // A new recorder per case, so that a method recorded in one cannot hide or fake a result
        // in the next.
        auto fresh = std::make_shared<Recorder>();
        Connection connection(fresh);
        connection.start({ c.request });
        EXPECT_EQ(connection.answer().rfind(c.statusLine, 0), 0u) << c.name;
        EXPECT_FALSE(fresh->method) << c.name << ": nobody was asked";
    }
}

TEST_F(HTTPSession, ContinueIsSentBeforeTheBodyWhenAllowed)
{
    recorder->bodyURL = [&](MPHTTPSessionRequest&) { return fileURL("up.bin"); };
    Connection connection(recorder);
    // Written on the client thread and read on the test's thread, hence atomic; `piece` is touched
    // by the client thread alone once it has started.
    std::atomic<bool> sawContinue { false };
    int piece = 0;
    connection.start({ "PUT /up.bin HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", "body" }, false,
        [&](int fd) {
            // The hook runs before each piece: the count is 0 before the head, which goes out at
            // once, and 1 before the body, where the client waits.
            if (piece++ != 1)
                return;
            // The client waits for the interim answer before its body.
            char buffer[64] = {};
            // The interim answer is 21 characters plus two line ends of 2, so 25. MSG_WAITALL
            // collects exactly these even if they arrive split, and leaves the final answer for
            // the normal reading loop.
            const ssize_t count = ::recv(fd, buffer, 25, MSG_WAITALL);
            sawContinue = count == 25 && std::string(buffer, 25) == "HTTP/1.1 100 Continue\r\n\r\n";
        });
    // Starts with the final status because the hook already took the interim answer off the
    // socket.
    EXPECT_EQ(connection.answer().rfind("HTTP/1.1 501", 0), 0u);
    EXPECT_TRUE(sawContinue);
    EXPECT_EQ(readFile(folder / "up.bin"), "body");
}

TEST_F(HTTPSession, AHeadThatNeverEndsTimesOut)
{
    Connection connection(recorder, MPHTTPSessionTimeouts { 0.3, 30 });
    // The blank line that ends a head never comes, and the client then just waits to read, so it
    // falls to the session to end the exchange.
    connection.start({ "GET / HTTP/1.1\r\nHost: slow\r\n" });
    EXPECT_EQ(connection.answer().rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u);
}

} // namespace http_session_test
