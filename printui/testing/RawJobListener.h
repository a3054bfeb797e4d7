#pragma once
// A raw-port printer of the tests' own on a loopback (or test namespace)
// address: accepts one connection at a time, as a printer serves its raw
// port, and keeps what each connection sent so a test can decode the job.
// It can also close a connection once some bytes arrived (a printer that
// drops a job half way) or accept and read nothing until released (a
// printer that stalls).
// Thread-safe: served by a thread of its own; the accessors may be called
// from any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printui_testing {

class RawJobListener {
public:
    enum class Behaviour {
        Keep,            // reads every connection to its end
        CloseMidJob,     // resets the connection once `closeAfterBytes` arrived
        Stall,           // accepts, then reads nothing until release()
    };
    struct Options {
        std::string address { "127.0.0.1" };
        Behaviour behaviour { Behaviour::Keep };
        std::size_t closeAfterBytes { 4096 };
    };

    struct Job {
        std::vector<std::uint8_t> bytes;
        // The client ended its data (a whole job); false for one cut off.
        bool complete { false };
    };

    RawJobListener();
    explicit RawJobListener(Options options);
    ~RawJobListener();
    RawJobListener(const RawJobListener&) = delete;
    RawJobListener& operator=(const RawJobListener&) = delete;

    // Binds to the address on a free port and starts serving.
    [[nodiscard]] bool start();
    int port() const { return m_port; }
    const std::string& address() const { return m_options.address; }

    // Lets a stalled connection be read (and every later one).
    void release();

    // Connections accepted so far.
    std::size_t connectionCount() const;
    // Connections that ended, in order, with their bytes.
    std::vector<Job> jobs() const;
    std::size_t completeJobCount() const;

private:
    void serve();
    void serveConnection(int fd);
    bool waitReadable(int fd) const;

    Options m_options;
    int m_listenFd { -1 };
    int m_port { 0 };
    int m_wakePipe[2] { -1, -1 };
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release { false };
    std::size_t m_connections { 0 };
    std::vector<Job> m_jobs;
    std::thread m_thread;
};

} // namespace printui_testing
