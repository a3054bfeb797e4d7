/*
 * Exercises sockets, socket streams, host lookups and address records over loopback, with socat as
 * an independent peer in some cases. A test starts its work, then turns the current run loop in
 * runUntil() until a callback or stream event has set what it waits for. StreamClient is the
 * delegate used at both ends of a stream connection: it sends a block, closes its sending side and
 * collects what comes in until the end.
 */
#include "platform/net/Socket.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/Host.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/SocketStreams.h"
#include "tests/support/ChildProcess.h"

using namespace platform;

namespace socket_test {

// Turns the run loop in slices of 0.05 seconds and tests the condition before each, so one that
// already holds returns without running the loop. False means the time ran out.
bool runUntil(const std::function<bool()>& done, double seconds = 30)
{
    auto deadline = Date::now().addingTimeInterval(seconds);
    while (!done()) {
        if (Date::now() > deadline)
            return false;
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.05, true);
    }
    return true;
}

// Writes `outgoing` through the output stream in whatever pieces fit, reads
// everything the input stream brings until its end.
class StreamClient : public StreamDelegate, public std::enable_shared_from_this<StreamClient> {
public:
    SocketStreamPair pair;
    Data outgoing;
    // Bytes of `outgoing` accepted so far, and so the offset of the next write.
    std::size_t written { 0 };
    bool closeWhenWritten { true };
    Data received;
    unsigned events { 0 };
    bool ended { false };
    std::optional<Error> error;

    // The client must already be held by a shared_ptr, or weak_from_this() gives an empty
    // delegate. Delegate and run loop are set before open(), since the connection can be ready, or
    // fail, within that call.
    void start(SocketStreamPair streams)
    {
        pair = std::move(streams);
        for (Stream* s : { static_cast<Stream*>(pair.input.get()), static_cast<Stream*>(pair.output.get()) }) {
            s->setDelegate(weak_from_this());
            s->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
            s->open();
        }
    }

    void stream(Stream& stream, StreamEvent event) override
    {
        // Collected as bits, so a test can ask afterwards whether an event was ever seen.
        events |= event;
        if (event == kStreamEventErrorOccurred) {
            error = stream.streamError();
            return;
        }
        if (&stream == pair.output.get() && event == kStreamEventHasSpaceAvailable) {
            if (written < outgoing.size()) {
                // A write may take only part: `written` moves on by what was accepted and the next
                // space event brings the rest. At 100000 bytes a call, 300000 bytes need at least
                // three.
                long n = pair.output->write(outgoing.data() + written, std::min<std::size_t>(outgoing.size() - written, 100000));
                ASSERT_GT(n, 0);
                written += static_cast<std::size_t>(n);
            }
            // Closing the output is what lets the peer see the end of the data; an echoing peer
            // then ends its own side, which sets `ended` here. An empty `outgoing` closes at the
            // first space event.
            if (written == outgoing.size() && closeWhenWritten)
                pair.output->close();
        }
        if (&stream == pair.input.get() && event == kStreamEventHasBytesAvailable) {
            std::uint8_t buffer[8192];
            // One buffer per event is enough: read() turns the watch on again, so remaining bytes
            // bring another event.
            long n = pair.input->read(buffer, sizeof buffer);
            if (n > 0)
                received.insert(received.end(), buffer, buffer + n);
        }
        if (&stream == pair.input.get() && event == kStreamEventEndEncountered)
            ended = true;
    }
};

// Gives bytes whose position shows. i * 7 alone would repeat every 256 bytes; adding i / 251
// shifts the later ones, so byte 0 is 0 but byte 256 is 1 (1792 + 1, modulo 256). A lost or
// swapped block then fails the comparison.
Data pattern(std::size_t size)
{
    Data data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return data;
}

TEST(SocketStreams, EchoThroughSocatByAddressAndByHostName)
{
    testsupport::TemporaryDirectory dir("socat");
    // The numeric form connects directly, while localhost goes through the resolver. Should that
    // also give ::1, where socat does not listen, the connection moves on to the next address.
    for (const char* host : { "127.0.0.1", "localhost" }) {
        int port = testsupport::freeLoopbackPort();
        testsupport::ChildProcess socat;
        // With fork, socat serves every connection, so waitForPort's probe
        // leaves it listening for the client.
        ASSERT_TRUE(socat.start({ "socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "PIPE" }, dir.file("socat.log")));
        ASSERT_TRUE(socat.waitForPort(port, 30)) << testsupport::readFile(dir.file("socat.log"));

        auto client = std::make_shared<StreamClient>();
        // Takes several writes and, with the client's 8192-byte buffer, at least 37 reads.
        client->outgoing = pattern(300000);
        client->start(streamPairToHost(host, static_cast<std::uint16_t>(port)));
        // Waits for an error too, so that a failed connection shows at once and not after the full
        // time-out.
        ASSERT_TRUE(runUntil([&] { return client->ended || client->error; })) << host;
        EXPECT_FALSE(client->error) << *client->error;
        EXPECT_TRUE(client->events & kStreamEventOpenCompleted);
        EXPECT_EQ(client->received, client->outgoing) << host;
    }
}

TEST(SocketStreams, RefusedAndUnresolvableConnectionsReportErrors)
{
    struct Case {
        std::string host;
        std::string domain;
    };
    // Nothing is expected to listen on the port just picked, so the first case is refused with a
    // POSIX error. Names under .invalid are reserved and do not resolve, so the second fails in
    // the lookup, before any connect.
    for (const Case& c : { Case { "127.0.0.1", kPOSIXErrorDomain }, Case { "no-such-host.invalid", kHostErrorDomain } }) {
        auto client = std::make_shared<StreamClient>();
        client->start(streamPairToHost(c.host, static_cast<std::uint16_t>(testsupport::freeLoopbackPort())));
        ASSERT_TRUE(runUntil([&] { return client->error.has_value(); })) << c.host;
        EXPECT_EQ(client->error->domain(), c.domain);
        // One failure has to reach both streams, not just the one that was opened first.
        EXPECT_EQ(client->pair.output->streamStatus(), StreamStatus::Error);
    }
    auto bad = std::make_shared<StreamClient>();
    // Three bytes match neither record length. The pair is still created, and the error appears on
    // opening.
    bad->start(streamPairToAddress(Data { 1, 2, 3 }));
    ASSERT_TRUE(runUntil([&] { return bad->error.has_value(); }));
}

TEST(Socket, ListenerAcceptsIntoStreamsAndConnectCallbackReports)
{
    // Keeps the server-side clients alive: each is handed to its streams only as a weak delegate,
    // so without this it would be gone when the accept callback returns.
    std::vector<std::shared_ptr<StreamClient>> served;
    auto listener = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketAcceptCallBack,
        [&](Socket&, const Socket::Event& event) {
            ASSERT_GE(event.nativeHandle, 0);
            EXPECT_EQ(addressRecordText(event.address), "127.0.0.1");
            // The server side sends a greeting and closes its sending side.
            auto server = std::make_shared<StreamClient>();
            server->outgoing = dataFromString("greetings");
            // The streams take over the accepted descriptor, so the callback does not close it.
            server->start(streamPairWithSocket(event.nativeHandle));
            served.push_back(server);
        });
    ASSERT_TRUE(listener);
    // Port 0 lets the kernel choose a free one; copyAddress() below tells which, and the clients
    // connect to that.
    ASSERT_EQ(listener->setAddress(*ipv4AddressRecord("127.0.0.1", 0)), SocketError::Success);
    listener->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    Data bound = *listener->copyAddress();
    ASSERT_NE(addressRecordPort(bound), 0);

    auto client = std::make_shared<StreamClient>();
    // 1 << 20 is 1048576 bytes, at least eleven writes. The server closes its sending side after
    // nine bytes, so this also covers one direction going on after the other has ended.
    client->outgoing = pattern(1 << 20);
    client->start(streamPairToAddress(bound));
    ASSERT_TRUE(runUntil([&] { return client->ended && !served.empty() && served[0]->ended; }));
    EXPECT_EQ(stringFromData(client->received), "greetings");
    EXPECT_EQ(served[0]->received, client->outgoing);

    // Non-blocking connect: success and refusal reach the connect callback.
    std::vector<int> results;
    auto onConnect = [&](Socket&, const Socket::Event& event) { results.push_back(event.errorCode); };
    auto good = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketConnectCallBack, onConnect);
    good->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    // With a negative time-out Success says only that the attempt was begun; its outcome arrives
    // as errorCode in the callback.
    ASSERT_EQ(good->connectToAddress(bound, -1), SocketError::Success);
    auto refused = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketConnectCallBack, onConnect);
    refused->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    refused->connectToAddress(*ipv4AddressRecord("127.0.0.1", static_cast<std::uint16_t>(testsupport::freeLoopbackPort())), -1);
    // The loop serves both attempts and the listener, whose callback also runs for the good
    // connection.
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));
    // The two outcomes may arrive in either order, so they are looked up and not compared by
    // position.
    EXPECT_NE(std::find(results.begin(), results.end(), 0), results.end());
    EXPECT_NE(std::find(results.begin(), results.end(), ECONNREFUSED), results.end());

    // Connecting with a time-out answers synchronously.
    auto blocking = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketNoCallBack, nullptr);
    // The kernel completes the handshake from the listen queue, so this succeeds although the run
    // loop is not turning and nobody has accepted yet.
    EXPECT_EQ(blocking->connectToAddress(bound, 2), SocketError::Success);
}

TEST(Socket, ConnectGivesUpAfterItsTimeOut)
{
    // A listener that never accepts: once its queue is full the kernel
    // drops further connection attempts, which then wait.
    int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(full, 0), 0);
    // The bind used port 0, so the real port has to be read back. `length` goes in as the room
    // available and comes out as the size written.
    getsockname(full, reinterpret_cast<sockaddr*>(&address), &length);
    Data target = *addressRecordFromNative(&address, length);
    // Keeps the earlier sockets alive, so that their connections go on filling the queue.
    std::vector<std::shared_ptr<Socket>> fillers;
    SocketError last = SocketError::Success;
    // At most eight attempts of 0.3 seconds, about 2.4 seconds in all; the first that does not
    // succeed ends the loop, and its result is the one checked.
    for (int i = 0; i < 8 && last == SocketError::Success; ++i) {
        auto socket = Socket::create(kAddressFamilyIPv4, SocketType::Stream, kSocketNoCallBack, nullptr);
        last = socket->connectToAddress(target, 0.3);
        fillers.push_back(socket);
    }
    close(full);
    if (last == SocketError::Success)
        GTEST_SKIP() << "this kernel accepted every connection to a full queue";
    EXPECT_EQ(last, SocketError::Timeout);
}

TEST(Socket, DatagramsTravelOverIPv4AndIPv6AndThroughSocat)
{
    for (std::uint8_t family : { kAddressFamilyIPv4, kAddressFamilyIPv6 }) {
        std::vector<Socket::Event> received;
        auto receiver = Socket::create(family, SocketType::Datagram, kSocketDataCallBack,
            [&](Socket&, const Socket::Event& event) { received.push_back(event); });
        auto sender = Socket::create(family, SocketType::Datagram, kSocketNoCallBack, nullptr);
        ASSERT_TRUE(receiver && sender);
        Data loopback = family == kAddressFamilyIPv4 ? *ipv4AddressRecord("127.0.0.1", 0) : *ipv6AddressRecord("::1", 0);
        if (receiver->setAddress(loopback) != SocketError::Success) {
            GTEST_SKIP() << "no loopback address for this family";
        }
        receiver->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
        // Close to the 65507 bytes a UDP datagram can carry over IPv4, to show that a large one
        // arrives whole.
        Data big(65000, 0x5a);
        // The sender was never bound: the kernel gives it a port with this first send, and the
        // last check of the loop expects that port as the origin of the datagram.
        ASSERT_EQ(sender->sendData(*receiver->copyAddress(), dataFromString("ping"), 1), SocketError::Success);
        ASSERT_EQ(sender->sendData(*receiver->copyAddress(), big, 1), SocketError::Success);
        ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(stringFromData(received[0].data), "ping");
        EXPECT_EQ(received[1].data.size(), big.size());
        EXPECT_EQ(addressRecordPort(received[0].address), addressRecordPort(*sender->copyAddress()));
    }

    // A read callback leaves the reading to the owner.
    auto reader = Socket::create(kAddressFamilyIPv4, SocketType::Datagram, kSocketReadCallBack, nullptr);
    std::string readByOwner;
    auto owner = Socket::create(kAddressFamilyIPv4, SocketType::Datagram, kSocketReadCallBack,
        [&](Socket& socket, const Socket::Event& event) {
            EXPECT_EQ(event.type, kSocketReadCallBack);
            char buffer[64] = {};
            // The event carries no bytes for this callback type; the datagram stays in the socket
            // until the owner takes it out here.
            ssize_t n = recv(socket.nativeHandle(), buffer, sizeof buffer, 0);
            if (n > 0)
                readByOwner.assign(buffer, static_cast<std::size_t>(n));
        });
    ASSERT_EQ(owner->setAddress(*ipv4AddressRecord("127.0.0.1", 0)), SocketError::Success);
    owner->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    ASSERT_EQ(reader->sendData(*owner->copyAddress(), dataFromString("by hand"), 1), SocketError::Success);
    ASSERT_TRUE(runUntil([&] { return !readByOwner.empty(); }));
    EXPECT_EQ(readByOwner, "by hand");
    owner->invalidate();
    EXPECT_FALSE(owner->isValid());

    int port = testsupport::freeLoopbackPort();
    testsupport::TemporaryDirectory dir("socat");
    testsupport::ChildProcess socat;
    // With fork, socat hands each datagram to a child of its own, and PIPE sends the same bytes
    // back, so repeated sends can each be answered.
    ASSERT_TRUE(socat.start({ "socat", "UDP-RECVFROM:" + std::to_string(port) + ",bind=127.0.0.1,fork", "PIPE" }, dir.file("socat.log")));
    std::vector<Data> echoes;
    auto client = Socket::create(kAddressFamilyIPv4, SocketType::Datagram, kSocketDataCallBack,
        [&](Socket&, const Socket::Event& event) { echoes.push_back(event.data); });
    client->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    Data target = *ipv4AddressRecord("127.0.0.1", static_cast<std::uint16_t>(port));
    // socat may not be bound yet: send until an echo comes back.
    ASSERT_TRUE(runUntil([&] {
        // The condition itself sends, once for each pass of the loop, until the first answer is
        // in. Several echoes may arrive; only the first is compared.
        if (echoes.empty())
            client->sendData(target, dataFromString("echo me"), 1);
        return !echoes.empty();
    }));
    EXPECT_EQ(stringFromData(echoes[0]), "echo me");
}

TEST(Host, ResolvesNamesOffTheRunLoop)
{
    auto host = Host::withName("localhost");
    std::vector<Data> addresses;
    bool done = false;
    host->startInfoResolution([&](Host&, const std::vector<Data>& found, const std::optional<Error>& error) {
        EXPECT_FALSE(error);
        addresses = found;
        done = true;
    });
    // The answer must not be delivered from inside startInfoResolution(); it comes while the loop
    // is run.
    EXPECT_FALSE(done);
    ASSERT_TRUE(runUntil([&] { return done; }));
    // localhost may resolve to IPv4, IPv6 or both, so either loopback address will do.
    bool hasLoopback = false;
    for (const Data& a : addresses)
        hasLoopback |= addressRecordText(a) == "127.0.0.1" || addressRecordText(a) == "::1";
    EXPECT_TRUE(hasLoopback);

    auto missing = Host::withName("no-such-host.invalid");
    std::optional<Error> failure;
    missing->startInfoResolution([&](Host&, const std::vector<Data>&, const std::optional<Error>& error) { failure = error; });
    ASSERT_TRUE(runUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->domain(), kHostErrorDomain);

    auto cancelled = Host::withName("localhost");
    bool called = false;
    cancelled->startInfoResolution([&](Host&, const std::vector<Data>&, const std::optional<Error>&) { called = true; });
    cancelled->cancelInfoResolution();
    // Gives a late answer 0.3 seconds of run loop time in which it could still arrive, since
    // checking straight after the cancel would prove little.
    RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.3);
    EXPECT_FALSE(called);
}

TEST(SocketAddress, RecordsRoundTripThroughTheKernelForm)
{
    Data v4 = *ipv4AddressRecord("192.168.1.10", 80);
    // Length 16, family 2, then port 80 (0x0050) as 0, 80, the four address bytes, and eight bytes
    // of zero padding.
    EXPECT_EQ(v4, (Data { 16, 2, 0, 80, 192, 168, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0 }));
    Data v6 = *ipv6AddressRecord("fe80::1", 631, 4);
    EXPECT_EQ(v6.size(), 28u);
    EXPECT_EQ(v6[1], 30);
    EXPECT_EQ(addressRecordScope(v6), 4u);
    for (const Data& record : { v4, v6 }) {
        sockaddr_storage native {};
        std::size_t length = nativeSocketAddress(record, &native, sizeof native);
        ASSERT_GT(length, 0u);
        // Comparing whole records also covers the length byte, the padding and, for IPv6, flow
        // information and scope.
        EXPECT_EQ(addressRecordFromNative(&native, length), record);
    }
    EXPECT_FALSE(addressRecord("printer.local", 0));
    // Three parts are not enough: inet_pton wants all four for IPv4, and the text is no IPv6
    // address either.
    EXPECT_FALSE(addressRecord("1.2.3", 0));
    Data wrongLength = v4;
    // Now 16 bytes long with the IPv6 family, so the size rules out one kind and the family the
    // other.
    wrongLength[1] = 30;
    EXPECT_FALSE(isAddressRecord(wrongLength));
    // The record is turned down before anything is written, so the null buffer is not touched.
    EXPECT_EQ(nativeSocketAddress(wrongLength, nullptr, 0), 0u);
}

} // namespace socket_test
