#pragma once
// A run-loop socket that reports arriving datagrams, connection results and
// accepted connections through handler blocks. Addresses are socket
// address records (platform/net/SocketAddress.h). A socket lives on the
// thread that made it and is scheduled in that thread's run loop; every
// handler runs there.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
class InputStream;
class OutputStream;
}

// Which socket events a socket reports; the numbers are the platform
// socket's callback kinds (platform/net/Socket.h).
enum class MPSNMPSocketCallbackType : unsigned {
    Accept = 2,  // accepted connections
    Data = 3,    // arriving datagrams
    Connect = 4, // the end of a connection attempt
};

enum class MPSNMPSocketType : int {
    Stream = 0,   // TCP
    Datagram = 1, // UDP
};

enum class MPSNMPSocketProtocol : int {
    Default = 0, // the type's own protocol
    TCP = 1,     // asked for explicitly
};

class IMPSNMPSocket {
public:
    using SendDataCompletion = std::function<void(IMPSNMPSocket& socket, const platform::Data& address, const platform::Data& data)>;
    // 0 for success, otherwise the error the platform reported.
    using ConnectStatusHandler = std::function<void(IMPSNMPSocket& socket, const platform::Data& address, int status)>;
    // Both streams null when they could not be made.
    using AcceptConnectionHandler = std::function<void(IMPSNMPSocket& socket, const platform::Data& address,
        std::shared_ptr<platform::InputStream> input, std::shared_ptr<platform::OutputStream> output)>;

    virtual ~IMPSNMPSocket() = default;
    virtual void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) = 0;
    virtual void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) = 0;
    // 0 success, -1 error, -2 time-out.
    virtual int sendData(const platform::Data& data, const platform::Data& address, double timeout) = 0;
    // 0 when the attempt started (the outcome goes to the connect status handler), -1 when it failed at once.
    virtual int connectToAddress(const platform::Data& address) = 0;
    // Binds (and listens, for a stream socket); 0 or -1.
    virtual int setAddress(const platform::Data& address, platform::Data* actualAddress) = 0;

    virtual const SendDataCompletion& sendDataCompletion() const = 0;
    virtual void setSendDataCompletion(SendDataCompletion handler) = 0;
    virtual const ConnectStatusHandler& connectStatusHandler() const = 0;
    virtual void setConnectStatusHandler(ConnectStatusHandler handler) = 0;
    virtual const AcceptConnectionHandler& acceptConnectionHandler() const = 0;
    virtual void setAcceptConnectionHandler(AcceptConnectionHandler handler) = 0;
};
