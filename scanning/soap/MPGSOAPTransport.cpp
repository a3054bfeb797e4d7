/*
 * Carries SOAP requests over a connection of this program's own by replacing the gSOAP runtime's
 * input and output callbacks. performRequest has a coder write and read through the runtime; the
 * runtime calls the hooks below, which find the transport in the runtime's user pointer and pass
 * the work to its member functions. The connection is opened on demand and kept as an object
 * between requests, while namespaces, attachment receivers and the runtime's memory are dropped
 * after each one. A canned reply, when set, takes the place of the connection throughout.
 */
#include "scanning/soap/MPGSOAPTransport.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPGSOAPRuntime.h"

// The runtime table built from a namespace array: the fixed entries, the
// given ones, an empty end entry. Owns the texts the entries point to.
struct MPGSOAPTransport::NamespaceTable {
    // The entries hold c_str() pointers into these strings. None may be added, changed or moved
    // once the entries exist: a short string can keep its characters inside the object, so even a
    // reallocation would leave pointers dangling.
    std::vector<std::string> texts;
    std::vector<Namespace> entries;
};

namespace gsoap_transport_detail {

MPGSOAPTransport* transportOf(struct soap* soap)
{
    return static_cast<MPGSOAPTransport*>(soap->user);
}

int send(struct soap* soap, const char* bytes, size_t size)
{
    return transportOf(soap)->sendBuffer(bytes, size);
}

size_t receive(struct soap* soap, char* buffer, size_t size)
{
    return transportOf(soap)->receiveTo(buffer, size);
}

SOAP_SOCKET open(struct soap* soap, const char* endpoint, const char*, int)
{
    // The 1 is no descriptor; it only tells the runtime that opening worked. Bytes travel through
    // the send and receive hooks.
    return transportOf(soap)->connectToEndPoint(endpoint ? endpoint : "") ? 1 : SOAP_INVALID_SOCKET;
}

int close(struct soap* soap)
{
    return transportOf(soap)->disconnect();
}

int closeSocket(struct soap*, SOAP_SOCKET)
{
    return SOAP_OK; // the socket belongs to the connection
}

int shutdownSocket(struct soap*, SOAP_SOCKET, int)
{
    return SOAP_OK;
}

void* dimeWriteOpen(struct soap* soap, const char* id, const char* type, const char* options)
{
    // The runtime carries the attachment as a raw handle between callbacks; dimeWriteClose takes
    // ownership back and deletes it.
    auto* attachment = new (std::nothrow) MPDIMEAttachment(id ? id : "", type ? type : "", options ? options : "");
    if (!attachment) {
        soap->error = SOAP_EOM;
        return nullptr;
    }
    transportOf(soap)->processDIMEAttachmentBegin(*attachment);
    return attachment;
}

int dimeWrite(struct soap* soap, void* handle, const char* bytes, size_t size)
{
    if (!handle)
        return SOAP_CLI_FAULT;
    platform::Data data(bytes, bytes + size);
    return transportOf(soap)->processData(data, *static_cast<MPDIMEAttachment*>(handle)) ? SOAP_OK : SOAP_CLI_FAULT;
}

void dimeWriteClose(struct soap* soap, void* handle)
{
    // Deleted on return, after the receivers' end callbacks have run, so they may still read the
    // attachment but must not keep its address.
    std::unique_ptr<MPDIMEAttachment> attachment(static_cast<MPDIMEAttachment*>(handle));
    if (attachment)
        transportOf(soap)->processDIMEAttachmentEnd(*attachment);
}

// Only a must-understand element named "jobId" is tolerated.
int ignoreElement(struct soap* soap, const char* tag)
{
    // soap_ignore_element can ask twice about one element, so the answer rests only on the flag
    // and the tag. With the flag set, "ns:jobId" is cut to "jobId" and skipped, while "ns:state"
    // ends the read with SOAP_MUSTUNDERSTAND.
    if (!soap->mustUnderstand)
        return SOAP_OK;
    const char* colon = tag ? std::strchr(tag, ':') : nullptr;
    const char* local = colon ? colon + 1 : (tag ? tag : "");
    return std::strcmp(local, "jobId") == 0 ? SOAP_OK : SOAP_MUSTUNDERSTAND;
}

// The runtime's own HTTP header writer, kept to forward to.
using HeaderWriter = int (*)(struct soap*, const char*, const char*);

// One slot shared by all transports. makeNewSOAPRuntime fills it before postHeader is installed,
// so postHeader can call it without a null check.
HeaderWriter& runtimeHeaderWriter()
{
    static HeaderWriter writer = nullptr;
    return writer;
}

// Requests name the runtime version the scanners were built against.
int postHeader(struct soap* soap, const char* key, const char* value)
{
    // The runtime also calls this with a null value for the request line and with both null for
    // the blank line that ends the headers, so both are tested before the comparison.
    if (key && value && std::strcmp(key, "User-Agent") == 0)
        value = "gSOAP/2.7";
    return runtimeHeaderWriter()(soap, key, value);
}

} // namespace gsoap_transport_detail

std::unique_ptr<MPGSOAPTransport> MPGSOAPTransport::initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
    platform::Value parameters)
{
    std::unique_ptr<MPGSOAPTransport> transport(new MPGSOAPTransport());
    if (!transport->makeNewSOAPRuntime())
        return nullptr;
    transport->m_IPAddresses = std::move(addresses);
    transport->m_parameters = std::move(parameters);
    return transport;
}

MPGSOAPTransport::~MPGSOAPTransport()
{
    destroySOAPRuntime();
}

bool MPGSOAPTransport::makeNewSOAPRuntime()
{
    // Any earlier runtime goes first, while the namespace table it points to still exists;
    // m_namespaces is released only further down.
    destroySOAPRuntime();
    // The flag makes char strings UTF-8 in both directions.
    m_soap = soap_new2(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    if (!m_soap)
        return false;
    m_namespaces.reset();
    soap_set_namespaces(m_soap, namespaces);
    namespace hooks = gsoap_transport_detail;
    m_soap->fsend = hooks::send;
    m_soap->frecv = hooks::receive;
    m_soap->fopen = hooks::open;
    m_soap->fclose = hooks::close;
    m_soap->fclosesocket = hooks::closeSocket;
    m_soap->fshutdownsocket = hooks::shutdownSocket;
    m_soap->fdimewriteopen = hooks::dimeWriteOpen;
    m_soap->fdimewrite = hooks::dimeWrite;
    m_soap->fdimewriteclose = hooks::dimeWriteClose;
    m_soap->fignore = hooks::ignoreElement;
    // Saving postHeader as the writer to forward to would make it call itself without end.
    if (m_soap->fposthdr != hooks::postHeader) {
        hooks::runtimeHeaderWriter() = m_soap->fposthdr;
        m_soap->fposthdr = hooks::postHeader;
    }
    m_soap->user = this;
    return true;
}

void MPGSOAPTransport::destroySOAPRuntime()
{
    if (!m_soap)
        return;
    // The order matters: soap_destroy frees the C++ objects the runtime manages, soap_end its
    // remaining data, and only then is the context itself closed and freed. The channel outlives
    // it, so a close hook called meanwhile still finds the transport's state whole.
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_done(m_soap);
    soap_free(m_soap);
    m_soap = nullptr;
    m_channel.reset();
}

void MPGSOAPTransport::setNamespaces(const std::optional<std::vector<MPSOAPNamespace>>& given)
{
    // The runtime still reads the table in force while it switches, so the
    // old table is freed only afterwards.
    if (!given || given->empty()) {
        soap_set_namespaces(m_soap, namespaces);
        m_namespaces.reset();
        return;
    }
    auto table = std::make_unique<NamespaceTable>();
    // Texts first, so the entries' pointers stay put.
    table->texts.reserve(given->size() * 3);
    // Three texts are stored per entry, an empty one for a missing pattern, so that entry i starts
    // at index i * 3.
    for (const auto& entry : *given) {
        table->texts.push_back(entry.prefix);
        table->texts.push_back(entry.location);
        table->texts.push_back(entry.pattern.value_or(std::string()));
    }
    // The fixed entries come first because gSOAP expects the SOAP envelope and encoding namespaces
    // at the head of the table.
    for (const Namespace* fixed = namespaces; fixed->id; ++fixed)
        table->entries.push_back({ fixed->id, fixed->ns, fixed->in, nullptr });
    for (std::size_t i = 0; i < given->size(); ++i) {
        // For i = 1 the prefix, location and pattern are texts 3, 4 and 5. A missing pattern must
        // reach the runtime as null, not as the empty text stored for it.
        const char* pattern = (*given)[i].pattern ? table->texts[i * 3 + 2].c_str() : nullptr;
        table->entries.push_back({ table->texts[i * 3].c_str(), table->texts[i * 3 + 1].c_str(), pattern, nullptr });
    }
    table->entries.push_back({ nullptr, nullptr, nullptr, nullptr });
    soap_set_namespaces(m_soap, table->entries.data());
    m_namespaces = std::move(table);
}

// Answers nothing only when there is no message and no error was recorded. An error takes
// precedence over a response.
std::optional<MPSOAPResult> MPGSOAPTransport::performRequest(const MPSOAPRequestInfo& request)
{
    if (request.namespaces)
        setNamespaces(request.namespaces);
    auto coder = MPGSOAPCoder::coderWithTransport(this);
    std::shared_ptr<platform::Object> response;
    bool sent = request.messageData && coder->serializeRootObject(*request.messageData, request.header.get());
    // A send that stopped with SOAP_EOF is still followed by the reading step; after any other
    // failure the coder's lastError becomes the result.
    if (request.messageData && (sent || m_soap->error == SOAP_EOF)) {
        // Here the reply is drained unparsed and the caller's object is returned as the response.
        if (request.ignoredResponse) {
            flushChannel();
            response = request.ignoredResponse;
        } else {
            response = coder->deserializeRootObjectOfClass(request.responseClass);
        }
    }
    std::optional<MPSOAPResult> result;
    if (coder->lastError())
        result = MPSOAPResult { coder->lastError(), nullptr };
    else if (response)
        result = MPSOAPResult { std::nullopt, std::move(response) };
    else if (request.messageData)
        // A reply that ended without an error and without a response (it was
        // not the expected element yet read without fault) is a failure too:
        // reporting it as an empty success hid broken replies.
        result = MPSOAPResult { platform::Error(kMPSOAPErrorDomain, SOAP_EOF), nullptr };
    reset();
    return result;
}

// Leaves the runtime and its hooks in place for the next request. Receivers do not carry over and
// must be added again.
void MPGSOAPTransport::reset()
{
    m_dimeReceivers.clear();
    setNamespaces(std::nullopt);
    soap_destroy(m_soap);
    soap_end(m_soap);
    disconnect();
}

void MPGSOAPTransport::flushChannel()
{
    if (m_cannedReply)
        m_cannedOffset = m_cannedReply->size();
    if (!m_channel)
        return;
    // Reads until the connection reports its end or a failure, so this can last as long as the
    // peer keeps sending.
    for (;;) {
        char buffer[1024];
        if (m_channel->readBytes(buffer, sizeof buffer) <= 0)
            return;
    }
}

void MPGSOAPTransport::addReceiver(MPDIMEAttachmentReceiver receiver)
{
    m_dimeReceivers.push_back(std::move(receiver));
}

namespace gsoap_transport_detail {

bool receiverMatches(const MPDIMEAttachmentReceiver& receiver, const MPDIMEAttachment& attachment)
{
    // A receiver without an ID takes every attachment.
    return !receiver.attachmentID || *receiver.attachmentID == attachment.attachmentID();
}

} // namespace gsoap_transport_detail

void MPGSOAPTransport::processDIMEAttachmentBegin(const MPDIMEAttachment& attachment)
{
    for (const auto& receiver : m_dimeReceivers)
        if (gsoap_transport_detail::receiverMatches(receiver, attachment) && receiver.begin)
            receiver.begin(attachment);
}

bool MPGSOAPTransport::processData(const platform::Data& data, const MPDIMEAttachment& attachment)
{
    bool goOn = true;
    // The callback stands left of && so that each matching receiver gets the data even after
    // another refused it. Answers of true, false, true give false, which dimeWrite turns into
    // SOAP_CLI_FAULT; with no matching receiver the data is dropped and the result is true.
    for (const auto& receiver : m_dimeReceivers)
        if (gsoap_transport_detail::receiverMatches(receiver, attachment) && receiver.data)
            goOn = receiver.data(data, attachment) && goOn;
    return goOn;
}

void MPGSOAPTransport::processDIMEAttachmentEnd(const MPDIMEAttachment& attachment)
{
    for (const auto& receiver : m_dimeReceivers)
        if (gsoap_transport_detail::receiverMatches(receiver, attachment) && receiver.end)
            receiver.end(attachment);
}

void MPGSOAPTransport::setCannedReplyForTesting(platform::Data reply)
{
    m_cannedReply = std::move(reply);
    m_cannedOffset = 0;
}

bool MPGSOAPTransport::hasPendingInput() const
{
    if (m_cannedReply)
        return m_cannedOffset < m_cannedReply->size();
    return m_channel && m_channel->hasPendingInput();
}

int MPGSOAPTransport::connectToEndPoint(std::string_view endpoint)
{
    if (m_cannedReply) {
        // Rewinding on connect lets each exchange read the same reply from its start.
        m_cannedOffset = 0;
        m_soap->error = SOAP_OK;
        return 1;
    }
    std::int64_t seconds = 0;
    if (const auto* dictionary = m_parameters.asDictionary()) {
        if (auto found = dictionary->find(kMPSOAPTimeoutKey); found != dictionary->end())
            seconds = found->second.integerValue();
    }
    // A missing dictionary, a missing key and a zero or negative value all end in the default.
    if (seconds <= 0)
        seconds = kDefaultTimeout;
    // The endpoint and timeout count only when a channel is created; an existing one is reopened
    // as it is.
    if (!m_channel) {
        m_channel = MPSOAPConnection::initWithEndPoint(endpoint, static_cast<unsigned>(seconds));
        if (!m_channel) {
            m_soap->error = SOAP_CLI_FAULT;
            return 0;
        }
    }
    if (!m_channel->isOpened()) {
        if (!m_channel->open()) {
            // Dropping the channel makes the result below 0 and lets the next attempt create one
            // for its own endpoint.
            m_channel.reset();
            m_soap->error = SOAP_EOF;
        } else {
            m_soap->error = SOAP_OK;
        }
    }
    return m_channel ? 1 : 0;
}

int MPGSOAPTransport::disconnect()
{
    // Closes but keeps the channel object, so a later connect can reopen it; repeated calls do
    // nothing.
    if (m_channel && m_channel->isOpened())
        m_channel->close();
    return 0;
}

int MPGSOAPTransport::sendBuffer(const char* bytes, std::size_t size)
{
    if (m_cannedReply)
        return SOAP_OK;
    if (size == 0 || !m_channel)
        return size == 0 ? SOAP_OK : SOAP_TCP_ERROR;
    // A short write counts as failure and is not resumed: 400 of 512 bytes gives SOAP_TCP_ERROR.
    return m_channel->writeBytes(bytes, size) == static_cast<long>(size) ? SOAP_OK : SOAP_TCP_ERROR;
}

std::size_t MPGSOAPTransport::receiveTo(char* buffer, std::size_t size)
{
    if (m_cannedReply) {
        // The offset never passes the reply's size, so the subtraction cannot wrap. A 1000-byte
        // reply read into 400-byte buffers gives 400, 400, 200 and then 0, the end of input.
        std::size_t count = std::min(size, m_cannedReply->size() - m_cannedOffset);
        // An empty reply has no bytes to copy from.
        if (count > 0)
            std::memcpy(buffer, m_cannedReply->data() + m_cannedOffset, count);
        m_cannedOffset += count;
        return count;
    }
    long received = m_channel ? m_channel->readBytes(buffer, size) : -1;
    // The runtime expects a count of 0 for both end of input and failure, so only the error code
    // tells them apart.
    if (received < 0) {
        m_soap->error = SOAP_TCP_ERROR;
        return 0;
    }
    return static_cast<std::size_t>(received);
}
