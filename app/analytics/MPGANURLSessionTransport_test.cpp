/*
 * Compares the form body with an exact text, then sends one event through a client and a URL
 * session to a local web server and checks what the server received.
 */
#include "app/analytics/MPGANURLSessionTransport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/WebServers.h"

namespace mpgan_url_session_transport_test {

TEST(AnalyticsFormBody, EncodesKeysWithoutPrefixAndEscapesValues)
{
    const MPGANHit hit { { "&t", "event" }, { "&ec", "Print  preview request failed for" }, { "&ea", "a&b=c/d" },
        { "&cd", "/zizur/setup-success?skipped-zrv" } };
    // The hit iterates in key order, so cd comes first though it is listed last. Both blanks of
    // the double space survive as %20%20, and "&" and "=" inside a value are escaped so that they
    // can't split the body.
    EXPECT_EQ(MPGANFormBody(hit),
        "cd=%2Fzizur%2Fsetup-success%3Fskipped-zrv&ea=a%26b%3Dc%2Fd&ec=Print%20%20preview%20request%20failed%20for&t=event");
}

// nginx on loopback answers /echo with the body it received.
TEST(AnalyticsURLSessionTransport, PostsEachHitToTheEndpoint)
{
    testsupport::NginxServer server;
    ASSERT_TRUE(server.start()) << server.reason();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, std::string>> answers;
    auto endpoint = platform::URL::parse(server.url("/echo"));
    ASSERT_TRUE(endpoint);
    auto client = MPGANClient::create();
    // The answer arrives on the session's queue, so the list is guarded by the mutex and the test
    // thread is woken through the condition variable.
    client->setTransport(MPGANURLSessionTransport(*endpoint, [&](int status, const std::string& body) {
        std::lock_guard lock(mutex);
        answers.emplace_back(status, body);
        arrived.notify_all();
    }));
    auto tracker = client->trackerWithTrackingId(kMPGANTrackingID);
    tracker->send(MPGANHitBuilder::event("Home", std::string("Hit %@"), std::nullopt, 3));

    std::unique_lock lock(mutex);
    // The predicate also covers an answer that came before the wait began. The 60 seconds only
    // limit how long a failure can hang.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(60), [&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].first, 200);
    // The echo answers "<method> <body>".
    EXPECT_EQ(answers[0].second, "POST ea=Hit%20%25%40&ec=Home&ev=3&t=event&tid=UA-00000000-0&v=1");
}

} // namespace mpgan_url_session_transport_test
