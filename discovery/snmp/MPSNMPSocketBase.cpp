/*
 * Wraps one platform socket and passes its events to handler blocks. The create functions make the
 * wrapper first and then the platform socket, whose callback leads to dispatch. setSocket switches
 * the callbacks off, and sendData, connectToAddress and setAddress each switch on the kind they
 * need before they act. Events come through the run loop, so the socket has to be scheduled for
 * its handlers to run.
 */
#include "discovery/snmp/MPSNMPSocketBase.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/Socket.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/SocketStreams.h"

namespace {

// A socket's callback kinds are the platform socket's own numbers.
constexpr unsigned platformCallBack(MPSNMPSocketCallbackType kind) { return static_cast<unsigned>(kind); }
// The enum values go to the platform as they are, so a number changed on either side must stop the
// build here.
static_assert(platformCallBack(MPSNMPSocketCallbackType::Accept) == platform::kSocketAcceptCallBack);
static_assert(platformCallBack(MPSNMPSocketCallbackType::Data) == platform::kSocketDataCallBack);
static_assert(platformCallBack(MPSNMPSocketCallbackType::Connect) == platform::kSocketConnectCallBack);

} // namespace

MPSNMPSocketBase::~MPSNMPSocketBase()
{
    if (m_socket)
        m_socket->invalidate();
}

void MPSNMPSocketBase::setSocket(std::shared_ptr<platform::Socket> socket)
{
    m_threadAffinity.check();
    if (m_socket)
        m_socket->invalidate();
    m_socket = std::move(socket);
    // Accept, data and connect (2 | 3 | 4 = 7) stay off until an operation asks for one of them.
    if (m_socket)
        m_socket->disableCallBacks(platform::kSocketAcceptCallBack | platform::kSocketDataCallBack | platform::kSocketConnectCallBack);
}

void MPSNMPSocketBase::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // m_scheduled is tested first because an expired loop and a null argument would both compare
    // as null.
    if (m_scheduled && m_runLoop.lock() == loop && m_runLoopMode == mode)
        return;
    // A socket is in one loop and mode at a time: a new pair moves it, and a null loop or empty
    // mode just takes it out.
    if (m_scheduled && m_socket) {
        if (auto previous = m_runLoop.lock())
            m_socket->removeFromRunLoop(previous, m_runLoopMode);
    }
    m_scheduled = false;
    m_runLoop.reset();
    m_runLoopMode.clear();
    if (!loop || mode.empty() || !m_socket)
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
    m_socket->scheduleInRunLoop(loop, mode);
    m_scheduled = true;
}

void MPSNMPSocketBase::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!m_scheduled || m_runLoop.lock() != loop || m_runLoopMode != mode)
        return;
    if (m_socket)
        m_socket->removeFromRunLoop(loop, mode);
    m_scheduled = false;
    m_runLoop.reset();
    m_runLoopMode.clear();
}

int MPSNMPSocketBase::sendData(const platform::Data& data, const platform::Data& address, double timeout)
{
    m_threadAffinity.check();
    if (!m_socket)
        return -1;
    m_socket->enableCallBacks(platform::kSocketDataCallBack);
    // The platform's result is passed on by number, so it has to match the 0, -1 and -2 that
    // IMPSNMPSocket promises.
    return static_cast<int>(m_socket->sendData(address, data, timeout));
}

int MPSNMPSocketBase::connectToAddress(const platform::Data& address)
{
    m_threadAffinity.check();
    if (!m_socket)
        return -1;
    // Kept before the attempt starts, because dispatch gives this address to the connect handler;
    // a second attempt overwrites it.
    m_connectAddress = address;
    m_socket->enableCallBacks(platform::kSocketConnectCallBack);
    return m_socket->connectToAddress(address, -1) == platform::SocketError::Error ? -1 : 0;
}

int MPSNMPSocketBase::setAddress(const platform::Data& address, platform::Data* actualAddress)
{
    m_threadAffinity.check();
    if (!m_socket)
        return -1;
    m_socket->enableCallBacks(platform::kSocketAcceptCallBack);
    // Address reuse has to be set before the bind below to have an effect; it lets a port be bound
    // again while old connections linger in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(m_socket->nativeHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (m_socket->setAddress(address) != platform::SocketError::Success)
        return -1;
    // With port 0 in the request, this is how the caller learns which port the system chose.
    if (actualAddress) {
        if (auto bound = m_socket->copyAddress())
            *actualAddress = *bound;
    }
    return 0;
}

void MPSNMPSocketBase::dispatch(const void* opaque)
{
    // Event is nested in Socket, which the header only declares, so it travels as an untyped
    // pointer; callers must pass a Socket::Event and nothing else.
    const auto& event = *static_cast<const platform::Socket::Event*>(opaque);
    switch (event.type) {
    case platform::kSocketAcceptCallBack: {
        if (!m_acceptConnectionHandler) {
            ::close(event.nativeHandle);
            return;
        }
        // A failed accept is still reported, with null streams; a handle that came without an
        // address is closed first.
        if (event.nativeHandle < 0 || event.address.empty()) {
            if (event.nativeHandle >= 0)
                ::close(event.nativeHandle);
            m_acceptConnectionHandler(*this, event.address, nullptr, nullptr);
            return;
        }
        auto pair = platform::streamPairWithSocket(event.nativeHandle);
        if (!pair.input || !pair.output) {
            ::close(event.nativeHandle);
            m_acceptConnectionHandler(*this, event.address, nullptr, nullptr);
            return;
        }
        m_acceptConnectionHandler(*this, event.address, pair.input, pair.output);
        return;
    }
    case platform::kSocketConnectCallBack:
        if (m_connectStatusHandler)
            m_connectStatusHandler(*this, m_connectAddress, event.errorCode);
        return;
    case platform::kSocketDataCallBack:
        // Despite its name, this handler gets datagrams that arrive, not the end of a send.
        if (m_sendDataCompletion)
            m_sendDataCompletion(*this, event.address, event.data);
        return;
    default:
        return;
    }
}

bool MPSNMPIPSocket::makeSocket(MPSNMPSocketType type, MPSNMPSocketProtocol protocol)
{
    // The callback must not own the wrapper, which owns the socket: that cycle would keep both
    // alive. weak_from_this needs an existing shared owner, so this cannot run in a constructor.
    std::weak_ptr<MPSNMPSocketBase> weak = weak_from_this();
    const auto family = static_cast<std::uint8_t>(protocolFamily());
    auto socket = platform::Socket::create(family, type == MPSNMPSocketType::Stream ? platform::SocketType::Stream : platform::SocketType::Datagram,
        platformCallBack(m_callbackTypes), [weak](platform::Socket&, const platform::Socket::Event& event) {
            if (auto self = std::static_pointer_cast<MPSNMPIPSocket>(weak.lock()))
                self->dispatch(&event);
        });
    (void)protocol; // TCP is the default protocol of a stream socket
    if (!socket)
        return false;
    setSocket(std::move(socket));
    return true;
}

std::shared_ptr<MPSNMPIPv4Socket> MPSNMPIPv4Socket::create(MPSNMPSocketType type, MPSNMPSocketProtocol protocol,
    MPSNMPSocketCallbackType callbackTypes)
{
    auto socket = std::make_shared<MPSNMPIPv4Socket>(callbackTypes);
    return socket->makeSocket(type, protocol) ? socket : nullptr;
}

int MPSNMPIPv4Socket::protocolFamily() const { return platform::kAddressFamilyIPv4; }
platform::Data MPSNMPIPv4Socket::clientAddress() const { return platform::wildcardAddressRecord(platform::kAddressFamilyIPv4); }

std::shared_ptr<MPSNMPIPv6Socket> MPSNMPIPv6Socket::create(MPSNMPSocketType type, MPSNMPSocketProtocol protocol,
    MPSNMPSocketCallbackType callbackTypes)
{
    auto socket = std::make_shared<MPSNMPIPv6Socket>(callbackTypes);
    return socket->makeSocket(type, protocol) ? socket : nullptr;
}

int MPSNMPIPv6Socket::protocolFamily() const { return platform::kAddressFamilyIPv6; }
platform::Data MPSNMPIPv6Socket::clientAddress() const { return platform::wildcardAddressRecord(platform::kAddressFamilyIPv6); }
