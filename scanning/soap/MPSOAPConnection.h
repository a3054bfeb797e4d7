#pragma once
// One blocking TCP connection to a scanner's WS-Scan port (8289), with
// keep-alive and send and receive time-outs. Writes never raise SIGPIPE: a
// write to a connection the scanner closed just fails.
//
// Lives on the SOAP provider's worker thread (one request at a time); not
// thread-safe.

#include <cstddef>
#include <memory>
#include <string_view>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Data.h"

class MPSOAPConnection {
public:
    static constexpr unsigned kSOAPPort = 8289;
    static constexpr unsigned kDefaultTimeout = 60;

    // The address is the last path component of the endpoint text (for
    // example "http://192.0.2.7", "http://[2001:db8::7]"), with port 8289;
    // nothing when that is no
    // address literal. A time-out of 0 becomes 60 seconds.
    static std::unique_ptr<MPSOAPConnection> initWithEndPoint(std::string_view endpoint, unsigned timeout);
    ~MPSOAPConnection();
    MPSOAPConnection(const MPSOAPConnection&) = delete;
    MPSOAPConnection& operator=(const MPSOAPConnection&) = delete;

    bool isOpened() const { return m_opened; }
    int endpoint() const { return m_endpoint; }
    unsigned timeout() const { return m_timeout; }
    const std::shared_ptr<MPIPAddress>& IPAddress() const { return m_IPAddress; }
    unsigned SOAPPort() const { return kSOAPPort; }

    // True at once when open; otherwise connects. A failure leaves it closed.
    [[nodiscard]] bool open();
    void close();
    void shutdown(int how);

    // The count written, 0 for no bytes, or the failing send's negative result.
    [[nodiscard]] long writeBytes(const void* bytes, std::size_t size);
    // True when every byte went out; false for empty data.
    [[nodiscard]] bool writeData(const platform::Data& data);
    // One receive: its result (0 at the end of input, negative on failure or
    // time-out); -1 when closed or for a size of 0.
    [[nodiscard]] long readBytes(void* buffer, std::size_t size);
    // Appends pieces of at most 4096 bytes until `data` holds `length` bytes
    // or a receive gives nothing; true when at least one piece arrived.
    [[nodiscard]] bool readData(platform::Data& data, std::size_t length);
    // Whether bytes wait to be read, without waiting or consuming them.
    bool hasPendingInput() const;

private:
    MPSOAPConnection(std::shared_ptr<MPIPAddress> address, unsigned timeout);

    bool m_opened { false };
    int m_endpoint { -1 };
    unsigned m_timeout;
    std::shared_ptr<MPIPAddress> m_IPAddress;
};
