#pragma once
// Carries WS-Scan requests to a scanner: owns one gSOAP runtime context,
// plugs a blocking MPSOAPConnection into its I/O hooks, installs the
// service's namespace table and performs one request at a time (write the
// request, read the reply through MPGSOAPCoder), handing incoming DIME
// attachments to the registered receivers.
//
// Every request is one HTTP/1.1 POST on a fresh TCP connection to port 8289,
// framed as SOAP 1.1; replies are read in SOAP 1.1 or 1.2, plain or as DIME.
// Errors are records of "SOAPErrorDomain" with gSOAP 2.7's error numbers
// (the runtime's own numbers are translated), HTTP statuses as themselves.
//
// Lives on the SOAP provider's worker thread: performRequest, the hooks and
// reset run there one at a time; receivers are added between requests.
// The gSOAP types stay inside the implementation.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "scanning/soap/MPDIMEAttachment.h"
#include "scanning/soap/MPSOAPConnection.h"
#include "scanning/soap/MPSOAPMessage.h"

struct soap;

class MPGSOAPTransport {
public:
    static constexpr unsigned kDefaultTimeout = 120;

    // Nothing when the runtime cannot be made.
    static std::unique_ptr<MPGSOAPTransport> initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
        platform::Value parameters);
    ~MPGSOAPTransport();
    MPGSOAPTransport(const MPGSOAPTransport&) = delete;
    MPGSOAPTransport& operator=(const MPGSOAPTransport&) = delete;

    const std::vector<std::shared_ptr<MPIPAddress>>& IPAddresses() const { return m_IPAddresses; }
    const platform::Value& parameters() const { return m_parameters; }
    MPSOAPConnection* channel() const { return m_channel.get(); }

    // Nothing when there was neither an error nor a decoded object (which no
    // longer happens: see the .cpp).
    std::optional<MPSOAPResult> performRequest(const MPSOAPRequestInfo& request);

    // The four fixed entries, then `namespaces`; none or empty: the default
    // table (the four fixed entries).
    void setNamespaces(const std::optional<std::vector<MPSOAPNamespace>>& namespaces);
    void reset();
    void flushChannel();

    void addReceiver(MPDIMEAttachmentReceiver receiver);
    std::size_t receiverCount() const { return m_dimeReceivers.size(); }
    void processDIMEAttachmentBegin(const MPDIMEAttachment& attachment);
    [[nodiscard]] bool processData(const platform::Data& data, const MPDIMEAttachment& attachment);
    void processDIMEAttachmentEnd(const MPDIMEAttachment& attachment);

    // The runtime's hooks (public for the plain functions that call them).
    [[nodiscard]] int connectToEndPoint(std::string_view endpoint);
    int disconnect();
    [[nodiscard]] int sendBuffer(const char* bytes, std::size_t size);
    [[nodiscard]] std::size_t receiveTo(char* buffer, std::size_t size);

    // The runtime context, for the coder.
    soap* soapRuntime() const { return m_soap; }
    // Whether reply bytes wait on the connection, unread.
    bool hasPendingInput() const;

    // Tests and fuzzing: every request "connects" at once, its bytes are
    // dropped, and the reply is read from these bytes; no network is used.
    void setCannedReplyForTesting(platform::Data reply);

private:
    MPGSOAPTransport() = default;
    [[nodiscard]] bool makeNewSOAPRuntime();
    void destroySOAPRuntime();
    void installNamespaceTable();

    soap* m_soap { nullptr };
    std::vector<std::shared_ptr<MPIPAddress>> m_IPAddresses;
    platform::Value m_parameters;
    std::unique_ptr<MPSOAPConnection> m_channel;
    std::vector<MPDIMEAttachmentReceiver> m_dimeReceivers;
    struct NamespaceTable;
    std::unique_ptr<NamespaceTable> m_namespaces;
    std::optional<platform::Data> m_cannedReply;
    std::size_t m_cannedOffset { 0 };
};
