/*
 * Runs a small HTTP/1.1 server, plain or TLS, that plays a printer from a table of documents held
 * in memory. One thread accepts connections and each connection gets its own thread, which reads a
 * request, logs it, applies any fault for its path, picks an answer and writes it. The answer
 * comes from the request handler, the scripted answers, a fault's status or the simulated device,
 * in that order; the device tries its job, firmware and registration scripts before the plain
 * documents. Test threads and connection threads share the tables and the log under m_mutex, and
 * m_logged wakes the waiting calls when the log changes. Documents are loaded by start() and again
 * by reset(), so changes made to them last until the next reset().
 */
#include "tests/support/printer-simulator/PrinterSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {

namespace {

std::string lower(std::string text)
{
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

const char* reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // The reason phrase is only informative in HTTP, so a scripted status that is not listed, such
    // as 418, still goes out as a valid status line.
    default: return "Status";
    }
}

std::string contentType(const std::string& path)
{
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0)
        return "text/xml";
    return "application/octet-stream";
}

// A self-signed certificate for the address and localhost, made once.
SSL_CTX* makeTLSContext(const std::string& address, std::string& pem)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return nullptr;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows the
    // extension added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago, which leaves room for small clock differences, until 86400 seconds
    // (one day) from now. A simulator kept running longer than that presents an expired
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Printer Simulator"), -1, -1, 0);
    // The issuer is the subject itself, so a client accepts the certificate only if it is told to
    // trust this one; the PEM text written below is what certificatePEM() hands out for that.
    X509_set_issuer_name(certificate, name);
    std::string alternatives = "IP:" + address + ",DNS:localhost";
    if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, alternatives.c_str())) {
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes after all the fields and the extension are set, because the signature covers
    // them; a later change would make it invalid.
    X509_sign(certificate, key, EVP_sha256());
    if (BIO* out = BIO_new(BIO_s_mem())) {
        PEM_write_bio_X509(out, certificate);
        char* bytes = nullptr;
        long length = BIO_get_mem_data(out, &bytes);
        pem.assign(bytes, static_cast<std::size_t>(length));
        BIO_free(out);
    }
    bool ok = SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context holds its own references to the certificate and the key, so these are released
    // whether or not it accepted them.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ok) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// Where the body may grow without changing the document: after the XML
// declaration, or at the start.
std::size_t bodyStart(const std::string& body)
{
    if (body.rfind("<?xml", 0) != 0)
        return 0;
    // For a body that starts with the 21 characters <?xml version="1.0"?> this gives 21. Spaces
    // put before the declaration would make the document ill-formed, while spaces after it are
    // allowed. An unclosed declaration falls back to 0.
    std::size_t end = body.find("?>");
    return end == std::string::npos ? 0 : end + 2;
}

} // namespace

// One accepted connection, plain or TLS.
struct PrinterSimulator::Connection {
    int fd { -1 };
    SSL* tls { nullptr };
    // readLine() and take() both consume from here. One read may bring the header lines together
    // with part of the body or the next request, so nothing may read the socket past this buffer.
    std::string pending; // bytes read but not yet used
    std::string localAddress; // the simulator's address it came to

    ~Connection()
    {
        // SSL_set_fd does not hand over the descriptor, so it is closed separately, after the TLS
        // object that uses it is gone.
        if (tls)
            SSL_free(tls);
        if (fd >= 0)
            ::close(fd);
    }
    // Ends the traffic but keeps the descriptor open. A thread blocked in a read on it returns,
    // and the number cannot be reused by another socket while that thread still holds the
    // connection.
    void shutdown() const { ::shutdown(fd, SHUT_RDWR); }

    long readSome(char* buffer, std::size_t size)
    {
        if (tls) {
            int n = SSL_read(tls, buffer, int(size));
            // End of stream and errors both become -1; the callers treat either as the end of the
            // connection.
            return n > 0 ? n : -1;
        }
        ssize_t n;
        do
            n = ::recv(fd, buffer, size, 0);
        while (n < 0 && errno == EINTR);
        return n > 0 ? long(n) : -1;
    }
    bool writeAll(std::string_view bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            long n;
            if (tls) {
                n = SSL_write(tls, bytes.data() + sent, int(bytes.size() - sent));
            } else {
                // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // write to a closed connection into an error return instead of a SIGPIPE that
                // would end the process.
                n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
            }
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }
    // Reads until `pending` holds `size` bytes; false at end of stream.
    bool fill(std::size_t size)
    {
        char buffer[16384];
        while (pending.size() < size) {
            long n = readSome(buffer, sizeof buffer);
            if (n <= 0)
                return false;
            pending.append(buffer, std::size_t(n));
        }
        return true;
    }
    // One line ending in CRLF, without it; nothing at end of stream.
    std::optional<std::string> readLine()
    {
        char buffer[16384];
        for (;;) {
            std::size_t end = pending.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            // A client that sends over 1 MiB without a line end is treated like one that closed,
            // which bounds the buffer.
            if (pending.size() > (1u << 20))
                return std::nullopt;
            long n = readSome(buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            pending.append(buffer, std::size_t(n));
        }
    }
    // Waits up to `seconds` for the client to hang up; true when it did.
    bool waitForHangUp(double seconds, const std::atomic<bool>& running) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running && std::chrono::steady_clock::now() < until) {
            // Only the hang-up is asked for, not readable data, so a request sent ahead by the
            // client does not end the wait.
            pollfd watched { fd, POLLRDHUP, 0 };
            // Waits in slices of 20 ms so that a cleared running flag is seen soon. A false result
            // therefore means either that the time is up or that the simulator is stopping.
            int ready = ::poll(&watched, 1, 20);
            if (ready > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return true;
        }
        return false;
    }
    std::optional<std::string> take(std::size_t size)
    {
        if (!fill(size))
            return std::nullopt;
        std::string bytes = pending.substr(0, size);
        pending.erase(0, size);
        return bytes;
    }
};

PrinterSimulator::PrinterSimulator() : PrinterSimulator(Options {}) { }

PrinterSimulator::PrinterSimulator(Options options) : m_options(std::move(options)) { }

PrinterSimulator::~PrinterSimulator()
{
    stop();
}

std::string PrinterSimulator::defaultDocumentsFolder()
{
    // The environment variable wins over the source path compiled in, so a build can be run
    // against another source tree.
    if (const char* source = std::getenv("STEWARD_SOURCE_DIR"))
        return std::string(source) + "/resources/VirtualPrinter";
    return std::string(STEWARD_SOURCE_TREE) + "/resources/VirtualPrinter";
}

std::string PrinterSimulator::shopForSuppliesFolder()
{
    if (const char* source = std::getenv("STEWARD_SOURCE_DIR"))
        return std::string(source) + "/tests/support/printer-simulator/shop-for-supplies";
    return std::string(STEWARD_SOURCE_TREE) + "/tests/support/printer-simulator/shop-for-supplies";
}

bool PrinterSimulator::serveShopForSupplies(bool embeddedSets)
{
    std::lock_guard lock(m_mutex);
    // Adds to the documents already loaded and needs the printer's own discovery tree among them,
    // so it has to follow start() or reset(). A later reset() drops these documents again.
    if (!loadFolder(shopForSuppliesFolder(), "/ShopForSupplies/"))
        return false;
    auto tree = m_documents.find("/ShopForSupplies/DiscoveryTree.xml");
    auto withSets = m_documents.find("/ShopForSupplies/ShopForSuppliesWithSets.xml");
    auto printerTree = m_documents.find("/DevMgmt/DiscoveryTree.xml");
    if (tree == m_documents.end() || withSets == m_documents.end() || printerTree == m_documents.end())
        return false;
    // The ticket's entries go first, the printer's own after them: the
    // ticket's reader stops within its entries, while the data-model client
    // (a later entry of a type wins there) still finds the printer's
    // documents.
    const std::string open = "<tova:SupportedTree>", close = "</tova:SupportedTree>";
    // From the first opening tag to the last closing tag, so the whole run of entries is taken as
    // one block, together with whatever stands between them.
    const auto first = tree->second.find(open), last = tree->second.rfind(close);
    const auto at = printerTree->second.find(open);
    if (first == std::string::npos || last == std::string::npos || at == std::string::npos)
        return false;
    printerTree->second.insert(at, tree->second.substr(first, last + close.size() - first) + "\n  ");
    // Both variants come from the folder; the one with sets simply replaces the text served at the
    // usual path, so the client asks for the same URL either way.
    if (embeddedSets)
        m_documents["/ShopForSupplies/ShopForSupplies.xml"] = withSets->second;
    return true;
}

std::string PrinterSimulator::baseURL() const
{
    return std::string(m_options.https ? "https://" : "http://") + m_options.address + ":" + std::to_string(m_port);
}

std::string PrinterSimulator::documentsFolder() const
{
    return m_options.documentsFolder.empty() ? defaultDocumentsFolder() : m_options.documentsFolder;
}

void PrinterSimulator::reset()
{
    std::lock_guard lock(m_mutex);
    // Only the packaged documents come back. The request handler, the open connections and the
    // request serials are kept; since serials go on counting, a request still being served cannot
    // mark a newer log entry as its own.
    m_documents.clear();
    loadFolder(documentsFolder(), "/");
    m_faults.clear();
    m_downAddresses.clear();
    m_scripts.clear();
    m_log.clear();
    m_nextCreated.clear();
    m_jobScripts.clear();
    m_jobs.clear();
    m_firmwareScript.reset();
    m_firmwareCheckingReadsLeft.reset();
    m_firmwareChecks = 0;
    m_registrationScript.reset();
    m_registeringReadsLeft.reset();
    // Requests in progress at this moment still count, so the new maximum starts from them and not
    // from zero.
    m_maxConcurrent = m_concurrent.load();
}

bool PrinterSimulator::loadFolder(const std::string& folder, const std::string& prefix)
{
    // The callers hold the lock. Files replace documents of the same path and leave the others
    // alone, so a second folder can be laid over the first.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
        if (relative.ends_with(".plist"))
            continue; // the demo printer's own tables
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        // The path below the folder becomes the URL path: with the prefix "/", the file
        // DevMgmt/DiscoveryTree.xml is served as /DevMgmt/DiscoveryTree.xml.
        m_documents[prefix + relative] = contents.str();
    }
    if (error) {
        std::fprintf(stderr, "printer simulator: cannot read %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

int PrinterSimulator::listenOn(const std::string& text, unsigned port)
{
    // A colon occurs in every IPv6 address and in no dotted IPv4 one, which is enough to choose
    // the family.
    bool v6 = text.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a fixed port be bound again right after a stop, while connections of the earlier run
    // are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage {};
    socklen_t length;
    if (v6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(std::uint16_t(port));
        inet_pton(AF_INET6, text.c_str(), &address->sin6_addr);
        length = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, text.c_str(), &address->sin_addr);
        length = sizeof *address;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        std::fprintf(stderr, "printer simulator: cannot listen on %s:%u: %s\n", text.c_str(), port, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PrinterSimulator::start()
{
    if (m_running)
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (!loadFolder(documentsFolder(), "/"))
            return false;
    }
    if (m_options.https) {
        m_tls = makeTLSContext(m_options.address, m_certificatePEM);
        if (!m_tls) {
            std::fprintf(stderr, "printer simulator: no TLS context\n");
            return false;
        }
    }
    m_listenFD = listenOn(m_options.address, m_options.port);
    if (m_listenFD < 0)
        return false;
    sockaddr_storage storage {};
    // Port 0 in the options lets the system choose a free port; the real number is read back here,
    // for baseURL() and for the additional addresses.
    socklen_t length = sizeof storage;
    ::getsockname(m_listenFD, reinterpret_cast<sockaddr*>(&storage), &length);
    m_port = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // The further addresses use the port just found, so they differ from the main one in the
    // address alone. The descriptors are kept in the order of the options, which acceptLoop()
    // relies on.
    for (const auto& more : m_options.moreAddresses) {
        int fd = listenOn(more, m_port);
        if (fd < 0) {
            ::close(m_listenFD);
            m_listenFD = -1;
            for (int opened : m_moreListenFDs)
                ::close(opened);
            m_moreListenFDs.clear();
            return false;
        }
        m_moreListenFDs.push_back(fd);
    }
    // The accept thread waits in poll without a time limit; a byte in this pipe is how stop() gets
    // it out.
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return false;
    // Set before the thread starts, because a connection is served only while the flag is true.
    m_running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void PrinterSimulator::stop()
{
    // The exchange lets one caller through; a second stop(), or the destructor after an explicit
    // one, returns at once.
    if (!m_running.exchange(false))
        return;
    char byte = 0;
    [[maybe_unused]] ssize_t written = ::write(m_wakePipe[1], &byte, 1);
    // Joined first, so no connection or thread can be added to the lists while they are emptied
    // below.
    m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Wakes threads blocked in a read, which would otherwise keep the joins below waiting
        // until the client closes.
        for (const auto& connection : m_connections)
            connection->shutdown();
        threads.swap(m_connectionThreads);
    }
    // Joined without the lock, because the threads being waited for may need it themselves to log
    // an outcome or look up an answer.
    for (auto& thread : threads)
        thread.join();
    // Drops the last references once the threads are gone, which closes the sockets.
    m_connections.clear();
    ::close(m_listenFD);
    for (int fd : m_moreListenFDs)
        ::close(fd);
    m_moreListenFDs.clear();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_listenFD = m_wakePipe[0] = m_wakePipe[1] = -1;
    if (m_tls)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
    m_tls = nullptr;
}

void PrinterSimulator::acceptLoop()
{
    // Entry 0 is the wake pipe, entry 1 the main address, and the additional addresses follow from
    // entry 2.
    std::vector<pollfd> fds { { m_wakePipe[0], POLLIN, 0 }, { m_listenFD, POLLIN, 0 } };
    for (int fd : m_moreListenFDs)
        fds.push_back({ fd, POLLIN, 0 });
    for (;;) {
        // A poll interrupted by a signal goes on to the checks below; with the fields cleared, no
        // result of the round before is acted on again.
        for (auto& entry : fds)
            entry.revents = 0;
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Head and body are written separately; without this option the small second write
            // could be held back until the client acknowledges the first.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto connection = std::make_shared<Connection>();
            connection->fd = fd;
            // Entry 2 is moreAddresses[0], entry 3 is moreAddresses[1]. The address is stored with
            // the connection so that one address can be taken down while the others answer.
            connection->localAddress = fds[i].fd == m_listenFD ? m_options.address : m_options.moreAddresses[i - 2];
            // The connection and its thread are added under one lock, so the two lists stay in
            // step for stop().
            std::lock_guard lock(m_mutex);
            m_connections.push_back(connection);
            m_connectionThreads.emplace_back([this, connection] { serve(connection); });
        }
    }
}

void PrinterSimulator::serve(std::shared_ptr<Connection> connection)
{
    if (m_tls) {
        // TLS writes go through write(2), which raises SIGPIPE when the
        // client has hung up: blocked on this thread, the write just fails.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        connection->tls = SSL_new(static_cast<SSL_CTX*>(m_tls));
        SSL_set_fd(connection->tls, connection->fd);
        // The handshake runs on the connection's own thread, so a slow client does not hold up
        // others. After a failure the socket has to be shut down explicitly, because m_connections
        // keeps it open until stop().
        if (SSL_accept(connection->tls) != 1) {
            connection->shutdown();
            return;
        }
    }
    while (m_running) {
        std::optional<std::string> line = connection->readLine();
        if (!line)
            break;
        // Empty lines ahead of a request line are skipped.
        if (line->empty())
            continue;
        Request request;
        request.localAddress = connection->localAddress;
        std::istringstream requestLine(*line);
        std::string version;
        requestLine >> request.method >> request.path >> version;
        // The query is split off here, so faults, scripts and documents are found by the path
        // alone: /a?x=1 and /a share the same entries.
        std::size_t query = request.path.find('?');
        if (query != std::string::npos) {
            request.query = request.path.substr(query + 1);
            request.path.erase(query);
        }
        bool headersOK = true;
        for (;;) {
            std::optional<std::string> header = connection->readLine();
            if (!header) {
                headersOK = false;
                break;
            }
            if (header->empty())
                break;
            std::size_t colon = header->find(':');
            // Names are stored in lower case because header names ignore case, and the look-ups
            // below use that form. If a name is repeated, the last value stays.
            if (colon != std::string::npos)
                request.headers[lower(header->substr(0, colon))] = trim(header->substr(colon + 1));
        }
        if (!headersOK)
            break;
        // A client that sends this header may hold its body back until it is told to go on, so the
        // interim answer has to precede the body read.
        if (lower(request.headers["expect"]) == "100-continue")
            connection->writeAll("HTTP/1.1 100 Continue\r\n\r\n");
        if (lower(request.headers["transfer-encoding"]) == "chunked") {
            for (;;) {
                std::optional<std::string> sizeLine = connection->readLine();
                if (!sizeLine)
                    return;
                std::size_t size = std::strtoul(sizeLine->c_str(), nullptr, 16);
                // The chunk of size 0 ends the body; the line read after it is the empty one that
                // closes the message.
                if (size == 0) {
                    connection->readLine();
                    break;
                }
                // Two bytes more than the size, for the CRLF behind each chunk's data; only the
                // data goes into the body. For a size line of "5", 7 bytes are taken and 5 kept.
                std::optional<std::string> chunk = connection->take(size + 2);
                if (!chunk)
                    return;
                request.body.append(*chunk, 0, size);
            }
        } else if (request.headers.count("content-length")) {
            std::optional<std::string> body = connection->take(std::strtoul(request.headers["content-length"].c_str(), nullptr, 10));
            if (!body)
                break;
            request.body = std::move(*body);
        }

        // Raises the recorded maximum without a lock. If now is 3 and another thread has just
        // stored 4, the exchange fails and loads 4 into seen, and the loop ends because 3 is not
        // above it.
        int now = ++m_concurrent;
        int seen = m_maxConcurrent.load();
        while (now > seen && !m_maxConcurrent.compare_exchange_weak(seen, now)) { }
        {
            std::lock_guard lock(m_mutex);
            request.serial = m_nextSerial++;
            // Logged before any answer is chosen, so a test can wait for a request to arrive while
            // its answer is still held back.
            m_log.push_back(request);
        }
        m_logged.notify_all();

        bool addressDown = false;
        {
            std::lock_guard lock(m_mutex);
            addressDown = std::find(m_downAddresses.begin(), m_downAddresses.end(), request.localAddress) != m_downAddresses.end();
        }
        // The request stays in the log, but the client sees its connection close without an
        // answer.
        if (addressDown) {
            --m_concurrent;
            connection->shutdown();
            break;
        }
        // Taken before the answer is chosen, so a limited fault is used up even when a handler or
        // script supplies the answer.
        std::optional<Fault> fault = takeFault(request.path);
        // The delay watches the client instead of sleeping: one that gives up is logged as
        // abandoned with no bytes sent. When the simulator stops, the wait ends early.
        if (fault && fault->delaySeconds > 0 && connection->waitForHangUp(fault->delaySeconds, m_running)) {
            --m_concurrent;
            logOutcome(request.serial, true, 0);
            break;
        }
        if (fault && fault->body == BodyFault::DropConnection) {
            --m_concurrent;
            connection->shutdown();
            break;
        }
        std::optional<Answer> scripted;
        std::shared_ptr<RequestHandler> handler;
        {
            std::lock_guard lock(m_mutex);
            // The shared pointer keeps this handler alive if a test replaces it meanwhile, and
            // lets it run without the lock, as it may hold a request for a long time.
            handler = m_handler;
        }
        if (handler) {
            auto hungUp = [&](double seconds) { return connection->waitForHangUp(seconds, m_running); };
            // An empty result means the handler leaves the request to the scripts and documents
            // below. The function passed along lets it wait while noticing that the client has
            // left.
            if (auto handled = (*handler)(request, hungUp)) {
                // Moved, not copied: answers may be large (a file download).
                scripted = Answer { handled->status, handled->headers, std::move(handled->body) };
                bool typed = false;
                for (const auto& [name, value] : scripted->headers)
                    typed = typed || lower(name) == "content-type";
                if (!typed && !scripted->body.empty())
                    scripted->headers.emplace_back("Content-Type", handled->contentType);
            }
        }
        if (!scripted)
            scripted = takeScriptedAnswer(request.path);
        // The fault's status applies only when neither handler nor script answered. Its other
        // effects, such as the location, padding and body damage, are laid over whichever answer
        // was chosen.
        Answer answer = scripted ? std::move(*scripted)
            : fault && fault->status ? Answer { fault->status, {}, "<error/>" }
                                     : this->answer(request);
        if (fault && !fault->location.empty())
            answer.headers.emplace_back("Location", fault->location);
        std::string body = std::move(answer.body);
        if (fault && fault->padding)
            body.insert(bodyStart(body), fault->padding, ' ');
        // Taken before the cut for a truncated body and again after the one for a malformed body.
        // With 100 bytes, truncated announces 100 and sends 50, while malformed announces and
        // sends 50: a complete message with broken content.
        std::size_t announced = body.size();
        if (fault && fault->body == BodyFault::Truncated)
            body.resize(body.size() / 2);
        if (fault && fault->body == BodyFault::Malformed) {
            body.resize(body.size() / 2);
            announced = body.size();
        }
        bool headOnly = request.method == "HEAD";
        bool chunked = fault && fault->chunked;
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        // A 204 answer has no body, so it carries neither a length nor a transfer encoding.
        if (answer.status != 204)
            head += chunked ? std::string("Transfer-Encoding: chunked\r\n") : "Content-Length: " + std::to_string(announced) + "\r\n";
        head += "Server: printer-simulator\r\n\r\n";
        // Cleared only now, so the answer to a HEAD request still announces the length the GET
        // would have.
        if (headOnly || answer.status == 204)
            body.clear();
        // Answered from here on: the client may send its next request as
        // soon as these bytes arrive.
        --m_concurrent;
        bool ok = connection->writeAll(head);
        std::size_t sent = 0;
        // The client has the status and headers but waits for the body; hanging up during this
        // pause counts as abandoned.
        if (ok && fault && fault->pauseAfterHeadSeconds > 0)
            ok = !connection->waitForHangUp(fault->pauseAfterHeadSeconds, m_running);
        // In pieces, so a client that hangs up part way is noticed.
        constexpr std::size_t kPiece = 64 * 1024;
        while (ok && sent < body.size()) {
            std::size_t size = std::min(kPiece, body.size() - sent);
            if (chunked) {
                char length[32];
                // Chunk sizes are hexadecimal: a body of 150000 bytes goes out as chunks of 10000,
                // 10000 and 49f0, which are 65536, 65536 and 18928 bytes. The sent count leaves
                // this framing out.
                std::snprintf(length, sizeof length, "%zx\r\n", size);
                ok = connection->writeAll(length + body.substr(sent, size) + "\r\n");
            } else {
                ok = connection->writeAll(std::string_view(body).substr(sent, size));
            }
            if (ok)
                sent += size;
        }
        // The empty chunk marks the end of the body; without it the client would go on waiting for
        // more.
        if (ok && chunked && !headOnly && answer.status != 204)
            ok = connection->writeAll("0\r\n\r\n");
        logOutcome(request.serial, !ok, sent);
        // After a truncated body the connection must end, because the client is still waiting for
        // the announced rest and would take the next answer for it.
        if (!ok || (fault && fault->body == BodyFault::Truncated) || lower(request.headers["connection"]) == "close") {
            connection->shutdown();
            break;
        }
    }
}

void PrinterSimulator::logOutcome(std::uint64_t serial, bool abandoned, std::size_t bodyBytesSent)
{
    {
        std::lock_guard lock(m_mutex);
        // Searched from the newest entry, since the request was logged shortly before. If the log
        // was cleared meanwhile, no entry matches and nothing is changed.
        for (auto entry = m_log.rbegin(); entry != m_log.rend(); ++entry) {
            if (entry->serial != serial)
                continue;
            entry->abandoned = abandoned;
            entry->bodyBytesSent = bodyBytesSent;
            break;
        }
    }
    m_logged.notify_all();
}

std::optional<PrinterSimulator::Fault> PrinterSimulator::takeFault(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    auto found = m_faults.find(path);
    if (found == m_faults.end())
        return std::nullopt;
    // Copied before the count changes, as the entry may be erased. A count of 2 serves two
    // requests and is then removed; a count of 0 stays until the fault is replaced or cleared.
    Fault fault = found->second;
    if (found->second.count > 0 && --found->second.count == 0)
        m_faults.erase(found);
    return fault;
}

void PrinterSimulator::queueAnswers(const std::string& path, std::vector<ScriptedAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    // Answers are added behind those still waiting for the path and are used up one per request,
    // first in, first out.
    auto& script = m_scripts[path];
    script.insert(script.end(), std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
}

std::size_t PrinterSimulator::pendingScriptedAnswers(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_scripts.find(path);
    return found == m_scripts.end() ? 0 : found->second.size();
}

void PrinterSimulator::clearScriptedAnswers(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_scripts.erase(path);
}

std::optional<PrinterSimulator::Answer> PrinterSimulator::takeScriptedAnswer(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    auto found = m_scripts.find(path);
    if (found == m_scripts.end() || found->second.empty())
        return std::nullopt;
    ScriptedAnswer next = std::move(found->second.front());
    found->second.erase(found->second.begin());
    // The documents are updated before the body is made, so makeBody sees the new state. It runs
    // with m_mutex held.
    for (auto& [documentPath, contents] : next.thenDocuments)
        m_documents[documentPath] = contents;
    Answer answer { next.status, {}, next.makeBody ? next.makeBody(m_documents) : std::move(next.body) };
    if (next.status != 204)
        answer.headers.emplace_back("Content-Type", next.contentType);
    answer.headers.insert(answer.headers.end(), next.headers.begin(), next.headers.end());
    return answer;
}

PrinterSimulator::Answer PrinterSimulator::answer(const Request& request)
{
    std::lock_guard lock(m_mutex);
    // The scripted devices come first, since they also own paths in m_documents; an empty result
    // from one passes the request on. All of them run under this one lock, so a read and its state
    // change cannot be split by another request.
    if (auto job = jobAnswer(request))
        return *job;
    if (auto firmware = firmwareAnswer(request))
        return *firmware;
    if (auto registration = registrationAnswer(request))
        return *registration;
    auto found = m_documents.find(request.path);
    if (request.method == "GET" || request.method == "HEAD") {
        if (found == m_documents.end())
            return { 404, {}, {} };
        return { 200, { { "Content-Type", contentType(request.path) } }, found->second };
    }
    if (request.method == "PUT") {
        // A PUT to an unknown path stores the body as it is. For a known path only the elements in
        // the body change, so a client may send just the part it wants to set.
        if (found == m_documents.end())
            m_documents[request.path] = request.body;
        else
            found->second = mergedDocument(found->second, request.body);
        return { 200, {}, {} };
    }
    if (request.method == "POST") {
        // Numbers run from 1 for each collection: the first POST to /Jobs creates /Jobs/1, the
        // next /Jobs/2.
        std::string created = request.path + "/" + std::to_string(m_nextCreated[request.path]++ + 1);
        m_documents[created] = request.body;
        return { 201, { { "Location", created } }, {} };
    }
    if (request.method == "DELETE") {
        if (found == m_documents.end())
            return { 404, {}, {} };
        m_documents.erase(found);
        return { 204, {}, {} };
    }
    return { 405, {}, {} };
}

namespace {

std::string localName(const xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

bool hasElementChildren(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

xmlNode* lastChildNamed(xmlNode* parent, const std::string& name)
{
    xmlNode* found = nullptr;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && localName(child) == name)
            found = child;
    return found;
}

// Puts every leaf of `from` at its local-name path below `into`.
void mergeChildren(xmlDoc* target, xmlNode* into, xmlNode* from)
{
    for (xmlNode* child = from->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // The last child of that name is used, and namespaces are ignored. An element repeated in
        // the update therefore lands on the same stored element each time, and its last text
        // stays.
        xmlNode* existing = lastChildNamed(into, localName(child));
        if (!existing) {
            // A node belongs to its document, so a copy made for the target is added; the update
            // is freed as a whole later.
            xmlAddChild(into, xmlDocCopyNode(child, target, 1));
            continue;
        }
        if (hasElementChildren(child)) {
            mergeChildren(target, existing, child);
            continue;
        }
        xmlChar* text = xmlNodeGetContent(child);
        // Emptied first, then filled by the call that takes plain text. xmlNodeSetContent would
        // read its argument as markup, so a value such as "A & B" could not be passed to it
        // unescaped.
        xmlNodeSetContent(existing, nullptr);
        xmlNodeAddContent(existing, text);
        xmlFree(text);
    }
}

} // namespace

std::string PrinterSimulator::mergedDocument(const std::string& stored, const std::string& body) const
{
    xmlDoc* target = xmlReadMemory(stored.data(), int(stored.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlDoc* update = xmlReadMemory(body.data(), int(body.size()), nullptr, nullptr, XML_PARSE_NONET);
    // The new body replaces the stored text outright if either one fails to parse or their root
    // elements have different local names, which covers documents that are not XML.
    std::string result = body;
    if (target && update && xmlDocGetRootElement(target) && xmlDocGetRootElement(update)
        && localName(xmlDocGetRootElement(target)) == localName(xmlDocGetRootElement(update))) {
        mergeChildren(target, xmlDocGetRootElement(target), xmlDocGetRootElement(update));
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(target, &text, &size, "UTF-8");
        result.assign(reinterpret_cast<const char*>(text), std::size_t(size));
        xmlFree(text);
    }
    if (target)
        xmlFreeDoc(target);
    if (update)
        xmlFreeDoc(update);
    return result;
}

namespace {

std::string jobRecord(const std::string& path, const PrinterSimulator::JobStep& step, bool cancelled)
{
    std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<j:Job xmlns:j=\"http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30\" "
                         "xmlns:cal=\"http://schemas.steward.example/schemas/imaging/con/cnx/markingagentcalibration/2009/04/08\">"
                         "<j:JobUrl>"
        + path + "</j:JobUrl><j:JobCategory>" + step.category + "</j:JobCategory><j:JobState>"
        + (cancelled ? std::string("Canceled") : step.jobState) + "</j:JobState>";
    // The calibration part is left out altogether when the step has no such state, as for an
    // ordinary job.
    if (!step.calibrationState.empty())
        record += "<cal:CalibrationStateAccess><cal:CalibrationState>" + step.calibrationState
            + "</cal:CalibrationState></cal:CalibrationStateAccess>";
    return record + "</j:Job>";
}

} // namespace

// Called with the lock held.
std::optional<PrinterSimulator::Answer> PrinterSimulator::jobAnswer(const Request& request)
{
    if (request.method == "POST") {
        auto script = m_jobScripts.find(request.path);
        if (script == m_jobScripts.end())
            return std::nullopt;
        std::string created = request.path + "/" + std::to_string(m_nextCreated[request.path]++ + 1);
        // Nothing is stored in this case, so there is no job to read, although the number has been
        // used up.
        if (script->second.withoutLocation)
            return Answer { 201, {}, {} };
        m_jobs[created] = RunningJob { script->second, 0, 0, false, false };
        return Answer { 201, { { "Location", created } }, {} };
    }
    auto job = m_jobs.find(request.path);
    if (job == m_jobs.end())
        return std::nullopt;
    RunningJob& running = job->second;
    if (request.method == "PUT") {
        // Any write marks the job as written, but only one with this text cancels it. From then on
        // each record says "Canceled", whatever state its step has.
        if (request.body.find(">Canceled<") != std::string::npos)
            running.cancelled = true;
        running.written = true;
        return Answer { 200, { { "Location", request.path } }, {} };
    }
    if (request.method != "GET" || running.script.steps.empty())
        return std::nullopt;
    // The last step repeats: with three steps, reads one to three give each in turn and later
    // reads give the third again.
    std::size_t index = std::min(running.step, running.script.steps.size() - 1);
    ++running.reads;
    // The index was taken before the step moves on, so the first read after the write still shows
    // the held step and the next read shows the one behind it.
    if (!running.script.steps[index].holdUntilWritten || running.written)
        ++running.step;
    for (const auto& [path, contents] : running.script.steps[index].thenDocuments)
        m_documents[path] = contents;
    return Answer { 200, { { "Content-Type", "text/xml" } },
        jobRecord(request.path, running.script.steps[index], running.cancelled) };
}

namespace {

// The text of the first element named `name` (local name) in `body`;
// nothing when the body does not parse or has none.
std::optional<std::string> firstElementText(const std::string& body, const std::string& name)
{
    xmlDoc* document = xmlReadMemory(body.data(), int(body.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!document)
        return std::nullopt;
    std::optional<std::string> found;
    std::vector<xmlNode*> pending { xmlDocGetRootElement(document) };
    while (!pending.empty() && !found) {
        xmlNode* node = pending.back();
        pending.pop_back();
        // All siblings of a level are looked at before any children, so a match beside an element
        // wins over one nested inside it.
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (localName(node) == name) {
                xmlChar* text = xmlNodeGetContent(node);
                found = text ? reinterpret_cast<const char*>(text) : "";
                xmlFree(text);
                break;
            }
            if (node->children)
                pending.push_back(node->children);
        }
    }
    xmlFreeDoc(document);
    return found;
}

std::string firmwareState(const std::string& status, const std::string& type)
{
    std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<fwudyn:FirmwareUpdateState xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:fwudyn=\"http://schemas.steward.example/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12\">"
                         "<fwudyn:Status>"
        + status + "</fwudyn:Status>";
    if (!type.empty())
        record += "<fwudyn:Type>" + type + "</fwudyn:Type>";
    return record + "</fwudyn:FirmwareUpdateState>";
}

} // namespace

// Called with the lock held.
std::optional<PrinterSimulator::Answer> PrinterSimulator::firmwareAnswer(const Request& request)
{
    if (!m_firmwareScript)
        return std::nullopt;
    if (request.method == "PUT" && request.path == kFirmwareStateActionPath) {
        // Any other action goes on to the ordinary document write, as does every PUT while no
        // script is set.
        if (firstElementText(request.body, "UpdateAction") != "check")
            return std::nullopt;
        ++m_firmwareChecks;
        // From here on the count has a value, which is what marks a check as running. A new check
        // during an old one starts the count again.
        m_firmwareCheckingReadsLeft = m_firmwareScript->checkingReads;
        m_documents[request.path] = request.body;
        return Answer { 200, {}, {} };
    }
    if (request.method != "GET" || request.path != kFirmwareStatePath || !m_firmwareCheckingReadsLeft)
        return std::nullopt;
    if (*m_firmwareCheckingReadsLeft > 0) {
        // With a count of 2, two reads answer "checking" and leave 0, and the third goes on to the
        // outcome. The "checking" record is not stored, so document() still returns the earlier
        // state meanwhile.
        --*m_firmwareCheckingReadsLeft;
        return Answer { 200, { { "Content-Type", "text/xml" } }, firmwareState("checking", {}) };
    }
    // The check is over: the outcome is stored and later reads are served from the documents.
    m_firmwareCheckingReadsLeft.reset();
    m_documents[request.path] = firmwareState(m_firmwareScript->outcome, m_firmwareScript->type);
    return Answer { 200, { { "Content-Type", "text/xml" } }, m_documents[request.path] };
}

namespace {

std::string registrationRecord(const std::string& state, const std::string& printerID)
{
    std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ep:WendraConfigDyn xmlns:ep=\"http://schemas.steward.example/schemas/imaging/con/wendra/2010/04/30\">";
    if (!printerID.empty()) {
        record += "<ep:PrinterID>";
        record += printerID;
        record += "</ep:PrinterID>";
    }
    record += "<ep:RegistrationState>";
    record += state;
    record += "</ep:RegistrationState></ep:WendraConfigDyn>";
    return record;
}

} // namespace

// Called with the lock held.
std::optional<PrinterSimulator::Answer> PrinterSimulator::registrationAnswer(const Request& request)
{
    if (!m_registrationScript || request.path != kWendraConfigPath)
        return std::nullopt;
    if (request.method == "PUT") {
        if (firstElementText(request.body, "RegistrationState") != "registering")
            return std::nullopt;
        m_registeringReadsLeft = m_registrationScript->registeringReads;
        // Unlike the firmware check, the intermediate record is stored, so the reads below can
        // answer from the document table.
        m_documents[request.path] = registrationRecord("registering", {});
        return Answer { 200, {}, {} };
    }
    if (request.method != "GET" || !m_registeringReadsLeft)
        return std::nullopt;
    if (*m_registeringReadsLeft > 0) {
        --*m_registeringReadsLeft;
        return Answer { 200, { { "Content-Type", "text/xml" } }, m_documents[request.path] };
    }
    // The count stays at 0 after the last "registering" read, so this error, or the outcome below,
    // is given again on each later read until a new registration or script begins.
    if (m_registrationScript->errorStatus != 0)
        return Answer { m_registrationScript->errorStatus, {}, {} };
    m_documents[request.path] = registrationRecord(m_registrationScript->outcome, m_registrationScript->printerID);
    return Answer { 200, { { "Content-Type", "text/xml" } }, m_documents[request.path] };
}

void PrinterSimulator::scriptRegistration(RegistrationScript script)
{
    std::lock_guard lock(m_mutex);
    m_registrationScript = std::move(script);
    // A script set while a registration runs ends it; reads show the stored record until the next
    // PUT.
    m_registeringReadsLeft.reset();
}

void PrinterSimulator::scriptFirmwareCheck(FirmwareCheckScript script)
{
    std::lock_guard lock(m_mutex);
    m_firmwareScript = std::move(script);
    // Ends a check in progress, but the number of checks seen so far is kept.
    m_firmwareCheckingReadsLeft.reset();
}

std::size_t PrinterSimulator::firmwareChecks() const
{
    std::lock_guard lock(m_mutex);
    return m_firmwareChecks;
}

void PrinterSimulator::scriptJobs(const std::string& collection, JobScript script)
{
    std::lock_guard lock(m_mutex);
    m_jobScripts[collection] = std::move(script);
}

std::size_t PrinterSimulator::jobReads(const std::string& jobPath) const
{
    std::lock_guard lock(m_mutex);
    auto job = m_jobs.find(jobPath);
    return job == m_jobs.end() ? 0 : job->second.reads;
}

void PrinterSimulator::setDocument(const std::string& path, std::string contents)
{
    std::lock_guard lock(m_mutex);
    m_documents[path] = std::move(contents);
}

void PrinterSimulator::removeDocument(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_documents.erase(path);
}

std::optional<std::string> PrinterSimulator::document(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_documents.find(path);
    if (found == m_documents.end())
        return std::nullopt;
    return found->second;
}

void PrinterSimulator::setRequestHandler(RequestHandler handler)
{
    std::lock_guard lock(m_mutex);
    // An empty function removes the handler, so serve() can go by the pointer alone.
    m_handler = handler ? std::make_shared<RequestHandler>(std::move(handler)) : nullptr;
}

std::string PrinterSimulator::certificatePEM() const
{
    std::lock_guard lock(m_mutex);
    return m_certificatePEM;
}

void PrinterSimulator::setFault(const std::string& path, Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[path] = fault;
}

void PrinterSimulator::setAddressDown(const std::string& address, bool down)
{
    std::lock_guard lock(m_mutex);
    // Removed before it may be added again, so an address is listed at most once however often it
    // is taken down.
    std::erase(m_downAddresses, address);
    if (down)
        m_downAddresses.push_back(address);
}

void PrinterSimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<PrinterSimulator::Request> PrinterSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::size_t PrinterSimulator::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(std::count_if(m_log.begin(), m_log.end(), [&](const Request& r) { return r.path == path; }));
}

std::size_t PrinterSimulator::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_log.size();
}

std::size_t PrinterSimulator::acceptedConnections() const
{
    std::lock_guard lock(m_mutex);
    // Connections stay in the list after they end and leave it only in stop(), so this counts all
    // accepted since the start, not the open ones.
    return m_connections.size();
}

void PrinterSimulator::resetLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_maxConcurrent = m_concurrent.load();
}

bool PrinterSimulator::waitUntilIdle(double seconds) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A request counts from when it is fully read until just before its answer is written, so the
    // last bytes may still be on their way when this returns true.
    while (m_concurrent.load() > 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool PrinterSimulator::waitForLog(const std::function<bool(const std::vector<Request>&)>& condition, double seconds) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested at once and again after each logged request or outcome, with m_mutex
    // held, so the log cannot change under it.
    return m_logged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return condition(m_log); });
}

bool PrinterSimulator::waitForRequests(std::size_t count, double seconds) const
{
    std::unique_lock lock(m_mutex);
    // Counts from the last time the log was cleared and includes requests whose answers are still
    // held.
    return m_logged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_log.size() >= count; });
}

} // namespace testsupport
