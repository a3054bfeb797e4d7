/*
 * Splits the work over three layers: the base class holds the platform socket, the run-loop
 * registration and the handlers, the middle class creates the platform socket, and the two leaf
 * classes supply the address family. An object must already be owned by a shared_ptr when its
 * platform socket is made, which the create functions arrange.
 */
#pragma once
// The run-loop socket wrapper, and the IP sockets of the two families. A
// socket lives on the thread that made it (see IMPSNMPSocket.h); Debug
// builds check the entry points.

#include <memory>
#include <string>

#include "discovery/snmp/IMPSNMPSocket.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
// Declared only, so that users of this header do not pull in the platform socket's header.
class Socket;
}

class MPSNMPSocketBase : public IMPSNMPSocket, public std::enable_shared_from_this<MPSNMPSocketBase> {
public:
    explicit MPSNMPSocketBase(MPSNMPSocketCallbackType callbackTypes) : m_callbackTypes(callbackTypes) { }
    ~MPSNMPSocketBase() override;

    // Null until a socket has been set.
    const std::shared_ptr<platform::Socket>& socket() const { return m_socket; }
    // Replaces the socket; the earlier one is invalidated.
    void setSocket(std::shared_ptr<platform::Socket> socket);
    MPSNMPSocketCallbackType callbackTypes() const { return m_callbackTypes; }
    // Null when not scheduled, and also once the loop has gone, since the loop is not owned here.
    std::shared_ptr<platform::RunLoop> runLoop() const { return m_runLoop.lock(); }
    const std::string& runLoopMode() const { return m_runLoopMode; }

    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    int sendData(const platform::Data& data, const platform::Data& address, double timeout) override;
    int connectToAddress(const platform::Data& address) override;
    int setAddress(const platform::Data& address, platform::Data* actualAddress) override;

    const SendDataCompletion& sendDataCompletion() const override { return m_sendDataCompletion; }
    // dispatch reads the handler when an event comes in, so a new one takes effect from the next
    // event.
    void setSendDataCompletion(SendDataCompletion handler) override { m_sendDataCompletion = std::move(handler); }
    const ConnectStatusHandler& connectStatusHandler() const override { return m_connectStatusHandler; }
    void setConnectStatusHandler(ConnectStatusHandler handler) override { m_connectStatusHandler = std::move(handler); }
    const AcceptConnectionHandler& acceptConnectionHandler() const override { return m_acceptConnectionHandler; }
    void setAcceptConnectionHandler(AcceptConnectionHandler handler) override { m_acceptConnectionHandler = std::move(handler); }

protected:
    // Hands a socket event to the handler that wants it.
    void dispatch(const void* event);

    std::shared_ptr<platform::Socket> m_socket;
    MPSNMPSocketCallbackType m_callbackTypes;
    std::weak_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    // Needed beside m_runLoop, because a weak pointer looks the same when its loop has died as
    // when none was set.
    bool m_scheduled { false };
    // The last address given to connectToAddress; the connect handler receives this one, not the
    // event's own address.
    platform::Data m_connectAddress;
    SendDataCompletion m_sendDataCompletion;
    ConnectStatusHandler m_connectStatusHandler;
    AcceptConnectionHandler m_acceptConnectionHandler;
    platform::ThreadAffinity m_threadAffinity;
};

class MPSNMPIPSocket : public MPSNMPSocketBase {
public:
    using MPSNMPSocketBase::MPSNMPSocketBase;
    // Called by makeSocket, so it must give its answer before the platform socket exists.
    virtual int protocolFamily() const = 0;
    // The wildcard address of the family, not tied to one local interface.
    virtual platform::Data clientAddress() const = 0;

protected:
    // Makes the platform socket of the type.
    bool makeSocket(MPSNMPSocketType type, MPSNMPSocketProtocol protocol);
};

class MPSNMPIPv4Socket : public MPSNMPIPSocket {
public:
    // Null when the platform refuses the socket.
    static std::shared_ptr<MPSNMPIPv4Socket> create(MPSNMPSocketType type, MPSNMPSocketProtocol protocol,
        MPSNMPSocketCallbackType callbackTypes);
    using MPSNMPIPSocket::MPSNMPIPSocket;
    int protocolFamily() const override;
    platform::Data clientAddress() const override;
};

class MPSNMPIPv6Socket : public MPSNMPIPSocket {
public:
    // As for IPv4, null when the platform refuses the socket.
    static std::shared_ptr<MPSNMPIPv6Socket> create(MPSNMPSocketType type, MPSNMPSocketProtocol protocol,
        MPSNMPSocketCallbackType callbackTypes);
    using MPSNMPIPSocket::MPSNMPIPSocket;
    int protocolFamily() const override;
    platform::Data clientAddress() const override;
};
