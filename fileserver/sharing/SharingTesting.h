#pragma once
// Test kit of file sharing: a fresh container with a documents folder, a
// keychain of its own, a manager whose server shares the folder, a free
// loopback port, and requests by curl or on a connection held open while
// the test's run loop serves them. Used on the test's (main) thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "fileserver/server/WebDAVServerTesting.h"
#include "fileserver/sharing/MPLocalStorageSharingManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace sharing_testing {

// A port nothing listens on now (the kernel's pick, released at once).
inline std::uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The status code of a GET by curl; `options` are further curl options.
inline int statusOfGet(std::uint16_t port, const std::string& path, const std::string& options = {})
{
    const auto result = webdav_server_testing::runServed(
        "curl -s -o /dev/null -w '%{http_code}' " + options + " 'http://127.0.0.1:" + std::to_string(port) + path + "'", 60);
    return std::atoi(result.output.c_str());
}

// A connection to the server held open across changes of the configuration.
class HeldConnection {
public:
    explicit HeldConnection(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~HeldConnection() { ::close(m_fd); }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    bool connected() const { return m_connected; }

    // Sends a request head that expects "100 Continue" and serves until the
    // server sends it (the head has passed authorization).
    bool sendHeadAndAwaitContinue(const std::string& head)
    {
        if (!write(head))
            return false;
        serveUntil([&] { return m_received.find("\r\n\r\n") != std::string::npos; });
        const bool continued = m_received.starts_with("HTTP/1.1 100");
        if (continued)
            m_received.erase(0, m_received.find("\r\n\r\n") + 4);
        return continued;
    }

    // Sends (the rest of) a request and serves until its answer, head and
    // body by its Content-Length, arrives or the server closes the
    // connection; the status code, or 0 when closed unanswered.
    int send(const std::string& request)
    {
        if (!write(request))
            return 0;
        serveUntil([&] { return complete(); });
        if (!complete() || !m_received.starts_with("HTTP/1.1 "))
            return 0;
        return std::atoi(m_received.c_str() + 9);
    }

private:
    bool write(const std::string& text)
    {
        return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    bool complete() const
    {
        const auto headEnd = m_received.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return false;
        std::size_t length = 0;
        if (auto at = m_received.find("Content-Length: "); at != std::string::npos && at < headEnd)
            length = std::stoul(m_received.substr(at + 16));
        return m_received.size() >= headEnd + 4 + length;
    }
    template <class Done>
    void serveUntil(Done done)
    {
        bool closed = false;
        platform::testing::spinUntil([&] {
            char buffer[4096];
            const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0)
                m_received.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                closed = true;
            return closed || done();
        });
    }

    std::string m_received;
    int m_fd { -1 };
    bool m_connected { false };
};

// "user:password" in Basic form.
inline std::string basicAuthorization(const std::string& credentials)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < credentials.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(credentials[i]) << 16) | (static_cast<unsigned char>(credentials[i + 1]) << 8)
            | static_cast<unsigned char>(credentials[i + 2]);
        out += { alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63] };
    }
    if (credentials.size() - i == 1) {
        const unsigned n = static_cast<unsigned char>(credentials[i]) << 16;
        out += { alphabet[n >> 18], alphabet[(n >> 12) & 63], '=', '=' };
    } else if (credentials.size() - i == 2) {
        const unsigned n = (static_cast<unsigned char>(credentials[i]) << 16) | (static_cast<unsigned char>(credentials[i + 1]) << 8);
        out += { alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '=' };
    }
    return "Basic " + out;
}

// A documents folder, a keychain of the test's, and a manager over both.
class SharingKit {
public:
    SharingKit()
    {
        documents_storage_testing::writeFile(container.documents() + "/a.txt", "alpha");
        keychain = platform::Keychain::fileStore(keychainFolder.path());
    }
    ~SharingKit()
    {
        if (manager && manager->DAVServer())
            manager->DAVServer()->stop();
    }

    // The manager as the application makes it, its server over the test's folder.
    std::shared_ptr<MPLocalStorageSharingManager> makeManager()
    {
        manager = std::make_shared<MPLocalStorageSharingManager>(*keychain);
        auto server = std::make_shared<MPWebDAVServer>();
        root = MPRootSharedDocumentsStorageFolder::create();
        server->setupForStorageRoot(root);
        manager->setDAVServer(server);
        manager->initialSetup();
        return manager;
    }
    std::shared_ptr<platform::UserDefaults> defaults() const { return platform::UserDefaults::standardUserDefaults(); }
    std::optional<std::string> keychainPassword() const
    {
        platform::KeychainAttributes query;
        query.service = kLocalStorageSharingKeychainService;
        query.account = kLocalStorageSharingKeychainAccount;
        auto found = keychain->find(query);
        if (!found)
            return std::nullopt;
        return std::string(found->data.begin(), found->data.end());
    }
    bool serverRunning() const { return manager->DAVServer()->isRunning(); }
    std::uint16_t serverPort() const { return manager->DAVServer()->port(); }

    documents_storage_testing::FreshContainer container;
    platform::testing::TemporaryFolder keychainFolder;
    std::unique_ptr<platform::Keychain> keychain;
    std::shared_ptr<MPRootSharedDocumentsStorageFolder> root;
    std::shared_ptr<MPLocalStorageSharingManager> manager;
};

} // namespace sharing_testing
