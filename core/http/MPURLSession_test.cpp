/*
 * Drives MPURLSession against loopback HTTP peers and checks what its delegates hear, in what
 * order and on which thread. A test adds tasks with a Recorder as delegate, then spins its run
 * loop through runUntil, since events reach the adding thread through that loop; the recorder's
 * fields are examined afterwards. The bundled nginx serves real files, statuses, redirections and
 * HTTPS, while two small socket servers supply replies nginx would not give: malformed or odd
 * ones, and ones withheld until the test lets them go. Holding the replies makes the queue states
 * observable, because a running task cannot complete before release().
 */
#include "core/http/MPURLSession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/http/GBHTTPRequest.h"
#include "core/http/GBHTTPResponse.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WebServers.h"

using namespace platform;

namespace {

// Records what one task's delegate hears, in order, and on which threads.
class Recorder : public IMPURLSessionDataTaskDelegate, public IMPURLSessionDownloadTaskDelegate {
public:
    // Recorders given the same log append to one vector, which shows how the events of several
    // tasks interleave. Without a log the recorder makes its own, so `log` is not null in either
    // case.
    explicit Recorder(std::string name, std::shared_ptr<std::vector<std::string>> log = nullptr)
        : name(std::move(name)), log(log ? log : std::make_shared<std::vector<std::string>>()) { }

    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
    // A set, so a task served correctly leaves exactly one id here however many events it had; a
    // second id means an event came on a wrong thread.
    std::set<std::thread::id> threads;
    std::shared_ptr<URLResponse> record;
    Data body;
    std::optional<Error> error;
    // The flag the waiting loops poll. It is not atomic, so a thread other than the one hearing
    // the events must read it after that thread has finished.
    bool completed { false };
    bool moreComing { false };
    std::string downloadPath;
    std::string downloadContents;
    std::vector<URLAuthenticationChallenge> challenges;

    // Keeps the challenge for counting and hands the decision back to the platform, so a
    // certificate the platform does not trust still fails the task.
    void didReceiveChallenge(MPURLSession&, const MPURLTaskRef&, const URLAuthenticationChallenge& challenge,
        std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion) override
    {
        threads.insert(std::this_thread::get_id());
        challenges.push_back(challenge);
        completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    // The response handed over must be the same object the task already holds: didReceiveData
    // later reaches the record through task->response(), not through `record`.
    void didReceiveResponse(MPURLSession&, const MPURLTaskRef& task, const std::shared_ptr<URLResponse>& response,
        std::function<void(URLSessionResponseDisposition)> completion) override
    {
        threads.insert(std::this_thread::get_id());
        log->push_back(name + ":response");
        record = response;
        EXPECT_EQ(response, task->response());
        completion(URLSessionResponseDisposition::Allow);
    }
    // Collects the bytes twice: in `body`, and in the task's own record if that is a
    // GBHTTPResponse. A later comparison of the two would fail if the session appended the data as
    // well, since the record would then hold them doubled.
    void didReceiveData(MPURLSession&, const MPURLTaskRef& task, const Data& data) override
    {
        threads.insert(std::this_thread::get_id());
        body.insert(body.end(), data.begin(), data.end());
        if (auto own = std::dynamic_pointer_cast<GBHTTPResponse>(task->response()))
            own->appendData(data);
    }
    // Notes just the path. The contents are read at completion, which shows that the copy outlives
    // this event.
    void didFinishDownloadingToURL(MPURLSession&, const MPURLTaskRef&, const URL& location) override
    {
        threads.insert(std::this_thread::get_id());
        log->push_back(name + ":download");
        EXPECT_TRUE(location.isFileURL());
        downloadPath = location.path();
    }
    void didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<Error>& e, bool more) override
    {
        threads.insert(std::this_thread::get_id());
        log->push_back(name + ":done");
        error = e;
        moreComing = more;
        completed = true;
        if (!downloadPath.empty())
            downloadContents = testsupport::readFile(downloadPath); // still there after the event
    }
    std::string text() const { return std::string(body.begin(), body.end()); }
    // Gives 0 if no response came or it was not an HTTP one, so a missing answer cannot pass for a
    // real status.
    int status() const
    {
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(record);
        return http ? http->statusCode() : 0;
    }
};

// Gives null for text that is no URL, as the test of bad requests checks; callers with valid
// addresses dereference the result directly.
std::shared_ptr<GBHTTPRequest> req(const std::string& text, const std::string& method = "GET")
{
    return GBHTTPRequest::requestWithURL(URL::parse(text), method);
}

std::shared_ptr<URLRequest> plainReq(const std::string& text)
{
    return URLRequest::requestWithURL(URL::parse(text));
}

// Keeps the calling thread's events served while waiting and says whether `done` came true in
// time. With a predicate that stays false it serves as a pause of fixed length during which stray
// events can still arrive.
bool runUntil(const std::function<bool()>& done, double seconds = 20)
{
    return platform::testing::spinUntil(done, seconds);
}

// A loopback peer that answers every connection with one canned reply.
class CannedServer {
public:
    // Listening starts before the thread does, so the port is known and url() usable as soon as
    // the constructor returns. Connections are served one after another, and the reply does not
    // depend on the request.
    explicit CannedServer(std::string reply) : m_reply(std::move(reply))
    {
        m_fd = testsupport::listenOnLoopback(8, m_port);
        m_thread = std::thread([this] {
            for (;;) {
                int client = accept(m_fd, nullptr, nullptr);
                // The way out of the loop: accept() fails once the destructor has shut the
                // listening socket down.
                if (client < 0)
                    return;
                char buffer[8192];
                (void)!read(client, buffer, sizeof buffer);
                (void)!write(client, m_reply.data(), m_reply.size());
                // Closing ends the reply even where its Content-Length promised more, which is how
                // a truncated answer is produced.
                close(client);
            }
        });
    }
    // The shutdown must come before the join: the thread sits in accept() and leaves its loop only
    // when that call fails, so joining first would block.
    ~CannedServer()
    {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    std::string m_reply;
    int m_fd { -1 };
    int m_port { 0 };
    std::thread m_thread;
};

// A loopback peer that holds every request unanswered until release(),
// then answers each (and every later one) with the canned reply.
class HoldingServer {
public:
    // The thread reads a request before it takes the lock, so release() and accepted() are not
    // held up by a slow client. Counting, and the choice between answering and holding, happen in
    // one locked step; a connection therefore cannot slip into m_held after release() has emptied
    // it.
    explicit HoldingServer(std::string reply) : m_reply(std::move(reply))
    {
        m_fd = testsupport::listenOnLoopback(16, m_port);
        m_thread = std::thread([this] {
            for (;;) {
                int client = accept(m_fd, nullptr, nullptr);
                if (client < 0)
                    return;
                char buffer[8192];
                (void)!read(client, buffer, sizeof buffer);
                std::lock_guard lock(m_mutex);
                // Counted after the read, so a test that sees accepted() == 1 knows the first
                // connection got as far as its request being read.
                ++m_accepted;
                if (m_released)
                    answer(client);
                else
                    m_held.push_back(client);
            }
        });
    }
    // Releases first, so that sockets still held are answered and closed even if a test ended
    // early; then the listener is shut down to let the thread out before the join.
    ~HoldingServer()
    {
        release();
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    // m_released stays true, so connections arriving later are answered by the server thread
    // itself. Calling this again is harmless, as the held list is then empty; the destructor
    // relies on that.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        for (int client : m_held)
            answer(client);
        m_held.clear();
    }
    int accepted()
    {
        std::lock_guard lock(m_mutex);
        return m_accepted;
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Both callers hold m_mutex. The socket is closed here, so a client must be answered once and
    // then dropped from the held list.
    void answer(int client)
    {
        (void)!write(client, m_reply.data(), m_reply.size());
        close(client);
    }
    std::string m_reply;
    int m_fd { -1 };
    int m_port { 0 };
    std::mutex m_mutex;
    // Client sockets read but not yet answered; they are owned here until answer() closes them.
    std::vector<int> m_held;
    bool m_released { false };
    int m_accepted { 0 };
    std::thread m_thread;
};

// The length counts the 13 visible characters and the newline, 14 in all. It must be kept in step
// with the text, or the client would wait for missing bytes or cut the body short.
const char* kHelloReply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 14\r\nConnection: close\r\n\r\nHello, world!\n";

// One nginx serves the whole suite, while the container root is a folder of the individual test,
// so that temporary copies of one test do not mix with those of another.
class MPURLSessionTest : public ::testing::Test {
protected:
    // A failed start is not an error here: its reason is kept, and SetUp() then skips the tests
    // one by one with that text.
    static void SetUpTestSuite()
    {
        s_nginx = new testsupport::NginxServer();
        if (!s_nginx->start())
            s_skipReason = s_nginx->reason();
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    // GTEST_SKIP returns from this function, so the container root is not set for a skipped test.
    void SetUp() override
    {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
        Container::setRoot(m_container.path());
    }
    void TearDown() override { Container::setRoot(""); }

    // Runs a single task on a fresh session and returns what its delegate heard. Null as callback
    // queue means the events arrive on this thread's run loop, which runUntil spins. The session
    // must be idle afterwards, so a task left in a queue fails the caller's test too. `request`
    // must not be null.
    std::shared_ptr<Recorder> runOne(const std::shared_ptr<URLRequest>& request, bool download = false,
        bool statusRule = true)
    {
        auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
        session->setTreatInvalidResponseAsError(statusRule);
        auto recorder = std::make_shared<Recorder>("t");
        if (download)
            session->addDownloadTaskWithRequest(request, recorder);
        else
            session->addDataTaskWithRequest(request, recorder);
        EXPECT_TRUE(runUntil([&] { return recorder->completed; })) << request->urlString();
        EXPECT_FALSE(session->isProcessing());
        return recorder;
    }

    testsupport::TemporaryDirectory m_container { "mpurlsession" };
    static testsupport::NginxServer* s_nginx;
    static std::string s_skipReason;
};

testsupport::NginxServer* MPURLSessionTest::s_nginx = nullptr;
std::string MPURLSessionTest::s_skipReason;

// With the limit of 1, three adds leave one task active and two waiting. The held reply freezes
// that state for the checks, and the release then lets the tasks run through one by one.
TEST_F(MPURLSessionTest, DefaultLimitRunsTasksOneAfterAnotherInTheOrderAdded)
{
    HoldingServer server(kHelloReply);
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    auto log = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<Recorder>> recorders;
    std::vector<std::shared_ptr<GBHTTPRequest>> requests;
    for (const char* name : { "a", "b", "c" }) {
        recorders.push_back(std::make_shared<Recorder>(name, log));
        requests.push_back(req(server.url(std::string("/") + name)));
        session->addDataTaskWithRequest(requests.back(), recorders.back());
    }
    EXPECT_EQ(session->activeQueue().size(), 1u);
    EXPECT_EQ(session->waitQueue().size(), 2u);
    EXPECT_EQ(session->stateOfTaskWithRequest(*requests[0]), MPURLTaskStateRunning);
    EXPECT_EQ(session->stateOfTaskWithRequest(*requests[1]), MPURLTaskStateSuspended);
    EXPECT_TRUE(session->isProcessing());
    runUntil([&] { return server.accepted() == 1; });
    // A fixed pause: a second task started too early would have time to reach the server and raise
    // the count to 2.
    runUntil([] { return false; }, 0.1);
    EXPECT_EQ(server.accepted(), 1) << "the second waits for the first one's completion";

    server.release();
    ASSERT_TRUE(runUntil([&] { return recorders[2]->completed; }));
    // The exact sequence proves the serial run: b's response may not come before a's completion,
    // even though the server now answers without delay.
    EXPECT_EQ(*log, (std::vector<std::string> { "a:response", "a:done", "b:response", "b:done", "c:response", "c:done" }));
    // The flag says whether tasks remain besides the completing one: b and c when a ends, c when b
    // ends, none when c ends.
    EXPECT_TRUE(recorders[0]->moreComing);
    EXPECT_TRUE(recorders[1]->moreComing);
    EXPECT_FALSE(recorders[2]->moreComing);
    for (const auto& recorder : recorders) {
        EXPECT_FALSE(recorder->error);
        EXPECT_EQ(recorder->text(), "Hello, world!\n");
        auto own = std::dynamic_pointer_cast<GBHTTPResponse>(recorder->record);
        ASSERT_TRUE(own) << "a GBHTTPRequest's answer is a GBHTTPResponse";
        EXPECT_EQ(own->body(), recorder->body);
    }
    EXPECT_FALSE(session->isProcessing());
    EXPECT_TRUE(session->tasks().empty());
    // A completed task is forgotten, so its request is answered with Unknown rather than with a
    // finished state.
    EXPECT_EQ(session->stateOfTaskWithRequest(*requests[0]), MPURLTaskStateUnknown);
}

// Six adds against a limit of 5 give five active and one waiting. As the server holds its replies,
// the sixth cannot start before release().
TEST_F(MPURLSessionTest, RaisedLimitStartsFiveAtOnceAndTheSixthWhenOneCompletes)
{
    HoldingServer server(kHelloReply);
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    session->setMaxConcurrentRequestsCount(5);
    std::vector<std::shared_ptr<Recorder>> recorders;
    std::vector<std::shared_ptr<GBHTTPRequest>> requests;
    for (int i = 0; i < 6; ++i) {
        recorders.push_back(std::make_shared<Recorder>(std::to_string(i)));
        requests.push_back(req(server.url("/" + std::to_string(i))));
        session->addDataTaskWithRequest(requests.back(), recorders.back());
    }
    EXPECT_EQ(session->activeQueue().size(), 5u);
    ASSERT_EQ(session->waitQueue().size(), 1u);
    // Compares pointers: the waiting task keeps the very request object that was added, and it is
    // the last one.
    EXPECT_EQ(session->waitQueue()[0]->originalRequest(), requests[5]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(session->stateOfTaskWithRequest(*requests[i]), MPURLTaskStateRunning);
    EXPECT_EQ(session->stateOfTaskWithRequest(*requests[5]), MPURLTaskStateSuspended);
    EXPECT_TRUE(runUntil([&] { return server.accepted() == 5; }));
    server.release();
    ASSERT_TRUE(runUntil([&] { return std::all_of(recorders.begin(), recorders.end(), [](auto& r) { return r->completed; }); }));
    for (const auto& recorder : recorders)
        EXPECT_FALSE(recorder->error);
    // Six connections for six tasks, so none was sent twice.
    EXPECT_EQ(server.accepted(), 6);
}

// Setting the limit to 3 leaves the queues at one active and two waiting. The first completion
// then frees its slot, and three free slots take both waiting tasks in one go.
TEST_F(MPURLSessionTest, RaisingTheLimitWaitsForTheNextAddCompletionOrCancel)
{
    HoldingServer server(kHelloReply);
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    std::vector<std::shared_ptr<Recorder>> recorders;
    for (int i = 0; i < 3; ++i) {
        recorders.push_back(std::make_shared<Recorder>(std::to_string(i)));
        session->addDataTaskWithRequest(req(server.url("/" + std::to_string(i))), recorders.back());
    }
    session->setMaxConcurrentRequestsCount(3);
    EXPECT_EQ(session->activeQueue().size(), 1u);
    EXPECT_EQ(session->waitQueue().size(), 2u);
    server.release();
    ASSERT_TRUE(runUntil([&] { return recorders[0]->completed; }));
    EXPECT_EQ(session->waitQueue().size(), 0u) << "the completion started both waiting tasks";
    ASSERT_TRUE(runUntil([&] { return recorders[2]->completed; }));
}

TEST_F(MPURLSessionTest, CancelledTasksNeverStartOrAreNeverHeardFromAgain)
{
    HoldingServer server(kHelloReply);
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    auto first = std::make_shared<Recorder>("first");
    auto cancelled = std::make_shared<Recorder>("cancelled");
    auto last = std::make_shared<Recorder>("last");
    auto cancelledRequest = req(server.url("/cancelled"));
    session->addDataTaskWithRequest(req(server.url("/first")), first);
    session->addDataTaskWithRequest(cancelledRequest, cancelled);
    session->addDataTaskWithRequest(req(server.url("/last")), last);
    // Found by equality, not identity.
    session->cancelTaskWithRequest(*req(server.url("/cancelled")));
    // Unknown means the waiting task has left the table of known tasks as well as the queue.
    EXPECT_EQ(session->stateOfTaskWithRequest(*cancelledRequest), MPURLTaskStateUnknown);
    server.release();
    ASSERT_TRUE(runUntil([&] { return last->completed; }));
    EXPECT_TRUE(first->completed);
    EXPECT_TRUE(cancelled->log->empty());
    // Two connections, for /first and /last; the cancelled task did not reach the server.
    EXPECT_EQ(server.accepted(), 2);

    // A running task cancelled by its request is not told either, and the
    // next one starts at once.
    HoldingServer holding(kHelloReply);
    auto running = std::make_shared<Recorder>("running");
    auto next = std::make_shared<Recorder>("next");
    auto runningRequest = req(holding.url("/running"));
    session->addDataTaskWithRequest(runningRequest, running);
    session->addDataTaskWithRequest(req(holding.url("/next")), next);
    // Makes sure the request is really under way, so that what follows cancels a running task and
    // not one about to start.
    ASSERT_TRUE(runUntil([&] { return holding.accepted() == 1; }));
    session->cancelTaskWithRequest(*runningRequest);
    // The one active task is now /next: the cancellation itself moved it up, without waiting for a
    // completion.
    EXPECT_EQ(session->activeQueue().size(), 1u);
    holding.release();
    ASSERT_TRUE(runUntil([&] { return next->completed; }));
    // Leaves time for a late event of the cancelled task to show up before its log is checked.
    runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(running->completed);
    EXPECT_TRUE(running->log->empty());

    // After every task was dropped the session takes no more.
    session->cancelAllScheduledTasks();
    auto late = std::make_shared<Recorder>("late");
    session->addDataTaskWithRequest(req(server.url("/late")), late);
    // The add is ignored without an error and without a word to the delegate, so idleness is the
    // sign to look for.
    EXPECT_FALSE(session->isProcessing());
}

// The same 404 is an error with code 404 under the rule and no error without it. In both cases the
// recorder has the status, because the response event comes before the completion.
TEST_F(MPURLSessionTest, FailingStatusesAreErrorsUnlessTheRuleIsOff)
{
    struct Case {
        std::string path;
        bool rule;
        std::optional<int> errorCode;
        int status;
    };
    for (const Case& c : { Case { "/status/404", true, 404, 404 }, Case { "/status/500", true, 500, 500 },
             Case { "/status/404", false, std::nullopt, 404 }, Case { "/files/hello.txt", true, std::nullopt, 200 } }) {
        auto r = runOne(req(s_nginx->url(c.path)), false, c.rule);
        ASSERT_EQ(r->error.has_value(), c.errorCode.has_value()) << c.path;
        if (c.errorCode) {
            EXPECT_EQ(r->error->domain(), kURLErrorDomain);
            EXPECT_EQ(r->error->code(), *c.errorCode);
        }
        EXPECT_EQ(r->status(), c.status) << c.path;
    }
    // 399 and 400 are the two sides of the limit: the first completes without an error, the second
    // with code 400.
    CannedServer status399("HTTP/1.1 399 Odd\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    auto r = runOne(req(status399.url()));
    EXPECT_FALSE(r->error);
    EXPECT_EQ(r->status(), 399);
    CannedServer status400("HTTP/1.1 400 Bad\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
    r = runOne(req(status400.url()));
    ASSERT_TRUE(r->error);
    EXPECT_EQ(r->error->code(), 400);
}

// The counterpart of the GBHTTPResponse check above: the class of the request decides the class of
// the record. The body then reaches the delegate through the data events alone.
TEST_F(MPURLSessionTest, PlainRequestsGetThePlatformResponseWithoutBody)
{
    auto r = runOne(plainReq(s_nginx->url("/files/hello.txt")));
    ASSERT_TRUE(r->record);
    EXPECT_FALSE(std::dynamic_pointer_cast<GBHTTPResponse>(r->record));
    EXPECT_EQ(r->record->objectClass().name(), "HTTPURLResponse");
    EXPECT_EQ(r->text(), "Hello, world!\n");
}

// After the redirection the response carries the final address, while the request object still
// gives the one first asked for.
TEST_F(MPURLSessionTest, RequestedURLSurvivesARedirection)
{
    auto request = req(s_nginx->url("/redirect"));
    auto r = runOne(request);
    EXPECT_FALSE(r->error);
    EXPECT_EQ(r->record->url(), URL::parse(s_nginx->url("/files/hello.txt")));
    EXPECT_EQ(request->requestedURL(), URL::parse(s_nginx->url("/redirect")));
    EXPECT_EQ(r->text(), "Hello, world!\n");
}

TEST_F(MPURLSessionTest, DownloadsArriveAsTemporaryCopiesThatOutliveTheEvent)
{
    auto r = runOne(req(s_nginx->url("/files/big.txt")), true);
    EXPECT_FALSE(r->error);
    ASSERT_FALSE(r->downloadPath.empty());
    EXPECT_EQ(r->downloadContents, testsupport::readFile(s_nginx->files() + "/big.txt"));
    EXPECT_TRUE(std::filesystem::exists(r->downloadPath));
    // Going up two levels must lead to the temporary folder, so the copy lies in a subfolder of it
    // and not directly inside.
    EXPECT_EQ(std::filesystem::path(r->downloadPath).parent_path().parent_path(),
        std::filesystem::path(Container::temporaryDirectory()));
    // A download produces no response event, in contrast to the data tasks.
    EXPECT_EQ(*r->log, (std::vector<std::string> { "t:download", "t:done" }));
}

TEST_F(MPURLSessionTest, ADownloadThatCannotBeCopiedCompletesWithTheCopyError)
{
    // The temporary folder is a file: no copy can be made there.
    testsupport::TemporaryDirectory root("blocked");
    // Occupies the name of the temporary folder below the new root, so creating anything inside it
    // has to fail. TearDown() resets the root afterwards.
    testsupport::writeFile(root.file("tmp"), "in the way");
    Container::setRoot(root.path());
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    auto failing = std::make_shared<Recorder>("failing");
    auto next = std::make_shared<Recorder>("next");
    session->addDownloadTaskWithRequest(req(s_nginx->url("/files/hello.txt")), failing);
    // Queued behind the failing download; its completion shows that a copy failure still frees the
    // slot and lets the queue go on.
    session->addDataTaskWithRequest(req(s_nginx->url("/files/hello.txt")), next);
    ASSERT_TRUE(runUntil([&] { return next->completed; }));
    ASSERT_TRUE(failing->completed);
    ASSERT_TRUE(failing->error);
    // The transfer itself succeeded, so the error must come from the file system and not from the
    // URL domain.
    EXPECT_NE(failing->error->domain(), kURLErrorDomain);
    EXPECT_TRUE(failing->moreComing) << "the data task was still waiting";
    EXPECT_TRUE(failing->downloadPath.empty());
    EXPECT_EQ(*failing->log, std::vector<std::string> { "failing:done" }) << "told once, by the copy failure";
    EXPECT_FALSE(next->error);
}

TEST_F(MPURLSessionTest, FailingDownloadsAreErrorsNotFiles)
{
    for (const char* path : { "/status/404", "/status/500", "/files/none" }) {
        auto r = runOne(req(s_nginx->url(path)), true);
        ASSERT_TRUE(r->error) << path;
        EXPECT_EQ(r->error->domain(), kURLErrorDomain);
        EXPECT_GE(r->error->code(), 400);
        EXPECT_TRUE(r->downloadPath.empty()) << path;
    }
    // Without the rule, the body of the 404 answer is handed over as an ordinary file.
    auto kept = runOne(req(s_nginx->url("/status/404")), true, false);
    EXPECT_FALSE(kept->error) << "with the rule off the owner judges the status";
    EXPECT_EQ(kept->downloadContents, "missing\n");
}

TEST_F(MPURLSessionTest, OnlyListedHostsHaveTheirCertificatesAccepted)
{
    auto refused = runOne(req(s_nginx->httpsURL("/files/hello.txt")));
    ASSERT_TRUE(refused->error);
    EXPECT_TRUE(refused->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << *refused->error;
    ASSERT_EQ(refused->challenges.size(), 1u) << "an unlisted host's challenge goes to the delegate";

    // The list belongs to the process and not to a session, so this reaches the new session made
    // by runOne(), and the host must be taken off again below.
    NSURLRequest_MPRequestCompatibility::setAllowsAnyHTTPSCertificates(true, { "127.0.0.1" });
    auto accepted = runOne(req(s_nginx->httpsURL("/files/hello.txt")));
    EXPECT_FALSE(accepted->error);
    EXPECT_EQ(accepted->text(), "Hello, world!\n");
    EXPECT_TRUE(accepted->challenges.empty()) << "a listed host is accepted without asking";

    std::string other = s_nginx->httpsURL("/files/hello.txt");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    auto unlisted = runOne(req(other));
    ASSERT_TRUE(unlisted->error);
    EXPECT_TRUE(unlisted->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << *unlisted->error;

    NSURLRequest_MPRequestCompatibility::setAllowsAnyHTTPSCertificates(false, { "127.0.0.1" });
    auto again = runOne(req(s_nginx->httpsURL("/files/hello.txt")));
    EXPECT_TRUE(again->error);
}

// Checks both ways of delivery: callbacks arriving directly on the worker's run loop, and
// callbacks arriving on the main one and passed on to the worker. In both the recorder may see the
// worker's id alone.
TEST_F(MPURLSessionTest, EventsReachTheWorkerThreadThatAddedTheTask)
{
    for (bool mainCallbacks : { false, true }) {
        auto session = MPURLSession::sessionWithCallBacksQueue(mainCallbacks ? RunLoop::main() : nullptr);
        auto recorder = std::make_shared<Recorder>("w");
        recorder->log->clear();
        std::atomic<bool> done { false };
        std::thread::id workerId;
        std::string url = s_nginx->url("/files/hello.txt");
        auto worker = Thread::detachNewThread([&] {
            workerId = std::this_thread::get_id();
            session->addDataTaskWithRequest(req(url), recorder);
            // At most 20 seconds, less than the 25 the main thread waits, so the worker gives up
            // by itself and sets `done` before the outer wait ends.
            auto deadline = Date::now().addingTimeInterval(20);
            while (!recorder->completed && Date::now() < deadline)
                RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done.load(); }, 25)); // the main loop serves the callbacks
        // The recorder and workerId have no lock; waiting for the thread's end makes it valid to
        // read them here.
        worker->waitUntilFinished();
        EXPECT_TRUE(recorder->completed);
        EXPECT_FALSE(recorder->error);
        EXPECT_EQ(recorder->text(), "Hello, world!\n") << "main callbacks: " << mainCallbacks << " status " << recorder->status();
        EXPECT_EQ(recorder->threads, std::set<std::thread::id> { workerId }) << "main callbacks: " << mainCallbacks;
    }
}

// Four threads add five tasks each, 20 in all for three slots, so most completions start a task
// that another thread may have added. The callbacks come in on the main run loop and have to find
// the right thread from there.
TEST_F(MPURLSessionTest, ThreadsAddingToOneSessionEachHearTheirOwnTasks)
{
    auto session = MPURLSession::sessionWithCallBacksQueue(RunLoop::main());
    session->setMaxConcurrentRequestsCount(3);
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 5;
    std::atomic<int> finishedThreads { 0 };
    std::atomic<std::size_t> mostActive { 0 };
    // Sized before the threads start and not resized later. Each thread touches just its own
    // element, here and in `ids`, so no lock is needed.
    std::vector<std::vector<std::shared_ptr<Recorder>>> recorders(kThreads);
    std::vector<std::thread::id> ids(kThreads);
    std::vector<std::shared_ptr<Thread>> threads;
    std::string url = s_nginx->url("/files/hello.txt?");
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it; the rest is by reference
        // and outlives the threads, which are waited for below.
        threads.push_back(Thread::detachNewThread([&, t] {
            ids[t] = std::this_thread::get_id();
            for (int i = 0; i < kTasksEach; ++i) {
                recorders[t].push_back(std::make_shared<Recorder>(std::to_string(t) + "." + std::to_string(i)));
                // The number makes the URLs distinct: thread 2, task 3 asks for ?203. Requests are
                // looked up by equality, so equal URLs could be mistaken for one another.
                session->addDataTaskWithRequest(req(url + std::to_string(t * 100 + i)), recorders[t].back());
                mostActive = std::max(mostActive.load(), session->activeQueue().size());
            }
            auto deadline = Date::now().addingTimeInterval(20);
            auto allDone = [&] { return std::all_of(recorders[t].begin(), recorders[t].end(), [](auto& r) { return r->completed; }); };
            while (!allDone() && Date::now() < deadline)
                RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
            ++finishedThreads;
        }));
    }
    // The main loop has to run here, as it receives the platform's callbacks for the workers; the
    // 30 seconds leave room for their own limit of 20.
    ASSERT_TRUE(runUntil([&] { return finishedThreads == kThreads; }, 30));
    for (auto& thread : threads)
        thread->waitUntilFinished();
    EXPECT_LE(mostActive.load(), 3u);
    for (int t = 0; t < kThreads; ++t) {
        for (const auto& recorder : recorders[t]) {
            EXPECT_TRUE(recorder->completed) << recorder->name;
            EXPECT_FALSE(recorder->error) << recorder->name;
            EXPECT_EQ(recorder->text(), "Hello, world!\n") << recorder->name;
            EXPECT_EQ(recorder->threads, std::set<std::thread::id> { ids[t] }) << recorder->name;
        }
    }
    EXPECT_FALSE(session->isProcessing());
}

TEST_F(MPURLSessionTest, BadPeersAndBadRequestsEndInErrorRecords)
{
    // Promises 100 bytes and sends 11 before closing, which must be reported as a lost connection
    // and not as a short success.
    CannedServer truncating("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    int closedPort = testsupport::freeLoopbackPort();
    struct Case {
        std::string url;
        long code;
    };
    // Far longer than nginx accepts for a request line. Its 414 becomes the error code through the
    // status rule, unlike the other two cases, whose codes come from the transport.
    std::string longPath = s_nginx->url("/files/" + std::string(100000, 'a'));
    for (const Case& c : { Case { truncating.url(), kURLErrorNetworkConnectionLost },
             Case { "http://127.0.0.1:" + std::to_string(closedPort) + "/", kURLErrorCannotConnectToHost },
             Case { longPath, 414 } }) {
        auto r = runOne(req(c.url));
        ASSERT_TRUE(r->error) << c.url.substr(0, 80);
        EXPECT_EQ(r->error->domain(), kURLErrorDomain) << c.url.substr(0, 80);
        EXPECT_EQ(r->error->code(), c.code) << c.url.substr(0, 80);
    }

    // Text that is no URL makes no request; the platform's own request
    // with such text ends in an error record.
    EXPECT_FALSE(req("not a url"));
    EXPECT_FALSE(req(s_nginx->url("/files/\xff\xfe")));
    for (const std::string& url : { s_nginx->url("/files/\xff\xfe"), std::string("not a url") }) {
        // Built directly, because req() gives null for such text. The failure then has to come
        // through the delegate like that of other tasks.
        auto r = runOne(std::make_shared<URLRequest>(URL::parse(url)));
        ASSERT_TRUE(r->error) << url;
        EXPECT_EQ(r->error->domain(), kURLErrorDomain);
    }
}

// Covers a null request, an empty file path and absent data. An add that got through would leave
// the session processing.
TEST_F(MPURLSessionTest, MissingRequestsFilesOrDataAddNothing)
{
    auto session = MPURLSession::sessionWithCallBacksQueue(nullptr);
    auto recorder = std::make_shared<Recorder>("x");
    auto request = req(s_nginx->url("/echo"), "POST");
    session->addDataTaskWithRequest(nullptr, recorder);
    session->addDownloadTaskWithRequest(nullptr, recorder);
    session->addUploadTaskWithRequestFromFile(request, "", recorder);
    session->addUploadTaskWithRequestFromData(request, std::nullopt, recorder);
    EXPECT_FALSE(session->isProcessing());

    // The same session and request still work after the ignored adds. The server echoes method and
    // body, so the text also shows that the data was sent.
    session->addUploadTaskWithRequestFromData(request, Data { 'a', '=', '1' }, recorder);
    ASSERT_TRUE(runUntil([&] { return recorder->completed; }));
    EXPECT_EQ(recorder->text(), "POST a=1");
}

// The completion runs on this thread's run loop, so plain locals captured by reference are enough,
// provided the loop is spun until `done` is set. The 404 arrives with its body and without an
// error.
TEST_F(MPURLSessionTest, OneShotDataTaskCompletesWithoutTheQueue)
{
    bool done = false;
    std::string text;
    MPURLSession::performDataTaskWithRequest(plainReq(s_nginx->url("/status/404")),
        [&](const Data& data, std::shared_ptr<URLResponse>, const std::optional<Error>& error) {
            EXPECT_FALSE(error) << "no status rule for one-shot tasks";
            text.assign(data.begin(), data.end());
            done = true;
        });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(text, "missing\n");
}

} // namespace
