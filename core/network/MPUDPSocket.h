#pragma once
// An IPv4 UDP socket served by the run loop of the thread that sets it up:
// either it sends to one fixed address, or it listens on a port and hands
// every datagram (up to 65536 bytes) to its delegate with the sender's
// socket address record. Lives on that thread (the one that made it);
// Debug builds check the entry points.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/net/Socket.h"

inline constexpr const char* kMPUDPSocketErrorDomain = "MPUDPSocketErrorDomain";

class MPUDPSocket;

class MPUDPSocketDelegate {
public:
    virtual ~MPUDPSocketDelegate() = default;
    virtual void socketDidReceiveData(MPUDPSocket& socket, const platform::Data& data, const platform::Data& fromAddress) { }
    virtual void socketDidFailWithError(MPUDPSocket& socket, const platform::Error& error) { }
};

class MPUDPSocket : public std::enable_shared_from_this<MPUDPSocket> {
public:
    static std::shared_ptr<MPUDPSocket> create() { return std::shared_ptr<MPUDPSocket>(new MPUDPSocket()); }
    ~MPUDPSocket();

    // Connects to the IPv4 socket address record at `port`.
    bool setupForSendingToAdress(const platform::Data& address, unsigned port);
    // Binds every local IPv4 address at the port (0: the system chooses).
    bool listenOnPort(unsigned port);
    bool setupSocketForAddress(const std::optional<platform::Data>& address, unsigned port);
    // Copies at most 16 bytes of the record and sets its port; true only
    // for a whole IPv4 record.
    static bool prepareNativeAddress(platform::Data& record, const platform::Data& addressData, unsigned port);

    // One datagram: to the fixed destination when there is one, else to
    // `address`. True when every byte went out.
    bool sendData(const platform::Data& data);
    bool sendData(const platform::Data& data, const std::optional<platform::Data>& address);

    // Closes the socket; no delegate calls after it.
    void stop();

    unsigned port() const { return m_port; }
    const std::optional<platform::Data>& hostAddress() const { return m_hostAddress; }
    void setDelegate(const std::shared_ptr<MPUDPSocketDelegate>& delegate) { m_delegate = delegate; }

private:
    MPUDPSocket() = default;
    void readDatagram();

    std::weak_ptr<MPUDPSocketDelegate> m_delegate;
    std::optional<platform::Data> m_hostAddress;
    unsigned m_port { 0 };
    std::shared_ptr<platform::Socket> m_socket;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    platform::ThreadAffinity m_threadAffinity;
};
