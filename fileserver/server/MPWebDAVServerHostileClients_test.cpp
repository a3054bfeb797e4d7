// The WebDAV server under clients that take long, send too much or never
// read, and under bodies, targets and fields made to hurt: large answers go
// out whole, the hurtful requests are refused without anything of theirs
// kept, locked files keep their folders, refused clients keep nobody out,
// and the sessions they held end.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PrintKit/PrintService/Printer/GBPrintingEnvironment.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"
#include "fileserver/server/WebDAVServerTesting.h"

namespace webdav_hostile_clients_test {

using webdav_server_testing::runServed;

// Writes a 1 MiB patterned block over and over until the size is reached, cutting the last write
// short: 48 MiB takes 48 whole blocks, 1.5 MiB one block and a half. Memory use stays at one block
// whatever the size.
void makeLargeFile(const std::string& path, std::size_t bytes)
{
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
}

// Opens a blocking connection to the loopback address; the caller owns the descriptor and must
// close it. A failed connect is recorded as a test failure, but the descriptor is still returned.
int connectTo(std::uint16_t port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connecting, because the receive window offered to the server in the handshake
    // depends on it. Zero keeps the system's default size.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Sends `request` on one thread while reading the answer on another, both
// off the run loop, which serves meanwhile; answers what arrived before the
// server ended the connection.
std::string exchange(std::uint16_t port, const std::string& request)
{
    const int fd = connectTo(port);
    std::atomic<bool> done { false };
    std::string answer;
    std::thread sender([&] {
        for (std::size_t sent = 0; sent < request.size();) {
            // Sends at most 64 KiB at a time. MSG_NOSIGNAL turns a connection the server has
            // already closed into an error return, where SIGPIPE would end the whole test process.
            const ssize_t count = ::send(fd, request.data() + sent, std::min<std::size_t>(request.size() - sent, 1 << 16), MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += static_cast<std::size_t>(count);
        }
    });
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(count));
        }
        ::shutdown(fd, SHUT_RDWR); // the sender stops too
        done = true;
    });
    // The server runs on this thread's run loop, so the wait has to spin that loop; blocking in a
    // join here would leave both threads waiting for a server that never gets its turn.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return done.load(); }, 120));
    // After a time-out both threads may still sit in send or recv. Shutting the socket down wakes
    // them, so the joins below return.
    if (!done)
        ::shutdown(fd, SHUT_RDWR);
    // Both threads are joined before the descriptor is closed, so neither can touch a number the
    // system has since given to another socket. The join also makes the reader's text visible
    // here.
    reader.join();
    sender.join();
    ::close(fd);
    return answer;
}

// "u:secret" in Basic form (RFC 7617, RFC 4648 base64).
constexpr const char* kAuthorization = "Authorization: Basic dTpzZWNyZXQ=\r\n";

// The status code of an answer ("HTTP/1.1 204 …"), 0 without one.
int statusOf(const std::string& answer)
{
    // "HTTP/1.1 " takes nine characters, so the code begins at index 9, and twelve is the shortest
    // length that holds three digits. Parsing stops at the blank after them.
    return answer.starts_with("HTTP/1.1 ") && answer.size() >= 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// `body` in the chunked coding, in chunks of at most 64 KiB.
std::string chunked(const std::string& body)
{
    std::string coded;
    // Each piece is preceded by its size in hexadecimal: 3 MiB becomes 48 chunks headed "10000",
    // which is 65536. An empty body skips the loop and leaves just the closing zero chunk.
    for (std::size_t at = 0; at < body.size(); at += 1 << 16) {
        const std::string piece = body.substr(at, 1 << 16);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        coded += size + piece + "\r\n";
    }
    return coded + "0\r\n\r\n";
}

// The files request bodies were kept in, anywhere in the temporary print folder.
std::vector<std::string> temporaryBodies()
{
    std::vector<std::string> found;
    const auto folder = GBPrintingEnvironment::environment()->temporaryFolderPath();
    std::error_code error;
    // A folder that does not exist yet counts as holding no bodies, so callers can compare two
    // results without preparing anything.
    if (!folder || !std::filesystem::exists(*folder, error))
        return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*folder, error))
        if (entry.is_regular_file() && entry.path().filename().string().find("RequestBody") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// Connections held open off the run loop, read without blocking.
class HeldClients {
public:
    explicit HeldClients(std::uint16_t port)
        : m_port(port)
    {
    }
    // Closing the sockets also tells the server that these clients are gone; a test can end a
    // group of sessions by letting the object go out of scope.
    ~HeldClients()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    void open(const std::string& firstBytes)
    {
        const int fd = connectTo(m_port);
        // Sent while the socket still blocks, so the first bytes go out whole; only then does it
        // become non-blocking for the polling in allEnded.
        ASSERT_EQ(::send(fd, firstBytes.data(), firstBytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(firstBytes.size()));
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        // The three vectors run in parallel: index i is the same connection in each, so they must
        // always grow together.
        m_fds.push_back(fd);
        m_answers.emplace_back();
        m_ended.push_back(false);
    }
    // Reads what arrived; true when every connection has been ended.
    bool allEnded()
    {
        bool all = true;
        for (std::size_t i = 0; i < m_fds.size(); ++i) {
            char buffer[512];
            ssize_t count;
            // Drains what has arrived so far. Zero means the server closed its side; -1 leaves the
            // loop, usually because nothing more is there yet. Text gathers across calls, so an
            // answer may arrive over several polls.
            while (!m_ended[i] && (count = ::recv(m_fds[i], buffer, sizeof buffer, 0)) != -1) {
                if (count == 0)
                    m_ended[i] = true;
                else
                    m_answers[i].append(buffer, static_cast<std::size_t>(count));
            }
            // A connection not marked as ended can leave the loop only through a -1 from recv, so
            // errno belongs to that call. Errors other than "nothing yet", such as a reset, also
            // count as an end.
            if (!m_ended[i] && errno != EAGAIN && errno != EWOULDBLOCK)
                m_ended[i] = true;
            all = all && m_ended[i];
        }
        return all;
    }
    const std::vector<std::string>& answers() const { return m_answers; }
    // Counts what the last allEnded call found; it does not read the sockets itself.
    std::size_t endedCount() const { return static_cast<std::size_t>(std::count(m_ended.begin(), m_ended.end(), true)); }

private:
    std::uint16_t m_port;
    std::vector<int> m_fds;
    std::vector<std::string> m_answers;
    std::vector<bool> m_ended;
};

// Gives each test its own shared folder holding a.txt with the five bytes "alpha". The server is
// not started here, so a test can first add files and then choose whether to start it with
// credentials.
class WebDAVServerHostileClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs = shared.documents();
        documents_storage_testing::writeFile(docs + "/a.txt", "alpha");
        // Temporary bodies go to this test's container.
        GBPrintingEnvironment::environment()->removeTemporaryFiles();
    }
    // Fetches without credentials and appends a blank and the status to the body, so the single
    // string "alpha 200" checks both. An empty body refused for lack of credentials reads " 401".
    std::string get(const std::string& path)
    {
        return runServed("curl -s --max-time 60 -w ' %{http_code}' " + shared.base + path, 120).output;
    }

    webdav_server_testing::SharedFolderServer shared;
    std::string docs;
};

TEST_F(WebDAVServerHostileClients, ALargeFileArrivesWholeEachTime)
{
    // 48 MiB is 50331648 bytes, so each round expects "200 50331648". Curl's own exit status is
    // checked as well, since it reports a transfer that broke off or timed out even after a 200
    // head.
    constexpr std::size_t kBytes = 48u << 20;
    makeLargeFile(docs + "/large.bin", kBytes);
    ASSERT_TRUE(shared.start());
    for (int round = 0; round < 4; ++round) {
        const auto result = runServed("curl -s --max-time 30 -o /dev/null -w '%{http_code} %{size_download}' " + shared.base + "/large.bin", 120);
        EXPECT_EQ(result.status, 0) << "round " << round;
        EXPECT_EQ(result.output, "200 " + std::to_string(kBytes)) << "round " << round;
    }
}

TEST_F(WebDAVServerHostileClients, AClientThatNeverReadsIsDroppedWhileOthersAreServed)
{
    makeLargeFile(docs + "/large.bin", 48u << 20);
    ASSERT_TRUE(shared.start());
    shared.server.HTTPServer()->setSessionTimeouts({ 30, 1 });
    // The tiny receive buffer fills almost at once and is never read, so the server cannot get rid
    // of most of the 48 MiB answer.
    const int stalled = connectTo(shared.server.port(), 4096);
    const std::string request = "GET /large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(stalled, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Waits until the stalled client really holds a session; otherwise the three requests below
    // could be served before it and prove nothing about serving beside it.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 1; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get("/a.txt"), "alpha 200");
    // Nothing moves on the stalled one: its session ends while its client
    // is still connected.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 0; }, 60));
    ::close(stalled);
    EXPECT_EQ(get("/a.txt"), "alpha 200");
}

TEST_F(WebDAVServerHostileClients, SlowHeadsEndAtTheirTimeOutAndTheServerServesAgain)
{
    constexpr int kClients = 1000;
    constexpr double kHeadTime = 1.0;
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Client and server ends live in the same process, so 1000 connections need 2000 descriptors,
    // with 200 more to spare. The soft limit is raised to 2200 or, if that is lower, to the hard
    // limit.
    if (files.rlim_cur < 2 * kClients + 200) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * kClients + 200);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ASSERT_TRUE(shared.start());
    shared.server.HTTPServer()->setSessionTimeouts({ kHeadTime, 60 });
    // Each sends the first byte of its head; the next would follow in 10 s,
    // long after the head time.
    std::vector<int> clients;
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < kClients; ++i) {
        const int fd = connectTo(shared.server.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "G", 1, MSG_NOSIGNAL), 1);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        clients.push_back(fd);
    }
    std::vector<std::string> answers(kClients);
    std::vector<bool> ended(kClients, false);
    std::size_t mostSessions = 0;
    const bool allEnded = platform::testing::spinUntil([&] {
        // Sampled on each poll while sessions come and go, so the limit is checked against the
        // highest number seen and not just the number at the end.
        mostSessions = std::max<std::size_t>(mostSessions, shared.server.numberOfActiveConnections());
        bool all = true;
        for (int i = 0; i < kClients; ++i) {
            char buffer[512];
            ssize_t count;
            while (!ended[i] && (count = ::recv(clients[i], buffer, sizeof buffer, 0)) != -1) {
                if (count == 0)
                    ended[i] = true;
                else
                    answers[i].append(buffer, static_cast<std::size_t>(count));
            }
            if (!ended[i] && errno != EAGAIN && errno != EWOULDBLOCK)
                ended[i] = true;
            all = all && ended[i];
        }
        return all;
    }, 120);
    EXPECT_TRUE(allEnded);
    EXPECT_LE(mostSessions, MPHTTPServer::kMaximumSessions);
    // Those that got a session were answered 408 once their head time had
    // passed; the rest were closed as they came.
    int timedOut = 0;
    // Just two outcomes pass: a 408 for a client that got a session, or no bytes at all for one
    // that was turned away. How many fall in each group depends on timing, so the counts are only
    // bounded.
    for (const auto& answer : answers)
        if (answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0) == 0)
            ++timedOut;
        else
            EXPECT_EQ(answer, "");
    EXPECT_GE(timedOut, 1);
    EXPECT_LE(timedOut, kClients);
    // Timed from before the first connection, so an early 408 to every client would show up as a
    // total below the head time.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), kHeadTime);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 0; }));
    EXPECT_EQ(get("/a.txt"), "alpha 200");
    for (int fd : clients)
        ::close(fd);
}

TEST_F(WebDAVServerHostileClients, HugeHeadsAndChunkLinesAreRefusedAndTheirConnectionsEnd)
{
    ASSERT_TRUE(shared.start());
    struct Case {
        const char* name;
        std::string request;
        const char* statusLine;
    };
    // This is only the head of the upload; each chunked case adds its own chunk lines. Within this
    // test the name hides the function that encodes bodies.
    const std::string chunked = "PUT /c.bin HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Both chunk lines are valid apart from their length: ten million zeros followed by 1 still
    // means a size of one, matched by the single "x", and the extension also follows a size of
    // one. Length alone can therefore be the reason for refusal.
    const std::vector<Case> cases {
        { "head of 1 MiB", "GET /a.txt HTTP/1.1\r\nX: " + std::string(1 << 20, 'v') + "\r\n\r\n", "HTTP/1.1 431 " },
        // A chunk-size line is bounded like a head.
        { "chunk size of 10 MB of digits", chunked + std::string(10'000'000, '0') + "1\r\nx\r\n0\r\n\r\n", "HTTP/1.1 431 " },
        { "chunk line of 10 MB of extension", chunked + "1;e=" + std::string(10'000'000, 'e') + "\r\nx\r\n0\r\n\r\n", "HTTP/1.1 431 " },
    };
    for (const Case& c : cases) {
        const std::string answer = exchange(shared.server.port(), c.request);
        // A search from the end that may only match at position 0 is a prefix test; the blank
        // after 431 keeps the code from matching a longer number.
        EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << c.name << ": " << answer.substr(0, 80);
        // The session ends and the file disappears some time after the answer has been read, so
        // both are polled. The GET case makes no c.bin and passes the file check at once.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 0; })) << c.name;
        // The file made for the refused upload goes with it.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return !std::filesystem::exists(docs + "/c.bin"); }, 10)) << c.name;
    }
    EXPECT_EQ(get("/a.txt"), "alpha 200");
}

TEST_F(WebDAVServerHostileClients, HurtfulXMLBodiesAreRefusedAndQuotesStayInsideTheirNamespace)
{
    ASSERT_TRUE(shared.start());
    std::string deep;
    // Ten thousand open tags, 80,000 bytes, none of them closed: the parser has to go deeper with
    // each one.
    for (int i = 0; i < 10000; ++i)
        deep += "<D:prop>";
    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    // Each entity is ten of the one before: a is 10 characters, b 100, and so on up to f with
    // 1,000,000. Five uses of f would turn a few hundred bytes into five million characters.
    const std::vector<Case> cases {
        { "entity bomb",
            "<?xml version=\"1.0\"?><!DOCTYPE D:propfind [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:displayname>&f;&f;&f;&f;&f;</D:displayname></D:prop></D:propfind>",
            400 },
        { "external entity",
            "<?xml version=\"1.0\"?><!DOCTYPE D:propfind [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:displayname>&x;</D:displayname></D:prop></D:propfind>",
            400 },
        { "10,000 levels", "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\">" + deep, 400 },
        { "quote in a namespace",
            "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\" xmlns:Z='urn:a\"b'><D:prop><D:displayname/><Z:color/></D:prop></D:propfind>",
            207 },
    };
    const std::string body = shared.container.path() + "/body.xml";
    for (const Case& c : cases) {
        documents_storage_testing::writeFile(body, c.body);
        // The body goes through a file so that the shell does not interpret its quotes and
        // ampersands, and --data-binary sends the bytes unchanged. The answer goes to a second
        // file, which leaves only the status in the output.
        const auto result = runServed("curl -s -X PROPFIND -H 'Depth: 0' -H 'Content-Type: text/xml' --data-binary @" + body
                + " -o " + body + ".answer -w '%{http_code}' " + shared.base + "/a.txt",
            120);
        EXPECT_EQ(result.output, std::to_string(c.status)) << c.name;
        const std::string answer = documents_storage_testing::readFile(body + ".answer");
        // The password file of a Unix system normally has a line beginning "root:", so finding
        // that text would mean the external entity had been read into the answer.
        EXPECT_EQ(answer.find("root:"), std::string::npos) << c.name;
        if (c.status == 207) {
            // An independent reader takes the multistatus as it stands.
            EXPECT_EQ(runServed("xmllint --noout " + body + ".answer").status, 0) << c.name << ": " << answer;
            // The request put the namespace between single quotes, which allows a bare double
            // quote inside. The escaped form shows that it came back as part of the attribute
            // value and did not end it.
            EXPECT_NE(answer.find("urn:a&quot;b"), std::string::npos) << answer;
        }
    }
    EXPECT_EQ(get("/a.txt"), "alpha 200");
}

TEST_F(WebDAVServerHostileClients, ATargetThatStartsWithTwoSlashesIsAPath)
{
    std::filesystem::create_directories(docs + "/photos");
    // The two files share a name on purpose. If "//photos" were read as a host, the path left over
    // would be "/a.jpg" and the DELETE would hit the file at the root; their contents tell them
    // apart.
    documents_storage_testing::writeFile(docs + "/a.jpg", "root");
    documents_storage_testing::writeFile(docs + "/photos/a.jpg", "photo");
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    // RFC 9112, 3.2.1: an origin-form target is an absolute path; "//"
    // begins no authority there.
    struct Case {
        // Held without the closing blank line, because the loop adds the credentials, the blank
        // line and the body.
        std::string request;
        int status;
        const char* present; // afterwards
        const char* absent;
    };
    const std::vector<Case> cases {
        { "DELETE //photos/a.jpg HTTP/1.1\r\nHost: h\r\n", 204, "/a.jpg", "/photos/a.jpg" },
        { "PUT //photos/new.txt HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n", 201, "/photos/new.txt", "/new.txt" },
        { "MKCOL //photos/sub HTTP/1.1\r\nHost: h\r\n", 201, "/photos/sub", "/sub" },
    };
    for (const Case& c : cases) {
        // Three bytes, to match the Content-Length in the PUT case; the other two requests
        // announce no body and get none.
        const std::string body = c.request.starts_with("PUT") ? "new" : "";
        const std::string answer = exchange(shared.server.port(), c.request + kAuthorization + "\r\n" + body);
        EXPECT_EQ(statusOf(answer), c.status) << c.request << answer.substr(0, 60);
        EXPECT_TRUE(std::filesystem::exists(docs + c.present)) << c.request;
        EXPECT_FALSE(std::filesystem::exists(docs + c.absent)) << c.request;
    }
    EXPECT_EQ(documents_storage_testing::readFile(docs + "/a.jpg"), "root");
}

TEST_F(WebDAVServerHostileClients, ALockedFileKeepsItsFolder)
{
    // The locked file lies two levels below the folder being removed, so looking only at the
    // folder or its direct children would miss the lock.
    std::filesystem::create_directories(docs + "/sub/deeper");
    std::filesystem::create_directories(docs + "/other");
    documents_storage_testing::writeFile(docs + "/sub/deeper/a.txt", "held");
    documents_storage_testing::writeFile(docs + "/other/b.txt", "other");
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    const auto port = shared.server.port();
    const std::string lockBody = "<?xml version=\"1.0\"?><D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
                                 "<D:locktype><D:write/></D:locktype></D:lockinfo>";
    // With port being a named variable, an unqualified call would also find std::exchange through
    // the string argument and prefer it. Naming the namespace switches that lookup off.
    const std::string locked = webdav_hostile_clients_test::exchange(port, "LOCK /sub/deeper/a.txt HTTP/1.1\r\nHost: h\r\nTimeout: Second-600\r\n" + std::string(kAuthorization)
            + "Content-Length: " + std::to_string(lockBody.size()) + "\r\n\r\n" + lockBody);
    ASSERT_EQ(statusOf(locked), 201) << locked;
    const auto at = locked.find("Lock-Token: ");
    ASSERT_NE(at, std::string::npos);
    // "Lock-Token: " is 12 characters long, so the token is the rest of that line up to its line
    // end. The If header further down puts it between angle brackets.
    const std::string token = locked.substr(at + 12, locked.find("\r\n", at) - at - 12);

    // Without the token (RFC 4918, 7.5 and 9.6.1): the folder goes nowhere.
    const std::vector<std::string> withoutToken {
        "DELETE /sub HTTP/1.1\r\n",
        "MOVE /sub HTTP/1.1\r\nDestination: /moved\r\n",
        "COPY /other HTTP/1.1\r\nDestination: /sub\r\nOverwrite: T\r\n",
        "MOVE /other HTTP/1.1\r\nDestination: /sub\r\nOverwrite: T\r\n",
        "DELETE /sub/deeper HTTP/1.1\r\n",
        // A token of another lock, tagged with the member, is no better.
        "DELETE /sub HTTP/1.1\r\nIf: </sub/deeper/a.txt> (<opaquelocktoken:00000000-0000-0000-0000-000000000000>)\r\n",
    };
    // The requests run one after another on the same tree, and each must leave it untouched, so
    // the file's content is read after every one and the next starts from the same state.
    for (const auto& request : withoutToken) {
        const std::string answer = webdav_hostile_clients_test::exchange(port, request + "Host: h\r\n" + kAuthorization + "\r\n");
        EXPECT_EQ(statusOf(answer), 423) << request;
        EXPECT_EQ(documents_storage_testing::readFile(docs + "/sub/deeper/a.txt"), "held") << request;
    }
    // A refused move must not have begun: no target was made, and the source folder used by the
    // COPY and MOVE over /sub still has its file.
    EXPECT_FALSE(std::filesystem::exists(docs + "/moved"));
    EXPECT_TRUE(std::filesystem::exists(docs + "/other/b.txt"));

    // The lock's holder, naming the member's lock (RFC 4918, 10.4.6), may remove the folder.
    const std::string answer = webdav_hostile_clients_test::exchange(port,
        "DELETE /sub HTTP/1.1\r\nHost: h\r\nIf: </sub/deeper/a.txt> (<" + token + ">)\r\n" + kAuthorization + "\r\n");
    EXPECT_EQ(statusOf(answer), 204) << answer;
    EXPECT_FALSE(std::filesystem::exists(docs + "/sub"));
}

TEST_F(WebDAVServerHostileClients, BodiesOfRefusedRequestsAreNeverKept)
{
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    // Taken as the baseline before any request, so the test asks whether the list changed and does
    // not assume that it starts empty.
    const auto before = temporaryBodies();
    // 3 MiB in 48 chunks, without a Content-Length, so the server cannot learn the size from the
    // head and has to find out while reading.
    const std::string large = chunked(std::string(3 << 20, 'r'));
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::vector<Case> cases {
        // No processor: 501, credentials or not.
        { "REPORT", "REPORT / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + large, 501 },
        { "SEARCH with credentials", "SEARCH / HTTP/1.1\r\nHost: h\r\n" + std::string(kAuthorization) + "Transfer-Encoding: chunked\r\n\r\n" + large, 501 },
        { "PROPFIND without credentials", "PROPFIND / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + large, 401 },
        // An XML body nobody named a place for is bounded like one in memory.
        { "PROPFIND too long", "PROPFIND / HTTP/1.1\r\nHost: h\r\n" + std::string(kAuthorization) + "Transfer-Encoding: chunked\r\n\r\n" + large, 413 },
    };
    for (const Case& c : cases) {
        const std::string answer = exchange(shared.server.port(), c.request);
        EXPECT_EQ(statusOf(answer), c.status) << c.name << ": " << answer.substr(0, 60);
        // The folder is inspected only once the session is over, so what counts is what stays
        // behind, not a file that existed in passing.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 0; })) << c.name;
        EXPECT_EQ(temporaryBodies(), before) << c.name;
    }
}

TEST_F(WebDAVServerHostileClients, AChunkedPropfindIsReadAndNotLeftBehind)
{
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    const auto before = temporaryBodies();
    // Asks for one property, which for "alpha" must be 5. The body is short enough to travel as a
    // single chunk before the closing one.
    const std::string body = "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\"><D:prop><D:getcontentlength/></D:prop></D:propfind>";
    const std::string answer = exchange(shared.server.port(),
        "PROPFIND /a.txt HTTP/1.1\r\nHost: h\r\nDepth: 0\r\n" + std::string(kAuthorization) + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body));
    EXPECT_EQ(statusOf(answer), 207) << answer;
    // Only the property asked for (RFC 4918, 9.1): its value, and no other.
    EXPECT_NE(answer.find("getcontentlength>5</"), std::string::npos) << answer;
    // A property that was not requested must be absent; an answer listing everything would also
    // contain the length and would pass the check above.
    EXPECT_EQ(answer.find("getlastmodified"), std::string::npos) << answer;
    EXPECT_TRUE(platform::testing::spinUntil([&] { return shared.server.numberOfActiveConnections() == 0; }));
    EXPECT_EQ(temporaryBodies(), before);
}

TEST_F(WebDAVServerHostileClients, ANameTheFileSystemRefusesIsTheClientsError)
{
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    const std::string tooLong(256, 'n'); // one byte past NAME_MAX
    const std::string longest(255, 'n');
    struct Case {
        std::string name;
        std::string body;
        int status;
    };
    // With and without a body are separate cases because an empty PUT only makes the file. At 255
    // bytes the name is allowed, yet a temporary name built by adding a suffix to it would be too
    // long, so that upload must still succeed.
    const std::vector<Case> cases {
        { tooLong, "content", 403 },
        { tooLong, "", 403 },
        { longest, "content", 201 },
        { longest.substr(0, 240), "", 201 },
    };
    // The two accepted names differ in length, 255 and 240 bytes, so each makes a new file and
    // both expect 201.
    for (const Case& c : cases) {
        const std::string answer = exchange(shared.server.port(), "PUT /" + c.name + " HTTP/1.1\r\nHost: h\r\n" + kAuthorization
                + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        EXPECT_EQ(statusOf(answer), c.status) << c.name.size() << " bytes, body " << c.body.size() << ": " << answer.substr(0, 60);
        if (c.status == 201) {
            EXPECT_EQ(documents_storage_testing::readFile(docs + "/" + c.name), c.body) << c.name.size();
        }
    }
    // Nothing half-written stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(docs))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
}

TEST_F(WebDAVServerHostileClients, RefusedClientsKeepNobodyOutAndEndAtTheirDeadline)
{
    ASSERT_TRUE(shared.start(std::string("u"), std::string("secret")));
    auto& http = *shared.server.HTTPServer();
    const auto port = shared.server.port();
    // Announces a million bytes but sends one and carries no credentials, so the request stays
    // unfinished for as long as the server allows.
    const std::string slowPut = "PUT /slow.bin HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000\r\n\r\nx";
    {
        // Every session taken by an upload without credentials, each to send
        // its next byte long after this test: an authenticated client is
        // still served, taking the place of the oldest refused one.
        HeldClients refused(port);
        for (std::size_t i = 0; i < MPHTTPServer::kMaximumSessions; ++i)
            refused.open(slowPut);
        // All sessions must be counted as refused before curl connects; with one still free, its
        // request would succeed without anybody giving way.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return http.numberOfRefusedConnections() == MPHTTPServer::kMaximumSessions; }, 60))
            << http.numberOfRefusedConnections();
        EXPECT_EQ(runServed("curl -s --max-time 60 -u u:secret -w ' %{http_code}' " + shared.base + "/a.txt", 120).output, "alpha 200");
        EXPECT_LE(http.numberOfActiveConnections(), MPHTTPServer::kMaximumSessions);
        // Called for its reading, not its result: one ended connection is enough to show that a
        // refused client was dropped for the authenticated one.
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            static_cast<void>(refused.allEnded());
            return refused.endedCount() >= 1;
        }));
    }
    // Leaving the block closed the held sockets. The server has to be empty before the time-outs
    // change, so that the second part counts only its own clients.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return http.numberOfActiveConnections() == 0; }, 60));

    // Each request has a deadline however often its client sends a byte:
    // refused ones a short one, others the whole request time.
    constexpr double kRefusedTime = 1.0;
    constexpr double kRequestTime = 2.0;
    // The first two limits stay long, at 30 and 60 seconds, so the request limit of 2 seconds and
    // the refused limit of 1 second run out first.
    http.setSessionTimeouts({ 30, 60, kRequestTime, kRefusedTime });
    HeldClients slow(port);
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        slow.open(slowPut);
    // The eleventh client differs only in its credentials, which earns it the longer request time.
    slow.open("PUT /slow.bin HTTP/1.1\r\nHost: h\r\n" + std::string(kAuthorization) + "Content-Length: 1000000\r\n\r\nx");
    // The wait lasts until the whole group has ended. The authenticated upload has the longest
    // limit, so it sets the 2 second minimum checked next.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return slow.allEnded(); }, 60));
    // Not one ended before its time.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), kRequestTime);
    for (const auto& answer : slow.answers())
        EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer.substr(0, 60);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return http.numberOfActiveConnections() == 0; }));
    // The upload that ran out of time left nothing.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !std::filesystem::exists(docs + "/slow.bin"); }, 10));
    // This request has no credentials, so " 401" with an empty body is the right answer and shows
    // that the server still responds.
    EXPECT_EQ(get("/a.txt"), " 401");
}

TEST_F(WebDAVServerHostileClients, TheHelpPageLocatorIsGivenOnlyLanguageTags)
{
    std::filesystem::create_directories(docs + "/folder");
    // The locator is installed statically and could outlive this test's locals, so it shares
    // ownership of the list instead of referring to it.
    auto asked = std::make_shared<std::vector<std::string>>();
    MPGetHTTPRequestProcessor::setHelpPageLocator([asked](const std::string&, const std::string& locale) -> std::optional<std::string> {
        asked->push_back(locale);
        return std::nullopt;
    });
    ASSERT_TRUE(shared.start());
    struct Case {
        const char* acceptLanguage;
        std::vector<std::string> locales;
    };
    // The locator never finds a page, so each request asks twice: for the client's first language,
    // then for "en". A value that is not a plain tag is replaced by "en" before the first call,
    // hence "en" twice.
    const std::vector<Case> cases {
        { "de-DE,de;q=0.8", { "de-DE", "en" } },
        { "../../x", { "en", "en" } },
        { "..", { "en", "en" } },
        { "de/../../../etc/passwd", { "en", "en" } },
        { "%2e%2e%2fx", { "en", "en" } },
        { "zh_Hant_TW", { "zh_Hant_TW", "en" } },
    };
    for (const Case& c : cases) {
        asked->clear();
        const auto page = runServed("curl -s -w ' %{http_code}' -A 'Mozilla/5.0 (Windows NT 6.1)' -H 'Accept-Language: " + std::string(c.acceptLanguage)
            + "' " + shared.base + "/folder/");
        // The folder still gets a page with status 200 when no help file is found in either
        // language.
        EXPECT_TRUE(page.output.ends_with(" 200")) << c.acceptLanguage;
        EXPECT_EQ(*asked, c.locales) << c.acceptLanguage;
    }
    // The locator belongs to the class, not to this server, so it is removed here to keep it from
    // answering for later tests in the same process.
    MPGetHTTPRequestProcessor::setHelpPageLocator(nullptr);
}

} // namespace webdav_hostile_clients_test
