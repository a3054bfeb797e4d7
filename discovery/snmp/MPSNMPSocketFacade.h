#pragma once
// Hides the address family: keeps one IPv4 and one IPv6 socket of the same
// kind, made on first use, and routes every operation to the socket that
// fits the destination. Acts only while scheduled in a run loop. Lives on
// the thread that made it and is scheduled in that thread's run loop; Debug
// builds check the entry points.

#include <map>
#include <memory>
#include <string>

#include "discovery/snmp/MPSNMPSocketBase.h"

class MPSNMPSocketFacade : public IMPSNMPSocket {
public:
    static std::shared_ptr<MPSNMPSocketFacade> listeningSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol);
    static std::shared_ptr<MPSNMPSocketFacade> sendDataSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol);
    static std::shared_ptr<MPSNMPSocketFacade> connectSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol);
    MPSNMPSocketFacade(MPSNMPSocketType type, MPSNMPSocketProtocol protocol, MPSNMPSocketCallbackType callbackTypes)
        : m_socketType(type), m_socketProtocol(protocol), m_callbackTypes(callbackTypes) { }
    ~MPSNMPSocketFacade() override;

    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    int sendData(const platform::Data& data, const platform::Data& address, double timeout) override;
    int connectToAddress(const platform::Data& address) override;
    int setAddress(const platform::Data& address, platform::Data* actualAddress) override;

    const SendDataCompletion& sendDataCompletion() const override { return m_sendDataCompletion; }
    void setSendDataCompletion(SendDataCompletion handler) override;
    const ConnectStatusHandler& connectStatusHandler() const override { return m_connectStatusHandler; }
    void setConnectStatusHandler(ConnectStatusHandler handler) override;
    const AcceptConnectionHandler& acceptConnectionHandler() const override { return m_acceptConnectionHandler; }
    void setAcceptConnectionHandler(AcceptConnectionHandler handler) override;

    // The socket for an address record, made on first use; null when the
    // facade is not scheduled or the address is neither IPv4 nor IPv6.
    std::shared_ptr<MPSNMPIPSocket> socketForAddress(const platform::Data& address);
    const std::map<int, std::shared_ptr<MPSNMPIPSocket>>& socketsMap() const { return m_socketsMap; }
    bool isScheduled() const { return m_runLoop.lock() && !m_runLoopMode.empty(); }

private:
    MPSNMPSocketType m_socketType;
    MPSNMPSocketProtocol m_socketProtocol;
    MPSNMPSocketCallbackType m_callbackTypes;
    std::weak_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::map<int, std::shared_ptr<MPSNMPIPSocket>> m_socketsMap;
    SendDataCompletion m_sendDataCompletion;
    ConnectStatusHandler m_connectStatusHandler;
    AcceptConnectionHandler m_acceptConnectionHandler;
    platform::ThreadAffinity m_threadAffinity;
};
