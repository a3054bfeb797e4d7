/*
 * Tests the cookie store end to end, with real URL sessions talking to a local nginx server. The
 * server's set path makes it send a cookie and its echo path answers with the cookies it received,
 * so each test can compare what the store holds with what goes over the wire. Because the store
 * belongs to the whole process, the fixture empties it around every test.
 */
#include "platform/net/HTTPCookieStorage.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "tests/support/WebServers.h"

namespace http_cookie_storage_test {

using namespace platform;

// Held by shared pointer in both fetch and the completion handler, so an answer that arrives after
// the timeout still has somewhere to go.
struct Answer {
    std::string text;
    bool done { false };
};

// Fetches `url` on the calling thread's run loop and returns the body.
std::string fetch(const std::string& url, bool handleCookies = true)
{
    auto request = URLRequest::requestWithURL(URL::parse(url));
    request->setHTTPShouldHandleCookies(handleCookies);
    auto answer = std::make_shared<Answer>();
    auto session = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration());
    auto task = session->dataTaskWithRequest(request, [answer](const Data& data, std::shared_ptr<URLResponse>, const std::optional<Error>& error) {
        // An error comes back as text in place of the body, so a failed comparison shows the
        // cause.
        answer->text = error ? "error: " + error->localizedDescription() : stringFromData(data);
        answer->done = true;
    });
    task->resume();
    // The loop runs in slices of 0.05 seconds so that the flag and this 20-second limit are
    // checked between them.
    auto deadline = Date::now().addingTimeInterval(20);
    while (!answer->done && Date::now() < deadline)
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
    session->finishTasksAndInvalidate();
    return answer->done ? answer->text : "timed out";
}

// cookies() returns a copy, so deleting while looping does not disturb the iteration.
void forgetAll()
{
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
}

// The server is started once for the suite and shared through a static pointer; only the cookies
// are reset per test.
class HTTPCookieStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_nginx = new testsupport::NginxServer();
        ASSERT_TRUE(s_nginx->start()) << s_nginx->reason();
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override { forgetAll(); }
    void TearDown() override { forgetAll(); }

    static std::string url(const std::string& path) { return s_nginx->url(path); }
    static testsupport::NginxServer* s_nginx;
};

testsupport::NginxServer* HTTPCookieStorageTest::s_nginx = nullptr;

TEST_F(HTTPCookieStorageTest, ACookieReceivedIsHeldAndSentBack)
{
    // Taken before the request, so the expected expiry is off by the request's duration at most;
    // the tolerance of 60 seconds exceeds fetch's limit of 20.
    double before = Date::now().timeIntervalSince1970();
    EXPECT_EQ(fetch(url("/cookies/set?name=visit&value=one")), "set\n");

    auto cookies = HTTPCookieStorage::sharedHTTPCookieStorage().cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "visit");
    EXPECT_EQ(cookies[0].value, "one");
    EXPECT_EQ(cookies[0].domain, "127.0.0.1");
    EXPECT_EQ(cookies[0].path, "/");
    EXPECT_FALSE(cookies[0].secure);
    ASSERT_TRUE(cookies[0].expiresDate);
    // "Max-Age=3600" from the server.
    EXPECT_NEAR(cookies[0].expiresDate->timeIntervalSince1970(), before + 3600, 60);

    EXPECT_EQ(fetch(url("/cookies/echo")), "visit=one");
}

TEST_F(HTTPCookieStorageTest, OneStoreServesEveryThreadsSessions)
{
    std::string fromThread;
    std::thread other([&] { fromThread = fetch(url("/cookies/set?name=visit&value=thread")); });
    // Joining first makes the thread's result readable here and ends its session's work before the
    // second request.
    other.join();
    ASSERT_EQ(fromThread, "set\n");
    EXPECT_EQ(fetch(url("/cookies/echo")), "visit=thread");
}

TEST_F(HTTPCookieStorageTest, ADeletedCookieIsNoLongerSentAndTheOthersStay)
{
    ASSERT_EQ(fetch(url("/cookies/set?name=first&value=1")), "set\n");
    ASSERT_EQ(fetch(url("/cookies/set?name=second&value=2")), "set\n");
    auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
    ASSERT_EQ(storage.cookies().size(), 2u);

    // Copied from the store so that it carries the exact domain and path, which deletion compares
    // along with the name.
    HTTPCookie first;
    for (const auto& cookie : storage.cookies()) {
        if (cookie.name == "first")
            first = cookie;
    }
    storage.deleteCookie(first);

    auto left = storage.cookies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "second");
    EXPECT_EQ(fetch(url("/cookies/echo")), "second=2");

    // Deleting what is not held changes nothing.
    storage.deleteCookie(first);
    EXPECT_EQ(storage.cookies().size(), 1u);
}

TEST_F(HTTPCookieStorageTest, ARequestThatDoesNotHandleCookiesNeitherKeepsNorSendsThem)
{
    ASSERT_EQ(fetch(url("/cookies/set?name=visit&value=kept")), "set\n");
    EXPECT_EQ(fetch(url("/cookies/set?name=other&value=dropped"), false), "set\n");
    // Still one cookie: the second answer's cookie was not stored. The empty echo below shows that
    // the held one was not sent either.
    EXPECT_EQ(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().size(), 1u);
    EXPECT_EQ(fetch(url("/cookies/echo"), false), "");
}

} // namespace http_cookie_storage_test
