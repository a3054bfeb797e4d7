/*
 * Exercises URL sessions end to end against loopback peers: nginx, lighttpd, openssl's s_server,
 * raw sockets with canned replies, and a protocol class that answers without a network. A test
 * typically builds a request and a RecordingDelegate, resumes a task on a session made for them,
 * and turns its own run loop with runUntil until the delegate or a completion handler reports the
 * end; then it checks what was recorded. The transfers run on that same loop, so a resumed task
 * makes no progress while the loop stands still; the operation-queue test is the exception.
 * Certificates trusted for testing and the protocol registry belong to the whole process, so the
 * tests that change them put them back at their end.
 */
#include "platform/net/URLSession.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/OperationQueue.h"
#include "platform/net/Stream.h"
#include "platform/net/private/TrustStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WebServers.h"

using namespace platform;

namespace url_session_test {

// Text that is no usable URL still gives a request here; the failure shows only when its task
// runs, as kURLErrorBadURL. The bad-input test depends on that, since it sets a timeout on the
// request before starting it.
std::shared_ptr<URLRequest> request(const std::string& text)
{
    return URLRequest::requestWithURL(URL::parse(text));
}

// Records every event a task's delegate hears, and on which thread.
class RecordingDelegate : public URLSessionDelegate {
public:
    // Set by the response event, or from the task itself when a download finishes. It stays null
    // when a task fails before any response, which the failing protocol test checks.
    std::shared_ptr<URLResponse> response;
    // The chunks of the data events joined in the order they came. A download task leaves it
    // empty, as its bytes are read from the file into downloadedContents.
    Data body;
    std::optional<Error> error;
    // The flag the tests wait on with runUntil. It is a plain bool because the waiting thread is
    // also the one whose run loop delivers the event.
    bool completed { false };
    std::vector<URLAuthenticationChallenge> challenges;
    std::vector<std::string> redirections;
    std::string downloadedContents;
    bool downloadedFileExisted { false };
    std::string downloadedPath;
    // The running total of the last progress report, kept beside the sum of the increments: a
    // report lost or sent twice would make the two disagree.
    std::int64_t bytesSent { 0 };
    std::int64_t sentInReports { 0 }; // the sum of the reports' increments
    // Must be set before the task is made, because the session asks observesBodySent once per task
    // at that moment.
    bool observesSent { true };
    std::int64_t sentCountedByTask { 0 }; // the task's count at completion
    int newStreamsAsked { 0 };
    bool invalidated { false };
    // A copy of `completed` taken at the moment of invalidation, so a test can tell that the
    // task's completion came first and not merely that both events happened.
    bool completedBeforeInvalidation { false };
    void didBecomeInvalidWithError(URLSession&, const std::optional<Error>&) override
    {
        // The invalidation can be delivered on a later pass of the run loop than the completion,
        // so a test that cares about it waits for this flag separately.
        invalidated = true;
        completedBeforeInvalidation = completed;
    }
    // Makes the replacement body when a streamed one must go out again. While it is empty the
    // delegate answers with no stream, and the task then fails with
    // kURLErrorRequestBodyStreamExhausted.
    std::function<std::shared_ptr<InputStream>()> newStream;
    // The threads of the redirection, challenge, response, data and completion events. A set equal
    // to the test's own thread id proves that none of these arrived elsewhere; the progress,
    // new-stream, download and invalidation events are not entered.
    std::set<std::thread::id> threads;

    // Answers to questions; defaults follow the platform.
    std::function<void(const URLAuthenticationChallenge&, std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)>)> onChallenge;
    // Answers a redirection with a null request, which makes the redirection response itself the
    // task's final response instead of an error.
    bool refuseRedirections { false };
    bool cancelOnResponse { false };

    void willPerformHTTPRedirection(URLSession&, URLSessionTask&, const std::shared_ptr<HTTPURLResponse>& r,
        const std::shared_ptr<URLRequest>& next, std::function<void(std::shared_ptr<URLRequest>)> completion) override
    {
        threads.insert(std::this_thread::get_id());
        // Noted before the answer, so a refused redirection is recorded as well as a followed one.
        redirections.push_back(next->urlString());
        completion(refuseRedirections ? nullptr : next);
    }
    void didReceiveChallenge(URLSession&, URLSessionTask&, const URLAuthenticationChallenge& challenge,
        std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion) override
    {
        threads.insert(std::this_thread::get_id());
        // The challenge is copied because the reference is only good for the call, while the tests
        // look at the realm, host, failure count and server trust after the task has ended.
        challenges.push_back(challenge);
        // Without a handler the default handling is asked for: a Basic challenge then ends in the
        // plain 401 response, and an untrusted server certificate in an error.
        if (onChallenge)
            onChallenge(challenge, completion);
        else
            completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    bool observesBodySent() const override { return observesSent; }
    void didSendBodyData(URLSession&, URLSessionTask&, std::int64_t sent, std::int64_t total, std::int64_t) override
    {
        // Increments are added up while the total is overwritten. For a 300000-byte upload both
        // must end at 300000, however many reports the body was split into.
        sentInReports += sent;
        bytesSent = total;
    }
    void needNewBodyStream(URLSession&, URLSessionTask&, std::function<void(std::shared_ptr<InputStream>)> completion) override
    {
        // Counts the questions, not the streams given, so it also rises when there is nothing to
        // give.
        ++newStreamsAsked;
        completion(newStream ? newStream() : nullptr);
    }
    void didReceiveResponse(URLSession&, URLSessionDataTask&, const std::shared_ptr<URLResponse>& r,
        std::function<void(URLSessionResponseDisposition)> completion) override
    {
        threads.insert(std::this_thread::get_id());
        response = r;
        // The completion is called inside the event, so the transfer is never left waiting for a
        // disposition.
        completion(cancelOnResponse ? URLSessionResponseDisposition::Cancel : URLSessionResponseDisposition::Allow);
    }
    void didReceiveData(URLSession&, URLSessionDataTask&, const Data& data) override
    {
        threads.insert(std::this_thread::get_id());
        // A body can come in several chunks, so each is appended. This also receives the chunks
        // handed over through didReceiveOwnedData, whose default in the base class calls
        // didReceiveData.
        body.insert(body.end(), data.begin(), data.end());
    }
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask& task, const URL& location) override
    {
        EXPECT_TRUE(location.isFileURL());
        // The path is kept so that a test can check, once the task has completed, that the file is
        // gone.
        downloadedPath = location.path();
        downloadedFileExisted = std::filesystem::exists(downloadedPath);
        // The contents must be read within this call, because the session removes the file as soon
        // as it returns.
        downloadedContents = testsupport::readFile(downloadedPath);
        // A download task has no response event of its own in the delegate, so the response is
        // taken from the task here; status() then works for downloads too.
        response = task.response();
    }
    void didCompleteWithError(URLSession&, URLSessionTask& task, const std::optional<Error>& e) override
    {
        threads.insert(std::this_thread::get_id());
        // Read from the task while it is at hand: the tests keep only the delegate after run()
        // returns. The count is kept by the task even when progress reports are switched off.
        sentCountedByTask = task.countOfBytesSent();
        error = e;
        completed = true;
    }

    std::string text() const { return stringFromData(body); }
    int status() const
    {
        // Gives 0 both when no response came and when the response is not an HTTP one, so
        // comparing with a real status fails plainly in either case.
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
        return http ? http->statusCode() : 0;
    }
};

// Runs the current run loop until `done` or the time limit.
bool runUntil(const std::function<bool()>& done, double seconds = 20)
{
    // A deadline instead of a count of passes, since a pass may end early or last its full 0.05
    // seconds. The limit can be overrun by about one pass.
    auto deadline = Date::now().addingTimeInterval(seconds);
    // The condition is tested before the clock, so something already done returns true without
    // turning the loop, and something finished during the last pass still counts.
    while (!done()) {
        if (Date::now() > deadline)
            return false;
        // This call is what drives the transfers: they live on the current thread's run loop, so
        // waiting by sleeping would hang every task until the deadline. The short slice bounds how
        // late `done` is noticed.
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
    }
    return true;
}

// Shares one nginx among all tests of the suite, as starting a server for each would be slow. The
// tests may therefore meet connections kept alive by earlier ones, and files uploaded by them stay
// in place.
class URLSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The location added below must be in place before start(). It redirects to the address in
        // the query's `to`, which lets a test send a request on to another host name.
        s_nginx = new testsupport::NginxServer();
        // A redirection to wherever the query says.
        s_nginx->addLocations("    location = /bounce { return 302 $arg_to; }\n");
        if (!s_nginx->start())
            s_skipReason = s_nginx->reason();
    }
    static void TearDownTestSuite()
    {
        // Deleting null is harmless, and clearing the pointer keeps a later use from reaching a
        // server that no longer exists.
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override
    {
        // The reason is found once for the suite but applied here, before each test: skipping in
        // SetUp keeps the test body from running, so the bodies can use s_nginx without checking
        // that it started.
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
    }

    std::shared_ptr<RecordingDelegate> run(const std::shared_ptr<URLRequest>& request, int kind = 0, Data upload = {})
    {
        // A fresh delegate for each run, so nothing recorded by an earlier request can satisfy a
        // check on this one. Tests that need special answers use the overload that takes a
        // prepared delegate.
        auto delegate = std::make_shared<RecordingDelegate>();
        return run(request, delegate, kind, std::move(upload));
    }
    // Runs one task from creation to completion and gives the delegate back for inspection. `kind`
    // 0 makes a data task, 1 a download task and any other value an upload task; `upload` is
    // looked at only for the last.
    std::shared_ptr<RecordingDelegate> run(const std::shared_ptr<URLRequest>& req, std::shared_ptr<RecordingDelegate> delegate,
        int kind = 0, Data upload = {})
    {
        // No run loop is given, so the events go to the thread calling run(), which is the thread
        // that turns its loop below.
        auto session = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration(), delegate);
        std::shared_ptr<URLSessionTask> task;
        if (kind == 0)
            task = session->dataTaskWithRequest(req);
        else if (kind == 1)
            task = session->downloadTaskWithRequest(req);
        else
            task = session->uploadTaskWithRequest(req, upload);
        task->resume();
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot be used
        // in a function that returns the delegate. After a timeout the checks of the caller still
        // run on what was recorded so far.
        EXPECT_TRUE(runUntil([&] { return delegate->completed; })) << req->urlString();
        EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
        // A session keeps its delegate until it is invalidated, so leaving this out would keep
        // both alive after the test. The delegate returned stays valid through the caller's own
        // reference.
        session->finishTasksAndInvalidate();
        return delegate;
    }

    // Created in SetUpTestSuite and shared by the tests of the suite; valid only when s_skipReason
    // is empty.
    static testsupport::NginxServer* s_nginx;
    // Empty when nginx started. Otherwise it holds the server's own account of why it did not, and
    // each test of the suite is skipped with it.
    static std::string s_skipReason;
};

testsupport::NginxServer* URLSessionTest::s_nginx = nullptr;
std::string URLSessionTest::s_skipReason;

TEST_F(URLSessionTest, GetDeliversResponseDataAndCompletionOnTheCreatingThread)
{
    auto d = run(request(s_nginx->url("/files/hello.txt")));
    // The text after << is evaluated only when the expectation fails, so dereferencing the
    // optional there is done only when it holds an error. The same pattern is used throughout
    // these tests.
    EXPECT_FALSE(d->error) << d->error->localizedDescription();
    EXPECT_EQ(d->status(), 200);
    EXPECT_EQ(d->text(), "Hello, world!\n");
    EXPECT_EQ(d->response->mimeType(), "text/plain");
    // Exactly one thread, and the one that made the task: with no run loop given to the session,
    // that is where its events belong.
    EXPECT_EQ(d->threads, std::set<std::thread::id> { std::this_thread::get_id() });
}

// A task sends its request as it was when the task was made: one the
// caller keeps and changes afterwards goes out unchanged, and one handed
// over (no reference kept) goes out as given.
TEST_F(URLSessionTest, ATaskSendsItsRequestAsItWasWhenMade)
{
    // The two rounds differ in who holds the request after the task is made, since a session might
    // copy a shared request but take over one that nobody else refers to. Both must send the same
    // thing.
    for (bool handedOver : { false, true }) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration(), delegate);
        auto kept = request(s_nginx->url("/files/hello.txt"));
        // std::exchange hands over the only reference and leaves `kept` null; the other branch
        // leaves the caller holding the same object it passed in.
        auto task = handedOver ? session->dataTaskWithRequest(std::exchange(kept, nullptr)) : session->dataTaskWithRequest(kept);
        // Only the kept request can still be changed. The change comes after the task is made and
        // before it is resumed, so a task that read its request only on resume would fetch the 404
        // page and fail the status check.
        if (kept)
            kept->setURL(URL::parse(s_nginx->url("/status/404")));
        task->resume();
        ASSERT_TRUE(runUntil([&] { return delegate->completed; })) << handedOver;
        EXPECT_FALSE(delegate->error) << handedOver;
        EXPECT_EQ(delegate->status(), 200) << handedOver;
        EXPECT_EQ(delegate->text(), "Hello, world!\n") << handedOver;
        session->finishTasksAndInvalidate();
    }
}

// An HTTP error status is an answer, not a failure of the transfer, so `error` must stay empty and
// the body must arrive as with any other response.
TEST_F(URLSessionTest, ErrorStatusesCompleteWithoutErrorAndKeepTheirBodies)
{
    struct Case {
        const char* path;
        int status;
        // Null where the wording of the page is the server's own and not fixed by the test; only
        // the status is compared then.
        const char* body;
    };
    for (const Case& c : { Case { "/status/404", 404, "missing\n" }, Case { "/status/500", 500, "broken\n" }, Case { "/files/none", 404, nullptr } }) {
        auto d = run(request(s_nginx->url(c.path)));
        EXPECT_FALSE(d->error) << c.path;
        EXPECT_EQ(d->status(), c.status) << c.path;
        if (c.body) {
            EXPECT_EQ(d->text(), c.body);
        }
    }
}

TEST_F(URLSessionTest, PostSendsItsBodyAndUploadTasksReportProgress)
{
    auto post = request(s_nginx->url("/echo"));
    post->setHTTPMethod("POST");
    // The body is exactly what /echo must give back after the method and a space, so one
    // comparison covers both the method and the bytes sent.
    post->setHTTPBody(dataFromString("a=1&b=2"));
    auto d = run(post);
    EXPECT_FALSE(d->error);
    EXPECT_EQ(d->text(), "POST a=1&b=2");

    // Large enough to make progress reporting worthwhile to check, while the assertions do not
    // depend on how many reports there are.
    std::string payload(300000, 'x');
    auto put = request(s_nginx->url("/upload/put.bin"));
    put->setHTTPMethod("PUT");
    // Kind 2 makes an upload task, whose body is the argument and not the request's own body.
    auto u = run(put, 2, dataFromString(payload));
    EXPECT_FALSE(u->error);
    EXPECT_EQ(u->status(), 201);
    EXPECT_EQ(u->bytesSent, static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(u->sentInReports, static_cast<std::int64_t>(payload.size())) << "every byte sent is reported once";
    // Compares the file the server stored with what was sent, so a correct byte count with wrong
    // contents would still be caught.
    EXPECT_EQ(testsupport::readFile(s_nginx->files() + "/upload/put.bin"), payload);
    // A delegate that does not observe the body sent hears no report; the
    // task still counts the bytes.
    auto quiet = std::make_shared<RecordingDelegate>();
    // Set before run() makes the task, because the question is asked only then.
    quiet->observesSent = false;
    // Puts the same file a second time. The status is not compared here: 201 means created, which
    // fits only the first upload.
    auto again = run(put, quiet, 2, dataFromString(payload));
    EXPECT_FALSE(again->error);
    EXPECT_EQ(again->sentInReports, 0);
    // The count comes from the task at completion and not from reports, which is why it is still
    // 300000 although sentInReports is 0.
    EXPECT_EQ(again->sentCountedByTask, static_cast<std::int64_t>(payload.size()));

    // A body held in memory goes out again after a challenge, with nothing
    // asked of the delegate but the credential.
    auto challenged = request(s_nginx->url("/basic/hello.txt"));
    challenged->setHTTPMethod("POST");
    challenged->setHTTPBody(Data(200000, 'x'));
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onChallenge = [](const URLAuthenticationChallenge&, auto completion) {
        completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::withUser("user", "secret"));
    };
    run(challenged, delegate);
    EXPECT_FALSE(delegate->error);
    // One challenge means the first credential was accepted on the retry. A second would mean it
    // had been refused.
    EXPECT_EQ(delegate->challenges.size(), 1u);
    EXPECT_EQ(delegate->status(), 405); // authorised, but a file takes no POST
    // The body is in memory and can be sent again from there, so needNewBodyStream must not be
    // called, in contrast to the streamed case tested next.
    EXPECT_EQ(delegate->newStreamsAsked, 0);
}

TEST_F(URLSessionTest, StreamedBodiesAreSentAndAskedForAgainAfterAChallenge)
{
    auto streamed = request(s_nginx->url("/echo"));
    streamed->setHTTPMethod("POST");
    // A stream can be read only once, which is what makes it different from setHTTPBody: no second
    // sending is possible without a new stream.
    streamed->setHTTPBodyStream(InputStream::withData(dataFromString("from a stream")));
    auto d = run(streamed);
    EXPECT_FALSE(d->error);
    EXPECT_EQ(d->text(), "POST from a stream");
    // Without a challenge or a redirection the first stream is enough, so the delegate must not be
    // asked.
    EXPECT_EQ(d->newStreamsAsked, 0);

    // After the 401 the body must go out again: the delegate gives a new stream.
    for (bool giveStream : { true, false }) {
        // Both rounds send the request to a protected location without a credential, so the
        // server's first answer is 401 and the request has to be made again.
        auto challenged = request(s_nginx->url("/basic/hello.txt"));
        challenged->setHTTPMethod("POST");
        challenged->setHTTPBodyStream(InputStream::withData(Data(200000, 'x')));
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->onChallenge = [](const URLAuthenticationChallenge&, auto completion) {
            completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::withUser("user", "secret"));
        };
        // The lambda makes a new stream on each call, because one that has been read cannot serve
        // again. In the other round newStream stays empty and the delegate answers null.
        if (giveStream)
            delegate->newStream = [] { return InputStream::withData(Data(200000, 'y')); };
        run(challenged, delegate);
        // nginx may answer 401 before any of the body went out; then the
        // first stream is still whole and nothing is asked.
        EXPECT_LE(delegate->newStreamsAsked, 1);
        // Success is expected either when a new stream was on offer or when none was needed. Only
        // a question answered with null must end in the exhausted error, so the check follows what
        // actually happened on the wire.
        if (giveStream || delegate->newStreamsAsked == 0) {
            EXPECT_FALSE(delegate->error) << *delegate->error;
            EXPECT_EQ(delegate->status(), 405); // authorised, but a file takes no POST
        } else {
            ASSERT_TRUE(delegate->error);
            EXPECT_TRUE(delegate->error->is(kURLErrorDomain, kURLErrorRequestBodyStreamExhausted));
        }
    }
}

TEST_F(URLSessionTest, AConnectionAfterARefusedOneHearsOnlyItsOwnEvents)
{
    // The refused connection's descriptor is closed; the next connection,
    // started from a block in a later pass of the loop, usually gets the
    // same number. Whatever the loop saw of the old one must not fail it.
    auto session = URLSession::create({});
    // Captured so that the completion handler can put a block on the same loop that runUntil
    // turns.
    auto loop = RunLoop::current();
    // Nothing listens on this port, so the connection is refused at once instead of timing out.
    const std::string refusedURL = "http://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort()) + "/";
    // Repeated because the reuse of the descriptor number is usual but not certain; several rounds
    // make it likely that the case is met.
    for (int round = 0; round < 3; ++round) {
        std::optional<Error> refusal;
        std::optional<Error> followError;
        std::string followText;
        bool followed = false;
        session->dataTaskWithRequest(request(refusedURL), [&](const Data&, std::shared_ptr<URLResponse>, const std::optional<Error>& error) {
            refusal = error;
            // The follow-up is put off to a block, so it starts after the completion handler has
            // returned. Starting it directly in the handler would not exercise the later pass this
            // test is about.
            loop->perform([&] {
                session->dataTaskWithRequest(request(s_nginx->url("/files/hello.txt")),
                    [&](const Data& body, std::shared_ptr<URLResponse>, const std::optional<Error>& error) {
                        followError = error;
                        followText = stringFromData(body);
                        followed = true;
                    })->resume();
            });
        })->resume();
        // The wait is for the second task only, which is started from the first one's completion,
        // so both handlers have run by then. Their captured locals stay alive because the round
        // does not go on before that.
        ASSERT_TRUE(runUntil([&] { return followed; }));
        ASSERT_TRUE(refusal);
        // Pins down the first failure as a refused connection: if it failed for another reason the
        // descriptor reuse would not be tested.
        EXPECT_TRUE(refusal->is(kURLErrorDomain, kURLErrorCannotConnectToHost)) << *refusal;
        EXPECT_FALSE(followError) << *followError;
        EXPECT_EQ(followText, "Hello, world!\n");
    }
    session->finishTasksAndInvalidate();
}

TEST_F(URLSessionTest, InvalidationWaitsForRunningTasksThenLetsTheDelegateGo)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // Watches the delegate without owning it, so the end of the test can show that the session
    // holds no hidden reference.
    std::weak_ptr<RecordingDelegate> weak = delegate;
    auto session = URLSession::create({}, delegate);
    auto task = session->dataTaskWithRequest(request(s_nginx->url("/files/hello.txt")));
    session->dataTaskWithRequest(request(s_nginx->url("/files/hello.txt"))); // never resumed: not waited for
    task->resume();
    // Called while the resumed task is still under way: the loop has not been turned since
    // resume(), so none of its events can have been delivered yet.
    session->finishTasksAndInvalidate();
    // Invalidation closes the session to new tasks immediately, not only when the running one is
    // done, and says so with a null task.
    EXPECT_FALSE(session->dataTaskWithRequest(request(s_nginx->url("/files/hello.txt"))));
    ASSERT_TRUE(runUntil([&] { return delegate->invalidated; }));
    // Checks the order promised by finishTasksAndInvalidate: the running task completes, here
    // without error, and only then is the delegate told.
    EXPECT_TRUE(delegate->completedBeforeInvalidation);
    EXPECT_FALSE(delegate->error);
    // The session has dropped its reference by the time the event has been delivered, so the
    // test's own pointer is the last one and the reset below must destroy the delegate.
    EXPECT_FALSE(session->delegate());
    delegate.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(URLSessionTest, EventsCanGoToAnOperationQueueInOrder)
{
    struct OrderDelegate : URLSessionDelegate {
        // Guards `events`: operations of different tasks may run at the same time on different
        // threads of the concurrent queue, although the events of one task do not overtake each
        // other.
        std::mutex mutex;
        std::vector<std::string> events;
        // Atomic because the main thread polls it without taking the mutex while queue threads
        // raise it.
        std::atomic<int> completed { 0 };
        std::atomic<bool> onMainThread { false };
        void note(const std::string& what)
        {
            // Turned on at the first event heard on the main thread and never cleared, so a single
            // misdirected event is enough to fail the test.
            if (RunLoop::isMainThread())
                onMainThread = true;
            std::lock_guard lock(mutex);
            events.push_back(what);
        }
        void didReceiveResponse(URLSession&, URLSessionDataTask& task, const std::shared_ptr<URLResponse>&,
            std::function<void(URLSessionResponseDisposition)> completion) override
        {
            // Each entry starts with the task's identifier and a space, so the shared list can
            // later be split up by task.
            note(std::to_string(task.taskIdentifier()) + " response");
            completion(URLSessionResponseDisposition::Allow);
        }
        void didReceiveData(URLSession&, URLSessionDataTask& task, const Data&) override { note(std::to_string(task.taskIdentifier()) + " data"); }
        void didCompleteWithError(URLSession&, URLSessionTask& task, const std::optional<Error>&) override
        {
            note(std::to_string(task.taskIdentifier()) + " complete");
            // Raised after the completion has been noted, so once the count reaches 4 the four
            // completion entries are already in the list.
            ++completed;
        }
    };
    auto delegate = std::make_shared<OrderDelegate>();
    auto queue = OperationQueue::create("delegate queue"); // concurrent
    // Picks the overload taking an operation queue. The transfers then run on the loading system's
    // own thread and do not depend on this thread turning its loop.
    auto session = URLSession::create({}, delegate, queue);
    std::vector<std::uint64_t> ids;
    // Four tasks at once on a concurrent queue, so their events can interleave and an ordering
    // that held only by chance has an opportunity to break.
    for (int i = 0; i < 4; ++i) {
        auto task = session->dataTaskWithRequest(request(s_nginx->url("/files/big.txt")));
        ids.push_back(task->taskIdentifier());
        task->resume();
    }
    auto deadline = Date::now().addingTimeInterval(20);
    // The transfers need no help from this loop; turning it would let events wrongly sent to the
    // main thread be delivered and noticed, where a plain sleep would hide them.
    while (delegate->completed < 4 && Date::now() < deadline)
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05);
    ASSERT_EQ(delegate->completed, 4);
    EXPECT_FALSE(delegate->onMainThread);
    // The tasks are done, but the list was written on other threads, so it is read under the same
    // mutex.
    std::lock_guard lock(delegate->mutex);
    for (std::uint64_t id : ids) {
        std::vector<std::string> mine;
        // Keeps this task's events in order. The space after the identifier matters: without it,
        // task 1 would also collect the entries of task 12. From "12 data" the part kept is
        // "data".
        for (const std::string& event : delegate->events)
            if (event.rfind(std::to_string(id) + " ", 0) == 0)
                mine.push_back(event.substr(event.find(' ') + 1));
        // At least a response, one chunk of data and the completion. The number of chunks is left
        // open, as it depends on how the bytes come in.
        ASSERT_GE(mine.size(), 3u);
        EXPECT_EQ(mine.front(), "response");
        EXPECT_EQ(mine.back(), "complete");
    }
    session->finishTasksAndInvalidate();
}

// The two existence checks belong together: the file was there during the event, as the delegate
// recorded, and is gone once the task has completed.
TEST_F(URLSessionTest, DownloadWritesATemporaryFileThatIsRemovedAfterTheEvent)
{
    auto d = run(request(s_nginx->url("/files/big.txt")), 1);
    EXPECT_FALSE(d->error);
    EXPECT_TRUE(d->downloadedFileExisted);
    EXPECT_EQ(d->downloadedContents, testsupport::readFile(s_nginx->files() + "/big.txt"));
    EXPECT_FALSE(std::filesystem::exists(d->downloadedPath));
}

TEST_F(URLSessionTest, GzipBodiesArriveDecodedWhoeverAskedForThem)
{
    // nginx compresses text/plain for a client that accepts gzip; the
    // response keeps its Content-Encoding, the body arrives decoded.
    enum class Asker { Nobody, Request, Configuration };
    struct Case {
        Asker asker;
        const char* acceptEncoding;
        const char* expectedEncoding; // "" when nginx sent the file as it is
    };
    const Case cases[] = {
        { Asker::Nobody, nullptr, "gzip" },
        { Asker::Request, "gzip", "gzip" },
        { Asker::Request, "gzip, deflate", "gzip" },
        { Asker::Configuration, "gzip", "gzip" },
        { Asker::Request, "identity", "" }, // the caller's value goes out as written
    };
    // The file as it lies on disk, which every case must reproduce byte for byte whether or not it
    // travelled compressed.
    const std::string original = testsupport::readFile(s_nginx->files() + "/big.txt");
    for (const Case& c : cases) {
        const std::string label = c.acceptEncoding ? c.acceptEncoding : "(none)";
        auto req = request(s_nginx->url("/files/big.txt"));
        auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
        if (c.asker == Asker::Request)
            req->setValue(std::string(c.acceptEncoding), "Accept-Encoding");
        if (c.asker == Asker::Configuration)
            configuration.httpAdditionalHeaders = Value::dictionary({ { "Accept-Encoding", std::string(c.acceptEncoding) } });
        auto d = std::make_shared<RecordingDelegate>();
        // Made by hand and not with run(), because the configuration differs from case to case and
        // run() uses the default one.
        auto session = URLSession::create(configuration, d);
        session->dataTaskWithRequest(req)->resume();
        ASSERT_TRUE(runUntil([&] { return d->completed; })) << label;
        session->finishTasksAndInvalidate();
        EXPECT_FALSE(d->error) << label;
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(d->response);
        ASSERT_TRUE(http) << label;
        // The lookup uses lower case on purpose, since field names match whatever their case. A
        // missing field reads as an empty string, which is what the identity case expects.
        EXPECT_EQ(http->valueForHTTPHeaderField("content-encoding").value_or(""), c.expectedEncoding) << label;
        EXPECT_EQ(d->text(), original) << label;
    }
}

TEST_F(URLSessionTest, RedirectionsAreFollowedRefusedOrCutOff)
{
    auto followed = run(request(s_nginx->url("/redirect")));
    // The delegate must hear the target as a full URL and exactly once, so a second question for
    // the same hop would fail the comparison too.
    EXPECT_EQ(followed->redirections, std::vector<std::string> { s_nginx->url("/files/hello.txt") });
    EXPECT_EQ(followed->status(), 200);
    EXPECT_EQ(followed->text(), "Hello, world!\n");
    // The response names the URL that answered at the end, not the one first asked for.
    EXPECT_EQ(followed->response->url()->absoluteString(), s_nginx->url("/files/hello.txt"));

    auto refusing = std::make_shared<RecordingDelegate>();
    refusing->refuseRedirections = true;
    run(request(s_nginx->url("/redirect")), refusing);
    EXPECT_FALSE(refusing->error);
    // Refusing is no failure: the 302 itself is handed to the delegate as the response, with no
    // error.
    EXPECT_EQ(refusing->status(), 302);

    // This location leads back to itself without end. The delegate agrees each time, so only the
    // loader's own limit can finish the task.
    auto loop = run(request(s_nginx->url("/redirect-loop")));
    ASSERT_TRUE(loop->error);
    EXPECT_TRUE(loop->error->is(kURLErrorDomain, kURLErrorHTTPTooManyRedirects));
}

TEST_F(URLSessionTest, BasicChallengeReachesTheDelegateAndCountsFailures)
{
    auto d = std::make_shared<RecordingDelegate>();
    d->onChallenge = [](const URLAuthenticationChallenge& c, auto completion) {
        // The count tells how many credentials were already refused: 0 on the first question gets
        // a wrong password, 1 on the second gets the right one. Any further question is cancelled,
        // so a fault cannot turn into an endless exchange.
        if (c.previousFailureCount == 0)
            completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::withUser("user", "wrong"));
        else if (c.previousFailureCount == 1)
            completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::withUser("user", "secret"));
        else
            completion(URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    };
    run(request(s_nginx->url("/basic/hello.txt")), d);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(d->challenges.size(), 2u);
    EXPECT_EQ(d->challenges[0].protectionSpace.authenticationMethod, kURLAuthenticationMethodHTTPBasic);
    EXPECT_EQ(d->challenges[0].protectionSpace.realm, "steward");
    EXPECT_EQ(d->challenges[0].protectionSpace.host, "127.0.0.1");
    EXPECT_EQ(d->challenges[1].previousFailureCount, 1);
    EXPECT_FALSE(d->error);
    EXPECT_EQ(d->text(), "Hello, world!\n");

    // A delegate with no handler asks for default handling. With no credential to use, the 401
    // becomes the final response and is not an error.
    auto declining = run(request(s_nginx->url("/basic/hello.txt")));
    EXPECT_FALSE(declining->error);
    EXPECT_EQ(declining->status(), 401);

    auto cancelling = std::make_shared<RecordingDelegate>();
    cancelling->onChallenge = [](const URLAuthenticationChallenge&, auto completion) {
        completion(URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    };
    run(request(s_nginx->url("/basic/hello.txt")), cancelling);
    ASSERT_TRUE(cancelling->error);
    // Cancelling the challenge differs from declining it: the whole task ends with the cancelled
    // error and not with the 401.
    EXPECT_TRUE(cancelling->error->is(kURLErrorDomain, kURLErrorCancelled));
}

TEST_F(URLSessionTest, DigestChallengeIsAnsweredWithTheDelegatesCredential)
{
    testsupport::LighttpdServer lighttpd;
    // A second server is needed for Digest, so only this test is skipped when it cannot start; the
    // rest of the suite is unaffected.
    if (!lighttpd.start())
        GTEST_SKIP() << lighttpd.reason();
    auto d = std::make_shared<RecordingDelegate>();
    d->onChallenge = [](const URLAuthenticationChallenge&, auto completion) {
        completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::withUser("user", "secret"));
    };
    run(request(lighttpd.url("/digest/hello.txt")), d);
    // A Digest answer needs values from the server's challenge, so the first request goes out
    // without one. Exactly one question shows that the answer computed from the credential was
    // accepted at once.
    ASSERT_EQ(d->challenges.size(), 1u);
    EXPECT_EQ(d->challenges[0].protectionSpace.authenticationMethod, kURLAuthenticationMethodHTTPDigest);
    EXPECT_EQ(d->challenges[0].protectionSpace.realm, "steward");
    EXPECT_FALSE(d->error);
    EXPECT_EQ(d->status(), 200);
    EXPECT_EQ(d->text(), "Hello, digest!\n");
}

TEST_F(URLSessionTest, SelfSignedServerIsRefusedByDefaultAndAcceptedByTheCaller)
{
    auto refused = run(request(s_nginx->httpsURL("/files/hello.txt")));
    // Nobody accepted the certificate, so the task must fail even though the delegate was asked;
    // default handling follows the verification's verdict.
    ASSERT_TRUE(refused->error);
    EXPECT_TRUE(refused->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << *refused->error;
    ASSERT_EQ(refused->challenges.size(), 1u);
    EXPECT_EQ(refused->challenges[0].protectionSpace.authenticationMethod, kURLAuthenticationMethodServerTrust);
    EXPECT_EQ(refused->challenges[0].protectionSpace.host, "127.0.0.1");
    // The trust carries the certificate the server presented: its SHA-256
    // as GLib computes it from the server's PEM file.
    const auto& trust = refused->challenges[0].protectionSpace.serverTrust;
    // Checked before use, because the comparisons below read the trust's hash and the first entry
    // of its chain.
    ASSERT_TRUE(trust);
    ASSERT_FALSE(trust->certificateChain.empty());
    std::ifstream file(s_nginx->certificatePath());
    std::stringstream pem;
    pem << file.rdbuf();
    std::string body = pem.str();
    // A PEM file is Base64 text between a BEGIN and an END line. This drops the first line, and
    // the next step cuts the text before the END marker, leaving only the encoded certificate.
    body = body.substr(body.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    gsize length = 0;
    // The line breaks left in the text do no harm, as GLib's decoder skips characters outside the
    // Base64 alphabet. The result and its length are the DER bytes the trust should carry.
    guchar* der = g_base64_decode(body.c_str(), &length);
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, der, length);
    // GLib gives the checksum in lower-case hexadecimal, so this also fixes the spelling of
    // leafCertificateSHA256.
    EXPECT_EQ(trust->leafCertificateSHA256, digest);
    // Built with an explicit length, because DER is binary and may contain zero bytes that would
    // end a C string early.
    EXPECT_EQ(trust->certificateChain.front(), std::string(reinterpret_cast<const char*>(der), length));
    // Both buffers were allocated by GLib for the caller and are given back with g_free once the
    // comparisons have copied what they need.
    g_free(digest);
    g_free(der);

    auto accepting = std::make_shared<RecordingDelegate>();
    accepting->onChallenge = [](const URLAuthenticationChallenge& c, auto completion) {
        // Accepts by returning a credential made from the very trust in the question; the
        // connection made again is held to that trust's certificate.
        completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::forTrust(c.protectionSpace.serverTrust));
    };
    run(request(s_nginx->httpsURL("/files/hello.txt")), accepting);
    EXPECT_FALSE(accepting->error);
    EXPECT_EQ(accepting->text(), "Hello, world!\n");
}

// Handles kept set up from one GET for the next must follow a change of the
// certificates trusted for testing, either way.
TEST_F(URLSessionTest, CertificatesTrustedForTestingReachTheNextRequests)
{
    std::ifstream file(s_nginx->certificatePath());
    std::stringstream pem;
    pem << file.rdbuf();
    // Guards the middle step: an unreadable file would otherwise look like a certificate that was
    // not trusted.
    ASSERT_FALSE(pem.str().empty());
    struct Step {
        const char* label;
        std::string trusted;
        bool verified;
    };
    // The same URL three times, so handles and connections from one step are available to the
    // next. The last step is the telling one: a verified connection from the second must not serve
    // it.
    const Step steps[] = {
        { "the system's authorities only", "", false },
        { "the server's certificate trusted", pem.str(), true },
        { "again without it", "", false },
    };
    for (const Step& step : steps) {
        URLSession::setAdditionalTrustedCertificatesForTesting(step.trusted);
        auto d = run(request(s_nginx->httpsURL("/files/hello.txt")));
        if (step.verified) {
            EXPECT_FALSE(d->error) << step.label << ": " << *d->error;
            EXPECT_EQ(d->text(), "Hello, world!\n") << step.label;
        } else {
            ASSERT_TRUE(d->error) << step.label;
            EXPECT_TRUE(d->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << step.label << ": " << *d->error;
        }
    }
    // The setting is shared by the whole process, so it is cleared explicitly for the tests that
    // follow, whatever the last step left.
    URLSession::setAdditionalTrustedCertificatesForTesting("");
}

// openssl's own TLS server (`s_server -www`) on loopback with a
// certificate made here for the name printer.example.com only (so the
// system's check fails on 127.0.0.1 even when the certificate is trusted
// for testing); every GET gets its status page, one connection per
// request. It counts the handshakes it began.
class TLSStatusServer {
public:
    // `altNames`: the served certificate's subject alternative names.
    bool start(const std::string& altNames = "DNS:printer.example.com")
    {
        const std::string dir = m_dir.path();
        // Makes two self-signed certificates with the same names but separate keys, so "other"
        // differs from "served" in nothing a host name check would notice.
        for (const char* name : { "served", "other" }) {
            if (testsupport::runCommand({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=printer.example.com", "-addext", "subjectAltName=" + altNames,
                    "-keyout", dir + "/" + name + "-key.pem", "-out", dir + "/" + name + ".pem" }, dir + "/openssl.log")
                != 0)
                return false;
        }
        // "rekeyed": another certificate over the served one's key.
        if (testsupport::runCommand({ "openssl", "req", "-x509", "-key", dir + "/served-key.pem", "-days", "3", "-subj",
                "/CN=printer.example.com", "-addext", "subjectAltName=" + altNames, "-out", dir + "/rekeyed.pem" }, dir + "/openssl.log")
            != 0)
            return false;
        // serve() builds the key's path from the certificate's name, so "rekeyed" needs a key file
        // of its own name, holding the same key as "served".
        testsupport::writeFile(dir + "/rekeyed-key.pem", testsupport::readFile(dir + "/served-key.pem"));
        // The port is only known to be free when it is asked for; another process may take it
        // before the server listens. A new port is therefore tried up to five times.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = testsupport::freeLoopbackPort();
            if (!m_process.start({ "openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(m_port), "-cert",
                    dir + "/served.pem", "-key", dir + "/served-key.pem" }, dir + "/server.log"))
                return false;
            if (m_process.waitForPort(m_port, 60))
                return true;
            // Ends the process that did not come up before the next attempt reuses m_process.
            m_process.stop();
        }
        return false;
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string certificatePath(const char* name = "served") const { return m_dir.file(std::string(name) + ".pem"); }
    // Serves certificate `name` ("served", "other", "rekeyed") from now on,
    // on the same port.
    bool serve(const std::string& name)
    {
        // The old server must be gone first, because the new one listens on the same port. A
        // client that connects again to the same address then meets the other certificate.
        m_process.stop();
        const std::string dir = m_dir.path();
        return m_process.start({ "openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(m_port), "-cert",
                   dir + "/" + name + ".pem", "-key", dir + "/" + name + "-key.pem" }, dir + "/server-" + name + ".log")
            && m_process.waitForPort(m_port, 60);
    }

    // Handshakes the server began, less the looks (made with the curl
    // tool) and whatever connected before the first look: compare two.
    long handshakes() const
    {
        const std::string page = m_dir.file("status.html");
        // The -k option lets curl accept the self-signed certificate, since this look is only
        // after the counters. A failed look gives -1, as does a page without the expected line.
        if (testsupport::runCommand({ "curl", "-sk", "-o", page, url("/") }) != 0)
            return -1;
        std::istringstream lines(testsupport::readFile(page));
        for (std::string line; std::getline(lines, line);) {
            // The page's line starts with the number of handshakes, this look included. If the
            // first look reads 2 it returns 2 - 1 - 1 = 0; after one request the next reads 4 and
            // returns 4 - 1 - 2 = 1. The difference, 1, is the request's own handshake.
            if (line.find("server accepts (SSL_accept())") != std::string::npos)
                return std::stol(line) - 1 - m_looks++;
        }
        return -1;
    }
    // Handshakes that resumed an earlier session (a ticket or the cache),
    // as the status page counts them; the looks never resume.
    long resumptions() const
    {
        const std::string page = m_dir.file("status.html");
        if (testsupport::runCommand({ "curl", "-sk", "-o", page, url("/") }) != 0)
            return -1;
        // This look is a handshake too, so it is counted; otherwise a later handshakes() would
        // take it for one made by the code under test.
        ++m_looks;
        std::istringstream lines(testsupport::readFile(page));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("session cache hits") != std::string::npos)
                return std::stol(line);
        }
        return -1;
    }

private:
    testsupport::TemporaryDirectory m_dir { "s_server" };
    testsupport::ChildProcess m_process;
    int m_port { 0 };
    // The number to subtract at the next look. It is mutable because looking changes nothing about
    // the server that a caller would see, yet must be remembered by const methods.
    mutable long m_looks { 1 };
};

// The SHA-256 of a PEM certificate's DER as the openssl tool gives it, in
// lower-case hexadecimal; and that DER.
std::string fingerprintOf(const std::string& pemPath)
{
    testsupport::TemporaryDirectory dir { "fingerprint" };
    if (testsupport::runCommand({ "openssl", "x509", "-in", pemPath, "-noout", "-fingerprint", "-sha256" }, dir.file("out")) != 0)
        return {};
    // The tool prints a label, an equals sign and the digits in pairs separated by colons. Keeping
    // only hexadecimal digits after the sign turns "=AB:0C" into "ab0c", the form used for pins
    // and by leafCertificateSHA256.
    std::string text = testsupport::readFile(dir.file("out"));
    std::string hex;
    for (char c : text.substr(text.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A full SHA-256 gives 64 digits. The tests check that length before using the result, so a
    // failed openssl run cannot pass as a pin.
    return hex;
}

std::string derOf(const std::string& pemPath)
{
    testsupport::TemporaryDirectory dir { "der" };
    if (testsupport::runCommand({ "openssl", "x509", "-in", pemPath, "-outform", "DER", "-out", dir.file("cert.der") }) != 0)
        return {};
    // The DER is read from a file and not from the tool's output, as it is binary. The directory
    // is removed only after the contents have been copied into the result.
    return testsupport::readFile(dir.file("cert.der"));
}

std::shared_ptr<URLRequest> pinnedRequest(const std::string& url, const std::string& pin)
{
    auto r = request(url);
    // The pin travels with the request, not with the session, so requests of one session may each
    // expect a different certificate.
    r->setPinnedServerCertificateSHA256(pin);
    return r;
}

// A delegate that answers the server-trust question as told, counting it.
std::shared_ptr<RecordingDelegate> trustAnswering(bool accept)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onChallenge = [accept](const URLAuthenticationChallenge& c, auto completion) {
        // Accepting needs a trust to accept, so a challenge of another kind falls through to the
        // default handling, as does every question when `accept` is false.
        if (accept && c.protectionSpace.serverTrust)
            completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::forTrust(c.protectionSpace.serverTrust));
        else
            completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    };
    return delegate;
}

// A request carrying the certificate the caller accepted before: the
// server showing exactly it is trusted in one handshake; one showing
// another (its key changed) gets the trust question as an unpinned one
// does, after the system's verification, host name included, failed.
TEST_F(URLSessionTest, APinnedCertificateIsTrustedInOneHandshakeAndAnotherGetsTheTrustQuestion)
{
    // Each connection to this server ends after its one request, so the number of handshakes
    // equals the number of connections the task needed; with nginx, kept connections would hide
    // some.
    TLSStatusServer server;
    ASSERT_TRUE(server.start()) << "openssl s_server did not come up";
    const std::string served = fingerprintOf(server.certificatePath());
    const std::string other = fingerprintOf(server.certificatePath("other"));
    // Guards against an empty fingerprint from a failed openssl run, which would silently turn the
    // pinned cases into something else.
    ASSERT_EQ(served.size(), 64u);
    // The cases pinned to the other certificate prove nothing unless the two really differ.
    ASSERT_NE(served, other);
    std::ifstream file(server.certificatePath());
    std::stringstream pem;
    pem << file.rdbuf();

    struct Case {
        const char* label;
        std::string pin;
        bool trustedForTesting; // the certificate among the authorities (its name is not 127.0.0.1's)
        bool acceptTrust; // the answer to the trust question
        long handshakes;
        std::size_t trustQuestions;
        bool succeeds;
    };
    // The handshake counts tell the paths apart. A matching pin costs 1. A refused question
    // without a pin costs 1, and accepting it adds a second connection. A pin that does not match
    // costs 2: the pinned attempt, then one checked against the authorities, which leads to the
    // question. The order matters as well, since a case must not profit from what the one before
    // it was allowed.
    const Case cases[] = {
        { "unpinned: the authorities refuse, the question is refused", "", false, false, 1, 1, false },
        { "unpinned: the question accepted, a second handshake", "", false, true, 2, 1, true },
        { "pinned to the served certificate: one handshake, no question", served, false, false, 1, 0, true },
        { "pinned to another certificate: refused, then the question", other, false, false, 2, 1, false },
        { "the served one again, after another pin's try", served, false, false, 1, 0, true },
        { "pinned to the served one and trusted despite its name", served, true, false, 1, 0, true },
        { "pinned to another, trusted but named otherwise: the question", other, true, false, 2, 1, false },
        { "pinned in upper case", [&] {
             // Spells the same fingerprint with capital letters; a pin must match by value and not
             // by the case of its digits.
             std::string upper = served;
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }(), false, false, 1, 0, true },
    };
    for (const Case& c : cases) {
        // Set anew for each case, on or off, so a case never inherits what the previous one
        // trusted.
        URLSession::setAdditionalTrustedCertificatesForTesting(c.trustedForTesting ? pem.str() : "");
        // Taken just before the run, so the difference below counts only this task's handshakes.
        // The looks themselves are already subtracted.
        const long before = server.handshakes();
        auto d = run(pinnedRequest(server.url("/AuthChk"), c.pin), trustAnswering(c.acceptTrust));
        EXPECT_EQ(server.handshakes() - before, c.handshakes) << c.label;
        EXPECT_EQ(d->challenges.size(), c.trustQuestions) << c.label;
        for (const auto& challenge : d->challenges) {
            EXPECT_EQ(challenge.protectionSpace.authenticationMethod, kURLAuthenticationMethodServerTrust) << c.label;
            ASSERT_TRUE(challenge.protectionSpace.serverTrust) << c.label;
            // Whatever certificate was pinned, the question must show the one the server actually
            // presented, since that is what the caller is asked to judge.
            EXPECT_EQ(challenge.protectionSpace.serverTrust->leafCertificateSHA256, served) << c.label;
        }
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(d->response);
        if (c.succeeds) {
            EXPECT_FALSE(d->error) << c.label << ": " << *d->error;
            EXPECT_EQ(d->status(), 200) << c.label;
            // The text comes from the status page, so this shows that a body was really read over
            // the connection and not only that the handshake passed.
            EXPECT_NE(d->text().find("server accepts"), std::string::npos) << c.label;
        } else {
            ASSERT_TRUE(d->error) << c.label;
            EXPECT_TRUE(d->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << c.label << ": " << *d->error;
        }
        // The response names the pinned trust only when the pin was honoured.
        if (c.succeeds && !c.pin.empty()) {
            ASSERT_TRUE(http && http->pinnedServerTrust()) << c.label;
            EXPECT_EQ(http->pinnedServerTrust()->leafCertificateSHA256, served) << c.label;
            ASSERT_FALSE(http->pinnedServerTrust()->certificateChain.empty()) << c.label;
            // Compares with the DER made by the openssl tool, so the chain is checked against an
            // independent source and not against the session's own hash.
            EXPECT_EQ(http->pinnedServerTrust()->certificateChain.front(), derOf(server.certificatePath())) << c.label;
            EXPECT_EQ(http->pinnedServerTrust()->host, "127.0.0.1") << c.label;
        } else if (http) {
            EXPECT_FALSE(http->pinnedServerTrust()) << c.label;
        }
    }
    URLSession::setAdditionalTrustedCertificatesForTesting("");
}

// Accepting a trust accepts the leaf certificate of its chain only: the
// connection made again after the answer fails when the server shows
// another certificate by then (another key, or the same key in another
// certificate), and a trust without a chain accepts nothing; no
// connection is opened unverified.
TEST_F(URLSessionTest, AnAcceptedTrustPinsTheRetryToThatLeafOnly)
{
    struct Case {
        const char* label;
        const char* servedOnRetry; // the certificate the server shows after the question
        bool dropChain; // the answer's trust has no chain
        bool succeeds;
    };
    // The first case goes through the same restart as the others, so a success there shows that
    // the swap itself does not break the retry. The third keeps the key and changes the
    // certificate, which tells a pin on the certificate from one on the key.
    const Case cases[] = {
        { "the same certificate", "served", false, true },
        { "another certificate and key", "other", false, false },
        { "another certificate over the same key", "rekeyed", false, false },
        { "a trust without its chain", "served", true, false },
    };
    for (const Case& c : cases) {
        // A new server for each case, with new certificates and a new port, so no connection or
        // TLS session from one case can help another.
        TLSStatusServer server;
        ASSERT_TRUE(server.start()) << "openssl s_server did not come up";
        auto delegate = std::make_shared<RecordingDelegate>();
        bool switched = false;
        delegate->onChallenge = [&](const URLAuthenticationChallenge& challenge, auto completion) {
            // The swap is done inside the question and waits until the new server listens. The
            // retry starts only after the completion below is called, so it is bound to meet the
            // new certificate.
            switched = server.serve(c.servedOnRetry);
            // Copied so that dropping the chain alters only the answer. The trust recorded with
            // the challenge stays whole for the checks afterwards.
            auto trust = std::make_shared<ServerTrust>(*challenge.protectionSpace.serverTrust);
            if (c.dropChain)
                trust->certificateChain.clear();
            completion(URLSessionAuthChallengeDisposition::UseCredential, URLCredential::forTrust(trust));
        };
        auto d = run(request(server.url("/AuthChk")), delegate);
        EXPECT_TRUE(switched) << c.label;
        ASSERT_EQ(d->challenges.size(), 1u) << c.label;
        // The question was asked before the swap, so its trust must name the first certificate,
        // "served", whatever the server shows by now.
        EXPECT_EQ(d->challenges[0].protectionSpace.serverTrust->leafCertificateSHA256, fingerprintOf(server.certificatePath())) << c.label;
        if (c.succeeds) {
            EXPECT_FALSE(d->error) << c.label << ": " << *d->error;
            EXPECT_NE(d->text().find("server accepts"), std::string::npos) << c.label;
            continue;
        }
        ASSERT_TRUE(d->error) << c.label;
        EXPECT_TRUE(d->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << c.label << ": " << *d->error;
        // No byte of a page may have reached the delegate from a server whose certificate was not
        // the accepted one.
        EXPECT_TRUE(d->body.empty()) << c.label;
    }
}

// Verified handshakes of every session read the authorities once, and
// what one request trusted never reaches another: a server whose
// certificate names 127.0.0.1, trusted for testing, then no longer; a
// request that accepted it at the trust question, and one pinned to it,
// each resume their own sessions (the status page counts resumptions),
// while a plain request after them is still refused.
TEST_F(URLSessionTest, HandshakesShareTheAuthoritiesButNeverATrustOfTheirOwn)
{
    TLSStatusServer server;
    // The certificate names the address itself, unlike the default one, so it passes the full
    // verification, host name included, as soon as it is trusted.
    ASSERT_TRUE(server.start("IP:127.0.0.1")) << "openssl s_server did not come up";
    const std::string served = fingerprintOf(server.certificatePath());
    ASSERT_EQ(served.size(), 64u);
    std::ifstream file(server.certificatePath());
    std::stringstream pem;
    pem << file.rdbuf();

    struct Step {
        const char* label;
        bool trustedForTesting;
        std::string pin;
        bool acceptTrust;
        std::size_t trustQuestions;
        bool succeeds;
    };
    // Every allowance is followed by a plain request that must be refused: after trust for
    // testing, after the accepted question and after the pin. The repeats in between give each
    // kind a TLS session it may resume.
    const Step steps[] = {
        { "trusted for testing: verified", true, "", false, 0, true },
        { "again, a new connection", true, "", false, 0, true },
        { "no longer trusted: the question, refused", false, "", false, 1, false },
        { "the question accepted", false, "", true, 1, true },
        { "accepted again", false, "", true, 1, true },
        { "plain after the accepted ones: refused", false, "", false, 1, false },
        { "pinned to it", false, served, false, 0, true },
        { "pinned again", false, served, false, 0, true },
        { "plain after the pinned ones: refused", false, "", false, 1, false },
    };
    // The counter runs for the whole process, so only its growth from here on is compared.
    const int storesBefore = trust_store::storesMadeForTesting();
    const long resumedBefore = server.resumptions();
    for (const Step& step : steps) {
        // Called before every step with what is often the same value. The store count at the end
        // shows that repeating a value must not cause the authorities to be read again.
        URLSession::setAdditionalTrustedCertificatesForTesting(step.trustedForTesting ? pem.str() : "");
        auto d = run(pinnedRequest(server.url("/"), step.pin), trustAnswering(step.acceptTrust));
        EXPECT_EQ(d->challenges.size(), step.trustQuestions) << step.label;
        if (step.succeeds) {
            EXPECT_FALSE(d->error) << step.label << ": " << *d->error;
            EXPECT_EQ(d->status(), 200) << step.label;
        } else {
            ASSERT_TRUE(d->error) << step.label;
            EXPECT_TRUE(d->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << step.label << ": " << *d->error;
        }
        // Compares the text and not the pointers. Two verified connections have been made by this
        // step, and one store must have served both.
        if (std::string(step.label) == "again, a new connection")
            EXPECT_EQ(trust_store::storesMadeForTesting() - storesBefore, 1) << "the authorities read for the first only";
    }
    // Sessions were resumed (so refusing the plain ones proves they took
    // none of them), and the authorities were read once for the trusted
    // certificate and once after it went.
    EXPECT_GE(server.resumptions() - resumedBefore, 1);
    // One store for the period with the trusted certificate and one after it went. The seven later
    // steps, accepted and pinned ones included, add none beyond that second.
    EXPECT_EQ(trust_store::storesMadeForTesting() - storesBefore, 2);
    URLSession::setAdditionalTrustedCertificatesForTesting("");
}

// nginx keeps connections: one made for a pin serves the next request with
// the same pin, never one with another pin (which gets the question), and
// a certificate the authorities vouch for passes whatever the pin.
TEST_F(URLSessionTest, AKeptConnectionServesOnlyItsOwnPin)
{
    const std::string served = fingerprintOf(s_nginx->certificatePath());
    ASSERT_EQ(served.size(), 64u);
    // Has the form of a fingerprint, 64 hexadecimal digits, but is not that of the server's
    // certificate, so it is a well-formed pin that does not match.
    const std::string other(64, 'a');
    std::ifstream file(s_nginx->certificatePath());
    std::stringstream pem;
    pem << file.rdbuf();

    struct Step {
        const char* label;
        std::string url;
        std::string pin;
        bool trustedForTesting;
        std::size_t trustQuestions;
        bool succeeds;
        // Whether the response must carry a pinned trust. It differs from `succeeds` when the
        // authorities vouch for the server: the request passes although its pin does not match,
        // and then no pinned trust is reported.
        bool pinHonoured;
    };
    // The order carries the test. The matching pin leaves a kept connection behind; the wrong pin
    // must not ride on it, and the right one must work again afterwards. The last step reaches the
    // same nginx under the name localhost, which counts as another server, so the pin no longer
    // applies and the question is asked.
    const Step steps[] = {
        { "pinned", s_nginx->httpsURL("/files/hello.txt"), served, false, 0, true, true },
        { "same pin, the kept connection", s_nginx->httpsURL("/files/hello.txt"), served, false, 0, true, true },
        { "another pin", s_nginx->httpsURL("/files/hello.txt"), other, false, 1, false, false },
        { "the pin again", s_nginx->httpsURL("/files/hello.txt"), served, false, 0, true, true },
        { "a redirection on the same server keeps the pin", s_nginx->httpsURL("/redirect"), served, false, 0, true, true },
        { "another pin, the authorities vouch", s_nginx->httpsURL("/files/hello.txt"), other, true, 0, true, false },
        { "a redirection to another server drops the pin",
            s_nginx->httpsURL("/bounce?to=https://localhost:" + std::to_string(s_nginx->httpsPort()) + "/files/hello.txt"), served,
            false, 1, false, false },
    };
    for (const Step& step : steps) {
        URLSession::setAdditionalTrustedCertificatesForTesting(step.trustedForTesting ? pem.str() : "");
        // The trust question is always refused here, so a step can succeed only through its pin or
        // through the authorities.
        auto d = run(pinnedRequest(step.url, step.pin), trustAnswering(false));
        EXPECT_EQ(d->challenges.size(), step.trustQuestions) << step.label;
        if (step.succeeds) {
            EXPECT_FALSE(d->error) << step.label << ": " << *d->error;
            EXPECT_EQ(d->text(), "Hello, world!\n") << step.label;
        } else {
            ASSERT_TRUE(d->error) << step.label;
            EXPECT_TRUE(d->error->is(kURLErrorDomain, kURLErrorServerCertificateUntrusted)) << step.label << ": " << *d->error;
        }
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(d->response);
        // The && turns the pointer into a bool and covers a task that ended without a response,
        // which counts as a pin not honoured.
        EXPECT_EQ(http && http->pinnedServerTrust(), step.pinHonoured) << step.label;
    }
    URLSession::setAdditionalTrustedCertificatesForTesting("");
}

// A loopback listener that accepts one connection, reads the request and
// answers as the case asks.
class RawServer {
public:
    enum class Behaviour { NeverAnswer, Truncate, Garbage };
    explicit RawServer(Behaviour behaviour)
    {
        if (behaviour == Behaviour::NeverAnswer) {
            // Only listens. The system completes the connection from the backlog, so a client
            // connects and sends its request but hears nothing more; no thread is needed.
            m_fd = testsupport::listenOnLoopback(8, m_port);
            return;
        }
        // The truncated reply promises 100 bytes and sends the 11 of "only a part" before the
        // connection closes, which must read as a lost connection and not as a short body.
        start(behaviour == Behaviour::Truncate ? "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part"
                                               : "\x01\x02garbage that is no HTTP\r\n\r\n");
    }
    explicit RawServer(std::string reply) { start(std::move(reply)); }
    ~RawServer()
    {
        // On Linux, shutting down the listening socket wakes a thread blocked in accept, which
        // then gets an error and returns. Without it the join below would wait forever if no
        // client had come.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // The request as read, once the answer has gone out.
    const std::string& received()
    {
        // Joining makes the thread's write of m_received visible here and makes sure it is
        // finished. It blocks until a client has connected and been answered, so call it after the
        // task has completed.
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    void start(std::string reply)
    {
        // Listening starts before the thread does, so the port is known and connections are
        // accepted by the system as soon as the constructor returns.
        m_fd = testsupport::listenOnLoopback(8, m_port);
        m_thread = std::thread([this, reply = std::move(reply)] {
            int client = accept(m_fd, nullptr, nullptr);
            // The listener was shut down before anyone connected; there is nobody to answer.
            if (client < 0)
                return;
            char buffer[4096];
            ssize_t n = read(client, buffer, sizeof buffer);
            if (n > 0)
                m_received.assign(buffer, std::size_t(n));
            (void)!write(client, reply.data(), reply.size());
            // Closing ends the reply. For the truncated one this is the very event under test.
            close(client);
        });
    }

    int m_fd { -1 };
    int m_port { 0 };
    std::thread m_thread;
    std::string m_received;
};

TEST(URLSessionContentEncoding, KnownCodingsArriveDecodedWhoeverAskedOthersAsTheyCame)
{
    // "Hello, deflate!\n" in the zlib format, made by Python's zlib.compress.
    const unsigned char deflated[] = { 0x78, 0x9c, 0xf3, 0x48, 0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0x48, 0x49, 0x4d,
        0xcb, 0x49, 0x2c, 0x49, 0x55, 0xe4, 0x02, 0x00, 0x2f, 0x65, 0x05, 0x41 };
    // Built with the array's size because the data holds a zero byte, at which a plain C string
    // would stop. All 24 bytes must go out.
    const std::string deflatedBody(reinterpret_cast<const char*>(deflated), sizeof deflated);
    struct Case {
        const char* acceptEncoding; // the caller's, or none
        const char* contentEncoding;
        std::string body;
        std::string expected;
    };
    // The first two differ only in whether the caller asked for the coding; decoding must not
    // depend on that. The third uses a coding that is not decoded, so its bytes must come through
    // untouched.
    const Case cases[] = {
        { nullptr, "deflate", deflatedBody, "Hello, deflate!\n" },
        { "deflate", "deflate", deflatedBody, "Hello, deflate!\n" },
        { "compress", "compress", "bytes in a coding nobody here decodes", "bytes in a coding nobody here decodes" },
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.acceptEncoding ? c.acceptEncoding : "(none)") + " -> " + c.contentEncoding;
        // Content-Length is that of the coded body, as a real server would send it: 24 for the
        // deflated one, while the text it decodes to has 16 characters.
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: " + std::string(c.contentEncoding)
            + "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n" + c.body);
        auto req = request(server.url());
        if (c.acceptEncoding)
            req->setValue(std::string(c.acceptEncoding), "Accept-Encoding");
        auto d = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create({}, d);
        session->dataTaskWithRequest(req)->resume();
        ASSERT_TRUE(runUntil([&] { return d->completed; })) << label;
        session->finishTasksAndInvalidate();
        EXPECT_FALSE(d->error) << label << ": " << *d->error;
        EXPECT_EQ(d->text(), c.expected) << label;
        auto http = std::dynamic_pointer_cast<HTTPURLResponse>(d->response);
        ASSERT_TRUE(http) << label;
        EXPECT_EQ(http->valueForHTTPHeaderField("content-encoding").value_or(""), c.contentEncoding) << label;
        // The length sent counts the coded bytes: a body that arrives
        // decoded has no length to go by, one that arrives as it came keeps
        // it.
        const bool decoded = c.body != c.expected;
        EXPECT_EQ(http->valueForHTTPHeaderField("Content-Length").has_value(), !decoded) << label;
        EXPECT_EQ(http->expectedContentLength(), decoded ? -1 : std::int64_t(c.body.size())) << label;
        if (c.acceptEncoding) {
            // The line ends on both sides make this an exact match, so a value with another coding
            // added to the caller's would fail.
            EXPECT_NE(server.received().find("\r\nAccept-Encoding: " + std::string(c.acceptEncoding) + "\r\n"), std::string::npos)
                << server.received();
        }
    }
}

// The transfers of one run loop share their libcurl handles, and a handle
// that served a plain request (a GET, or a body in memory) keeps its
// set-up for the next one like it: nothing of a request (its header
// fields, its method, a body, credentials in its URL, a coding that
// switched decoding off) may reach the request after it.
TEST(URLSessionKeptHandles, NothingOfOneRequestReachesTheNext)
{
    const unsigned char deflated[] = { 0x78, 0x9c, 0xf3, 0x48, 0xcd, 0xc9, 0xc9, 0xd7, 0x51, 0x48, 0x49, 0x4d,
        0xcb, 0x49, 0x2c, 0x49, 0x55, 0xe4, 0x02, 0x00, 0x2f, 0x65, 0x05, 0x41 }; // "Hello, deflate!\n", zlib
    const std::string deflatedBody(reinterpret_cast<const char*>(deflated), sizeof deflated);
    struct Case {
        const char* label;
        // Set on each request, GET included, so a method left over from the request before would
        // show at the start of the next one.
        const char* method;
        const char* sentBody; // the request's body, or none
        const char* field; // X-Case, or none
        const char* userInfo; // in the URL, or none
        const char* contentEncoding;
        std::string body; // answered
        const char* sentStart; // the request as the server read it starts so
        std::vector<std::string> sentLines; // and has these lines
        std::vector<std::string> notSent;
        std::string expected; // the body the delegate hears
    };
    // Each case is chosen to show what the one before it might leave behind: a field is changed
    // and then dropped, a body is replaced, emptied and then left out, credentials come and go,
    // and a coding that is passed through is followed by one that must be decoded. Reordering the
    // rows would weaken the test.
    const Case cases[] = {
        { "with a field", "GET", nullptr, "one", nullptr, "identity", "a", "GET / ", { "X-Case: one" }, {}, "a" },
        { "another value", "GET", nullptr, "two", nullptr, "identity", "b", "GET / ", { "X-Case: two" }, { "X-Case: one" }, "b" },
        { "without it", "GET", nullptr, nullptr, nullptr, "identity", "c", "GET / ", {}, { "X-Case:" }, "c" },
        // A body follows the blank line that ends the head.
        { "a body", "POST", "a=1&", nullptr, nullptr, "identity", "d", "POST / ", { "Content-Length: 4", "\r\na=1&" }, {}, "d" },
        { "another body", "POST", "xyz", nullptr, nullptr, "identity", "d2", "POST / ", { "Content-Length: 3", "\r\nxyz" },
            { "a=1&" }, "d2" },
        { "a body to put", "PUT", "put", nullptr, nullptr, "identity", "d3", "PUT / ", { "Content-Length: 3", "\r\nput" },
            { "xyz" }, "d3" },
        { "an empty body", "POST", "", nullptr, nullptr, "identity", "d4", "POST / ", { "Content-Length: 0" }, { "put", "xyz" },
            "d4" },
        { "after a body", "GET", nullptr, nullptr, nullptr, "identity", "e", "GET / ", {}, { "Content-Length:" }, "e" },
        // "user:secret" in Base64.
        { "credentials in the URL", "GET", nullptr, nullptr, "user:secret", "identity", "f", "GET / ",
            { "Authorization: Basic dXNlcjpzZWNyZXQ=" }, {}, "f" },
        { "after them", "GET", nullptr, nullptr, nullptr, "identity", "g", "GET / ", {}, { "Authorization:" }, "g" },
        { "an unknown coding", "GET", nullptr, nullptr, nullptr, "compress", "as it came", "GET / ", {}, {}, "as it came" },
        { "a known coding after it", "GET", nullptr, nullptr, nullptr, "deflate", deflatedBody, "GET / ", {}, {},
            "Hello, deflate!\n" },
    };
    for (const Case& c : cases) {
        // Every case has its own server and ends its connection, so only the handles are shared
        // and the request read is this case's alone.
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: " + std::string(c.contentEncoding)
            + "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n" + c.body);
        std::string url = server.url();
        if (c.userInfo)
            url.insert(std::string("http://").size(), std::string(c.userInfo) + "@");
        auto req = request(url);
        req->setHTTPMethod(c.method);
        if (c.field)
            req->setValue(std::string(c.field), "X-Case");
        // Tested for null and not for emptiness, so the case with an empty body really sets one
        // and must send a Content-Length of 0.
        if (c.sentBody)
            req->setHTTPBody(dataFromString(c.sentBody));
        auto d = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create({}, d);
        session->dataTaskWithRequest(req)->resume();
        ASSERT_TRUE(runUntil([&] { return d->completed; })) << c.label;
        session->finishTasksAndInvalidate();
        EXPECT_FALSE(d->error) << c.label << ": " << *d->error;
        EXPECT_EQ(d->text(), c.expected) << c.label;
        const std::string& sent = server.received();
        // rfind with position 0 looks only at the start of the text, so this means that the
        // request begins with the expected method and path.
        EXPECT_EQ(sent.rfind(c.sentStart, 0), 0u) << c.label << ": " << sent;
        // Each entry is looked for after a line end, so it must begin a line. An entry that starts
        // with a line end itself therefore asks for a blank line before it, which is where the
        // body begins.
        for (const auto& line : c.sentLines)
            EXPECT_NE(sent.find("\r\n" + line), std::string::npos) << c.label << ": " << sent;
        for (const auto& line : c.notSent)
            EXPECT_EQ(sent.find("\r\n" + line), std::string::npos) << c.label << ": " << sent;
    }
}

TEST(URLSessionHeaderFields, RepeatedFieldsJoinUnderTheirFirstSpelling)
{
    // Field lines of one name are one field, their values joined with
    // commas in the order they came (RFC 9110, section 5.3); names match
    // whatever their case.
    RawServer server("HTTP/1.1 200 OK\r\nX-Twice: first\r\nContent-Length: 2\r\nx-twice: second\r\nX-Once:  only \r\n"
                     "X-TWICE: third\r\nConnection: close\r\n\r\nok");
    auto d = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create({}, d);
    session->dataTaskWithRequest(request(server.url()))->resume();
    ASSERT_TRUE(runUntil([&] { return d->completed; }));
    session->finishTasksAndInvalidate();
    EXPECT_FALSE(d->error);
    auto http = std::dynamic_pointer_cast<HTTPURLResponse>(d->response);
    ASSERT_TRUE(http);
    const Value fields = http->allHeaderFields();
    const Dictionary* dict = fields.asDictionary();
    ASSERT_TRUE(dict);
    std::vector<std::string> names;
    for (const auto& [name, value] : *dict)
        names.push_back(name);
    // Three X-Twice lines have become one entry under the first spelling. The expected order is
    // alphabetical, although X-Twice was the first field to arrive.
    EXPECT_EQ(names, (std::vector<std::string> { "Connection", "Content-Length", "X-Once", "X-Twice" }));
    EXPECT_EQ(fields["X-Twice"].stringValue(), "first, second, third");
    EXPECT_EQ(fields["X-Once"].stringValue(), "only");
    EXPECT_EQ(http->valueForHTTPHeaderField("x-twice").value_or(""), "first, second, third");
}

TEST(URLSessionHeaderFields, ReceivedLinesReadAsTheirDictionary)
{
    // A response made from the lines as received answers lookups from them
    // and makes its dictionary only when asked; either way a repeated field
    // reads as its values joined in order, and a left-out field is nowhere.
    using Lines = HTTPURLResponse::HeaderLines;
    struct Case {
        const char* label;
        Lines lines;
        // The name of a field to leave out, whatever its case. The third case leaves out
        // "content-length" by the name "Content-Length", and then the length is unknown too.
        const char* without;
        const char* mimeType;
        const char* encoding;
        std::int64_t length;
        const char* asked; // looked up before and after the dictionary
        std::optional<std::string> value;
        std::vector<std::string> names;
    };
    // Each row gives the lines and then every view of them that must agree: type, charset, length,
    // a lookup and the dictionary's names. Type and charset come out in lower case and unquoted,
    // while the field's own value stays as it was received. The oversized length has 20 digits,
    // more than a signed 64-bit number can hold, and reads as -1.
    const Case cases[] = {
        { "type with a quoted charset", { { "Content-Type", "Text/XML; Charset=\"UTF-8\"" } }, "", "text/xml", "utf-8", -1,
            "content-type", std::string("Text/XML; Charset=\"UTF-8\""), { "Content-Type" } },
        { "length kept", { { "Content-Length", "42" }, { "Location", "/Jobs/7" } }, "", "", "", 42, "LOCATION",
            std::string("/Jobs/7"), { "Content-Length", "Location" } },
        { "length left out", { { "content-length", "42" }, { "Location", "/Jobs/7" } }, "Content-Length", "", "", -1,
            "Content-Length", std::nullopt, { "Location" } },
        // A length that is no number, or none that fits, is unknown.
        { "length unreadable", { { "Content-Length", "many" } }, "", "", "", -1, "Content-Length", std::string("many"),
            { "Content-Length" } },
        { "length too large", { { "Content-Length", "99999999999999999999" } }, "", "", "", -1, "Content-Length",
            std::string("99999999999999999999"), { "Content-Length" } },
        { "repeated field", { { "Location", "/a" }, { "X-Other", "1" }, { "location", "/b" } }, "", "", "", -1, "Location",
            std::string("/a, /b"), { "Location", "X-Other" } },
    };
    for (const auto& c : cases) {
        HTTPURLResponse response(std::nullopt, 200, "HTTP/1.1", c.lines, c.without);
        EXPECT_EQ(response.mimeType(), c.mimeType) << c.label;
        EXPECT_EQ(response.textEncodingName(), c.encoding) << c.label;
        EXPECT_EQ(response.expectedContentLength(), c.length) << c.label;
        // Done before allHeaderFields is called, so this answer comes from the lines. The same
        // lookup is repeated at the end, after the dictionary has been asked for, and must not
        // change.
        EXPECT_EQ(response.valueForHTTPHeaderField(c.asked), c.value) << c.label;
        const Value fields = response.allHeaderFields();
        const Dictionary* dict = fields.asDictionary();
        ASSERT_TRUE(dict) << c.label;
        std::vector<std::string> names;
        for (const auto& [name, value] : *dict)
            names.push_back(name);
        EXPECT_EQ(names, c.names) << c.label;
        std::optional<std::string> inDictionary;
        // Searches without regard to case, because the dictionary keeps the first spelling
        // received while `asked` may use another. A field left out is not found, and the optional
        // stays empty like the expected value.
        for (const auto& [name, value] : *dict)
            if (strcasecmp(name.c_str(), c.asked) == 0)
                inDictionary = value.stringValue();
        EXPECT_EQ(inDictionary, c.value) << c.label;
        EXPECT_EQ(response.valueForHTTPHeaderField(c.asked), c.value) << c.label;
    }
}

TEST(URLSessionBadInput, EveryFailureEndsInAnErrorRecord)
{
    RawServer silent(RawServer::Behaviour::NeverAnswer);
    RawServer truncating(RawServer::Behaviour::Truncate);
    RawServer garbage(RawServer::Behaviour::Garbage);
    // A port that was free a moment ago and has no listener, so a connection to it is refused.
    int closedPort = testsupport::freeLoopbackPort();
    struct Case {
        std::string url;
        // More than one code where the outcome may differ: bytes that are no HTTP can be reported
        // as a bad response or as a lost connection, and either is accepted.
        std::vector<long> codes;
    };
    std::vector<Case> cases {
        { "http://[::1", { kURLErrorBadURL } },
        { "not a url", { kURLErrorBadURL } },
        { "ftp://127.0.0.1/file", { kURLErrorUnsupportedURL } },
        { "http://127.0.0.1:" + std::to_string(closedPort) + "/", { kURLErrorCannotConnectToHost } },
        { silent.url(), { kURLErrorTimedOut } },
        { truncating.url(), { kURLErrorNetworkConnectionLost } },
        { garbage.url(), { kURLErrorBadServerResponse, kURLErrorNetworkConnectionLost } },
    };
    for (const Case& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::create({}, delegate);
        auto req = request(c.url);
        // Shortens the wait for the server that never answers from the configuration's 60 seconds
        // to about one, well within the limit of runUntil.
        req->setTimeoutInterval(1);
        session->dataTaskWithRequest(req)->resume();
        // Even a URL that can be rejected at once must be reported from the run loop. A caller may
        // therefore finish its own set-up after resume() without meeting a completion in the
        // middle of it.
        EXPECT_FALSE(delegate->completed) << "no delegate call from inside resume()";
        ASSERT_TRUE(runUntil([&] { return delegate->completed; })) << c.url;
        ASSERT_TRUE(delegate->error) << c.url;
        EXPECT_EQ(delegate->error->domain(), kURLErrorDomain);
        bool expected = std::find(c.codes.begin(), c.codes.end(), delegate->error->code()) != c.codes.end();
        EXPECT_TRUE(expected) << c.url << ": " << *delegate->error;
        session->invalidateAndCancel();
    }
}

TEST(URLSessionCancel, CancelEndsARunningTaskWithTheCancelledError)
{
    RawServer silent(RawServer::Behaviour::NeverAnswer);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create({}, delegate);
    auto task = session->dataTaskWithRequest(request(silent.url()));
    task->resume();
    // Cancels from the run loop once the task has had time to connect. The lambda holds the task
    // itself, so it stays alive until then.
    RunLoop::current()->performAfterDelay(0.2, nullptr, [task] { task->cancel(); });
    // The limit of 10 seconds is far below the default request timeout of 60, so a task ending in
    // time was ended by the cancellation and not by the server's silence.
    ASSERT_TRUE(runUntil([&] { return delegate->completed; }, 10));
    ASSERT_TRUE(delegate->error);
    EXPECT_TRUE(delegate->error->is(kURLErrorDomain, kURLErrorCancelled));

    // A task cancelled before it starts completes the same way.
    auto idle = std::make_shared<RecordingDelegate>();
    auto other = URLSession::create({}, idle);
    // No reference to the task is kept and resume() is never called, yet its delegate must still
    // hear the completion.
    other->dataTaskWithRequest(request(silent.url()))->cancel();
    ASSERT_TRUE(runUntil([&] { return idle->completed; }, 10));
    EXPECT_TRUE(idle->error && idle->error->is(kURLErrorDomain, kURLErrorCancelled));
}

// A protocol of the test's own: answers requests to host "virtual.test".
class CannedProtocol : public URLProtocol {
    PLATFORM_CLASS(CannedProtocol, URLProtocol)
public:
    using URLProtocol::URLProtocol;
    // Counts the requests that reached this protocol, over all tests of the process; tests compare
    // its growth. Atomic because loads may start on different threads, as with the worker thread
    // below.
    static std::atomic<int> s_started;
    // The URL is checked first, as a request may have none. Only this exact host is claimed; other
    // requests go on to the next class or the network.
    static bool canInitWithRequest(const URLRequest& request) { return request.url() && request.url()->host() == "virtual.test"; }
    void startLoading() override
    {
        ++s_started;
        // Fails without having given a response, so the delegate must end with an error and no
        // response at all.
        if (request()->url()->path() == "/missing") {
            client()->didFailWithError(*this, urlError(404, "not found"));
            return;
        }
        auto response = std::make_shared<HTTPURLResponse>(request()->url(), 200, "HTTP/1.1",
            Value::dictionary({ { "Content-Type", "text/plain" } }));
        // The client has to be told in this order: response, data, then the end. The whole load
        // happens inside startLoading, so nothing is left for stopLoading to end.
        client()->didReceiveResponse(*this, response, URLCacheStoragePolicy::NotAllowed);
        std::string body = "canned " + request()->httpMethod();
        // The method and body are repeated in the answer, so the test can see that both reached
        // the protocol unchanged.
        if (request()->httpBody())
            body += " " + stringFromData(*request()->httpBody());
        client()->didLoadData(*this, dataFromString(body));
        client()->didFinishLoading(*this);
    }
    void stopLoading() override { }
};
PLATFORM_DEFINE_ABSTRACT_CLASS(CannedProtocol);
std::atomic<int> CannedProtocol::s_started { 0 };

TEST(URLProtocolRegistry, AClaimingProtocolAnswersBeforeTheNetwork)
{
    URLSessionConfiguration configuration;
    // Only this session knows the class. The registry of the process is left alone, which the next
    // test relies on when it counts the registered classes.
    configuration.protocolClasses = { &URLProtocolClass::of<CannedProtocol>() };
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create(configuration, delegate);
    auto post = request("http://virtual.test/DevMgmt/Status.xml");
    post->setHTTPMethod("POST");
    post->setHTTPBody(dataFromString("payload"));
    session->dataTaskWithRequest(post)->resume();
    ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(delegate->status(), 200);
    EXPECT_EQ(delegate->text(), "canned POST payload");
    // The protocol calls its client directly, yet the events must arrive on the creating thread as
    // they do for network transfers.
    EXPECT_EQ(delegate->threads, std::set<std::thread::id> { std::this_thread::get_id() });

    auto failing = std::make_shared<RecordingDelegate>();
    auto other = URLSession::create(configuration, failing);
    other->downloadTaskWithRequest(request("http://virtual.test/missing"))->resume();
    ASSERT_TRUE(runUntil([&] { return failing->completed; }));
    ASSERT_TRUE(failing->error);
    // The protocol's error reaches the delegate with its own code, not turned into one of the
    // loader's.
    EXPECT_EQ(failing->error->code(), 404);
    EXPECT_FALSE(failing->response);
}

TEST(URLProtocolRegistry, TheSharedSessionAsksRegisteredClassesOnly)
{
    // Earlier tests have used the protocol too, so only the difference from here on is meaningful.
    int before = CannedProtocol::s_started;
    URLProtocol::registerClass(URLProtocolClass::of<CannedProtocol>());
    URLProtocol::registerClass(URLProtocolClass::of<CannedProtocol>());
    // Registering a class twice keeps one entry, so the single unregisterClass below is enough to
    // empty the registry.
    EXPECT_EQ(URLProtocol::registeredClasses().size(), 1u);

    // The completion-handler form, from a worker thread with its own run loop.
    std::string text;
    std::thread::id deliveredOn;
    // The shared session has no run loop of its own, so the events belong to the thread that made
    // the task. The worker must turn its loop itself, or the completion would never come.
    std::thread worker([&] {
        // A plain bool is enough, because the handler runs on this same thread while runUntil
        // turns its loop.
        bool done = false;
        URLSession::shared()->dataTaskWithRequest(request("http://virtual.test/a"),
            [&](const Data& data, std::shared_ptr<URLResponse>, const std::optional<Error>&) {
                text = stringFromData(data);
                deliveredOn = std::this_thread::get_id();
                done = true;
            })->resume();
        runUntil([&] { return done; });
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    });
    // After the join the main thread may read `text` without a lock.
    worker.join();
    EXPECT_EQ(text, "canned GET");
    EXPECT_EQ(CannedProtocol::s_started, before + 1);

    URLProtocol::unregisterClass(URLProtocolClass::of<CannedProtocol>());
    EXPECT_TRUE(URLProtocol::registeredClasses().empty());
    // A session without the class in its configuration goes to the network.
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::create({}, delegate);
    // Names under .invalid are reserved and do not resolve, so a request that goes to the network
    // ends in an error without reaching any server.
    session->dataTaskWithRequest(request("http://virtual.test.invalid/a"))->resume();
    ASSERT_TRUE(runUntil([&] { return delegate->completed; }));
    EXPECT_TRUE(delegate->error);
    EXPECT_EQ(CannedProtocol::s_started, before + 1);
}

// Background threads (the data-model thread, the protocol threads) may
// still reach the shared session while the process exits and its statics
// are destroyed.
TEST(URLSessionShared, StaysUsableWhileTheProcessExits)
{
    // In this style the test program is started afresh for the child instead of continuing from a
    // fork, so the child does not begin with the state and locks of threads that ran in earlier
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> running { false };
            std::thread([&running] {
                // Never ends on its own: the thread is meant to be calling shared() at the very
                // moment the statics are destroyed.
                for (;;) {
                    auto session = URLSession::shared();
                    // Set after the first successful call, so the exit begins only once the thread
                    // is really using the session. `running` outlives its use, because std::exit
                    // does not unwind the stack that holds it.
                    running = true;
                }
            }).detach();
            while (!running) { }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace url_session_test
