// One HTTP exchange against the onboarding simulator over HTTPS: answers of
// every status reach the caller, the request goes out as built, failed
// transfers are sent again with a pause until 30 seconds have passed since
// the first failure (on a manual clock), and a cancelled exchange reports
// nothing.

#include <gtest/gtest.h>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMURLFetchingTask.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_http_connection_test {

using platform::testing::spinUntil;
using testsupport::OnboardingSimulator;
using testsupport::PrinterSimulator;

// A port nothing listens on: one a simulator had and gave back.
unsigned refusedPort()
{
    PrinterSimulator closed;
    EXPECT_TRUE(closed.start());
    unsigned port = closed.port();
    // Stopped before the port is used, so a connection to it is refused at once instead of waiting
    // for a time-out.
    closed.stop();
    return port;
}

// Each test gets its own simulator, and its certificate is added to the trusted ones for the
// length of the test.
class ULMHTTPExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.start());
        // Needs the started server; without this the HTTPS transfers would fail on the certificate
        // before any answer.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
    }
    // The setting belongs to the session class, not to this fixture, so it would otherwise carry
    // over into later tests.
    void TearDown() override { platform::URLSession::setAdditionalTrustedCertificatesForTesting({}); }

    platform::URL url(const std::string& path) { return *platform::URL::parse(simulator.origin() + path); }

    // Runs a request through the fetching task, which brings its own restarts, and spins the run
    // loop until it ends. After 60 s without an end the result is null, which is why callers check
    // it first.
    ULMResultPtr fetch(ULMHTTPRequest request)
    {
        auto task = std::make_shared<ULMURLFetchingTask>(std::move(request));
        ULMResultPtr result;
        bool done = false;
        task->startWithCompletionBlock([&](const ULMResultPtr& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }, 60));
        return result;
    }

    OnboardingSimulator simulator;
};

TEST_F(ULMHTTPExchange, EveryStatusIsAnAnswer)
{
    struct Case {
        int status;
        std::string body;
    };
    // Error statuses and empty bodies are mixed on purpose: a 404 or 500 must come back as a
    // value, not an error, and a 204 must still give a response object.
    const Case cases[] = { { 404, "<html><body>not here</body></html>" }, { 204, "" }, { 500, "{\"a\":1}" }, { 200, "" } };
    for (const Case& c : cases) {
        simulator.server().queueAnswers("/plain", { { .status = c.status, .body = c.body, .contentType = "text/html" } });
        auto result = fetch({ "GET", url("/plain"), std::nullopt, std::nullopt, std::nullopt });
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->error());
        auto response = result->value().as<ULMHTTPResponse>();
        ASSERT_TRUE(response) << c.status;
        EXPECT_EQ(response->statusCode(), c.status);
        EXPECT_EQ(std::string(response->body().begin(), response->body().end()), c.body);
    }
    // Four cases, four requests: a 500 is an answer, so the recovery policy is never asked about
    // it.
    EXPECT_EQ(simulator.server().requestCount("/plain"), std::size(cases)); // never sent again
}

TEST_F(ULMHTTPExchange, RequestGoesOutAsBuilt)
{
    simulator.server().queueAnswers("/echo", { { .status = 200, .body = "{}" }, { .status = 200, .body = "{}" } });
    std::string body = "{\"x\": 1}";
    // Every optional part of the request is filled in here; the second request leaves them all
    // out.
    auto sent = fetch({ "PUT", url("/echo"), platform::Data(body.begin(), body.end()), std::map<std::string, std::string> { { "X-Probe", "one" } }, 5.0 });
    ASSERT_TRUE(sent && !sent->error());
    auto bare = fetch({ "GET", url("/echo"), std::nullopt, std::nullopt, std::nullopt });
    ASSERT_TRUE(bare && !bare->error());
    auto requests = simulator.requests("", "/echo");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].body, body);
    // Sent as "X-Probe" but looked up in lower case, which is how the simulator's log keeps the
    // names.
    EXPECT_EQ(requests[0].headers["x-probe"], "one");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_TRUE(requests[1].body.empty());
    // The first request's header must not stick to the shared session and show up in the next one.
    EXPECT_EQ(requests[1].headers.count("x-probe"), 0u);
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u);
}

TEST_F(ULMHTTPExchange, RefusedTransferIsRetriedWithPausesForThirtySeconds)
{
    // The pauses run on this clock, so more than 31 s of waiting pass without the test taking that
    // long.
    platform::testing::ManualClock clock;
    unsigned port = refusedPort();
    auto result = fetch({ "GET", *platform::URL::parse("https://127.0.0.1:" + std::to_string(port) + "/oss/v2/config"), std::nullopt, std::nullopt, std::nullopt });
    ASSERT_TRUE(result && result->error());
    // The outer error is the client's own; the cause from the URL stack sits beneath it.
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorTransferFailed));
    ASSERT_TRUE(result->error()->underlyingError());
    EXPECT_EQ(result->error()->underlyingError()->code(), platform::kURLErrorCannotConnectToHost);
    // Failures at 0, 0.25, 0.75, 1.75, 3.75, 7.75 and 15.75 s are sent
    // again after 0.25 s doubling; the one at 31.75 s ends the exchange.
    EXPECT_EQ(clock.delayedPerforms(), 7);
    // The seven pauses add up: 0.25 + 0.5 + 1 + 2 + 4 + 8 + 16 = 31.75.
    EXPECT_DOUBLE_EQ(clock.totalDelay(), 31.75);
}

TEST_F(ULMHTTPExchange, SecondTimeOutAfterTheWindowEndsTheExchange)
{
    platform::testing::ManualClock clock;
    // The answer is held for 30 s, far beyond the request's limit of 0.5 s, so each try times out.
    simulator.server().setFault("/held", { .delaySeconds = 30 });
    auto task = std::make_shared<ULMURLFetchingTask>(ULMHTTPRequest { "GET", url("/held"), std::nullopt, std::nullopt, 0.5 });
    ULMResultPtr result;
    task->startWithCompletionBlock([&](const ULMResultPtr& r) { result = r; });
    // The first time-out is sent again; once it is, 40 s pass.
    ASSERT_TRUE(spinUntil([&] { return simulator.server().requestCount("/held") >= 2; }, 60));
    // Must come after the second request is seen: by then the first failure has its date. Advanced
    // earlier, the clock would move that date too and the window would still be open. Now the
    // second time-out falls at least 40 s after the first, past the 30 s window.
    clock.advance(40);
    ASSERT_TRUE(spinUntil([&] { return result != nullptr; }, 60));
    ASSERT_TRUE(result->error());
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorTransferFailed));
    EXPECT_EQ(result->error()->underlyingError()->code(), platform::kURLErrorTimedOut);
    // One restart and no third try.
    EXPECT_EQ(simulator.server().requestCount("/held"), 2u);
}

TEST_F(ULMHTTPExchange, ConnectionWithoutPolicyReportsTheFirstFailure)
{
    unsigned port = refusedPort();
    // The null policy makes the connection fall back to the one that never restarts, so a single
    // refusal is reported at once.
    auto connection = std::make_shared<ULMHTTPConnection>(
        ULMHTTPRequest { "GET", *platform::URL::parse("https://127.0.0.1:" + std::to_string(port) + "/"), std::nullopt, std::nullopt, std::nullopt }, nullptr);
    int calls = 0;
    std::optional<platform::Error> error;
    connection->startWithCompletion([&](std::shared_ptr<ULMHTTPResponse>, const std::optional<platform::Error>& e) {
        ++calls;
        error = e;
    });
    // A second start while the first is pending must be ignored. If its block ran, it would add
    // 100 and the count below would not be 1.
    connection->startWithCompletion([&](std::shared_ptr<ULMHTTPResponse>, const std::optional<platform::Error>&) { calls += 100; });
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ULMErrorTransferFailed);
}

TEST_F(ULMHTTPExchange, CancelledExchangeReportsNothing)
{
    simulator.server().setFault("/slow", { .delaySeconds = 20 });
    // Held for 20 s so that the cancel comes well before any answer.
    auto connection = std::make_shared<ULMHTTPConnection>(ULMHTTPRequest { "GET", url("/slow"), std::nullopt, std::nullopt, std::nullopt }, nullptr);
    bool called = false;
    connection->startWithCompletion([&](std::shared_ptr<ULMHTTPResponse>, const std::optional<platform::Error>&) { called = true; });
    // Waits until the request has arrived, since otherwise there would be no transfer for the
    // simulator to see dropped.
    ASSERT_TRUE(spinUntil([&] { return simulator.server().requestCount("/slow") == 1; }));
    connection->cancel();
    // The transfer is dropped: the simulator sees the client hang up.
    ASSERT_TRUE(spinUntil([&] {
        auto log = simulator.requests("GET", "/slow");
        return !log.empty() && log[0].abandoned;
    }));
    // Checked after the hang-up, when a report caused by the cancelled transfer had its chance to
    // arrive.
    EXPECT_FALSE(called);
}

TEST(ULMErrorKinds, ServerCommunicationErrors)
{
    EXPECT_TRUE(ULMError::isServerCommunicationError(ULMError::errorWithCode(2)));
    EXPECT_TRUE(ULMError::isServerCommunicationError(ULMError::errorWithCode(3)));
    EXPECT_TRUE(ULMError::isServerCommunicationError(ULMError::errorWithCode(4)));
    EXPECT_FALSE(ULMError::isServerCommunicationError(ULMError::errorWithCode(5)));
    // The same number in another domain does not count.
    EXPECT_FALSE(ULMError::isServerCommunicationError(platform::Error("other.domain", 2)));
    EXPECT_FALSE(ULMError::isServerCommunicationError(std::nullopt));
    auto wrapped = ULMError::errorWithCode(2, platform::Error("NSURLErrorDomain", -1004));
    ASSERT_TRUE(wrapped.underlyingError());
    EXPECT_EQ(wrapped.underlyingError()->code(), -1004);
    // The underlying error is carried beside the user dictionary, not inside it.
    EXPECT_EQ(wrapped.userInfo().count(), 0u);
}

} // namespace ulm_http_connection_test
