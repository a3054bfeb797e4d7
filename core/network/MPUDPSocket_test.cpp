/*
 * Passes datagrams over the loopback address between sockets served by the test thread's own run
 * loop. One test sends to a listener from a socket with a fixed destination and from one without,
 * then stops the listener; the other feeds unusable addresses and ports to the set-up calls.
 * Arrivals reach the recorder only while the run loop spins, so checks on received data come after
 * a spinUntil.
 */
#include "core/network/MPUDPSocket.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketAddress.h"

using platform::Data;

namespace {

struct DatagramRecorder : MPUDPSocketDelegate {
    std::vector<Data> datagrams;
    std::vector<Data> senders;
    int failures { 0 };
    void socketDidReceiveData(MPUDPSocket&, const Data& data, const Data& from) override
    {
        // Both lists grow together, so senders[i] belongs to datagrams[i].
        datagrams.push_back(data);
        senders.push_back(from);
    }
    void socketDidFailWithError(MPUDPSocket&, const platform::Error& error) override
    {
        EXPECT_EQ(error.domain(), kMPUDPSocketErrorDomain);
        ++failures;
    }
};

Data loopback() { return *platform::ipv4AddressRecord("127.0.0.1", 0); }

TEST(UDPSocket, SendsToAFixedDestinationAndListensOnAChosenPort)
{
    auto listener = MPUDPSocket::create();
    auto recorder = std::make_shared<DatagramRecorder>();
    // The socket keeps only a weak pointer to its delegate; the local shared pointer keeps the
    // recorder alive.
    listener->setDelegate(recorder);
    ASSERT_TRUE(listener->listenOnPort(0));
    ASSERT_NE(listener->port(), 0u);

    auto sender = MPUDPSocket::create();
    ASSERT_TRUE(sender->setupForSendingToAdress(loopback(), listener->port()));
    ASSERT_TRUE(sender->hostAddress());
    EXPECT_TRUE(sender->sendData(Data { 'h', 'i' }));
    // 65535 bytes for the whole packet, less 20 for the IP header and 8 for the UDP header.
    const std::size_t largest = 65507; // the most an IPv4 datagram carries
    EXPECT_TRUE(sender->sendData(Data(largest, 0x5A)));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->datagrams.size() == 2; }));
    EXPECT_EQ(recorder->datagrams[0], (Data { 'h', 'i' }));
    EXPECT_EQ(recorder->datagrams[1].size(), largest);
    EXPECT_EQ(platform::addressRecordText(recorder->senders[0]), "127.0.0.1");
    // On a sending socket port() is its own local port, not the destination's.
    EXPECT_EQ(platform::addressRecordPort(recorder->senders[0]), sender->port());

    // An unconnected socket sends where it is told.
    auto free = MPUDPSocket::create();
    ASSERT_TRUE(free->listenOnPort(0));
    auto destination = *platform::ipv4AddressRecord("127.0.0.1", static_cast<std::uint16_t>(listener->port()));
    EXPECT_TRUE(free->sendData(Data { 'x' }, destination));
    EXPECT_FALSE(free->sendData(Data { 'x' }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->datagrams.size() == 3; }));

    listener->stop();
    EXPECT_EQ(listener->port(), 0u);
    sender->sendData(Data { 'l', 'a', 't', 'e' });
    // The condition is never true, so the loop spins for the whole limit and a late datagram would
    // have time to show up.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder->datagrams.size(), 3u) << "nothing after stop";
    EXPECT_EQ(recorder->failures, 0);
}

TEST(UDPSocket, BadDestinationsAndPortsFailSetUp)
{
    auto socket = MPUDPSocket::create();
    EXPECT_FALSE(socket->setupForSendingToAdress(*platform::ipv6AddressRecord("::1", 0), 9));
    // One past the largest 16-bit port, 65535.
    EXPECT_FALSE(socket->listenOnPort(65536));
    EXPECT_FALSE(socket->setupForSendingToAdress(Data { 1, 2 }, 9));
    Data record;
    EXPECT_TRUE(MPUDPSocket::prepareNativeAddress(record, loopback(), 161));
    EXPECT_EQ(platform::addressRecordPort(record), 161);
    // A 28-byte IPv6 record is refused, although 16 bytes could be copied from it.
    EXPECT_FALSE(MPUDPSocket::prepareNativeAddress(record, *platform::ipv6AddressRecord("::1", 0), 161));
}

} // namespace
