#pragma once
// A WS-Scan scanner for tests: listens on port 8289 of a loopback address
// of its own (127.x.y.z, chosen free), reads each HTTP/1.1 POST whole and
// answers it with the next scripted answer: raw reply bytes, silence (the
// connection stays open and quiet until the simulator stops), or a close
// without reply. The replies are composed here, not by gSOAP: SOAP 1.1 and
// 1.2 envelopes, faults, and DIME messages written record by record, so the
// tests check our use of the library against independent bytes.
//
// Listening when constructed; stops (and closes every connection) when
// destroyed. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class WSScanSimulator {
public:
    static constexpr unsigned kPort = 8289;
    static constexpr const char* kWSCNNamespace = "http://wsscan.example.com/wscn.xsd";

    struct Request {
        std::string head; // request line and headers, CR LF included
        std::string body;
        std::string raw() const { return head + body; }
    };
    struct Answer {
        enum class Kind { Reply, Silence, Close };
        Kind kind { Kind::Reply };
        std::string bytes;
        static Answer reply(std::string bytes) { return { Kind::Reply, std::move(bytes) }; }
        static Answer silence() { return { Kind::Silence, {} }; }
        static Answer close() { return { Kind::Close, {} }; }
    };

    WSScanSimulator();
    // On a given loopback address (the one a printer simulator uses, say).
    explicit WSScanSimulator(const std::string& address);
    ~WSScanSimulator();
    WSScanSimulator(const WSScanSimulator&) = delete;
    WSScanSimulator& operator=(const WSScanSimulator&) = delete;

    // The loopback address it listens on, as text.
    const std::string& address() const { return m_address; }
    // A loopback address where nothing listens (connections are refused).
    static std::string refusingAddress();

    // Answers in order; when none is left, a SOAP 1.1 PingResponse.
    void enqueue(Answer answer);
    std::vector<Request> requests() const;
    std::size_t connectionCount() const;
    // Waits until `count` requests have been read whole (false after `seconds`).
    bool waitForRequests(std::size_t count, double seconds) const;

    // ---- Reply bytes

    // An envelope of SOAP 1.1 (version 11) or 1.2 (12) with the body content
    // and an optional header content; "wscn" is declared on the envelope.
    static std::string envelope(const std::string& body, int version = 11, const std::string& header = {});
    // An HTTP/1.1 response; Content-Length is the body's unless given.
    static std::string httpResponse(int status, const std::string& contentType, const std::string& body,
        std::optional<std::size_t> contentLength = std::nullopt);
    static std::string soapReply(const std::string& envelope, int version = 11, int status = 200);
    // A fault with the code's local name ("Client", "Sender", ...).
    static std::string fault(const std::string& code, int version = 11);

    struct DimeRecord {
        std::string id;
        std::string type;
        std::uint8_t typeFormat { 1 }; // 1 media type, 2 absolute URI
        std::string data;
        // Damage for tests: a declared data length other than the data's.
        std::optional<std::uint32_t> declaredLength;
        bool chunked { false }; // the CF flag (continued in the next record)
    };
    // One DIME message: MB on the first record, ME on the last, every field
    // padded to four bytes.
    static std::string dimeMessage(const std::vector<DimeRecord>& records);
    static std::string dimeReply(const std::string& message, std::optional<std::size_t> contentLength = std::nullopt);

private:
    [[nodiscard]] bool listenOn(const std::string& address);
    void start();
    void serve();
    bool readRequest(int fd, Request& request);
    Answer nextAnswer();
    void waitForStop(int fd);

    std::string m_address;
    int m_listener { -1 };
    int m_wakeRead { -1 };
    int m_wakeWrite { -1 };
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Answer> m_answers;
    std::vector<Request> m_requests;
    std::size_t m_connections { 0 };
    bool m_stopping { false };
    std::thread m_thread;
};

} // namespace testsupport
