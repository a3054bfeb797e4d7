/*
 * Plays a scanner's web service on a loopback address, so that a client can be tested against
 * scripted answers, stalled replies and malformed lengths. A constructor binds the listener and
 * then starts one background thread, which accepts connections one at a time, reads one request
 * from each, records it and sends the next queued answer or a default ping response. Tests run on
 * other threads and meet it through the recorded requests, the answer queue and named gates, which
 * share one mutex and one condition variable. A pipe ends the thread's socket waits at
 * destruction. The remaining functions are pure builders of SOAP, HTTP and DIME bytes to put into
 * answers.
 */
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace wsscan_simulator_detail {

std::atomic<unsigned> nextAddressIndex { 0 };

// 127.83.b.c, spread by process and instance so parallel tests do not meet.
std::string candidateAddress(unsigned salt)
{
    // Both parts stay within 1 to 250, so no octet is 0 or 255. With process id 1000 and salt 0,
    // 131000 % 62500 is 6000, which gives 127.83.25.1.
    unsigned index = (static_cast<unsigned>(::getpid()) * 131u + salt) % (250u * 250u);
    return "127.83." + std::to_string(1 + index / 250) + "." + std::to_string(1 + index % 250);
}

// Returns false once the client has gone. MSG_NOSIGNAL turns a write to a closed connection into
// an error return, where SIGPIPE would otherwise end the whole test process.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t sent = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        written += static_cast<std::size_t>(sent);
    }
    return true;
}

// Big-endian, as DIME headers need. Only the low 16 bits are kept, so a longer id or type would be
// written with a wrapped length.
void put16(std::string& out, std::size_t value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xff));
    out.push_back(static_cast<char>(value & 0xff));
}

void put32(std::string& out, std::uint32_t value)
{
    // The shift has to be signed: the loop ends when it reaches -8. The value 258 comes out as 00
    // 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void putPadded(std::string& out, const std::string& field)
{
    out += field;
    // The outer remainder keeps a field that already fits from gaining four bytes: size 5 gets
    // three zeros, size 8 gets none.
    out.append((4 - field.size() % 4) % 4, '\0');
}

} // namespace wsscan_simulator_detail

WSScanSimulator::WSScanSimulator()
{
    namespace detail = wsscan_simulator_detail;
    // The counter is shared by the whole process and moves on with every attempt, so the salts run
    // 0, 7920, 15840 and so on for the first instance. A failed attempt leaves m_listener
    // negative, which keeps the loop going.
    for (int attempt = 0; attempt < 64 && m_listener < 0; ++attempt)
        (void)listenOn(detail::candidateAddress(detail::nextAddressIndex++ * 7919u + static_cast<unsigned>(attempt)));
    if (m_listener < 0)
        throw std::runtime_error("WSScanSimulator: no free loopback address for port 8289");
    start();
}

WSScanSimulator::WSScanSimulator(const std::string& address)
{
    if (!listenOn(address))
        throw std::runtime_error("WSScanSimulator: cannot listen on " + address + ":8289");
    start();
}

// Sets the members only on full success; on failure the socket is closed and the next candidate
// can be tried.
bool WSScanSimulator::listenOn(const std::string& candidate)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    // Listening belongs to the same test as binding: with SO_REUSEADDR two sockets can both bind
    // an address while neither listens, and the clash then shows only in listen.
    if (::inet_pton(AF_INET, candidate.c_str(), &address.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    m_address = candidate;
    return true;
}

// Needs a listening socket. The pipe ends are stored before the thread starts, because its first
// poll already uses them. A client that connects before then waits in the listen backlog.
void WSScanSimulator::start()
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("WSScanSimulator: no pipe");
    m_wakeRead = pipe[0];
    m_wakeWrite = pipe[1];
    m_thread = std::thread([this] { serve(); });
}

WSScanSimulator::~WSScanSimulator()
{
    {
        // Set under the lock so that a thread in waitForGate cannot check the flag, miss the
        // notification and then sleep for good.
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Nobody reads this byte, so the pipe stays readable and every later poll in the thread ends
    // at once too. The condition variable wakes a thread held at a gate, the pipe one held at a
    // socket. The descriptors are closed only after the join, since the thread uses them until it
    // returns.
    char byte = 1;
    (void)!::write(m_wakeWrite, &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

std::string WSScanSimulator::refusingAddress()
{
    // Bound but never listening: connections are refused, and no other test
    // can take the address meanwhile.
    static int holder = -1;
    static std::string address;
    static std::once_flag once;
    std::call_once(once, [] {
        namespace detail = wsscan_simulator_detail;
        // One address serves the whole process and its socket stays open until exit. SO_REUSEADDR
        // is left off, unlike in listenOn, so a simulator cannot bind the same address. If all 64
        // candidates fail, the result is an empty string.
        for (unsigned salt = 40000; salt < 40064 && holder < 0; ++salt) {
            std::string candidate = detail::candidateAddress(salt);
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa {};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(kPort);
            ::inet_pton(AF_INET, candidate.c_str(), &sa.sin_addr);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
                holder = fd;
                address = candidate;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    });
    return address;
}

void WSScanSimulator::enqueue(Answer answer)
{
    std::lock_guard lock(m_lock);
    m_answers.push_back(std::move(answer));
}

std::vector<WSScanSimulator::Request> WSScanSimulator::requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::size_t WSScanSimulator::connectionCount() const
{
    std::lock_guard lock(m_lock);
    return m_connections;
}

// The count is the total since construction, not since this call. Returns false if the time runs
// out first.
bool WSScanSimulator::waitForRequests(std::size_t count, double seconds) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_requests.size() >= count; });
}

WSScanSimulator::Answer WSScanSimulator::nextAnswer()
{
    std::lock_guard lock(m_lock);
    if (m_answers.empty())
        return Answer::reply(soapReply(envelope("<wscn:PingResponse/>")));
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void WSScanSimulator::serve()
{
    for (;;) {
        pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        // Checked before the listener, so stopping wins over a connection that is also waiting.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(m_lock);
            // Counted before reading, so a client that connects but sends no complete request
            // raises this number without adding a request.
            ++m_connections;
        }
        Request request;
        if (readRequest(fd, request)) {
            {
                std::lock_guard lock(m_lock);
                m_requests.push_back(request);
            }
            m_changed.notify_all();
            // Taken only after the request is complete and recorded, so each full request uses up
            // one answer and a broken one uses none.
            Answer answer = nextAnswer();
            if (answer.kind == Answer::Kind::Reply) {
                bool sent = wsscan_simulator_detail::writeAll(fd, answer.bytes);
                // The rest is sent only for an answer with a gate, once that gate opens. The first
                // part is already written by then, so a test that sees the simulator waiting knows
                // that part was sent.
                if (sent && answer.gate && waitForGate(*answer.gate))
                    (void)wsscan_simulator_detail::writeAll(fd, answer.rest);
                ::shutdown(fd, SHUT_WR);
                // Shutting down the sending side first lets the client see the end of the reply.
                // Reading on until it closes avoids a reset, which closing with unread input could
                // cause and which could cost the client the reply's tail.
                waitForStop(fd); // until the client closes
            } else if (answer.kind == Answer::Kind::Silence) {
                waitForStop(fd);
            }
        }
        ::close(fd);
        std::lock_guard lock(m_lock);
        if (m_stopping)
            return;
    }
}

void WSScanSimulator::openGate(const std::string& gate)
{
    {
        std::lock_guard lock(m_lock);
        // Gates are never closed again: one opened before the simulator reaches it lets the reply
        // straight through, and so does every later use of the same name.
        m_openGates.push_back(gate);
    }
    m_changed.notify_all();
}

bool WSScanSimulator::isWaitingAtGate(const std::string& gate) const
{
    std::lock_guard lock(m_lock);
    return m_waitingGate == gate;
}

bool WSScanSimulator::waitForGate(const std::string& gate)
{
    std::unique_lock lock(m_lock);
    m_waitingGate = gate;
    m_changed.wait(lock, [&] { return m_stopping || std::find(m_openGates.begin(), m_openGates.end(), gate) != m_openGates.end(); });
    m_waitingGate.reset();
    // Stopping counts even if the gate is open as well, so the rest is not sent during
    // destruction.
    return !m_stopping;
}

// Waits until the client closes the connection or the simulator stops.
void WSScanSimulator::waitForStop(int fd)
{
    for (;;) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return;
        char buffer[512];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
    }
}

// Gathers bytes until the head and the announced body are there. Returns false, dropping what has
// arrived, if the client closes early or the simulator stops.
bool WSScanSimulator::readRequest(int fd, Request& request)
{
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t contentLength = 0;
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                request.head = data.substr(0, headEnd);
                // If the header is not found the length stays 0 and the request ends with its
                // head. The 16 skipped below is the length of the searched text.
                auto at = request.head.find("Content-Length: ");
                if (at != std::string::npos)
                    contentLength = std::stoul(request.head.substr(at + 16));
            }
        }
        // Tested before polling, since no more bytes may come once the request is whole. A head of
        // 120 bytes with a length of 30 needs 150.
        if (headEnd != std::string::npos && data.size() >= headEnd + contentLength) {
            request.body = data.substr(headEnd, contentLength);
            return true;
        }
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return false;
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

// Version 12 selects the SOAP 1.2 namespace, any other value 1.1. Body and header go in as raw
// XML, so the caller escapes text; both can use the wscn and SOAP-ENV prefixes bound here.
std::string WSScanSimulator::envelope(const std::string& body, int version, const std::string& header)
{
    std::string ns = version == 12 ? "http://www.w3.org/2003/05/soap-envelope" : "http://schemas.xmlsoap.org/soap/envelope/";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + ns
        + "\" xmlns:wscn=\"" + kWSCNNamespace + "\">";
    if (!header.empty())
        text += "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>";
    return text + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A given contentLength replaces the real size in the header only. Declaring 100 for a body of 40
// bytes makes the client see the connection end 60 bytes early.
std::string WSScanSimulator::httpResponse(int status, const std::string& contentType, const std::string& body,
    std::optional<std::size_t> contentLength)
{
    std::string reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 500 ? "Internal Server Error" : "Status";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + std::to_string(contentLength.value_or(body.size())) + "\r\nConnection: close\r\n\r\n" + body;
}

// The version here selects only the content type, so it has to match the one the envelope was
// built with.
std::string WSScanSimulator::soapReply(const std::string& envelope, int version, int status)
{
    return httpResponse(status, version == 12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8", envelope);
}

// Gives only the body fragment, to be wrapped by envelope with the same version. The code is not
// translated: SOAP 1.2 says Sender where 1.1 says Client.
std::string WSScanSimulator::fault(const std::string& code, int version)
{
    if (version == 12)
        return "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:" + code
            + "</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">refused</SOAP-ENV:Text>"
              "</SOAP-ENV:Reason></SOAP-ENV:Fault>";
    return "<SOAP-ENV:Fault><faultcode>SOAP-ENV:" + code + "</faultcode><faultstring>refused</faultstring></SOAP-ENV:Fault>";
}

std::string WSScanSimulator::dimeMessage(const std::vector<DimeRecord>& records)
{
    namespace detail = wsscan_simulator_detail;
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DimeRecord& record = records[i];
        // The version sits in the upper five bits, the flags in the lower three. Three plain
        // records start with 0x0c, 0x08 and 0x0a; a single one carries both marks, 0x0e.
        std::uint8_t flags = 0x08; // version 1
        if (i == 0)
            flags |= 0x04; // MB
        if (i + 1 == records.size())
            flags |= 0x02; // ME
        if (record.chunked)
            flags |= 0x01; // CF
        out.push_back(static_cast<char>(flags));
        out.push_back(static_cast<char>(record.typeFormat << 4));
        detail::put16(out, 0); // options length
        detail::put16(out, record.id.size());
        detail::put16(out, record.type.size());
        // A declared length can differ from the data to imitate a damaged message; the padding
        // still follows the real size. An id of 5 bytes, no type and 6 bytes of data make 12 + 8 +
        // 0 + 8 = 28 bytes.
        detail::put32(out, record.declaredLength.value_or(static_cast<std::uint32_t>(record.data.size())));
        detail::putPadded(out, record.id);
        detail::putPadded(out, record.type);
        detail::putPadded(out, record.data);
    }
    return out;
}

std::string WSScanSimulator::dimeReply(const std::string& message, std::optional<std::size_t> contentLength)
{
    return httpResponse(200, "application/dime", message, contentLength);
}

} // namespace testsupport
