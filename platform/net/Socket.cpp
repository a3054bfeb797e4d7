/*
 * Wraps a native socket whose events arrive as callbacks on a run loop. Three pieces of state
 * decide what is watched: the enabled callback types, whether a connection attempt is pending, and
 * whether the socket listens. A method that changes one of them calls updateInterest(), which
 * translates them into read and write events for the run loop source; the source then calls
 * handle(), which does the accept or receive and runs the callback. The descriptor is non-blocking
 * throughout, so connecting and sending with a timeout wait in poll() on the calling thread
 * instead.
 */
#include "platform/net/Socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/net/SocketAddress.h"

namespace platform {

namespace {

void makeNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Waits for `events` on fd for at most `timeout` seconds (negative: forever).
bool waitFor(int fd, short events, double timeout)
{
    pollfd p { fd, events, 0 };
    // 0.25 seconds becomes 250 ms; a positive timeout below 1 ms becomes 0, which makes poll()
    // return at once.
    int ms = timeout < 0 ? -1 : static_cast<int>(timeout * 1000);
    int n;
    do {
        n = poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    // Also true for an error or hang-up, so the caller has to find out whether its operation
    // worked.
    return n > 0;
}

// The two low bits together hold one number, the kind of read-side callback (read, accept or
// data), so it is compared as a whole and not tested bit by bit.
unsigned kindOf(unsigned types) { return types & 3u; }

} // namespace

std::shared_ptr<Socket> Socket::create(std::uint8_t family, SocketType type, unsigned callbackTypes, Callback callback)
{
    int nativeFamily = nativeAddressFamily(family);
    if (nativeFamily < 0)
        return nullptr;
    int fd = ::socket(nativeFamily, (type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (nativeFamily == AF_INET6) {
        // Keeps the IPv6 socket off IPv4, so that a separate IPv4 socket can bind the same port.
        int only = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    return createWithNative(fd, callbackTypes, std::move(callback));
}

// Takes over fd, which close() later closes, so the caller must not close it too. Every requested
// callback type starts out enabled.
std::shared_ptr<Socket> Socket::createWithNative(int fd, unsigned callbackTypes, Callback callback)
{
    if (fd < 0)
        return nullptr;
    makeNonBlocking(fd);
    return std::shared_ptr<Socket>(new Socket(fd, callbackTypes, std::move(callback)));
}

Socket::Socket(int fd, unsigned callbackTypes, Callback callback)
    : m_fd(fd)
    , m_callbackTypes(callbackTypes)
    , m_enabled(callbackTypes)
    , m_callback(std::move(callback))
{
}

// The last reference may go on any thread (a callback's capture, say).
Socket::~Socket()
{
    // Goes straight to close() because invalidate() checks the thread.
    close();
}

SocketError Socket::setAddress(const Data& address)
{
    m_threadAffinity.check();
    sockaddr_storage native {};
    std::size_t length = nativeSocketAddress(address, &native, sizeof native);
    if (!isValid() || !length)
        return SocketError::Error;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&native), static_cast<socklen_t>(length)) != 0)
        return SocketError::Error;
    int type = 0;
    socklen_t typeLength = sizeof type;
    // The type is asked of the kernel because a descriptor passed to createWithNative() comes
    // without one. Only stream sockets listen; a datagram socket is ready once bound.
    getsockopt(m_fd, SOL_SOCKET, SO_TYPE, &type, &typeLength);
    if (type == SOCK_STREAM) {
        if (::listen(m_fd, SOMAXCONN) != 0)
            return SocketError::Error;
        m_listening = true;
        updateInterest();
    }
    return SocketError::Success;
}

SocketError Socket::connectToAddress(const Data& address, double timeout)
{
    m_threadAffinity.check();
    sockaddr_storage native {};
    std::size_t length = nativeSocketAddress(address, &native, sizeof native);
    if (!isValid() || !length)
        return SocketError::Error;
    int result;
    do {
        result = ::connect(m_fd, reinterpret_cast<sockaddr*>(&native), static_cast<socklen_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        // connect() can finish at once, as it does for a datagram socket. Marking it as pending
        // lets the next writable event deliver the connect callback, just as for a slower
        // connection.
        if (timeout < 0 && (m_callbackTypes & kSocketConnectCallBack)) {
            m_connecting = true;
            updateInterest();
        }
        return SocketError::Success;
    }
    if (errno != EINPROGRESS)
        return SocketError::Error;
    // With a negative timeout, success means only that the attempt has begun; handle() picks up
    // the outcome once the socket is scheduled. The waiting path below leaves m_connecting alone,
    // so it brings no connect callback.
    if (timeout < 0) {
        m_connecting = true;
        updateInterest();
        return SocketError::Success;
    }
    if (!waitFor(m_fd, POLLOUT, timeout))
        return SocketError::Timeout;
    // Writable means the attempt is over, not that it worked; SO_ERROR holds the outcome. It is
    // copied into errno, where the caller finds it as after a direct connect() failure.
    int error = 0;
    socklen_t errorLength = sizeof error;
    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &errorLength);
    if (error != 0) {
        errno = error;
        return SocketError::Error;
    }
    return SocketError::Success;
}

SocketError Socket::sendData(const Data& address, const Data& data, double timeout)
{
    m_threadAffinity.check();
    if (!isValid())
        return SocketError::Error;
    sockaddr_storage native {};
    std::size_t length = address.empty() ? 0 : nativeSocketAddress(address, &native, sizeof native);
    if (!address.empty() && !length)
        return SocketError::Error;
    std::size_t offset = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(timeout, 0.0));
    // Partial sends move offset on: if 6 of 10 bytes are taken, the next round sends the 4 from
    // offset 6. The test comes last so that an empty datagram is still sent. MSG_NOSIGNAL turns a
    // broken connection into an error return instead of SIGPIPE.
    do {
        ssize_t sent = length
            ? ::sendto(m_fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&native), static_cast<socklen_t>(length))
            : ::send(m_fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL);
        if (sent >= 0) {
            offset += static_cast<std::size_t>(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return SocketError::Error;
        // One deadline covers all rounds. A timeout of zero or less never waits, so a full send
        // buffer gives Timeout at once; part of the data may already have gone out by then.
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !waitFor(m_fd, POLLOUT, left))
            return SocketError::Timeout;
    } while (offset < data.size());
    return SocketError::Success;
}

std::optional<Data> Socket::copyAddress() const
{
    m_threadAffinity.check();
    sockaddr_storage native {};
    socklen_t length = sizeof native;
    if (!isValid() || getsockname(m_fd, reinterpret_cast<sockaddr*>(&native), &length) != 0)
        return std::nullopt;
    return addressRecordFromNative(&native, length);
}

std::optional<Data> Socket::copyPeerAddress() const
{
    m_threadAffinity.check();
    sockaddr_storage native {};
    socklen_t length = sizeof native;
    if (!isValid() || getpeername(m_fd, reinterpret_cast<sockaddr*>(&native), &length) != 0)
        return std::nullopt;
    return addressRecordFromNative(&native, length);
}

void Socket::scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!loop || m_loop)
        return;
    m_loop = loop;
    m_mode = std::string(mode);
    updateInterest();
}

void Socket::removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (loop != m_loop || mode != m_mode)
        return;
    // Only the watching ends: the descriptor stays open and the enabled types are kept, so the
    // socket can be scheduled again.
    if (m_source)
        m_source->invalidate();
    m_source.reset();
    m_loop.reset();
    m_mode.clear();
}

void Socket::enableCallBacks(unsigned types)
{
    m_threadAffinity.check();
    // The mask keeps out types that were not requested at creation.
    m_enabled |= types & m_callbackTypes;
    updateInterest();
}

void Socket::disableCallBacks(unsigned types)
{
    m_threadAffinity.check();
    m_enabled &= ~types;
    // Clearing one of the two kind bits could leave a number that reads as another kind, so
    // disabling any read-side type clears both.
    if (kindOf(types))
        m_enabled &= ~3u;
    updateInterest();
}

void Socket::invalidate()
{
    m_threadAffinity.check();
    close();
}

void Socket::close()
{
    // The source is invalidated before the descriptor closes, since the kernel may reuse the
    // number for another file. Resetting m_fd to -1 makes a second call, such as the destructor's
    // after invalidate(), harmless.
    if (m_source)
        m_source->invalidate();
    m_source.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_loop.reset();
}

void Socket::updateInterest()
{
    if (!m_loop || !isValid())
        return;
    unsigned events = 0;
    unsigned kind = kindOf(m_enabled);
    // An accept callback asks for read events only once the socket listens, which is why
    // setAddress() calls this again after listen().
    if (kind == kSocketReadCallBack || kind == kSocketDataCallBack || (kind == kSocketAcceptCallBack && m_listening))
        events |= kIORead;
    // A pending connection shows its end by becoming writable, so it needs this event even when no
    // write callback is enabled.
    if (m_connecting || (m_enabled & kSocketWriteCallBack))
        events |= kIOWrite;
    if (!m_source) {
        std::weak_ptr<Socket> weak = weak_from_this();
        m_source = m_loop->addFileDescriptor(m_fd, events, [weak](unsigned ready) {
            if (auto self = weak.lock())
                self->handle(ready);
        }, m_mode);
        return;
    }
    m_source->setEvents(events);
}

void Socket::handle(unsigned ready)
{
    m_threadAffinity.check();
    auto self = shared_from_this(); // the callback may drop the last reference
    if (!isValid())
        return;
    if (m_connecting && (ready & (kIOWrite | kIOError))) {
        m_connecting = false;
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        // Drops the write interest that only the connection attempt needed, before the callback
        // can change or close the socket.
        updateInterest();
        if (m_callbackTypes & kSocketConnectCallBack) {
            Event event;
            event.type = kSocketConnectCallBack;
            event.errorCode = error;
            if (auto peer = copyPeerAddress())
                event.address = *peer;
            m_callback(*this, event);
        }
        return;
    }
    unsigned kind = kindOf(m_enabled);
    if ((ready & (kIORead | kIOError)) && isValid()) {
        if (kind == kSocketReadCallBack) {
            Event event;
            event.type = kSocketReadCallBack;
            m_callback(*this, event);
        } else if (kind == kSocketAcceptCallBack && m_listening) {
            sockaddr_storage native {};
            socklen_t length = sizeof native;
            // Takes one connection per event. The callback becomes the owner of the new
            // descriptor, which on Linux does not inherit non-blocking mode; createWithNative()
            // would set it.
            int client = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&native), &length, SOCK_CLOEXEC);
            if (client >= 0) {
                Event event;
                event.type = kSocketAcceptCallBack;
                event.nativeHandle = client;
                if (auto peer = addressRecordFromNative(&native, length))
                    event.address = *peer;
                m_callback(*this, event);
            }
        } else if (kind == kSocketDataCallBack) {
            // Larger than any UDP payload, so a datagram is not cut short; a stream simply
            // delivers up to this much per event.
            Data buffer(65536 + 1);
            sockaddr_storage native {};
            socklen_t length = sizeof native;
            ssize_t n = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&native), &length);
            // Nothing to read yet is not a failure; without this return, a stream would be taken
            // as ended below.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            Event event;
            event.type = kSocketDataCallBack;
            if (n > 0)
                buffer.resize(static_cast<std::size_t>(n)), event.data = std::move(buffer);
            if (length > 0)
                if (auto peer = addressRecordFromNative(&native, length))
                    event.address = *peer;
            // A stream receive gives no sender address, so the connected peer's is used.
            if (event.address.empty())
                if (auto peer = copyPeerAddress())
                    event.address = *peer;
            int type = 0;
            socklen_t typeLength = sizeof type;
            getsockopt(m_fd, SOL_SOCKET, SO_TYPE, &type, &typeLength);
            // A stream at its end stays readable, so leaving the interest on would bring the same
            // event again and again. On a datagram socket, zero bytes is just an empty datagram
            // and reading goes on.
            if (n <= 0 && type == SOCK_STREAM) {
                // The end of the stream: report it once and stop reading.
                m_enabled &= ~3u;
                updateInterest();
            }
            m_callback(*this, event);
        }
    }
    // The read callback above may have closed the socket or disabled writing, so both are tested
    // again. The type is switched off before its callback runs, which lets that callback enable it
    // for another round.
    if ((ready & kIOWrite) && isValid() && (m_enabled & kSocketWriteCallBack)) {
        // Reported once; enableCallBacks(kSocketWriteCallBack) asks again.
        m_enabled &= ~kSocketWriteCallBack;
        updateInterest();
        Event event;
        event.type = kSocketWriteCallBack;
        m_callback(*this, event);
    }
}

} // namespace platform
