#pragma once
// The server's listening sockets: one TCP port for IPv4 and IPv6, each
// family on a socket of its own. Accepted connections become stream pairs
// for the delegate. Lives on the thread of its run loop.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Socket.h"
#include "platform/net/Stream.h"

class MPSocket;

class MPSocketDelegate {
public:
    virtual ~MPSocketDelegate() = default;
    virtual void socketDidFailWithError(MPSocket&, const platform::Error&) { }
    virtual void socketDidAcceptConnection(MPSocket&, std::shared_ptr<platform::InputStream> input,
        std::shared_ptr<platform::OutputStream> output) { }
};

class MPSocket {
public:
    // None when neither family can listen on the port. Port 0 takes a free
    // port (the same for both families).
    [[nodiscard]] static std::unique_ptr<MPSocket> create(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop,
        std::string mode, std::weak_ptr<MPSocketDelegate> delegate);
    ~MPSocket();

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    [[nodiscard]] bool listensOnIPv4() const { return static_cast<bool>(m_socketIPv4); }
    [[nodiscard]] bool listensOnIPv6() const { return static_cast<bool>(m_socketIPv6); }
    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_mode; }

private:
    MPSocket() = default;
    std::shared_ptr<platform::Socket> listen(std::uint8_t family, std::uint16_t port);
    void accepted(int nativeHandle);

    std::weak_ptr<MPSocketDelegate> m_delegate;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_mode;
    std::uint16_t m_port { 0 };
    std::shared_ptr<platform::Socket> m_socketIPv4;
    std::shared_ptr<platform::Socket> m_socketIPv6;
};
