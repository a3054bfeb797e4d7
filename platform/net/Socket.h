#pragma once
// A socket served by a run loop, reporting through one callback: data that
// arrived (datagrams, or bytes of a stream socket), readability, accepted
// connections, the end of a non-blocking connect, and writability. The
// callback runs on the run loop the socket is scheduled in. Addresses are
// socket address records (SocketAddress.h).
//
// Not thread-safe: use a socket on the thread that made it, and schedule it
// only in that thread's run loop; Debug builds check the entry points.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

enum SocketCallbackType : unsigned {
    kSocketNoCallBack = 0,
    kSocketReadCallBack = 1,    // readable; the owner reads (nativeHandle())
    kSocketAcceptCallBack = 2,  // a connection was accepted: event.nativeHandle
    kSocketDataCallBack = 3,    // bytes were read for the owner: event.data
    kSocketConnectCallBack = 4, // a non-blocking connect ended: event.errorCode
    kSocketWriteCallBack = 8,   // writable
};

enum class SocketError { Success = 0, Error = -1, Timeout = -2 };

enum class SocketType { Stream, Datagram };

class Socket : public std::enable_shared_from_this<Socket> {
public:
    struct Event {
        SocketCallbackType type { kSocketNoCallBack };
        Data address;       // the peer (data, accept, connect)
        Data data;          // data callback; empty at the end of a stream
        int nativeHandle { -1 }; // accept callback; the owner closes it
        int errorCode { 0 };     // connect callback: 0 or errno
    };
    using Callback = std::function<void(Socket&, const Event&)>;

    // `family` is kAddressFamilyIPv4 or kAddressFamilyIPv6; `callbackTypes`
    // ORs the reports wanted (read, accept and data exclude each other).
    static std::shared_ptr<Socket> create(std::uint8_t family, SocketType type, unsigned callbackTypes, Callback callback);
    // Wraps a descriptor the caller made (the socket closes it on invalidate).
    static std::shared_ptr<Socket> createWithNative(int fd, unsigned callbackTypes, Callback callback);

    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Binds to the address; a stream socket then listens.
    SocketError setAddress(const Data& address);
    // Connects. A negative time-out returns at once and reports through the
    // connect callback; otherwise waits at most that long.
    SocketError connectToAddress(const Data& address, double timeout);
    // Sends one datagram (to `address`, or the connected peer when empty),
    // or the bytes of a stream, waiting at most `timeout` seconds for room.
    SocketError sendData(const Data& address, const Data& data, double timeout);

    std::optional<Data> copyAddress() const;
    std::optional<Data> copyPeerAddress() const;
    int nativeHandle() const { return m_fd; }

    void scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);
    void removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);

    void enableCallBacks(unsigned types);
    void disableCallBacks(unsigned types);

    // Stops every report and closes the descriptor.
    void invalidate();
    bool isValid() const { return m_fd >= 0; }

private:
    Socket(int fd, unsigned callbackTypes, Callback callback);
    void updateInterest();
    void handle(unsigned events);
    void close();

    int m_fd { -1 };
    unsigned m_callbackTypes { 0 };
    unsigned m_enabled { 0 };
    bool m_connecting { false };
    bool m_listening { false };
    Callback m_callback;
    std::shared_ptr<RunLoop> m_loop;
    std::string m_mode;
    std::shared_ptr<FileDescriptorSource> m_source;
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
