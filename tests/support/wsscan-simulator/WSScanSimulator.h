#pragma once
// A WS-Scan scanner for tests: listens on port 8289 of a loopback address
// of its own (127.x.y.z, chosen free), reads each HTTP/1.1 POST whole and
// answers it with the next scripted answer: raw reply bytes, silence (the
// connection stays open and quiet until the simulator stops), a close
// without reply, or a held reply (its first bytes at once, the rest once
// the test opens the answer's gate). The replies are composed here, not by gSOAP: SOAP 1.1 and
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
        // A held reply: `bytes` at once, then `rest` once `gate` is open.
        std::optional<std::string> gate;
        std::string rest;
        static Answer reply(std::string bytes) { return { Kind::Reply, std::move(bytes), std::nullopt, {} }; }
        static Answer silence() { return { Kind::Silence, {}, std::nullopt, {} }; }
        static Answer close() { return { Kind::Close, {}, std::nullopt, {} }; }
        static Answer held(std::string gate, std::string first, std::string rest)
        {
            return { Kind::Reply, std::move(first), std::move(gate), std::move(rest) };
        }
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
    // Lets the held replies of this gate go on.
    void openGate(const std::string& gate);
    // Whether a held reply of this gate has sent its first bytes and waits.
    bool isWaitingAtGate(const std::string& gate) const;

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
    // False when the simulator stops first.
    bool waitForGate(const std::string& gate);

    std::string m_address;
    int m_listener { -1 };
    int m_wakeRead { -1 };
    int m_wakeWrite { -1 };
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Answer> m_answers;
    std::vector<Request> m_requests;
    std::size_t m_connections { 0 };
    std::vector<std::string> m_openGates;
    std::optional<std::string> m_waitingGate;
    bool m_stopping { false };
    std::thread m_thread;
};

} // namespace testsupport
