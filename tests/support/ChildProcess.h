#pragma once
// Helpers for tests that start real peers: a temporary folder removed with
// everything in it, a free loopback port, and a child process in its own
// process group that is always stopped (TERM, then KILL) when the object
// goes away, even when the test fails.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix = "steward");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();
// A UDP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackUDPPort();
// A TCP socket listening on 127.0.0.1 at a free port (stored in `port`);
// -1 when that fails. The caller closes it.
int listenOnLoopback(int backlog, int& port);
// Polls `ready` off any run loop (for peers in other processes or
// threads) until it holds or `seconds` pass; answers whether it held.
// Give a generous limit: it only matters when the peer never gets ready.
[[nodiscard]] bool waitUntil(const std::function<bool()>& ready, double seconds);
// Waits until something accepts TCP connections on 127.0.0.1:port.
[[nodiscard]] bool waitForPort(int port, double seconds);

void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);
// Runs a command to its end (no shell), output to `log`; answers the exit status.
int runCommand(const std::vector<std::string>& argv, const std::string& log = "/dev/null");

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH) with stdout and stderr to `log`.
    bool start(const std::vector<std::string>& argv, const std::string& log = "/dev/null");
    bool isRunning();
    // Waits until something accepts TCP connections on 127.0.0.1:port;
    // false at once when this process has ended.
    [[nodiscard]] bool waitForPort(int port, double seconds);
    void stop();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid { -1 };
};

} // namespace testsupport
