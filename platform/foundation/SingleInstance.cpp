/*
 * Passes requests between processes over a Unix-domain stream socket: each request is a line, an
 * empty line ends the hand-over, and a single '+' answers it. sendToPrimary is the client side.
 * listen checks that nobody answers at the path, binds it and starts a thread in run, which serves
 * one client at a time and queues what it read for the main queue. The destructor stops that
 * thread through a pipe that run polls next to the socket.
 */
#include "platform/foundation/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Container.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"

namespace platform {

namespace single_instance_detail {

// A hand-over larger than this is cut off and dropped.
constexpr std::size_t kMaximumMessage = 1 << 20;

// False for an empty path or one that does not fit in sun_path with its terminating zero; a
// cut-off path would name another socket.
bool makeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The caller owns the returned descriptor; -1 stands for every failure, so a missing socket and a
// stale one look the same.
int connectTo(const std::string& path)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone away into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Empty lines are kept: "a\nb\n\n" gives "a", "b" and "", and run removes that last one.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            break; // an unfinished line is dropped
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace single_instance_detail

std::string SingleInstance::defaultSocketPath()
{
    return FileManager::appendingPathComponent(Container::temporaryDirectory(), "instance.socket");
}

bool SingleInstance::sendToPrimary(const std::string& socketPath, const std::vector<std::string>& requests)
{
    std::string message;
    for (const auto& request : requests) {
        // A line break would split one request into two on the other side. The check comes before
        // connecting, so one bad request means none are sent.
        if (request.find('\n') != std::string::npos || request.find('\0') != std::string::npos)
            return false;
        message += request + "\n";
    }
    message += "\n"; // the empty line ends the hand-over
    int fd = single_instance_detail::connectTo(socketPath);
    if (fd < 0)
        return false;
    bool sent = single_instance_detail::writeAll(fd, message);
    // Wait for the primary's acknowledgement, so the requests are taken
    // before this process ends.
    char reply = 0;
    // A primary that drops the hand-over closes the connection without a byte; recv then returns 0
    // and the result is false.
    sent = sent && ::recv(fd, &reply, 1, 0) == 1 && reply == '+';
    ::close(fd);
    return sent;
}

std::unique_ptr<SingleInstance> SingleInstance::listen(const std::string& socketPath, RequestHandler handler)
{
    sockaddr_un address;
    if (!single_instance_detail::makeAddress(socketPath, address))
        return nullptr;
    // Another instance listening keeps the socket; a stale one is replaced.
    if (int other = single_instance_detail::connectTo(socketPath); other >= 0) {
        ::close(other);
        return nullptr;
    }
    ::unlink(socketPath.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // bind fails on a path that exists, which is why the old file is unlinked first, and only
    // after the probe above found no listener.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return nullptr;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance(socketPath, fd, pipeFds[0], std::move(handler)));
    instance->m_wakeWriteFd = pipeFds[1];
    // Started last, when the pipe and all fields that run reads are set. The raw pointer stays
    // good because the destructor joins the thread.
    instance->m_thread = std::thread([raw = instance.get()] { raw->run(); });
    return instance;
}

SingleInstance::SingleInstance(std::string path, int fd, int wakeFd, RequestHandler handler)
    : m_path(std::move(path)), m_fd(fd), m_wakeFd(wakeFd), m_handler(std::make_shared<RequestHandler>(std::move(handler)))
{
}

SingleInstance::~SingleInstance()
{
    // The byte makes the pipe readable, which wakes the poll in run; without it the join below
    // could wait for ever.
    if (m_wakeWriteFd >= 0) {
        char stop = 'x';
        (void)::write(m_wakeWriteFd, &stop, 1);
    }
    // The join comes before the descriptors are closed, as the thread still uses them. It may have
    // to wait for a client that is being read, since run looks at the pipe only between clients.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
    ::close(m_wakeFd);
    if (m_wakeWriteFd >= 0)
        ::close(m_wakeWriteFd);
    ::unlink(m_path.c_str());
}

void SingleInstance::run()
{
    for (;;) {
        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the socket, so a stop wins over a connection that is waiting.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A silent client must not hold the listener for ever.
        timeval limit { 5, 0 };
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string message;
        char buffer[4096];
        bool complete = false;
        while (message.size() <= single_instance_detail::kMaximumMessage) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            message.append(buffer, static_cast<std::size_t>(n));
            // The end mark can arrive split over several reads, so the end of the whole message is
            // tested, not the last piece.
            if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\n\n") == 0) {
                complete = true;
                break;
            }
            // A hand-over with no requests is just the empty line, too short for the test above.
            if (message == "\n") {
                complete = true;
                break;
            }
        }
        if (complete) {
            auto requests = single_instance_detail::splitLines(message);
            if (!requests.empty() && requests.back().empty())
                requests.pop_back();
            // The queued block holds the handler weakly: if the object is destroyed before the
            // main queue gets to the block, lock gives null and nothing is called. The '+' is sent
            // once the block is queued, without waiting for the handler to run.
            std::weak_ptr<RequestHandler> handler = m_handler;
            DispatchQueue::main()->async([handler, requests] {
                if (auto h = handler.lock(); h && *h)
                    (*h)(requests);
            });
            (void)single_instance_detail::writeAll(client, "+");
        }
        ::close(client);
    }
}

} // namespace platform
