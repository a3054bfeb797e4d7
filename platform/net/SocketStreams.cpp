/*
 * Runs one TCP connection behind an input and an output stream. Both streams hold the shared
 * Connection strongly and it refers to them weakly, so it lives as long as either stream. The
 * first open() starts it: a ready descriptor is used as it is, known addresses are tried in turn,
 * and a host name is resolved first. Run loop events then reach Connection::handle, which passes
 * them to the streams; readiness is announced once and watched again after the next read or write.
 * The descriptor is closed when both streams are closed or gone, or when connecting fails.
 */
#include "platform/net/SocketStreams.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "platform/net/Host.h"
#include "platform/net/SocketAddress.h"

namespace platform {

namespace {

class SocketInputStream;
class SocketOutputStream;

// The connection both streams share. Lives on the run loop of the stream
// that opened it.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Idle leads to Resolving for a host name, to Connecting for known addresses, or straight to
    // Open for a ready descriptor. streamPairToAddress can set Failed before start() is called;
    // Closed means both streams are closed or gone.
    enum class State { Idle, Resolving, Connecting, Open, Failed, Closed };

    std::string host;
    std::uint16_t port { 0 };
    // Addresses to try, port included. nextCandidate is already past the one in use, so a retry
    // goes on with the following one.
    std::vector<Data> candidates;
    std::size_t nextCandidate { 0 };
    int fd { -1 };
    State state { State::Idle };
    std::optional<Error> failure;
    // Weak because the streams own the connection; strong references here would form a cycle that
    // is never freed.
    std::weak_ptr<SocketInputStream> input;
    std::weak_ptr<SocketOutputStream> output;
    std::shared_ptr<RunLoop> loop;
    std::string mode;
    std::shared_ptr<FileDescriptorSource> source;
    std::shared_ptr<Host> resolver;
    // What the streams are waiting for. A change reaches the run loop only through
    // updateInterest().
    bool wantRead { false };
    bool wantWrite { false };
    bool inputClosed { false };
    bool outputClosed { false };

    ~Connection() { closeSocket(); }

    void start(const std::shared_ptr<RunLoop>& runLoop, const std::string& runLoopMode);
    void tryNextCandidate();
    void connected();
    void fail(const Error& error);
    void handle(unsigned events);
    void updateInterest();
    // Takes the watch off the loop before closing, because the system may give the same number to
    // another descriptor at once. A repeated call finds nothing left to do.
    void closeSocket()
    {
        if (source)
            source->invalidate();
        source.reset();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void streamClosed();
};

class SocketInputStream final : public InputStream {
public:
    explicit SocketInputStream(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) { }
    ~SocketInputStream() override { closeStream(); }

    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        // Set before start(), which may connect at once and call opened(); that ignores a stream
        // whose status is not Opening.
        setStatus(StreamStatus::Opening);
        m_connection->start(scheduledLoop() ? scheduledLoop() : RunLoop::current(), scheduledMode());
        // Catches up when the other stream has already opened or failed the connection. If start()
        // has just reported the result itself, the status has moved on and this second call
        // returns early.
        if (m_connection->state == Connection::State::Open)
            opened();
        else if (m_connection->state == Connection::State::Failed)
            failed(*m_connection->failure);
    }
    void close() override
    {
        m_threadAffinity.check();
        closeStream();
        setStatus(StreamStatus::Closed);
    }

    long read(std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() == StreamStatus::AtEnd)
            return 0;
        if (streamStatus() != StreamStatus::Open || m_connection->fd < 0)
            return -1;
        for (;;) {
            ssize_t n = ::recv(m_connection->fd, buffer, length, 0);
            if (n > 0) {
                // Turns on the watch that readable() switched off, so bytes left in the socket
                // bring another event.
                m_connection->wantRead = true;
                m_connection->updateInterest();
                return n;
            }
            if (n == 0) {
                ended();
                return 0;
            }
            if (errno == EINTR)
                continue;
            // The descriptor is non-blocking, so with nothing to read the call waits here, without
            // a time limit, and holds up the thread meanwhile.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p { m_connection->fd, POLLIN, 0 };
                poll(&p, 1, -1);
                continue;
            }
            Stream::fail(posixError(errno, "read"));
            return -1;
        }
    }

    bool hasBytesAvailable() const override
    {
        if (streamStatus() != StreamStatus::Open || m_connection->fd < 0)
            return false;
        // A zero time-out only looks. poll also counts a hang-up or an error, so true can mean
        // that read() will return 0 or -1.
        pollfd p { m_connection->fd, POLLIN, 0 };
        return poll(&p, 1, 0) > 0;
    }

    void opened()
    {
        // A stream not yet opened ignores the news; its own open() later finds the connection Open
        // and calls this.
        if (streamStatus() != StreamStatus::Opening)
            return;
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        m_connection->wantRead = true;
        m_connection->updateInterest();
    }
    void failed(const Error& error)
    {
        // Unlike opened(), this also applies to a stream that has not been opened yet.
        if (streamStatus() == StreamStatus::Closed || streamStatus() == StreamStatus::Error)
            return;
        Stream::fail(error);
    }
    void readable()
    {
        if (streamStatus() != StreamStatus::Open)
            return;
        // Switched off before the event is posted; otherwise unread bytes would wake the loop
        // again on every pass.
        m_connection->wantRead = false;
        m_connection->updateInterest();
        postEvent(kStreamEventHasBytesAvailable);
    }
    // Reached from read() when recv returns 0. The end is announced once, as the status is no
    // longer Open afterwards.
    void ended()
    {
        if (streamStatus() != StreamStatus::Open)
            return;
        setStatus(StreamStatus::AtEnd);
        m_connection->wantRead = false;
        m_connection->updateInterest();
        postEvent(kStreamEventEndEncountered);
    }

private:
    // Does its work once, for close() or the destructor, whichever comes first.
    void closeStream()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_connection->inputClosed = true;
        m_connection->wantRead = false;
        m_connection->streamClosed();
    }
    std::shared_ptr<Connection> m_connection;
    bool m_closed { false };
};

class SocketOutputStream final : public OutputStream {
public:
    explicit SocketOutputStream(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) { }
    ~SocketOutputStream() override { closeStream(); }

    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        setStatus(StreamStatus::Opening);
        m_connection->start(scheduledLoop() ? scheduledLoop() : RunLoop::current(), scheduledMode());
        // The usual path for the second stream of an accepted socket: opening the first made the
        // connection, and this one learns of it here.
        if (m_connection->state == Connection::State::Open)
            opened();
        else if (m_connection->state == Connection::State::Failed)
            failed(*m_connection->failure);
    }
    void close() override
    {
        m_threadAffinity.check();
        closeStream();
        setStatus(StreamStatus::Closed);
    }

    // May take fewer bytes than given; the caller goes on from the returned count. With a full
    // send buffer it waits for room, without a time limit.
    long write(const std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::Open || m_connection->fd < 0)
            return -1;
        for (;;) {
            // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported below, where
            // SIGPIPE would by default end the process.
            ssize_t n = ::send(m_connection->fd, buffer, length, MSG_NOSIGNAL);
            if (n >= 0) {
                m_connection->wantWrite = true;
                m_connection->updateInterest();
                return n;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p { m_connection->fd, POLLOUT, 0 };
                poll(&p, 1, -1);
                continue;
            }
            Stream::fail(posixError(errno, "write"));
            return -1;
        }
    }

    bool hasSpaceAvailable() const override
    {
        if (streamStatus() != StreamStatus::Open || m_connection->fd < 0)
            return false;
        pollfd p { m_connection->fd, POLLOUT, 0 };
        return poll(&p, 1, 0) > 0;
    }

    void opened()
    {
        if (streamStatus() != StreamStatus::Opening)
            return;
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        m_connection->wantWrite = true;
        m_connection->updateInterest();
    }
    void failed(const Error& error)
    {
        if (streamStatus() == StreamStatus::Closed || streamStatus() == StreamStatus::Error)
            return;
        Stream::fail(error);
    }
    void writable()
    {
        if (streamStatus() != StreamStatus::Open)
            return;
        // The readiness may have been seen before a write made in the same
        // pass of the loop filled the buffer: announcing it then would send
        // a reader that finds no space into waiting for an event that never
        // comes. Keep watching until the space is really there.
        if (!hasSpaceAvailable())
            return;
        m_connection->wantWrite = false;
        m_connection->updateInterest();
        postEvent(kStreamEventHasSpaceAvailable);
    }

private:
    void closeStream()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_connection->outputClosed = true;
        m_connection->wantWrite = false;
        // Lets the peer see the end of the data while the input stream can go on reading. Before
        // the connection is open there is no sending side to shut.
        if (m_connection->fd >= 0 && m_connection->state == Connection::State::Open)
            ::shutdown(m_connection->fd, SHUT_WR);
        m_connection->streamClosed();
    }
    std::shared_ptr<Connection> m_connection;
    bool m_closed { false };
};

// Both streams' open() call this, but only the first call acts: its run loop and mode then serve
// the connection for both.
void Connection::start(const std::shared_ptr<RunLoop>& runLoop, const std::string& runLoopMode)
{
    if (state != State::Idle)
        return;
    loop = runLoop;
    mode = runLoopMode;
    // A descriptor handed in by streamPairWithSocket counts as connected, so opening completes
    // within this call.
    if (fd >= 0) {
        connected();
        return;
    }
    if (!candidates.empty()) {
        state = State::Connecting;
        tryNextCandidate();
        return;
    }
    state = State::Resolving;
    resolver = Host::withName(host);
    std::weak_ptr<Connection> weak = weak_from_this();
    // The lookup answers on the thread that opened the stream.
    resolver->startInfoResolution([weak](Host&, const std::vector<Data>& addresses, const std::optional<Error>& error) {
        auto self = weak.lock();
        // Closing both streams during the lookup sets Closed; a late answer must not start
        // connecting then.
        if (!self || self->state != State::Resolving)
            return;
        if (error || addresses.empty()) {
            self->fail(error ? *error : Error(kHostErrorDomain, kHostErrorHostNotFound));
            return;
        }
        for (const Data& address : addresses) {
            // The resolved record gets the port asked for, high byte first: 631 (0x0277) becomes 2
            // and 119.
            Data withPort = address;
            withPort[2] = static_cast<std::uint8_t>(self->port >> 8);
            withPort[3] = static_cast<std::uint8_t>(self->port & 0xff);
            self->candidates.push_back(withPort);
        }
        self->state = State::Connecting;
        self->tryNextCandidate();
    });
}

// Works through the candidates until one connects or is under way; handle() calls it again when a
// pending attempt fails. With two addresses and the first refused, nextCandidate is 1 on that
// second call, so the second address is tried.
void Connection::tryNextCandidate()
{
    closeSocket();
    while (nextCandidate < candidates.size()) {
        const Data& address = candidates[nextCandidate++];
        sockaddr_storage native {};
        std::size_t length = nativeSocketAddress(address, &native, sizeof native);
        if (!length)
            continue;
        fd = ::socket(native.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            failure = posixError(errno, "socket");
            continue;
        }
        int result = ::connect(fd, reinterpret_cast<sockaddr*>(&native), static_cast<socklen_t>(length));
        if (result == 0) {
            connected();
            return;
        }
        // The attempt goes on in the background. The descriptor turns writable when it has ended,
        // well or badly, and handle() finds out which.
        if (errno == EINPROGRESS) {
            std::weak_ptr<Connection> weak = weak_from_this();
            source = loop->addFileDescriptor(fd, kIOWrite, [weak](unsigned events) {
                if (auto self = weak.lock())
                    self->handle(events);
            }, mode);
            return;
        }
        failure = posixError(errno, "connect");
        closeSocket();
    }
    // The last failure is the one reported; if no candidate left one, ECONNREFUSED is given.
    fail(failure ? *failure : posixError(ECONNREFUSED, "connect"));
}

void Connection::connected()
{
    // Must come before opened(), whose updateInterest() call does nothing unless the state is Open
    // and a source exists.
    state = State::Open;
    if (source)
        source->invalidate();
    std::weak_ptr<Connection> weak = weak_from_this();
    // Replaces the watch used for connecting by one without events; the streams add theirs as they
    // open.
    source = loop->addFileDescriptor(fd, 0, [weak](unsigned events) {
        if (auto self = weak.lock())
            self->handle(events);
    }, mode);
    if (auto in = input.lock())
        in->opened();
    if (auto out = output.lock())
        out->opened();
}

void Connection::fail(const Error& error)
{
    state = State::Failed;
    // Kept for a stream whose open() comes later and reads it from here.
    failure = error;
    closeSocket();
    if (auto in = input.lock())
        in->failed(error);
    if (auto out = output.lock())
        out->failed(error);
}

void Connection::handle(unsigned events)
{
    if (state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR yields the outcome of the connect, 0 for success, and clears it.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            connected();
            return;
        }
        failure = posixError(error, "connect");
        tryNextCandidate();
        return;
    }
    if (state != State::Open)
        return;
    // An error or hang-up counts as readable, so a waiting input stream reads and finds the end or
    // the error.
    if ((events & (kIORead | kIOError)) && wantRead)
        if (auto in = input.lock())
            in->readable();
    if ((events & kIOWrite) && wantWrite)
        if (auto out = output.lock())
            out->writable();
    if (!(events & kIOError))
        return;
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        Error e = posixError(error, "socket");
        if (auto out = output.lock())
            out->failed(e);
        if (auto in = input.lock())
            in->failed(e);
        // Both streams have been told, so nothing is left to watch for; the descriptor itself
        // stays until they are closed.
        if (source)
            source->invalidate();
        return;
    }
    // A hang-up: the input stream learns of it by reading; once nobody
    // reads or writes any more, stop watching (it would fire forever).
    auto in = input.lock();
    bool inputDone = !in || inputClosed || in->streamStatus() != StreamStatus::Open;
    if (inputDone && !wantWrite && source)
        source->invalidate();
}

void Connection::updateInterest()
{
    // While connecting, the source watches for writability on the connection's own behalf, and the
    // streams' wishes must not overwrite that.
    if (!source || state != State::Open)
        return;
    unsigned events = (wantRead ? kIORead : 0u) | (wantWrite ? kIOWrite : 0u);
    source->setEvents(events);
}

void Connection::streamClosed()
{
    updateInterest();
    // A stream counts as gone when closed or destroyed; one that was never opened still keeps the
    // connection.
    bool inputGone = inputClosed || input.expired();
    bool outputGone = outputClosed || output.expired();
    if (inputGone && outputGone) {
        state = State::Closed;
        closeSocket();
    }
}

SocketStreamPair makePair(const std::shared_ptr<Connection>& connection)
{
    auto input = std::make_shared<SocketInputStream>(connection);
    auto output = std::make_shared<SocketOutputStream>(connection);
    connection->input = input;
    connection->output = output;
    return { input, output };
}

} // namespace

SocketStreamPair streamPairToHost(const std::string& host, std::uint16_t port)
{
    auto connection = std::make_shared<Connection>();
    connection->host = host;
    connection->port = port;
    // A numeric host gives a candidate at once, so start() connects without a lookup.
    if (auto numeric = addressRecord(host, port))
        connection->candidates.push_back(*numeric);
    return makePair(connection);
}

SocketStreamPair streamPairToAddress(const Data& address)
{
    auto connection = std::make_shared<Connection>();
    if (!isAddressRecord(address)) {
        // The pair is made all the same; the stored failure is reported when a stream is opened.
        connection->state = Connection::State::Failed;
        connection->failure = posixError(EINVAL, "no socket address");
    } else {
        connection->candidates.push_back(address);
        connection->host = addressRecordText(address);
        connection->port = addressRecordPort(address);
    }
    return makePair(connection);
}

SocketStreamPair streamPairWithSocket(int fd)
{
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    if (fd >= 0) {
        // read() and write() count on EAGAIN to learn that they must wait. The flags already set
        // are kept.
        int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    return makePair(connection);
}

} // namespace platform
