#pragma once
// A raw-channel printer of the test's own: a TCP listener on 127.0.0.1
// served by one thread of its own, one connection at a time, as a printer
// serves its raw port. What it does with a connection is set by a
// behaviour (read slowly, stall, talk back, end its own side early, answer
// at the end, hold the connection open); what happened is recorded,
// including a connection that arrived while the previous one was still open.
// Thread-safe: the accessors may be called from any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printservice_testing {

struct PeerBehaviour {
    std::size_t readChunk { 64 * 1024 };
    // A slow reader pauses this long after every read.
    unsigned pauseMicroseconds { 0 };
    // Reads nothing until release().
    bool stallAtStart { false };
    // Sends `talkBack` after every `talkBackEvery` bytes read (0: never).
    std::size_t talkBackEvery { 0 };
    std::string talkBack;
    // Ends its own sending side once this many bytes were read.
    std::size_t halfCloseAfter { std::numeric_limits<std::size_t>::max() };
    // Sent when the client's end of data arrives.
    std::string replyAtEnd;
    // Keeps the connection open after the client's end until release().
    bool holdAfterEnd { false };
    // When false only the count of bytes is kept (for long runs).
    bool keepBytes { true };
};

struct ConnectionRecord {
    std::vector<std::uint8_t> received;
    std::size_t receivedCount { 0 };
    bool sawEnd { false };
    bool closed { false };
    // A send or receive of the printer failed (reset, broken pipe).
    bool failed { false };
    // Bytes the printer sent back on this connection.
    std::size_t sentBack { 0 };
    // Another connection arrived while this one was open.
    bool overlapped { false };
};

class LoopbackPrinter {
public:
    // `behaviours[i]` serves the i-th connection; the last one serves the rest.
    explicit LoopbackPrinter(std::vector<PeerBehaviour> behaviours = { PeerBehaviour() });
    ~LoopbackPrinter();
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }

    // Ends a stall or a hold.
    void release();

    std::size_t connectionCount() const;
    ConnectionRecord connection(std::size_t index) const;
    std::size_t bytesReceived(std::size_t index) const;
    bool sawEnd(std::size_t index) const;
    bool isClosed(std::size_t index) const;
    bool anyOverlap() const;

private:
    void serve();
    void serveConnection(int fd, std::size_t index);
    const PeerBehaviour& behaviourFor(std::size_t index) const;
    bool sendAll(int fd, const std::string& text, std::size_t index);
    template <class F>
    void update(std::size_t index, F change);

    std::vector<PeerBehaviour> m_behaviours;
    int m_listenFd { -1 };
    int m_port { 0 };
    int m_wakePipe[2] { -1, -1 };
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release { false };
    std::vector<ConnectionRecord> m_connections;
    std::thread m_thread;
};

} // namespace printservice_testing
