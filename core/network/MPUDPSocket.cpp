/*
 * Sends and receives IPv4 datagrams through a platform socket scheduled on the run loop of the
 * calling thread. Setup either connects the socket to one host or binds it to a local port, and
 * replaces any socket already in use. Incoming data wakes the run loop, which reads one datagram
 * and hands it or an error to the delegate. Setup, sending and stopping belong to one thread.
 */
#include "core/network/MPUDPSocket.h"

#include <sys/socket.h>

#include <algorithm>

#include "core/network/NSData+MPSocketAddressExtension.h"
#include "platform/net/SocketAddress.h"

namespace {

// Larger than the biggest UDP payload over IPv4, 65507 bytes, so a datagram is not cut off.
constexpr std::size_t kMaxDatagram = 65536;
constexpr std::size_t kMaxSenderAddress = 128;

} // namespace

// The last reference may go on any thread: the socket closes itself.
MPUDPSocket::~MPUDPSocket() = default;

bool MPUDPSocket::setupForSendingToAdress(const platform::Data& address, unsigned port)
{
    m_threadAffinity.check();
    // Remembered because sendData uses it to tell a connected socket from one that needs a
    // destination for each call.
    m_hostAddress = address;
    return setupSocketForAddress(address, port);
}

bool MPUDPSocket::listenOnPort(unsigned port)
{
    m_threadAffinity.check();
    return setupSocketForAddress(std::nullopt, port);
}

bool MPUDPSocket::prepareNativeAddress(platform::Data& record, const platform::Data& addressData, unsigned port)
{
    using NSData_MPSocketAddressExtension::kIPv4RecordLength;
    // The copy is limited to the bytes present and then padded with zeros, so the indexes below
    // exist even for an empty input.
    record.assign(addressData.begin(), addressData.begin() + std::min(addressData.size(), kIPv4RecordLength));
    record.resize(kIPv4RecordLength, 0);
    // The port goes in with the high byte first: 631 is 0x0277, stored as 2 and 119.
    record[2] = static_cast<std::uint8_t>((port >> 8) & 0xFF);
    record[3] = static_cast<std::uint8_t>(port & 0xFF);
    // A short or malformed record is no address, whatever its family byte says.
    return record[1] == platform::kAddressFamilyIPv4 && platform::isIPv4AddressRecord(addressData);
}

bool MPUDPSocket::setupSocketForAddress(const std::optional<platform::Data>& address, unsigned port)
{
    m_threadAffinity.check();
    // Without this check 65536 would be cut to 0 when narrowed to 16 bits. The test comes before
    // stop(), so a bad port leaves a running socket alone.
    if (port > 65535)
        return false;
    stop();
    // The socket keeps this callback, so a strong capture would make the socket and its owner hold
    // each other.
    std::weak_ptr<MPUDPSocket> weak = weak_from_this();
    auto socket = platform::Socket::create(platform::kAddressFamilyIPv4, platform::SocketType::Datagram,
        platform::kSocketReadCallBack, [weak](platform::Socket&, const platform::Socket::Event&) {
            if (auto self = weak.lock())
                self->readDatagram();
        });
    if (!socket)
        return false;
    if (address) {
        platform::Data record;
        if (!prepareNativeAddress(record, *address, port)
            || socket->connectToAddress(record, 0) != platform::SocketError::Success) {
            socket->invalidate();
            return false;
        }
    } else if (socket->setAddress(platform::wildcardAddressRecord(platform::kAddressFamilyIPv4,
                   static_cast<std::uint16_t>(port))) != platform::SocketError::Success) {
        socket->invalidate();
        return false;
    }
    // Asks the socket for its real port, since binding to port 0 lets the system choose one.
    auto local = socket->copyAddress();
    if (!local) {
        socket->invalidate();
        return false;
    }
    // Kept because stop() must remove the socket from this same run loop. The members are set only
    // after every step that can fail.
    m_runLoop = platform::RunLoop::current();
    socket->scheduleInRunLoop(m_runLoop, platform::kDefaultRunLoopMode);
    m_socket = socket;
    m_port = platform::addressRecordPort(*local);
    return true;
}

bool MPUDPSocket::sendData(const platform::Data& data)
{
    m_threadAffinity.check();
    return sendData(data, std::nullopt);
}

bool MPUDPSocket::sendData(const platform::Data& data, const std::optional<platform::Data>& address)
{
    m_threadAffinity.check();
    if (!m_socket)
        return false;
    // Stays empty for a connected socket, whose peer is already fixed; an address passed by the
    // caller is then ignored.
    platform::Data destination;
    if (!m_hostAddress) {
        if (!address)
            return false;
        destination = *address;
    }
    return m_socket->sendData(destination, data, 0) == platform::SocketError::Success;
}

void MPUDPSocket::stop()
{
    m_threadAffinity.check();
    m_port = 0;
    if (!m_socket)
        return;
    m_socket->removeFromRunLoop(m_runLoop, platform::kDefaultRunLoopMode);
    m_socket->invalidate();
    m_socket = nullptr;
    m_runLoop = nullptr;
}

void MPUDPSocket::readDatagram()
{
    // A callback can find the socket already stopped, and there is then no handle to read from.
    if (!m_socket)
        return;
    platform::Data buffer(kMaxDatagram);
    sockaddr_storage sender {};
    socklen_t length = std::min<socklen_t>(sizeof sender, kMaxSenderAddress);
    // Reading comes before the delegate is looked up, so a datagram leaves the queue even when
    // nobody is listening for it.
    ssize_t received = ::recvfrom(m_socket->nativeHandle(), buffer.data(), buffer.size(), 0,
        reinterpret_cast<sockaddr*>(&sender), &length);
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (received <= 0) {
        delegate->socketDidFailWithError(*this, platform::Error(kMPUDPSocketErrorDomain, 0));
        return;
    }
    buffer.resize(static_cast<std::size_t>(received));
    auto from = platform::addressRecordFromNative(&sender, length);
    // When the sender's address cannot be turned into a record, the data is still delivered, with
    // an empty address.
    delegate->socketDidReceiveData(*this, buffer, from.value_or(platform::Data()));
}
