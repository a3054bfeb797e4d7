/*
 * Opens a listening socket for each address family, schedules both on one run loop and hands
 * accepted connections to a weakly held delegate as stream pairs. The accept callback captures the
 * raw object pointer, so the destructor has to take the sockets off the run loop and invalidate
 * them before the members go. The run loop and mode must be set before listen() is called, because
 * it schedules with them.
 */
#include "fileserver/http/MPSocket.h"

#include <unistd.h>

#include "platform/net/SocketAddress.h"
#include "platform/net/SocketStreams.h"

std::unique_ptr<MPSocket> MPSocket::create(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop,
    std::string mode, std::weak_ptr<MPSocketDelegate> delegate)
{
    std::unique_ptr<MPSocket> socket(new MPSocket());
    socket->m_delegate = std::move(delegate);
    socket->m_runLoop = runLoop ? std::move(runLoop) : platform::RunLoop::current();
    socket->m_mode = mode.empty() ? std::string(platform::kDefaultRunLoopMode) : std::move(mode);
    socket->m_socketIPv4 = socket->listen(platform::kAddressFamilyIPv4, port);
    // With port 0 the system has picked a port for IPv4; reading it back makes the IPv6 socket ask
    // for the same number.
    if (socket->m_socketIPv4 && port == 0)
        if (const auto bound = socket->m_socketIPv4->copyAddress())
            port = platform::addressRecordPort(*bound);
    socket->m_socketIPv6 = socket->listen(platform::kAddressFamilyIPv6, port);
    if (!socket->m_socketIPv4 && !socket->m_socketIPv6)
        return nullptr;
    // Still 0 only when IPv4 gave no port, so the number comes from IPv6 instead.
    if (port == 0 && socket->m_socketIPv6)
        if (const auto bound = socket->m_socketIPv6->copyAddress())
            port = platform::addressRecordPort(*bound);
    socket->m_port = port;
    return socket;
}

MPSocket::~MPSocket()
{
    for (const auto& socket : { m_socketIPv4, m_socketIPv6 })
        if (socket) {
            socket->removeFromRunLoop(m_runLoop, m_mode);
            socket->invalidate();
        }
}

std::shared_ptr<platform::Socket> MPSocket::listen(std::uint8_t family, std::uint16_t port)
{
    auto socket = platform::Socket::create(family, platform::SocketType::Stream, platform::kSocketAcceptCallBack,
        [this](platform::Socket&, const platform::Socket::Event& event) {
            if (event.type == platform::kSocketAcceptCallBack)
                accepted(event.nativeHandle);
        });
    if (!socket || socket->setAddress(platform::wildcardAddressRecord(family, port)) != platform::SocketError::Success) {
        if (socket)
            socket->invalidate();
        return nullptr;
    }
    socket->scheduleInRunLoop(m_runLoop, m_mode);
    return socket;
}

void MPSocket::accepted(int nativeHandle)
{
    const auto delegate = m_delegate.lock();
    const auto pair = platform::streamPairWithSocket(nativeHandle);
    // The handle is closed here when a stream is lacking, even if no delegate is left to hear of
    // the failure.
    if (!pair.input || !pair.output) {
        ::close(nativeHandle);
        if (delegate)
            delegate->socketDidFailWithError(*this, platform::Error("NSMachErrorDomain", 0));
        return;
    }
    if (delegate)
        delegate->socketDidAcceptConnection(*this, pair.input, pair.output);
}
