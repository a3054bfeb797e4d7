/*
 * Turns an endpoint text into a blocking TCP socket and moves bytes over it. initWithEndPoint only
 * parses the address; open makes the socket. m_opened and m_endpoint change together, in open and
 * close, so a failed open leaves both as they were. Reads and writes repeat calls that a signal
 * interrupted. The time-out is set on the socket, so it limits single blocking calls and not a
 * whole request.
 */
#include "scanning/soap/MPSOAPConnection.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

std::unique_ptr<MPSOAPConnection> MPSOAPConnection::initWithEndPoint(std::string_view endpoint, unsigned timeout)
{
    while (!endpoint.empty() && endpoint.back() == '/')
        endpoint.remove_suffix(1);
    if (auto slash = endpoint.rfind('/'); slash != std::string_view::npos)
        endpoint.remove_prefix(slash + 1);
    // The address parser gets "[2001:db8::6]" as "2001:db8::6".
    if (endpoint.size() > 2 && endpoint.front() == '[' && endpoint.back() == ']')
        endpoint = endpoint.substr(1, endpoint.size() - 2);
    auto address = MPIPAddress::addressWithString(endpoint, kSOAPPort);
    if (!address)
        return nullptr;
    return std::unique_ptr<MPSOAPConnection>(new MPSOAPConnection(std::move(address), timeout ? timeout : kDefaultTimeout));
}

MPSOAPConnection::MPSOAPConnection(std::shared_ptr<MPIPAddress> address, unsigned timeout)
    : m_timeout(timeout), m_IPAddress(std::move(address))
{
}

MPSOAPConnection::~MPSOAPConnection()
{
    close();
}

bool MPSOAPConnection::open()
{
    if (m_opened)
        return true;
    sockaddr_storage address {};
    socklen_t length = 0;
    if (!m_IPAddress->socketAddress(address, length))
        return false;
    int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return false;
    int on = 1;
    timeval limit {};
    limit.tv_sec = static_cast<time_t>(m_timeout);
    // Set before connecting, because on Linux the send time-out also limits connect. Until the
    // members are set below, each failure path has to close `fd` itself.
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
        ::close(fd);
        return false;
    }
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    m_endpoint = fd;
    m_opened = true;
    return true;
}

void MPSOAPConnection::close()
{
    if (!m_opened)
        return;
    ::close(m_endpoint);
    m_endpoint = -1;
    m_opened = false;
}

void MPSOAPConnection::shutdown(int how)
{
    if (m_endpoint >= 0)
        ::shutdown(m_endpoint, how);
}

// Loops because send may accept only part of the bytes. A failure after a partial write returns a
// negative value, so the caller cannot learn how much went out.
long MPSOAPConnection::writeBytes(const void* bytes, std::size_t size)
{
    std::size_t written = 0;
    const auto* cursor = static_cast<const char*>(bytes);
    while (written < size) {
        ssize_t sent = ::send(m_endpoint, cursor + written, size - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return sent < 0 ? static_cast<long>(sent) : -1;
        written += static_cast<std::size_t>(sent);
    }
    return static_cast<long>(written);
}

bool MPSOAPConnection::writeData(const platform::Data& data)
{
    if (data.empty())
        return false;
    return writeBytes(data.data(), data.size()) == static_cast<long>(data.size());
}

long MPSOAPConnection::readBytes(void* buffer, std::size_t size)
{
    if (!m_opened || size == 0)
        return -1;
    ssize_t received;
    do
        received = ::recv(m_endpoint, buffer, size, 0);
    while (received < 0 && errno == EINTR);
    return static_cast<long>(received);
}

// `length` is the total size, including what `data` already holds: with 1000 bytes present and a
// length of 5000, the first receive asks for 4000. True does not mean complete, so callers must
// compare the size.
bool MPSOAPConnection::readData(platform::Data& data, std::size_t length)
{
    if (!m_opened || length == 0)
        return false;
    bool any = false;
    char piece[4096];
    while (data.size() < length) {
        std::size_t want = std::min(sizeof piece, length - data.size());
        long received = readBytes(piece, want);
        if (received <= 0)
            break;
        data.insert(data.end(), piece, piece + received);
        any = true;
    }
    return any;
}

// End of input and an empty queue both give false.
bool MPSOAPConnection::hasPendingInput() const
{
    if (!m_opened)
        return false;
    char byte;
    ssize_t peeked;
    do
        peeked = ::recv(m_endpoint, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (peeked < 0 && errno == EINTR);
    return peeked > 0;
}
