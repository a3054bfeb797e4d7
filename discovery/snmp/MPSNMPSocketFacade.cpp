/*
 * Each operation asks socketForAddress for the socket of the address's family and passes the call
 * on, or returns -1 when there is none. The handlers and the run loop are kept here, given to the
 * sockets that already exist and copied to those made later. Scheduling must come first, since no
 * socket is looked up or made without a loop. Handlers receive the family's own socket as their
 * first argument, not the facade.
 */
#include "discovery/snmp/MPSNMPSocketFacade.h"

#include "core/network/NSData+MPSocketAddressExtension.h"
#include "platform/net/SocketAddress.h"

// The callback kind chosen here stays fixed for the facade's life and goes to the sockets of both
// families.
std::shared_ptr<MPSNMPSocketFacade> MPSNMPSocketFacade::listeningSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol)
{
    return std::make_shared<MPSNMPSocketFacade>(type, protocol, MPSNMPSocketCallbackType::Accept);
}

std::shared_ptr<MPSNMPSocketFacade> MPSNMPSocketFacade::sendDataSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol)
{
    return std::make_shared<MPSNMPSocketFacade>(type, protocol, MPSNMPSocketCallbackType::Data);
}

std::shared_ptr<MPSNMPSocketFacade> MPSNMPSocketFacade::connectSocketWithType(MPSNMPSocketType type, MPSNMPSocketProtocol protocol)
{
    return std::make_shared<MPSNMPSocketFacade>(type, protocol, MPSNMPSocketCallbackType::Connect);
}

MPSNMPSocketFacade::~MPSNMPSocketFacade()
{
    // socketForAddress hands out shared sockets that may outlive the facade, so they are taken out
    // of the loop here.
    if (auto loop = m_runLoop.lock())
        removeFromRunLoop(loop, m_runLoopMode);
}

void MPSNMPSocketFacade::setSendDataCompletion(SendDataCompletion handler)
{
    m_threadAffinity.check();
    m_sendDataCompletion = std::move(handler);
    // The sockets hold copies, so those already made need the new handler too.
    for (auto& [family, socket] : m_socketsMap)
        socket->setSendDataCompletion(m_sendDataCompletion);
}

void MPSNMPSocketFacade::setConnectStatusHandler(ConnectStatusHandler handler)
{
    m_threadAffinity.check();
    m_connectStatusHandler = std::move(handler);
    for (auto& [family, socket] : m_socketsMap)
        socket->setConnectStatusHandler(m_connectStatusHandler);
}

void MPSNMPSocketFacade::setAcceptConnectionHandler(AcceptConnectionHandler handler)
{
    m_threadAffinity.check();
    m_acceptConnectionHandler = std::move(handler);
    for (auto& [family, socket] : m_socketsMap)
        socket->setAcceptConnectionHandler(m_acceptConnectionHandler);
}

void MPSNMPSocketFacade::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // Unlike a single socket, the facade does not move to a new loop: while it is scheduled, a
    // second call is ignored.
    if (m_runLoop.lock() || !m_runLoopMode.empty() || !loop || mode.empty())
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
    for (auto& [family, socket] : m_socketsMap)
        socket->scheduleInRunLoop(loop, mode);
}

void MPSNMPSocketFacade::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (m_runLoop.lock() != loop || m_runLoopMode != mode || !loop)
        return;
    for (auto& [family, socket] : m_socketsMap)
        socket->removeFromRunLoop(loop, mode);
    // Cleared last, because the destructor passes m_runLoopMode itself as the mode, and the loop
    // above still reads it.
    m_runLoop.reset();
    m_runLoopMode.clear();
}

std::shared_ptr<MPSNMPIPSocket> MPSNMPSocketFacade::socketForAddress(const platform::Data& address)
{
    m_threadAffinity.check();
    auto loop = m_runLoop.lock();
    if (!loop || m_runLoopMode.empty())
        return nullptr;
    int family;
    if (NSData_MPSocketAddressExtension::isIPv4AddressData(address))
        family = platform::kAddressFamilyIPv4;
    else if (NSData_MPSocketAddressExtension::isIPv6AddressData(address))
        family = platform::kAddressFamilyIPv6;
    else
        return nullptr;
    // One socket serves a whole family: two IPv4 destinations share it.
    auto found = m_socketsMap.find(family);
    if (found != m_socketsMap.end())
        return found->second;
    std::shared_ptr<MPSNMPIPSocket> socket;
    if (family == platform::kAddressFamilyIPv4)
        socket = MPSNMPIPv4Socket::create(m_socketType, m_socketProtocol, m_callbackTypes);
    else
        socket = MPSNMPIPv6Socket::create(m_socketType, m_socketProtocol, m_callbackTypes);
    // A refusal is not stored, so the next call for this family tries again.
    if (!socket)
        return nullptr;
    m_socketsMap[family] = socket;
    // The handlers go in before scheduling, so that the first event already finds them.
    socket->setSendDataCompletion(m_sendDataCompletion);
    socket->setConnectStatusHandler(m_connectStatusHandler);
    socket->setAcceptConnectionHandler(m_acceptConnectionHandler);
    socket->scheduleInRunLoop(loop, m_runLoopMode);
    return socket;
}

int MPSNMPSocketFacade::sendData(const platform::Data& data, const platform::Data& address, double timeout)
{
    m_threadAffinity.check();
    auto socket = socketForAddress(address);
    // -1 also covers a facade that is not scheduled and an address of neither family.
    return socket ? socket->sendData(data, address, timeout) : -1;
}

int MPSNMPSocketFacade::connectToAddress(const platform::Data& address)
{
    m_threadAffinity.check();
    auto socket = socketForAddress(address);
    return socket ? socket->connectToAddress(address) : -1;
}

// Listening on both families takes two calls, one with an IPv4 address and one with an IPv6
// address.
int MPSNMPSocketFacade::setAddress(const platform::Data& address, platform::Data* actualAddress)
{
    m_threadAffinity.check();
    auto socket = socketForAddress(address);
    return socket ? socket->setAddress(address, actualAddress) : -1;
}
