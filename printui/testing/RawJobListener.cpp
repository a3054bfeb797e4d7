/*
 * Plays a network printer on a background thread that serves one connection at a time and keeps
 * what each one sent as a job. The mutex guards the jobs, the connection count and the release
 * flag, which tests read or set from their own thread. Blocking waits also watch a wake pipe,
 * through which the destructor ends the thread.
 */
#include "printui/testing/RawJobListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace printui_testing {

RawJobListener::RawJobListener() : RawJobListener(Options {}) { }

RawJobListener::RawJobListener(Options options) : m_options(std::move(options)) { }

RawJobListener::~RawJobListener()
{
    // The flag goes up before either wake-up, so a thread leaving the stall or the poll sees it.
    // The descriptors are closed only after the join, since the thread still uses them until then.
    m_stopping = true;
    release();
    if (m_wakePipe[1] >= 0) {
        char byte = 0;
        (void)!::write(m_wakePipe[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : { m_listenFd, m_wakePipe[0], m_wakePipe[1] })
        if (fd >= 0)
            ::close(fd);
}

bool RawJobListener::start()
{
    if (m_listenFd >= 0)
        return true;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, m_options.address.c_str(), &address.sin_addr) != 1)
        return false;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd >= 0 && m_options.behaviour == Behaviour::CloseMidJob) {
        // A small window (inherited by accepted connections) keeps the
        // sender writing when the connection is cut, however small the job.
        int window = 2048;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    }
    int reuse = 1;
    socklen_t length = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname reads it back. The wake
    // pipe is made last, so on failure only the socket needs closing.
    if (m_listenFd < 0 || ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 8) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void RawJobListener::release()
{
    // The flag is never lowered, so connections accepted later do not stall either.
    std::lock_guard guard(m_mutex);
    m_release = true;
    m_released.notify_all();
}

std::size_t RawJobListener::connectionCount() const
{
    std::lock_guard guard(m_mutex);
    return m_connections;
}

std::vector<RawJobListener::Job> RawJobListener::jobs() const
{
    std::lock_guard guard(m_mutex);
    return m_jobs;
}

std::size_t RawJobListener::completeJobCount() const
{
    std::lock_guard guard(m_mutex);
    std::size_t count = 0;
    for (const auto& job : m_jobs)
        count += job.complete ? 1 : 0;
    return count;
}

bool RawJobListener::waitReadable(int fd) const
{
    pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
    while (!m_stopping) {
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wake byte is never read, so the pipe stays readable and every later wait ends at
        // once too.
        if (ready < 0 || (fds[1].revents & POLLIN))
            return false;
        // Hang-ups and errors count as readable as well; the following recv or accept then reports
        // them.
        if (fds[0].revents)
            return true;
    }
    return false;
}

void RawJobListener::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd))
            return;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            // Counted before serving, so a stalled connection already shows in the count while its
            // job is not yet listed.
            std::lock_guard guard(m_mutex);
            ++m_connections;
        }
        serveConnection(fd);
    }
}

void RawJobListener::serveConnection(int fd)
{
    if (m_options.behaviour == Behaviour::Stall) {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_release || m_stopping.load(); });
    }
    Job job;
    std::uint8_t buffer[64 * 1024];
    while (!m_stopping && waitReadable(fd)) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero means the sender closed its side in order, and only that makes a job complete;
            // a receive error does not.
            job.complete = got == 0;
            break;
        }
        job.bytes.insert(job.bytes.end(), buffer, buffer + got);
        // Checked after the whole chunk is stored, so a job can exceed the limit: with a limit of
        // 1000, a first chunk of 1460 bytes is kept in full.
        if (m_options.behaviour == Behaviour::CloseMidJob && job.bytes.size() >= m_options.closeAfterBytes) {
            // A reset rather than an orderly close: the sender's next write fails.
            linger hard { 1, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
    }
    ::close(fd);
    // The job is listed after the close, whether whole, cut short or empty, so a sender may see
    // the end of its connection slightly before the job appears.
    std::lock_guard guard(m_mutex);
    m_jobs.push_back(std::move(job));
}

} // namespace printui_testing
