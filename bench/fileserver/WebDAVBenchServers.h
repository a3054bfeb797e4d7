#pragma once
// The three WebDAV servers of the benchmark, each in a process of its own on
// a free loopback port over a folder of its own: ours (this program run
// again with --serve), nginx with its dav and dav-ext modules, and Apache's
// mod_dav. All serve one connection per request (no keep-alive); nginx runs
// one worker, Apache its prefork workers. Run as nobody when the benchmark
// runs as root. Used on the benchmark's main thread.

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

namespace webdav_bench {

// What our server reports about itself on its control channel.
struct ServerStats {
    unsigned sessions { 0 };
    // The longest lateness of a 10 ms timer on the server's run loop since
    // the previous report.
    double longestStallMilliseconds { 0 };
};

class BenchServer {
public:
    virtual ~BenchServer() = default;
    // Starts serving `folder`, which the caller has filled.
    [[nodiscard]] virtual bool start(const std::string& folder) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual std::string name() const = 0;
    // The group of processes that serve (peak memory is summed over them).
    [[nodiscard]] virtual pid_t processGroup() const = 0;
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

protected:
    int m_port { 0 };
};

// Our server in a child process, with a control channel on its standard
// input and output.
class OurServer final : public BenchServer {
public:
    explicit OurServer(std::string program)
        : m_program(std::move(program))
    {
    }
    ~OurServer() override { stop(); }
    // `folder` is the container root; the documents are under it (see
    // documentsFolder).
    [[nodiscard]] bool start(const std::string& folder) override;
    void stop() override;
    [[nodiscard]] std::string name() const override { return "ours"; }
    [[nodiscard]] pid_t processGroup() const override { return m_pid; }
    // The shared documents folder of a container root.
    [[nodiscard]] static std::string documentsFolder(const std::string& containerRoot);
    // Asks the server; the stall figure starts over.
    [[nodiscard]] ServerStats stats();

private:
    [[nodiscard]] std::string readLine();

    std::string m_program;
    pid_t m_pid { -1 };
    int m_toChild { -1 };
    int m_fromChild { -1 };
    std::string m_pending;
};

class NginxDAVServer final : public BenchServer {
public:
    [[nodiscard]] bool start(const std::string& folder) override;
    void stop() override { m_process.stop(); }
    [[nodiscard]] std::string name() const override { return "nginx"; }
    [[nodiscard]] pid_t processGroup() const override { return m_process.pid(); }

private:
    testsupport::TemporaryDirectory m_dir { "bench-nginx-dav" };
    testsupport::ChildProcess m_process;
};

class ApacheDAVServer final : public BenchServer {
public:
    [[nodiscard]] bool start(const std::string& folder) override;
    void stop() override { m_server.reset(); }
    [[nodiscard]] std::string name() const override { return "apache"; }
    [[nodiscard]] pid_t processGroup() const override { return m_server ? m_server->processGroup() : -1; }

private:
    std::unique_ptr<testsupport::ApacheDAVServer> m_server;
};

// The serving side of OurServer: shares the documents of the container
// root and answers the control channel until its input closes. Runs on the
// main thread; answers the process's exit status.
[[nodiscard]] int serveForBenchmark(const std::string& containerRoot);

// Peak resident memory, KiB, summed over the processes of a group.
[[nodiscard]] long peakResidentKiB(pid_t processGroup);

// Hands a folder (and all in it) to nobody when running as root, so that a
// reference server run as nobody can write there.
void handToUnprivilegedUser(const std::string& folder);

} // namespace webdav_bench
