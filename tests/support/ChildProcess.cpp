/*
 * Starts and stops child processes, finds loopback ports, polls for conditions and handles small
 * files for the tests. Commands run to their end and long-lived peers share one fork-and-exec
 * helper, but only the latter get a process group of their own, which lets stop() signal their
 * workers too. A positive m_pid means a child that has not been reaped yet; isRunning() and stop()
 * reset it once waitpid has collected the child.
 */
#include "tests/support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy. If
    // it fails, m_path stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory()
{
    if (m_path.empty())
        return;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The
// socket is closed before returning, so the port is not reserved. Returns -1 on failure.
int freeLoopbackPortOfType(int type)
{
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace

int freeLoopbackPort()
{
    return freeLoopbackPortOfType(SOCK_STREAM);
}

int freeLoopbackUDPPort()
{
    return freeLoopbackPortOfType(SOCK_DGRAM);
}

// Unlike freeLoopbackPort(), this keeps the socket open, so no other process can take the port in
// between.
int listenOnLoopback(int backlog, int& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        port = 0;
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The condition is checked before the deadline, so it runs at least once even with zero seconds,
// and once more after the last sleep. The steady clock keeps changes to the system time from
// stretching or cutting the wait.
bool waitUntil(const std::function<bool()>& ready, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

bool portAnswers(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

bool waitForPort(int port, double seconds)
{
    return waitUntil([port] { return portAnswers(port); }, seconds);
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// The parent gets the child's id, or -1 if fork failed; the child never returns from here. The log
// is opened for appending, so repeated starts with the same file add to it.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, bool ownGroup)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (ownGroup)
        setpgid(0, 0);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0)
        dup2(in, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
}

} // namespace

int runCommand(const std::vector<std::string>& argv, const std::string& log)
{
    pid_t pid = spawn(argv, log, false);
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated. A command
    // killed by a signal yields -1, one that could not be executed 127.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An earlier child is stopped first, or its id would be lost. True only means that the fork
// worked: a missing program shows up later as a child that has ended.
bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& log)
{
    stop();
    m_pid = spawn(argv, log, true);
    return m_pid > 0;
}

bool ChildProcess::waitForPort(int port, double seconds)
{
    // The wait also ends when the child dies, so its own result cannot tell success from an exit;
    // this flag can.
    bool answers = false;
    (void)waitUntil([&] {
        answers = portAnswers(port);
        return answers || !isRunning();
    }, seconds);
    return answers;
}

bool ChildProcess::isRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    pid_t result = waitpid(m_pid, &status, WNOHANG);
    if (result == m_pid) {
        // The id is forgotten once the child is reaped, because the system may give the number to
        // another process that stop() would then signal.
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::stop()
{
    if (m_pid <= 0)
        return;
    // A negative id addresses the whole process group, whose number equals the child's id thanks
    // to setpgid in spawn().
    kill(-m_pid, SIGTERM);
    // A peer that says goodbye on TERM (a withdrawn announcement) may take a
    // while on a busy machine; only one that hangs is killed.
    int status = 0;
    if (!waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 10)) {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

} // namespace testsupport
