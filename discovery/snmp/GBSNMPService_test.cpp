// The SNMP client against net-snmp's snmpd on a loopback port, and against
// a responder of the test's own for what snmpd cannot produce.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "discovery/snmp/GBSNMPMessage.h"
#include "discovery/snmp/GBSNMPService.h"
#include "discovery/snmp/MPSNMPSocketFacade.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketAddress.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SnmpAgent.h"


namespace {

// The identifiers named here are served by snmpd's pass script in some tests and answered with
// hand-built datagrams in others, so both sides have to spell them alike.
constexpr const char* kDeviceIDOID = "1.3.6.1.4.1.64911.2.3.9.1.1.7.0";
constexpr const char* kCurrentJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0";
constexpr const char* kCancelJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0";
constexpr const char* kMediaPathTypeOID = "1.3.6.1.2.1.43.13.4.1.9.1.1";
constexpr const char* kGaugeOID = "1.3.6.1.2.1.43.5.1.1.9.1";

// Stands in for a discovered printer: the service reads its addresses from here when it makes a
// request, and an empty list means that no request can be made.
struct Printer : IMPNetService {
    std::vector<platform::Data> addresses;
    explicit Printer(std::vector<platform::Data> a) : addresses(std::move(a)) { }
    std::vector<platform::Data> dataRepresentationsOfAddresses() const override { return addresses; }
    std::optional<std::string> name() const override { return "printer"; }
};

// The record carries port 9100, but a request does not keep it: it replaces it with 161 or with
// the port set for testing.
Printer loopbackPrinter() { return Printer({ *platform::ipv4AddressRecord("127.0.0.1", 9100) }); }

// Records what a request reports. Since done() turns true at the first message, tests check the
// counts afterwards to see that exactly one answer or one time-out came.
struct Delegate : GBSNMPRequestDelegate {
    std::vector<std::shared_ptr<GBSNMPResponce>> answers;
    int timeouts = 0;
    void SNMPRequestDidObtainResponce(GBSNMPRequestBase&, const std::shared_ptr<GBSNMPResponce>& r) override { answers.push_back(r); }
    void SNMPRequestTimeoutDidExpire(GBSNMPRequestBase&) override { ++timeouts; }
    bool done() const { return !answers.empty() || timeouts > 0; }
};

// snmpd serving the printer objects of the pass script, which keeps its
// answers in the agent's "state" file.
struct SNMPAgent : testsupport::SnmpAgent {
    // The script path starts at STEWARD_SOURCE_DIR, or at the working directory when that is
    // unset. The pass string ends in a newline, so the second pass directive starts on a line of
    // its own in the configuration.
    bool start()
    {
        const std::string source = std::getenv("STEWARD_SOURCE_DIR") ? std::getenv("STEWARD_SOURCE_DIR") : ".";
        const std::string pass = "/usr/bin/env STATE=" + dir.file("state") + " " + source + "/discovery/testdata/snmp-printer-pass.sh\n";
        return testsupport::SnmpAgent::start(
            "rwcommunity public 127.0.0.1\npass .1.3.6.1.4.1.64911 " + pass + "pass .1.3.6.1.2.1.43 " + pass, kCurrentJobOID);
    }
};

class SNMPServiceTest : public ::testing::Test {
protected:
    // A service without a run loop refuses to send, so the fixture schedules it before the test
    // body runs. The loop is that of the test's own thread, the one spinUntil later runs.
    void SetUp() override
    {
        service = GBSocketSNMPService::create();
        service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    }
    void TearDown() override { service->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode); }

    // Sends the request and hands back its delegate for the test to watch. The check is an EXPECT
    // because the ASSERT macros of googletest work only in functions that return void.
    std::shared_ptr<Delegate> ask(const std::shared_ptr<GBSNMPRequestBase>& request)
    {
        auto delegate = std::make_shared<Delegate>();
        request->setDelegate(delegate);
        EXPECT_TRUE(service->scheduleRequest(request));
        return delegate;
    }

    std::shared_ptr<GBSocketSNMPService> service;
};

} // namespace

TEST_F(SNMPServiceTest, ReadsAndSetsThePrinterThroughSnmpd)
{
    SNMPAgent agent;
    ASSERT_TRUE(agent.start()) << agent.log();
    // The port is static and is read when a request is made, so it must be set before
    // requestForNetService. It is put back to 161 at the end because it would otherwise carry over
    // into later tests.
    GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(agent.port));
    auto printer = loopbackPrinter();

    // Four requests are pending at once against one address, so each answer has to find its own
    // request by object identifier.
    auto deviceID = ask(service->requestForNetService(printer, kDeviceIDOID));
    auto job = ask(service->requestForNetService(printer, kCurrentJobOID));
    auto media = ask(service->requestForNetService(printer, kMediaPathTypeOID));
    auto gauge = ask(service->requestForNetService(printer, kGaugeOID));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return deviceID->done() && job->done() && media->done() && gauge->done(); }, 10));
    // Stops the test when there is no answer, since the next lines index into the vector.
    ASSERT_EQ(deviceID->answers.size(), 1u);
    EXPECT_EQ(deviceID->answers[0]->valueType(), GBSNMPValueType::String);
    EXPECT_EQ(deviceID->answers[0]->value(), platform::Value("MFG:VQ;MDL:VQ Rowlite Pro T77dn;CMD:PCL,PJL;CLS:PRINTER;SN:CN12345;"));
    EXPECT_EQ(job->answers.at(0)->valueType(), GBSNMPValueType::Integer);
    EXPECT_EQ(job->answers.at(0)->value(), platform::Value(-1));
    EXPECT_EQ(media->answers.at(0)->value(), platform::Value(4));
    // A tag without a kind of its own is reported as Other, yet its value is still read as a
    // number, here 7.
    EXPECT_EQ(gauge->answers.at(0)->valueType(), GBSNMPValueType::Other);
    EXPECT_EQ(gauge->answers.at(0)->value(), platform::Value(7));
    // An answered request leaves the list, so nothing remains to be resent or timed out.
    EXPECT_TRUE(service->requests().empty());

    // An accepted SET answers without error; a refused one is an error answer.
    auto cancel = service->requestSETForNetService(printer, kCancelJobOID);
    // Type and value have to be set before ask, which sends the request at once.
    cancel->setType(GBSNMPValueType::Integer);
    cancel->setValue(5);
    auto accepted = ask(cancel);
    auto refusedSet = service->requestSETForNetService(printer, kDeviceIDOID);
    refusedSet->setType(GBSNMPValueType::Integer);
    refusedSet->setValue(1);
    auto refused = ask(refusedSet);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return accepted->done() && refused->done(); }, 10));
    ASSERT_EQ(accepted->answers.size(), 1u);
    EXPECT_FALSE(accepted->answers[0]->isError());
    // The answer to an accepted SET carries the binding back, so the written 5 is read from it.
    EXPECT_EQ(accepted->answers[0]->value(), platform::Value(5));
    ASSERT_EQ(refused->answers.size(), 1u);
    // A refusal by the agent reaches the delegate as an answer with a nonzero status and a null
    // value, not as a time-out. Callers therefore have to test isError before they use the value.
    EXPECT_TRUE(refused->answers[0]->isError());
    EXPECT_NE(refused->answers[0]->errorStatus(), 0);
    EXPECT_TRUE(refused->answers[0]->value().isNull());

    // A SET of anything but an integer is not sent.
    auto text = service->requestSETForNetService(printer, kCancelJobOID);
    text->setType(GBSNMPValueType::String);
    // No delegate is set, because a request that was not sent is followed by no delegate message.
    EXPECT_FALSE(service->scheduleRequest(text));

    // Two pending requests for the same identifier are both answered.
    auto first = ask(service->requestForNetService(printer, kCurrentJobOID));
    auto second = ask(service->requestForNetService(printer, kCurrentJobOID));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return first->done() && second->done(); }, 10));
    EXPECT_EQ(first->answers.size(), 1u);
    EXPECT_EQ(second->answers.size(), 1u);
    GBSNMPRequestBase::setDestinationPortForTesting(161);
}

// Uses a plain TEST instead of the fixture, because the fixture would already have scheduled the
// service.
TEST(SNMPService, NothingIsSentWithoutARunLoopOrAddress)
{
    auto service = GBSocketSNMPService::create();
    auto printer = loopbackPrinter();
    auto request = service->requestForNetService(printer, kCurrentJobOID);
    ASSERT_TRUE(request);
    EXPECT_FALSE(service->scheduleRequest(request));
    // Without an address or an identifier there is no request object at all, so callers have to
    // check the result for null before scheduling it.
    EXPECT_FALSE(service->requestForNetService(Printer({}), kCurrentJobOID));
    EXPECT_FALSE(service->requestForNetService(printer, std::nullopt));
    EXPECT_EQ(request->addresses().at(0), *platform::ipv4AddressRecord("127.0.0.1", 161));
    EXPECT_EQ(GBSNMPService::defaultService(), GBSNMPService::defaultService());
    // Declared outside the thread so that the service made there outlives it. The comparison below
    // is then between two living objects, not with a freed address that could have been used
    // again.
    std::shared_ptr<GBSNMPService> other;
    std::thread([&] { other = GBSNMPService::defaultService(); }).join();
    EXPECT_NE(other, GBSNMPService::defaultService());
}

namespace {

// A UDP responder on loopback that answers each datagram as `reply` says.
class Responder {
public:
    using Reply = std::function<std::vector<platform::Data>(const platform::Data& request)>;
    // Binds first, reads back the port the kernel chose, and starts the thread last, so that
    // serve() finds the sockets and the port already set.
    explicit Responder(Reply reply, bool answerFromOtherPort = false) : m_reply(std::move(reply))
    {
        m_fd = make();
        // The second socket has a port of its own. Replies sent through it come from an address
        // that the client never asked.
        m_other = answerFromOtherPort ? make() : -1;
        sockaddr_in address {};
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread is joined before the sockets are closed, so serve() cannot poll or read a
    // descriptor that is already closed. The join waits at most about one poll period when no
    // datagram is being handled.
    ~Responder()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
        if (m_other >= 0)
            close(m_other);
    }
    // Atomic because the serving thread counts while the test thread reads it, also from inside
    // spinUntil.
    std::atomic<int> received { 0 };
    int port = 0;

private:
    // The port is left at zero in the bind, so the kernel picks a free one and several responders
    // can run side by side.
    static int make()
    {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return fd;
    }
    void serve()
    {
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            // The 50 ms limit brings the loop back to look at m_stop even when no datagram
            // arrives. Without it the destructor could wait forever in join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            platform::Data buffer(2048);
            sockaddr_in from {};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                continue;
            // Cut to the received length, so that the reply function sees the datagram without the
            // unused rest of the 2048 bytes.
            buffer.resize(static_cast<std::size_t>(n));
            // Counted before the reply is sent, so a test that has seen an answer also sees its
            // request counted.
            ++received;
            // The reply function runs on the responder's thread, so it must not touch the test's
            // state without synchronization. An empty vector means silence.
            for (const auto& answer : m_reply(buffer))
                sendto(m_other >= 0 ? m_other : m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }
    Reply m_reply;
    int m_fd = -1;
    int m_other = -1;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Wraps a binding from the inside out, since each length needs the size of what it encloses. For
// kCurrentJobOID with a one-byte integer the binding is 27 bytes, the list 29, the PDU content 38,
// the body 51 and the message 53. Lengths are written as one byte, so each part has to stay under
// 128 bytes.
platform::Data answer(std::uint8_t requestId, const platform::Data& binding)
{
    platform::Data list { 0x30, static_cast<std::uint8_t>(binding.size()) };
    list.insert(list.end(), binding.begin(), binding.end());
    // Request id, error status 0 and error index 0, three bytes each. The one-byte id has to stay
    // below 128 to be read as a positive number.
    platform::Data pdu { 0x02, 0x01, requestId, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00 };
    pdu.insert(pdu.end(), list.begin(), list.end());
    // Version 0 stands for SNMP version 1, followed by the community "public". Tag 0xA2 marks the
    // PDU as a response.
    platform::Data body { 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA2, static_cast<std::uint8_t>(pdu.size()) };
    body.insert(body.end(), pdu.begin(), pdu.end());
    platform::Data message { 0x30, static_cast<std::uint8_t>(body.size()) };
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

// Takes the raw content bytes of the integer instead of a number, so a test can also build lengths
// that an encoder would not produce. For example { 0x00, 0x80, 0, 0, 0 } is 2147483648, one more
// than a signed 32-bit integer holds.
platform::Data integerBinding(const std::string& oid, platform::Data integerContent)
{
    // The name comes from the client's own encoder, so its bytes are the same as those the request
    // asked with.
    auto name = GBSNMPEncoder::oidContent(oid);
    platform::Data binding { 0x06, static_cast<std::uint8_t>(name.size()) };
    binding.insert(binding.end(), name.begin(), name.end());
    binding.push_back(0x02);
    binding.push_back(static_cast<std::uint8_t>(integerContent.size()));
    binding.insert(binding.end(), integerContent.begin(), integerContent.end());
    platform::Data sequence { 0x30, static_cast<std::uint8_t>(binding.size()) };
    sequence.insert(sequence.end(), binding.begin(), binding.end());
    return sequence;
}

} // namespace

TEST_F(SNMPServiceTest, BadDatagramsAreIgnoredAndRequestIdsAreNotMatched)
{
    // Each request datagram brings these four back in this order. The first announces three bytes
    // of content but holds two. The request has to stay pending through the first three to receive
    // the fourth.
    Responder responder([](const platform::Data&) {
        return std::vector<platform::Data> {
            { 0x30, 0x03, 0x02, 0x01 },                                            // truncated
            answer(0, integerBinding(kCancelJobOID, { 0x01 })),                   // another identifier
            answer(0, integerBinding(kCurrentJobOID, { 0x00, 0x80, 0, 0, 0 })),  // five-byte integer: left out
            answer(77, integerBinding(kCurrentJobOID, { 0x03 })),                 // other request id: still the answer
        };
    });
    GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(responder.port));
    auto printer = loopbackPrinter();
    auto delegate = ask(service->requestForNetService(printer, kCurrentJobOID));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->done(); }, 30));
    ASSERT_EQ(delegate->answers.size(), 1u);
    // The value tells which datagram was accepted: 3 comes from the last one, while 1 would mean
    // that the answer for the other identifier had been taken.
    EXPECT_EQ(delegate->answers[0]->value(), platform::Value(3));
    GBSNMPRequestBase::setDestinationPortForTesting(161);
}

TEST_F(SNMPServiceTest, SilentPrinterGetsThreeDatagramsThenOneTimeout)
{
    Responder silent([](const platform::Data&) { return std::vector<platform::Data> {}; });
    // This peer sends a well-formed answer for the right identifier, so the sending port is the
    // one thing that can make the client reject it.
    Responder otherPort([](const platform::Data&) { return std::vector<platform::Data> { answer(0, integerBinding(kCurrentJobOID, { 0x01 })) }; },
        true);
    auto printer = loopbackPrinter();
    // Each request keeps the port that was set when it was made. The two can therefore be built
    // for different peers and the port restored before either is sent.
    GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(silent.port));
    auto request = service->requestForNetService(printer, kCurrentJobOID);
    GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(otherPort.port));
    auto wrongPortRequest = service->requestForNetService(printer, kCurrentJobOID);
    GBSNMPRequestBase::setDestinationPortForTesting(161);
    auto silentDelegate = ask(request);
    auto wrongPortDelegate = ask(wrongPortRequest);
    // Taken after both requests were scheduled, so the measured span is slightly shorter than the
    // real one. The lower bound below is 2.9 and not 3 for that reason.
    const auto started = platform::Date::now();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return silentDelegate->done() && wrongPortDelegate->done(); }, 30));
    const double elapsed = platform::Date::now().timeIntervalSince(started);
    EXPECT_EQ(silentDelegate->timeouts, 1);
    EXPECT_TRUE(silentDelegate->answers.empty());
    // One send at scheduling and two resends, at about 0, 1 and 2 seconds. The time-out at about 3
    // seconds sends nothing more.
    EXPECT_EQ(silent.received.load(), 3);
    EXPECT_GE(elapsed, 2.9);
    // An answer from another port than the one asked matches nothing.
    EXPECT_TRUE(wrongPortDelegate->answers.empty());
    EXPECT_EQ(wrongPortDelegate->timeouts, 1);
    // A request that has ended lets go of its delegate, so it can report nothing further.
    EXPECT_FALSE(request->delegate());
    EXPECT_TRUE(service->requests().empty());
    // With nothing pending the timer is dropped, so an idle service does not keep waking the run
    // loop.
    EXPECT_FALSE(service->hasRequestsTimerForTesting());
}

// Three sends one second apart and the time-out a second after the last:
// about 3 s from scheduling to the time-out, however the sends of other
// requests fall.
TEST_F(SNMPServiceTest, AnUnansweredRequestTimesOutAfterAboutThreeSeconds)
{
    using Clock = std::chrono::steady_clock;
    // Takes the time inside the callback. The spin below returns once the last request has ended,
    // which would be too late a moment for the one that ended first.
    struct TimedDelegate : Delegate {
        Clock::time_point expired {};
        void SNMPRequestTimeoutDidExpire(GBSNMPRequestBase& request) override
        {
            expired = Clock::now();
            Delegate::SNMPRequestTimeoutDidExpire(request);
        }
    };
    struct Asked {
        std::shared_ptr<TimedDelegate> delegate = std::make_shared<TimedDelegate>();
        Clock::time_point scheduled {};
    };

    // The agent is started and stopped again to get a port that snmpd has just left. A closed
    // loopback port can bring back an ICMP error, and the request must still run its full time
    // instead of ending early.
    SNMPAgent stopped;
    ASSERT_TRUE(stopped.start()) << stopped.log();
    stopped.process.stop();
    Responder silent([](const platform::Data&) { return std::vector<platform::Data> {}; });
    auto printer = loopbackPrinter();
    // Hides the fixture's ask, because this one also has to note when the request was scheduled
    // and which port it goes to.
    auto ask = [&](int port, const char* oid) {
        GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(port));
        auto request = service->requestForNetService(printer, oid);
        GBSNMPRequestBase::setDestinationPortForTesting(161);
        Asked asked;
        request->setDelegate(asked.delegate);
        // Read before scheduling, so the time spent in the first send counts as part of the wait.
        asked.scheduled = Clock::now();
        EXPECT_TRUE(service->scheduleRequest(request));
        return asked;
    };

    const struct {
        const char* what;
        int port;
        // Another request is asked first, and this one once the peer has
        // seen that many of its datagrams (0: asked alone).
        int afterDatagrams;
    } cases[] = {
        { "snmpd stopped", stopped.port, 0 },
        { "a loopback port nobody answers on", testsupport::freeLoopbackUDPPort(), 0 },
        { "asked between another request's sends", silent.port, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Asked> asked;
        // With 2 datagrams awaited, the second request starts about one second into the first
        // one's life, while the timer is already set for the first. It must still get its own
        // three seconds and end about one second after the first.
        if (c.afterDatagrams > 0) {
            // The counter runs over the responder's whole life, so the wait is for the difference
            // and not for the total.
            const int before = silent.received.load();
            asked.push_back(ask(c.port, kDeviceIDOID));
            ASSERT_TRUE(platform::testing::spinUntil([&] { return silent.received.load() >= before + c.afterDatagrams; }, 30));
        }
        asked.push_back(ask(c.port, kCurrentJobOID));
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            return std::all_of(asked.begin(), asked.end(), [](const Asked& a) { return a.delegate->done(); });
        }, 30));
        for (const auto& a : asked) {
            EXPECT_EQ(a.delegate->timeouts, 1);
            const double seconds = std::chrono::duration<double>(a.delegate->expired - a.scheduled).count();
            // The bounds tell a wrong number of one-second steps apart: one step too few ends near
            // 2 seconds and one too many near 4, both outside 2.5 to 3.7.
            EXPECT_GE(seconds, 2.5);
            EXPECT_LE(seconds, 3.7);
        }
        EXPECT_FALSE(service->hasRequestsTimerForTesting());
    }
}

// Goes through three ways to end a request early: by its delegate, by the request itself and by
// taking the service off its run loop. None of them may send the delegate a message.
TEST_F(SNMPServiceTest, RemovingEndsRequestsSilently)
{
    Responder silent([](const platform::Data&) { return std::vector<platform::Data> {}; });
    GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(silent.port));
    auto printer = loopbackPrinter();
    auto a = ask(service->requestForNetService(printer, kCurrentJobOID));
    auto request = service->requestForNetService(printer, kDeviceIDOID);
    auto b = ask(request);
    GBSNMPRequestBase::setDestinationPortForTesting(161);
    // The delegate is matched by its pointer, so b's request stays pending until the next line
    // removes it.
    service->removeRequestsWithDelegate(a.get());
    service->removeRequest(request);
    EXPECT_TRUE(service->requests().empty());
    auto c = ask(service->requestForNetService(loopbackPrinter(), kCurrentJobOID));
    // Taking the service off its run loop also drops what is pending, so c's request is gone
    // without a time-out.
    service->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    EXPECT_TRUE(service->requests().empty());
    platform::testing::spinUntil([] { return false; }, 2.5);
    EXPECT_FALSE(a->done() || b->done() || c->done());
    // Puts the service back as SetUp left it, so that TearDown has a scheduled service to remove.
    service->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
}

TEST_F(SNMPServiceTest, SchedulingElsewhereOrRemovingFromElsewhereChangesNothing)
{
    Responder silent([](const platform::Data&) { return std::vector<platform::Data> {}; });
    Responder answering([](const platform::Data&) { return std::vector<platform::Data> { answer(0, integerBinding(kCurrentJobOID, { 0x07 })) }; });
    std::shared_ptr<platform::RunLoop> otherLoop;
    // The shared pointer keeps the loop after its thread has ended, and nothing runs it. A service
    // wrongly moved there would get neither answers nor timer calls, and the spin below would
    // fail.
    std::thread([&] { otherLoop = platform::RunLoop::current(); }).join();
    auto printer = loopbackPrinter();
    // Peers are told apart by port alone, as each request made here asks for the same identifier.
    auto requestTo = [&](const Responder& peer) {
        GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(peer.port));
        auto request = service->requestForNetService(printer, kCurrentJobOID);
        GBSNMPRequestBase::setDestinationPortForTesting(161);
        return request;
    };
    enum class Call { Schedule, Remove };
    const struct {
        const char* what;
        Call call;
        std::shared_ptr<platform::RunLoop> loop;
        std::string mode;
    } cases[] = {
        { "removed from another thread's run loop", Call::Remove, otherLoop, std::string(platform::kDefaultRunLoopMode) },
        { "removed from another mode", Call::Remove, platform::RunLoop::current(), "steward.test.other-mode" },
        { "scheduled again in another run loop", Call::Schedule, otherLoop, std::string(platform::kDefaultRunLoopMode) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A removal is made with a request pending, which it must keep; the
        // second schedule while idle, so that the next request makes the clock.
        std::shared_ptr<Delegate> pending;
        if (c.call == Call::Remove) {
            pending = ask(requestTo(silent));
            service->removeFromRunLoop(c.loop, c.mode);
            // Only a removal that names the service's own loop and mode may drop requests; here
            // one of the two differs.
            EXPECT_EQ(service->requests().size(), 1u) << "the pending request is kept";
        } else {
            service->scheduleInRunLoop(c.loop, c.mode);
        }
        // The silent peer shows that the timer still fires on this loop, and the answering one
        // that its sockets are still read here. The answer must not end the other requests for the
        // same identifier, since they were sent to another port.
        auto later = ask(requestTo(silent));
        auto answered = ask(requestTo(answering));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return (!pending || pending->done()) && later->done() && answered->done(); }, 15));
        if (pending) {
            EXPECT_EQ(pending->timeouts, 1);
        }
        EXPECT_EQ(later->timeouts, 1);
        ASSERT_EQ(answered->answers.size(), 1u);
        EXPECT_EQ(answered->answers[0]->value(), platform::Value(7));
        EXPECT_FALSE(service->hasRequestsTimerForTesting());
    }
}

TEST(SNMPSocketFacade, FamiliesAndScheduling)
{
    auto facade = MPSNMPSocketFacade::sendDataSocketWithType(MPSNMPSocketType::Datagram, MPSNMPSocketProtocol::Default);
    const auto v4 = *platform::ipv4AddressRecord("127.0.0.1", 9);
    const auto v6 = *platform::ipv6AddressRecord("::1", 9);
    // Before it is scheduled the facade refuses to send with -1, and it leaves no socket behind in
    // its map.
    EXPECT_EQ(facade->sendData({ 1 }, v4, 0.3), -1);
    EXPECT_TRUE(facade->socketsMap().empty());
    auto loop = platform::RunLoop::current();
    facade->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    // The mode does not match, so the facade has to stay scheduled for the sends that follow.
    facade->removeFromRunLoop(loop, "other-mode");
    EXPECT_TRUE(facade->isScheduled());
    EXPECT_EQ(facade->sendData({ 1 }, v6, 0.3), 0);
    EXPECT_EQ(facade->sendData({ 1 }, v4, 0.3), 0);
    // The facade keeps one socket for each address family, so an IPv4 and an IPv6 destination make
    // two.
    EXPECT_EQ(facade->socketsMap().size(), 2u);
    auto first = facade->socketForAddress(v4);
    // Asking again for the same address returns the existing socket instead of opening another.
    EXPECT_EQ(facade->socketForAddress(v4), first);
    // Three bytes are no address record, so the send is refused with -1 even though the facade is
    // scheduled.
    EXPECT_EQ(facade->sendData({ 1 }, platform::Data { 1, 2, 3 }, 0.3), -1);
}

TEST(SNMPSocketFacade, KindsOfSocketsAndTheirReports)
{
    // Fixes the enumerators' numbers, so that reordering them fails here.
    EXPECT_EQ(static_cast<int>(MPSNMPSocketType::Stream), 0);
    EXPECT_EQ(static_cast<int>(MPSNMPSocketType::Datagram), 1);
    EXPECT_EQ(static_cast<int>(MPSNMPSocketProtocol::Default), 0);
    EXPECT_EQ(static_cast<int>(MPSNMPSocketProtocol::TCP), 1);

    // Listening, send-data and connect facades report accepts (2), data (3)
    // and connection results (4) of the sockets they make.
    struct Row {
        std::shared_ptr<MPSNMPSocketFacade> facade;
        unsigned callbackTypes;
    };
    const Row rows[] = {
        { MPSNMPSocketFacade::listeningSocketWithType(MPSNMPSocketType::Stream, MPSNMPSocketProtocol::TCP), 2 },
        { MPSNMPSocketFacade::sendDataSocketWithType(MPSNMPSocketType::Datagram, MPSNMPSocketProtocol::Default), 3 },
        { MPSNMPSocketFacade::connectSocketWithType(MPSNMPSocketType::Stream, MPSNMPSocketProtocol::TCP), 4 },
    };
    auto loop = platform::RunLoop::current();
    for (const auto& row : rows) {
        // Scheduled before the socket is asked for, and removed at the end of the row, so that no
        // row's socket stays on the loop for the next.
        row.facade->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
        auto socket = row.facade->socketForAddress(*platform::ipv4AddressRecord("127.0.0.1", 9));
        ASSERT_TRUE(socket);
        EXPECT_EQ(static_cast<unsigned>(socket->callbackTypes()), row.callbackTypes);
        row.facade->removeFromRunLoop(loop, platform::kDefaultRunLoopMode);
    }
}

TEST(SNMPSocketFacade, ConnectReportsRefusedAndAccepted)
{
    auto loop = platform::RunLoop::current();
    auto listening = MPSNMPSocketFacade::listeningSocketWithType(MPSNMPSocketType::Stream, MPSNMPSocketProtocol::TCP);
    listening->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    int accepted = 0;
    // Adds 1 only when both streams were handed over, so an accept without usable streams leaves
    // the count at 0 and fails the test.
    listening->setAcceptConnectionHandler([&](IMPSNMPSocket&, const platform::Data&, auto input, auto output) {
        accepted += input && output;
    });
    // Port 0 lets the system choose. The address actually bound comes back here, and the
    // connecting side needs it.
    platform::Data bound;
    ASSERT_EQ(listening->setAddress(*platform::ipv4AddressRecord("127.0.0.1", 0), &bound), 0);

    std::vector<int> statuses;
    // Returns the facade so that the caller keeps it, and with it the connection, alive after the
    // status has come.
    auto connect = [&](const platform::Data& address) {
        auto facade = MPSNMPSocketFacade::connectSocketWithType(MPSNMPSocketType::Stream, MPSNMPSocketProtocol::TCP);
        facade->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
        facade->setConnectStatusHandler([&](IMPSNMPSocket&, const platform::Data&, int status) { statuses.push_back(status); });
        // An attempt that fails at once is recorded as -1 here, so the wait below ends in that
        // case too.
        if (facade->connectToAddress(address) == -1)
            statuses.push_back(-1);
        platform::testing::spinUntil([&] { return !statuses.empty(); }, 30);
        return facade;
    };
    auto ok = connect(bound);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], 0);
    // The connecting side can hear of its success before the listener's accept is handled, so the
    // accept gets a wait of its own.
    platform::testing::spinUntil([&] { return accepted > 0; }, 30);
    EXPECT_EQ(accepted, 1);
    // The wait in connect ends as soon as the list is not empty, so the old status has to go
    // before the next attempt.
    statuses.clear();
    auto refused = connect(*platform::ipv4AddressRecord("127.0.0.1", static_cast<std::uint16_t>(testsupport::freeLoopbackPort())));
    ASSERT_EQ(statuses.size(), 1u);
    // Any nonzero value will do, because a refusal can show either as an immediate -1 or as a
    // later error status.
    EXPECT_NE(statuses[0], 0);
}
