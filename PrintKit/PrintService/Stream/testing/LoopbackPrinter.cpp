/*
 * Plays the printer's end of a raw TCP connection for the stream tests. The constructor opens a
 * listener and starts one thread, which accepts a connection, serves it to its end by the
 * behaviour for its index, and then accepts the next. That thread writes what happens into one
 * record per connection, and the accessors read the records under the same mutex. A stall or hold
 * waits on a condition variable until release(), while a pipe wakes the thread from poll when the
 * object is destroyed.
 */
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>

namespace printservice_testing {

LoopbackPrinter::LoopbackPrinter(std::vector<PeerBehaviour> behaviours)
    : m_behaviours(std::move(behaviours))
{
    // behaviourFor() subtracts 1 from the size, so the list must never be empty.
    if (m_behaviours.empty())
        m_behaviours.emplace_back();
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which makes the kernel choose a free one; getsockname() then reads it
    // back, so tests running side by side do not collide.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 8) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        // After a failure no thread is started, and the negative descriptor makes isListening()
        // answer false.
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackPrinter::~LoopbackPrinter()
{
    // Set before release() and the pipe write, so a thread woken by either of them finds the flag
    // already true.
    m_stopping = true;
    release();
    if (m_wakePipe[1] >= 0) {
        // The byte is never read, so the pipe stays readable and ends whichever poll the thread
        // enters next.
        char byte = 0;
        (void)!::write(m_wakePipe[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    // Closed after the join, since the thread polls these descriptors until it ends.
    for (int fd : { m_listenFd, m_wakePipe[0], m_wakePipe[1] })
        if (fd >= 0)
            ::close(fd);
}

void LoopbackPrinter::release()
{
    std::lock_guard guard(m_mutex);
    // The flag stays set until the next connection is accepted, so a release that comes shortly
    // before the wait begins still counts.
    m_release = true;
    m_released.notify_all();
}

std::size_t LoopbackPrinter::connectionCount() const
{
    std::lock_guard guard(m_mutex);
    return m_connections.size();
}

ConnectionRecord LoopbackPrinter::connection(std::size_t index) const
{
    std::lock_guard guard(m_mutex);
    // Returns a copy made under the lock. An index not yet accepted gives an empty record, so
    // tests can poll before the client has connected.
    return index < m_connections.size() ? m_connections[index] : ConnectionRecord();
}

std::size_t LoopbackPrinter::bytesReceived(std::size_t index) const
{
    std::lock_guard guard(m_mutex);
    return index < m_connections.size() ? m_connections[index].receivedCount : 0;
}

bool LoopbackPrinter::sawEnd(std::size_t index) const
{
    std::lock_guard guard(m_mutex);
    return index < m_connections.size() && m_connections[index].sawEnd;
}

bool LoopbackPrinter::isClosed(std::size_t index) const
{
    std::lock_guard guard(m_mutex);
    return index < m_connections.size() && m_connections[index].closed;
}

bool LoopbackPrinter::anyOverlap() const
{
    std::lock_guard guard(m_mutex);
    for (const ConnectionRecord& record : m_connections)
        if (record.overlapped)
            return true;
    return false;
}

const PeerBehaviour& LoopbackPrinter::behaviourFor(std::size_t index) const
{
    // With two behaviours, connections 0 and 1 get their own and connection 5 gets the second. No
    // lock is needed, as the list does not change once the thread runs.
    return m_behaviours[std::min(index, m_behaviours.size() - 1)];
}

template <class F>
void LoopbackPrinter::update(std::size_t index, F change)
{
    // `change` runs with the mutex held, so it must not call an accessor or release(), which would
    // lock it again.
    std::lock_guard guard(m_mutex);
    change(m_connections[index]);
}

void LoopbackPrinter::serve()
{
    while (!m_stopping) {
        pollfd waits[2] { { m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (m_stopping)
            return;
        if (!(waits[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::size_t index;
        {
            std::lock_guard guard(m_mutex);
            index = m_connections.size();
            m_connections.emplace_back();
            // Cleared for each connection, so a release meant for the previous one does not end
            // this one's stall or hold.
            m_release = false;
        }
        // Runs on this same thread, so later clients wait in the listen backlog until this
        // connection is closed.
        serveConnection(fd, index);
    }
}

bool LoopbackPrinter::sendAll(int fd, const std::string& text, std::size_t index)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a connection broken by the client into an error return; otherwise
        // SIGPIPE could end the test program.
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            update(index, [](ConnectionRecord& r) { r.failed = true; });
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Counted once the whole text has gone out. A text that fails part way adds nothing to
    // `sentBack`.
    update(index, [&](ConnectionRecord& r) { r.sentBack += text.size(); });
    return true;
}

void LoopbackPrinter::serveConnection(int fd, std::size_t index)
{
    const PeerBehaviour& behaviour = behaviourFor(index);
    auto waitForRelease = [&] {
        std::unique_lock guard(m_mutex);
        m_released.wait(guard, [&] { return m_release || m_stopping.load(); });
    };
    if (behaviour.stallAtStart)
        waitForRelease();

    // `readChunk` must be above zero: recv() into an empty buffer returns 0, which the loop below
    // takes for the client's end.
    std::vector<std::uint8_t> buffer(behaviour.readChunk);
    std::size_t total = 0;
    std::size_t sinceTalk = 0;
    bool halfClosed = false;
    bool overlapSeen = false;
    while (!m_stopping) {
        // Watch the listener too: a connection that arrives while this one
        // is open is recorded as an overlap.
        pollfd waits[3] { { fd, POLLIN, 0 }, { overlapSeen ? -1 : m_listenFd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(waits, 3, -1) < 0 && errno != EINTR)
            break;
        if (waits[1].revents & POLLIN) {
            overlapSeen = true;
            update(index, [](ConnectionRecord& r) { r.overlapped = true; });
        }
        // Hang-ups and errors also go on to recv(), which tells an orderly end (0) from a failure
        // (negative).
        if (!(waits[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            update(index, [](ConnectionRecord& r) { r.failed = true; });
            break;
        }
        if (n == 0) {
            update(index, [](ConnectionRecord& r) { r.sawEnd = true; });
            if (!behaviour.replyAtEnd.empty() && !halfClosed)
                sendAll(fd, behaviour.replyAtEnd, index);
            if (behaviour.holdAfterEnd)
                waitForRelease();
            break;
        }
        update(index, [&](ConnectionRecord& r) {
            r.receivedCount += static_cast<std::size_t>(n);
            if (behaviour.keepBytes)
                r.received.insert(r.received.end(), buffer.data(), buffer.data() + n);
        });
        total += static_cast<std::size_t>(n);
        sinceTalk += static_cast<std::size_t>(n);
        if (behaviour.talkBackEvery > 0 && !halfClosed) {
            // One read can cover several intervals: with 8192 set, a read of 16384 sends two
            // replies, while 10000 sends one and carries 1808 over.
            while (sinceTalk >= behaviour.talkBackEvery) {
                sinceTalk -= behaviour.talkBackEvery;
                sendAll(fd, behaviour.talkBack, index);
            }
        }
        if (!halfClosed && total >= behaviour.halfCloseAfter) {
            ::shutdown(fd, SHUT_WR);
            halfClosed = true;
        }
        if (behaviour.pauseMicroseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(behaviour.pauseMicroseconds));
    }
    // Recorded before the descriptor is closed, so a client that sees the connection end here
    // finds `closed` already true.
    update(index, [](ConnectionRecord& r) { r.closed = true; });
    ::close(fd);
}

} // namespace printservice_testing
