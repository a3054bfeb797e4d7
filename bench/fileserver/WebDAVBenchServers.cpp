/*
 * Starts and stops the WebDAV servers being compared and adds up the memory they use. Our server
 * is a forked child that ends up in serveForBenchmark: it prints its port, then answers "stats"
 * lines over a pair of pipes until its input closes. nginx and Apache are run through the test
 * support classes with settings chosen to match. A successful start leaves the port in m_port,
 * from which base() builds the address. Peak memory is read from /proc, so it has to be asked for
 * before stop().
 */
#include "bench/fileserver/WebDAVBenchServers.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "fileserver/server/MPWebDAVServer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace webdav_bench {

namespace servers_detail {

// Must stay equal to the ids given to setpriv in asNobody, so that the files handed over belong to
// the user the server runs as.
constexpr uid_t kNobody = 65534;

bool runningAsRoot() { return ::getuid() == 0; }

// setpriv changes the ids and then replaces itself with the command, so the process id stays that
// of the server. Clearing the groups drops those inherited from root.
std::vector<std::string> asNobody(std::vector<std::string> argv)
{
    if (runningAsRoot())
        argv.insert(argv.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    return argv;
}

} // namespace servers_detail

void handToUnprivilegedUser(const std::string& folder)
{
    if (!servers_detail::runningAsRoot())
        return;
    // The recursive walk does not yield the folder itself, so it is changed separately. Inside it
    // lchown changes a symbolic link, not the file it points to.
    static_cast<void>(::chown(folder.c_str(), servers_detail::kNobody, servers_detail::kNobody));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        static_cast<void>(::lchown(entry.path().c_str(), servers_detail::kNobody, servers_detail::kNobody));
}

long peakResidentKiB(pid_t processGroup)
{
    long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The command name stands in parentheses and may itself hold spaces or a closing one, so
        // the fields are read after the last ')': state, parent, group. A process that has gone
        // meanwhile gives an empty line and is skipped.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0, group = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3 || group != processGroup)
            continue;
        std::ifstream status(entry.path() / "status");
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                total += std::atol(line.c_str() + 6);
    }
    return total;
}

// Our server --------------------------------------------------------------

std::string OurServer::documentsFolder(const std::string& containerRoot)
{
    platform::Container::setRoot(containerRoot);
    std::string documents = platform::Container::documentsDirectory();
    platform::Container::setRoot("");
    return documents;
}

bool OurServer::start(const std::string& folder)
{
    // Close-on-exec keeps the raw pipe ends out of the new program; the dup2 copies on 0 and 1
    // lose that flag and stay open. An extra copy of the write end in the child would keep it from
    // ever seeing its input close.
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return false;
    m_pid = ::fork();
    // The child leads a group of its own, whose id equals its pid. processGroup() and the group
    // kill in stop() depend on that.
    if (m_pid == 0) {
        ::setpgid(0, 0);
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execl(m_program.c_str(), m_program.c_str(), "--serve", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    if (m_pid < 0)
        return false;
    // If exec failed, the child has exited and the parent has closed its own copy of the write
    // end, so readLine meets end of file and returns an empty line at once.
    const std::string line = readLine();
    if (line.rfind("port ", 0) != 0)
        return false;
    m_port = std::atoi(line.c_str() + 5);
    return m_port > 0;
}

// Returns one line without its newline, or an empty string on end of file or after 300 seconds.
// Bytes beyond the newline stay in m_pending for the next call.
std::string OurServer::readLine()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (m_pending.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
        pollfd wanted { m_fromChild, POLLIN, 0 };
        if (::poll(&wanted, 1, 1000) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(m_fromChild, buffer, sizeof buffer);
        if (count <= 0)
            break;
        m_pending.append(buffer, static_cast<std::size_t>(count));
    }
    const auto end = m_pending.find('\n');
    if (end == std::string::npos)
        return {};
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    return line;
}

ServerStats OurServer::stats()
{
    ServerStats stats;
    if (::write(m_toChild, "stats\n", 6) != 6)
        return stats;
    const std::string line = readLine();
    // If the write fails or no reply comes, the figures keep their zero defaults.
    std::sscanf(line.c_str(), "stats %u %lf", &stats.sessions, &stats.longestStallMilliseconds);
    return stats;
}

void OurServer::stop()
{
    if (m_pid <= 0)
        return;
    ::close(m_toChild);
    ::close(m_fromChild);
    // Closing the child's input ends its control loop, and with it the process. It gets 60 seconds
    // for that before the whole group is killed and the child reaped.
    const bool ended = testsupport::waitUntil([&] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, 60);
    if (!ended) {
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Makes a later call return at the top, such as the destructor's after an explicit stop().
    m_pid = -1;
}

int serveForBenchmark(const std::string& containerRoot)
{
    using Clock = std::chrono::steady_clock;
    platform::Container::setRoot(containerRoot);
    auto root = MPRootSharedDocumentsStorageFolder::create();
    if (!root)
        return 1;
    MPWebDAVServer server;
    server.setupForStorageRoot(root);
    if (!server.startWithPort(0))
        return 1;

    // A 10 ms timer on the serving run loop: how late it fires is how long
    // the loop was busy with something else.
    std::atomic<long long> worstMicroseconds { 0 };
    auto previous = Clock::now();
    auto timer = platform::Timer::scheduled(0.01, true, [&](platform::Timer&) {
        const auto now = Clock::now();
        // A gap of 35 ms between two firings counts as 25,000 microseconds late.
        const long long late = std::chrono::duration_cast<std::chrono::microseconds>(now - previous).count() - 10000;
        previous = now;
        long long seen = worstMicroseconds.load();
        // Keeps the maximum although the control thread may reset it in between: a failed exchange
        // reloads `seen`, and the comparison is made again.
        while (late > seen && !worstMicroseconds.compare_exchange_weak(seen, late)) { }
    });

    std::printf("port %u\n", static_cast<unsigned>(server.port()));
    // Standard output is a pipe here and so is fully buffered. Without the flush the parent would
    // go on waiting for the port.
    std::fflush(stdout);
    auto loop = platform::RunLoop::current();
    std::atomic<bool> quit { false };
    // Reading standard input blocks, so it has a thread of its own. The connection count is still
    // taken on the run loop, the thread that serves.
    std::thread control([&] {
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            if (std::strncmp(line, "stats", 5) != 0)
                continue;
            unsigned sessions = 0;
            loop->performAndWait([&] { sessions = server.numberOfActiveConnections(); });
            std::printf("stats %u %.3f\n", sessions, double(worstMicroseconds.exchange(0)) / 1000.0);
            std::fflush(stdout);
        }
        // Set before the wake-up, so that the loop sees it when it wakes instead of sleeping for
        // another half second.
        quit = true;
        loop->wakeUp();
    });
    while (!quit)
        loop->runInMode(platform::kDefaultRunLoopMode, 0.5);
    // The thread uses the loop and locals of this function, so it is joined before anything is
    // torn down.
    control.join();
    timer->invalidate();
    server.stop();
    return 0;
}

// nginx -------------------------------------------------------------------

bool NginxDAVServer::start(const std::string& folder)
{
    const std::string dir = m_dir.path();
    std::filesystem::create_directories(dir + "/tmp");
    m_port = testsupport::freeLoopbackPort();
    // With no daemon and no master, the started process is the only nginx process, so its pid
    // stands for the whole server. A keep-alive timeout of 0 closes each connection after its
    // request, and a body size of 0 lifts the upload limit.
    testsupport::writeFile(dir + "/nginx.conf",
        "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
        "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log warn;\n"
        "events { worker_connections 1024; }\n"
        "http {\n"
        "  access_log off;\n  sendfile on;\n  keepalive_timeout 0;\n"
        "  client_max_body_size 0;\n"
        "  client_body_temp_path " + dir + "/tmp/body;\n"
        "  proxy_temp_path " + dir + "/tmp/proxy;\n"
        "  fastcgi_temp_path " + dir + "/tmp/fastcgi;\n"
        "  uwsgi_temp_path " + dir + "/tmp/uwsgi;\n"
        "  scgi_temp_path " + dir + "/tmp/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  server {\n"
        "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n"
        "    root " + folder + ";\n"
        "    location / {\n"
        "      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
        "      dav_ext_methods PROPFIND OPTIONS;\n"
        "      create_full_put_path on;\n"
        "    }\n"
        "  }\n"
        "}\n");
    // Done after the configuration and tmp folder exist, so they change owner too; nginx writes
    // its pid, logs and temporary files there. The served `folder` is not handed over here.
    handToUnprivilegedUser(dir);
    return m_process.start(servers_detail::asNobody({ "nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log" }),
               dir + "/stdout.log")
        && m_process.waitForPort(m_port, 60);
}

// Apache ------------------------------------------------------------------

bool ApacheDAVServer::start(const std::string& folder)
{
    testsupport::ApacheDAVOptions options;
    options.documentRoot = folder;
    // Matches nginx's one request per connection, as the next option matches its unlimited body
    // size.
    options.keepAlive = false;
    options.unlimitedRequestBody = true;
    options.maxWorkers = 128;
    m_server = std::make_unique<testsupport::ApacheDAVServer>(options);
    if (!m_server->start())
        return false;
    m_port = m_server->port();
    return true;
}

} // namespace webdav_bench
