#pragma once
// Test equipment: a tiny HTTP/1.1 responder on loopback for the answers a
// real WebDAV server does not give (a 200 or a non-XML 207 to a PROPFIND,
// a body that never ends). It speaks the wire format byte for byte: it
// reads each request (header, then a Content-Length body), records it, and
// answers every request the same way, closing the connection afterwards.
// An endless answer is sent chunked until the client goes away.
//
// Serves on a thread of its own; requests() may be read from any thread.

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace webdav_operations_testing {

struct RecordedRequest {
    std::string head; // request line and header fields, as sent
    std::string body;
};

class Responder {
public:
    Responder(int status, std::string body, bool endless = false)
        : m_status(status)
        , m_body(std::move(body))
        , m_endless(endless)
    {
        m_listener = testsupport::listenOnLoopback(8, m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~Responder()
    {
        m_stopping = true;
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    [[nodiscard]] bool ok() const { return m_listener >= 0; }
    [[nodiscard]] std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    [[nodiscard]] std::vector<RecordedRequest> requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    // Bytes of an endless body sent so far.
    [[nodiscard]] std::size_t endlessBytesSent() const { return m_sent; }

private:
    void serve()
    {
        while (!m_stopping) {
            int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            answer(connection);
            ::close(connection);
        }
    }

    static bool sendAll(int fd, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    void answer(int fd)
    {
        std::string received;
        char buffer[8192];
        std::size_t headEnd = std::string::npos;
        while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            received.append(buffer, std::size_t(n));
        }
        RecordedRequest request { received.substr(0, headEnd + 2), received.substr(headEnd + 4) };
        std::size_t length = 0;
        std::string lower = request.head;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            length = std::stoul(lower.substr(at + 17));
        while (request.body.size() < length) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.body.append(buffer, std::size_t(n));
        }
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(request);
        }
        std::string head = "HTTP/1.1 " + std::to_string(m_status) + " Answer\r\nConnection: close\r\n";
        head += "Content-Type: text/xml; charset=\"utf-8\"\r\n";
        if (!m_endless) {
            head += "Content-Length: " + std::to_string(m_body.size()) + "\r\n\r\n";
            sendAll(fd, head + m_body);
            return;
        }
        head += "Transfer-Encoding: chunked\r\n\r\n";
        if (!sendAll(fd, head))
            return;
        std::string chunk(1 << 20, 'x');
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        const std::string frame = size + chunk + "\r\n";
        while (!m_stopping && sendAll(fd, frame))
            m_sent += chunk.size();
    }

    int m_status;
    std::string m_body;
    bool m_endless;
    int m_listener { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stopping { false };
    std::atomic<std::size_t> m_sent { 0 };
    mutable std::mutex m_lock;
    std::vector<RecordedRequest> m_requests;
    std::thread m_thread;
};

} // namespace webdav_operations_testing
