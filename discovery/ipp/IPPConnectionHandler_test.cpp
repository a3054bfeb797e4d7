// Where the IPP connection handler delivers: the run-loop mode it is given,
// against an HTTP responder of the test's own on loopback.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/ipp/IPPConnectionHandler.h"
#include "discovery/ipp/IPPRequest.h"
#include "discovery/ipp/IPPTestBytes.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ChildProcess.h"

using discovery_testing::IPPBytes;

namespace {

// A mode name of the tests' own: work scheduled only under it stays still while the loop runs in
// the default mode.
constexpr std::string_view kPrivateMode = "steward.test.ipp-private-mode";

// Answers each POST, one connection at a time, with a successful IPP
// response, and counts the answers it has written.
class IPPResponder {
public:
    // The listener and port are set before the thread starts, so serve() can read them without a
    // lock. When listening fails no thread is started, and isListening() tells the test.
    IPPResponder()
    {
        m_listener = testsupport::listenOnLoopback(8, m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~IPPResponder()
    {
        // The order matters: the flag ends serve(), the join waits for it, and only then is the
        // listener closed, so the thread never polls a descriptor that is already gone.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    bool isListening() const { return m_listener >= 0; }
    std::string target() const { return "ipp://127.0.0.1:" + std::to_string(m_port) + "/ipp/print"; }
    int answered() const { return m_answered; }

private:
    void serve()
    {
        // Status 0x0000 is IPP's successful-ok, and 1 is the request id that a printer attributes
        // request carries. An operation group (0x01) with charset and language, then the end tag
        // 0x03, is all the decoder needs.
        const auto body = IPPBytes()
                              .header(0x0000, 1)
                              .byte(0x01)
                              .attribute(0x47, "attributes-charset", "utf-8")
                              .attribute(0x48, "attributes-natural-language", "en")
                              .byte(0x03)
                              .data();
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nConnection: close\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n";
        answer.append(body.begin(), body.end());
        while (!m_stop) {
            pollfd p { m_listener, POLLIN, 0 };
            // The 50 ms limit bounds how long an idle responder takes to notice m_stop; a plain
            // accept() would block the destructor's join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // A client that hangs up or stalls before its request is complete gets no answer and
            // is not counted.
            if (readRequest(client)) {
                (void)send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                shutdown(client, SHUT_WR);
                // Counted only after the answer is handed to the socket, so a test that sees the
                // count rise knows the exchange no longer waits for the responder.
                ++m_answered;
            }
            close(client);
        }
    }

    // Reads the header part and as many body bytes as Content-Length says.
    bool readRequest(int client)
    {
        std::string request;
        char buffer[4096];
        for (;;) {
            const auto end = request.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto field = request.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", so parsing starts at the digits. Without
                // the field the length is 0 and the header part alone completes the request.
                const std::size_t length = field == std::string::npos ? 0 : std::strtoul(request.c_str() + field + 16, nullptr, 10);
                // The 4 covers the blank line's own bytes: with `end` at 100 and a length of 50,
                // the request is complete at 154 bytes.
                if (request.size() >= end + 4 + length)
                    return true;
            }
            pollfd p { client, POLLIN, 0 };
            // The five seconds apply to each wait for more bytes, not to the request as a whole.
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int m_listener { -1 };
    int m_port { 0 };
    // The flag and the counter are atomic because the test's thread and the serving thread both
    // use them while serve() runs.
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_answered { 0 };
    std::thread m_thread;
};

// Keeps every delivery rather than the last one, so that a second answer to the same request shows
// up as a wrong count.
struct Recorder : IIPPConnectionHandlerDelegate {
    std::vector<std::pair<std::shared_ptr<IPPResponse>, std::optional<platform::Error>>> answers;
    void connectionHandlerDidReceiveResponse(IIPPConnectionHandler&, const std::shared_ptr<IPPResponse>& response,
        const std::optional<platform::Error>& error) override
    {
        answers.emplace_back(response, error);
    }
};

// One exchange with the responder, scheduled on this thread's run loop in `mode`.
struct Exchange {
    Exchange(const std::string& target, std::string_view mode)
        : request(IPPRequest::printerAttributesRequest(target))
        , handler(IPPConnectionHandler::connectionForRequest(request, target))
        , recorder(std::make_shared<Recorder>())
    {
        // Loop, mode and delegate are all in place before start(), so the first delivery already
        // follows them.
        handler->setRunLoop(platform::RunLoop::current());
        handler->setRunLoopMode(std::string(mode));
        handler->setDelegate(recorder);
        handler->start();
    }
    bool delivered() const { return !recorder->answers.empty(); }
    std::shared_ptr<IPPRequest> request;
    std::shared_ptr<IPPConnectionHandler> handler;
    std::shared_ptr<Recorder> recorder;
};

// Runs this thread's run loop in `mode` only, until `done` holds or the limit passes.
template <class Pred>
bool spinInMode(std::string_view mode, Pred done, double limitSeconds = 20)
{
    auto loop = platform::RunLoop::current();
    const auto until = platform::Date::now().addingTimeInterval(limitSeconds);
    // Runs in short slices so that `done` and the deadline are looked at again between them. The
    // final call to `done` counts a delivery made in the very last slice.
    while (!done() && platform::Date::now() < until)
        loop->runInMode(mode, 0.05, true);
    return done();
}

void expectSuccessfulAnswer(const Exchange& exchange)
{
    // An ASSERT leaves only this helper, not the calling test; here it guards the access to
    // element 0 below.
    ASSERT_EQ(exchange.recorder->answers.size(), 1u);
    const auto& [response, error] = exchange.recorder->answers[0];
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->successfulOk());
    EXPECT_FALSE(error);
}

} // namespace

// The default mode is never run here, so an exchange that needed it for its delivery would run
// into the 20 second limit.
TEST(IPPConnectionHandlerModes, ARunInThePrivateModeAloneCompletesAndDelivers)
{
    // Declared before the exchange and therefore destroyed after it: the responder is there for as
    // long as the handler may talk to it.
    IPPResponder responder;
    ASSERT_TRUE(responder.isListening());
    Exchange exchange(responder.target(), kPrivateMode);
    ASSERT_TRUE(spinInMode(kPrivateMode, [&] { return exchange.delivered(); }));
    expectSuccessfulAnswer(exchange);
    EXPECT_FALSE(exchange.handler->isRunning());
}

TEST(IPPConnectionHandlerModes, NothingIsDeliveredInAnotherMode)
{
    IPPResponder responder;
    ASSERT_TRUE(responder.isListening());
    Exchange privateExchange(responder.target(), kPrivateMode);
    // The responder has answered the private exchange; an exchange in the
    // default mode started only now is delivered in the default mode, the
    // private one is not.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return responder.answered() == 1; }, 20));
    Exchange defaultExchange(responder.target(), platform::kDefaultRunLoopMode);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return defaultExchange.delivered(); }, 20));
    expectSuccessfulAnswer(defaultExchange);
    // The later exchange has come through while the earlier one, answered first, is still held
    // back: the mode decides, not the order of arrival.
    EXPECT_FALSE(privateExchange.delivered());

    // Running the private mode at last shows that the answer was only withheld, not lost.
    ASSERT_TRUE(spinInMode(kPrivateMode, [&] { return privateExchange.delivered(); }));
    expectSuccessfulAnswer(privateExchange);
}

TEST(IPPConnectionHandlerModes, WithoutARunLoopOrModeTheStartingThreadsDefaultModeDelivers)
{
    IPPResponder responder;
    ASSERT_TRUE(responder.isListening());
    auto request = IPPRequest::printerAttributesRequest(responder.target());
    auto handler = IPPConnectionHandler::connectionForRequest(request, responder.target());
    auto recorder = std::make_shared<Recorder>();
    // Only the delegate is set; setRunLoop and setRunLoopMode are left out on purpose, as their
    // defaults are what is tested.
    handler->setDelegate(recorder);
    handler->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !recorder->answers.empty(); }, 20));
    ASSERT_TRUE(recorder->answers[0].first);
    EXPECT_TRUE(recorder->answers[0].first->successfulOk());
}
